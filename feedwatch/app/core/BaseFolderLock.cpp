#include "BaseFolderLock.h"

BaseFolderLock::BaseFolderLock(const QString& baseFolder)
    : m_lock(baseFolder + lockFileName())
{
    m_lock.setStaleLockTime(0); // never steal from a live owner, however long it runs
}

bool BaseFolderLock::tryLock()
{
    return m_lock.tryLock(0);
}
