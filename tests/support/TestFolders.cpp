#include "TestFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#ifndef FEEDWATCH_SHIPPED_DATA_DIR
#define FEEDWATCH_SHIPPED_DATA_DIR ""
#endif
#ifndef FEEDWATCH_LICENCE_FILE
#define FEEDWATCH_LICENCE_FILE ""
#endif

TestFolders::TestFolders()
{
    QStandardPaths::setTestModeEnabled(true);
    QDir().mkpath(programFolder());
    QDir().mkpath(appDataFolder());
    QDir().mkpath(configFolder());
    // The window's placement store is the user's settings: each test keeps its own, so that a
    // window one test left maximised does not come back in a test running beside it.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, configFolder());
}

void TestFolders::installShippedData() const
{
    const QString target = programFolder() + QStringLiteral("data/");
    QDir().mkpath(target);
    QDir().mkpath(programFolder() + QStringLiteral("temp"));
    // QFile::copy never overwrites, so a file that already exists in the target keeps its content.
    QDirIterator it(QStringLiteral(FEEDWATCH_SHIPPED_DATA_DIR), QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() != QLatin1String("CMakeLists.txt"))
            QFile::copy(it.filePath(), target + it.fileName());
    }
    QFile::copy(QStringLiteral(FEEDWATCH_LICENCE_FILE), programFolder() + QStringLiteral("licencja.rtf"));
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray TestFolders::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TestFolders::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
