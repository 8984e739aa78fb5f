#pragma once

// A child program run by a bench, measured from outside, and the base folder of one channel it
// synchronises.
#include "ChannelTree.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct ChildRun
{
    bool ok = false;
    int status = -1; // the exit code, 128 + the signal that ended it
    double seconds = 0;
    double cpuSeconds = 0; // the child's user and system time: a loaded machine hardly changes it
    double peakMB = 0;
};

// The child's peak resident memory so far (VmHWM), 0 when it cannot be read.
inline double highWaterMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6; // in kB
    }
    return 0;
}

// Runs args while this thread's event loop serves the feed; killed after timeoutMs. The peak
// resident memory is read from the child while it runs: wait4's figure would include this
// process's own, which the spawned child shares until its exec.
inline ChildRun runChild(const QList<QByteArray>& args, qint64 timeoutMs)
{
    ChildRun run;
    std::vector<char*> argv;
    for (const QByteArray& arg : args)
        argv.push_back(const_cast<char*>(arg.constData()));
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    for (;;) {
        run.peakMB = std::max(run.peakMB, highWaterMB(pid));
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return run;
        if (clock.elapsed() > timeoutMs) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return run;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A base folder at base (ending in '/') whose tree holds one enabled channel of url.
inline void writeOneChannelBase(const QString& base, const QString& url, const QString& guid, const QString& name,
                                const PasswordVault& vault)
{
    ChannelTree tree;
    auto record = std::make_unique<TtvChannel>();
    record->url = url;
    record->GUID = guid;
    record->enabled = true;
    tree.addChannel(tree.root(), name, std::move(record));
    QDir().mkpath(base + "data");
    QDir().mkpath(base + "temp");
    TreeFile(vault).save(base + "data/tvChannels.xml", tree);
}
