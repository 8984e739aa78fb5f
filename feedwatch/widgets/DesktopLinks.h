#pragma once

#include <QUrl>

// The one way an address leaves the program for the desktop (the user's browser or mail program).
// Only web pages (http and https, with a host) and mail (mailto) do: a file, a share, a terminal
// or a program's own scheme would let a feed open files or start programs.
bool mayOpenOnDesktop(const QUrl& url);

// Hands the address to the desktop when the rule lets it; false when refused or when the desktop
// has no program for it.
bool openOnDesktop(const QUrl& url);
