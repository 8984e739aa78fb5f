#pragma once

#include <QString>

// What the main window's creation takes from outside: the folders to choose the base folder
// from and the "hid" argument. Tests pass temporary folders here.
struct StartupOptions
{
    QString appDataFolder;   // the per-user application-data folder; may be empty
    QString programFolder;   // the folder of the program file
    QString keyFilePath;     // the per-user key of protected passwords
    QString programPath;     // the program file the autorun entry starts; empty: the running program
    QString autostartFolder; // where the desktop's autostart entries live; empty: Qt's config folder
    bool hidden = false;     // started with the first argument "hid"
};
