#pragma once

#include "MainStatusBar.h"
#include "SyncSession.h"

#include <QMainWindow>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// A part of the window found as a user's tools find it: by its object name among the window's
// children. A part that is not there ends the test.
template <class T> T& windowPart(const QWidget& window, const char* name)
{
    T* part = window.findChild<T*>(QLatin1String(name));
    if (!part) {
        std::fprintf(stderr, "the window has no part named %s\n", name);
        std::abort();
    }
    return *part;
}

// The text of a panel of the window's status bar, as the user reads it.
inline QString statusPanelText(const QMainWindow& window, int panel)
{
    return windowPart<MainStatusBar>(window, "sbStatus").text(panel);
}

// Whether a sync-all runs, as its session says (the progress dialog and the commands follow it).
inline bool syncingAll(const QWidget& window)
{
    const SyncSession* session = window.findChild<SyncSession*>();
    return session && session->syncingAll();
}
