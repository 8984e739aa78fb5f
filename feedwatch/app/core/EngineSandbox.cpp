/*
 * Sets the environment variable that turns the browser engine's sandbox off for root; on Windows
 * runningAsRoot() is false.
 */
#include "EngineSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#ifndef _WIN32
#include <unistd.h>
#endif

bool turnEngineSandboxOffForRoot(bool runningAsRoot)
{
    if (!runningAsRoot)
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

bool runningAsRoot()
{
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}
