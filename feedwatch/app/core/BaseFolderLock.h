#pragma once

#include <QLockFile>
#include <QString>

// One writer per base folder: Feedwatch and feedwatch-sync both hold this lock while they run,
// so the tree file and the item stores never have two writers. A lock left by a crashed
// process is taken over (QLockFile checks whether its owner still runs).
class BaseFolderLock
{
public:
    explicit BaseFolderLock(const QString& baseFolder);

    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }

    static QString lockFileName() { return QStringLiteral("feedwatch.lock"); }

private:
    QLockFile m_lock;
};
