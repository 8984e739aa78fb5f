#pragma once

#include <QString>

// The base folder every path of the program is built from, with its data and temp folders.
// All three always end with '/'.
class BaseFolder
{
public:
    BaseFolder() = default;
    explicit BaseFolder(const QString& base);

    const QString& base() const { return m_base; }
    QString data() const { return m_base + QStringLiteral("data/"); }
    QString temp() const { return m_base + QStringLiteral("temp/"); }
    QString dataFile(const QString& name) const { return data() + name; }
    QString tempFile(const QString& name) const { return temp() + name; }

private:
    QString m_base;
};

struct BaseFolderChoice
{
    BaseFolder folder;
    bool firstRun = false; // the per-user folder was made (and filled) by this call
    QString error;         // set when a folder of the first run could not be created
    // Why the program's own folder is the base folder (the per-user data location is unknown or
    // could not be made); empty when the per-user folder is used.
    QString programFolderReason;
};

// The per-user application-data folder of this platform (may be empty).
QString userAppDataFolder();

// Chooses the base folder: appDataFolder + "Newsling/", appDataFolder being made with its parents
// when it does not exist yet (a new account has no ~/.local/share); programFolder only when there
// is no appDataFolder or it cannot be made. On a user's first run (the per-user base folder does
// not exist) it creates base, data and temp, and copies programFolder's data and temp into them.
// The per-user base folder, and everything in it, is made readable by the user alone (folders
// 0700, files 0600), at the first run and at every later one.
BaseFolderChoice chooseBaseFolder(const QString& appDataFolder, const QString& programFolder);

// Why nothing can be written into the folder, found by writing a small probe file there and
// removing it; in Polish, for a message. Empty when the probe could be written.
QString folderWriteProblem(const QString& folder);
