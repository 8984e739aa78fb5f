#pragma once

#include <QLockFile>
#include <QString>

// One writer per base folder: Feedwatch and feedwatch-sync both hold this lock while they run,
// so the tree file and the item stores never have two writers. A lock left by a crashed
// process is taken over (QLockFile checks whether its owner still runs), and so is one that names
// no owner at all.
class BaseFolderLock
{
public:
    explicit BaseFolderLock(const QString& baseFolder);

    // Once the lock is held no other writer runs, so the temporary files of saves that a killed
    // run left in the data and temp folders ("name.xml.Ab12Cd") are removed.
    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    // After a failed tryLock: another process holds the lock (rather than the lock file could
    // not be written, as on a full disk).
    bool inUse() const { return !m_notAFile && m_lock.error() == QLockFile::LockFailedError; }
    // After a failed tryLock: something that is no file (a folder) stands where the lock file
    // goes. No program can take the lock until the user moves it; notAFileText() says so.
    bool notAFile() const { return m_notAFile; }
    QString lockPath() const { return m_base + lockFileName(); }
    QString notAFileText() const;

    static QString lockFileName() { return QStringLiteral("feedwatch.lock"); }

private:
    bool takeOverOwnerless();

    QString m_base;
    QLockFile m_lock;
    bool m_notAFile = false;
};
