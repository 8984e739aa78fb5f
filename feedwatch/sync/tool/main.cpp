/*
 * Starts the command-line program: it tunes the heap first, passes the arguments without the
 * program name on, and returns the resulting exit code.
 */
#include "HeapTuning.h"
#include "SyncTool.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    tuneHeapForStores();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code =
        synctool::run(QCoreApplication::arguments().mid(1), QCoreApplication::applicationDirPath(), out, err);
    out.flush();
    err.flush();
    return code;
}
