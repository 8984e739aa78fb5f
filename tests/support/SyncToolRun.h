#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class TestFolders;

struct SyncToolRun
{
    int exitCode = -1; // -1 when the program crashed or had to be killed
    QString out;
    QString err;
};

// The environment of feedwatch-sync in a test: the config and data folders of folders.
QProcessEnvironment syncToolEnvironment(const TestFolders& folders);

// Runs the program at toolPath and waits with this thread's event loop running, so a server of the
// test process answers it; after timeoutMs it is killed. fileSizeLimit >= 0: no file of the
// program may grow beyond it, so its writes fail as on a full disk.
SyncToolRun runSyncTool(const QString& toolPath, const TestFolders& folders, const QStringList& arguments,
                        qint64 fileSizeLimit = -1, int timeoutMs = 60000);
