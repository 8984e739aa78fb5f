#pragma once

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
