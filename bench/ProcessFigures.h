#pragma once

// What a window's process and the browser engine's processes under it cost, as the machine counts
// them: CPU time of every thread and child process, and the main thread's own.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

// The fields of /proc/<pid>/stat after the command's name, from the state on (field 3 is at 0).
inline QList<QByteArray> procStatFields(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// The process and every process below it, found through the parent ids in /proc/<pid>/stat.
inline QList<int> processTree(int root)
{
    QMap<int, QList<int>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = procStatFields(pid);
        if (fields.size() > 1)
            children[fields.at(1).toInt()].append(pid);
    }
    QList<int> tree{root};
    for (int i = 0; i < tree.size(); ++i)
        tree += children.value(tree.at(i));
    return tree;
}

inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double rusageCpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User and system time of the processes below this one that still run (the engine's), with what
// their own ended children took; those that ended under this one are in RUSAGE_CHILDREN.
inline double descendantsCpuSeconds()
{
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const QList<int> tree = processTree(static_cast<int>(QCoreApplication::applicationPid()));
    double seconds = 0;
    for (int i = 1; i < tree.size(); ++i) {
        const QList<QByteArray> fields = procStatFields(tree.at(i));
        // utime, stime, cutime, cstime: fields 14 to 17 of the line.
        for (int field = 11; field <= 14 && field < fields.size(); ++field)
            seconds += fields.at(field).toDouble() / tick;
    }
    return seconds;
}

// This process's threads, its ended children and the running processes below it.
inline double wholeProcessCpuSeconds()
{
    return rusageCpuSeconds(RUSAGE_SELF) + rusageCpuSeconds(RUSAGE_CHILDREN) + descendantsCpuSeconds();
}
