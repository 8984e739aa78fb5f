/*
 * Starts the program under test as a child process whose config and data folders are redirected
 * through XDG variables, and returns its exit code and output once it has ended or been killed.
 */
#include "SyncToolRun.h"

#include "TestFolders.h"

#include <QProcess>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>

QProcessEnvironment syncToolEnvironment(const TestFolders& folders)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folders.configFolder());
    env.insert("XDG_DATA_HOME", folders.appDataFolder());
    return env;
}

SyncToolRun runSyncTool(const QString& toolPath, const TestFolders& folders, const QStringList& arguments,
                        qint64 fileSizeLimit, int timeoutMs)
{
    QProcess process;
    if (fileSizeLimit >= 0) {
        // Runs in the child between fork and exec, so the test process keeps its own limits. An
        // ignored signal stays ignored across exec, which turns a write past the limit into an
        // error instead of a kill.
        process.setChildProcessModifier([fileSizeLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    process.setProcessEnvironment(syncToolEnvironment(folders));
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(toolPath, arguments);
    if (!finished.wait(timeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    SyncToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
