#include "BaseFolderLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// QSaveFile's temporary files: the target's name and six random letters or digits.
void removeLeftoverSaveFiles(const QString& folder)
{
    static const QRegularExpression leftover(QStringLiteral("^.+\\.(xml|ini)\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(name).hasMatch() && !name.endsWith(QLatin1String(".broken")))
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

BaseFolderLock::BaseFolderLock(const QString& baseFolder)
    : m_base(baseFolder)
    , m_lock(baseFolder + lockFileName())
{
    m_lock.setStaleLockTime(0); // never steal from a live owner, however long it runs
}

bool BaseFolderLock::tryLock()
{
    // QLockFile reads a folder there as a lock held by an owner it cannot name, for ever.
    const QFileInfo lock(lockPath());
    m_notAFile = lock.exists() && !lock.isFile();
    if (m_notAFile)
        return false;
    if (!m_lock.tryLock(0) && !takeOverOwnerless())
        return false;
    QFile::setPermissions(lockPath(), QFile::ReadOwner | QFile::WriteOwner); // like the rest of the folder
    removeLeftoverSaveFiles(m_base + QStringLiteral("data/"));
    removeLeftoverSaveFiles(m_base + QStringLiteral("temp/"));
    return true;
}

QString BaseFolderLock::notAFileText() const
{
    const QString path = QDir::toNativeSeparators(lockPath());
    return QFileInfo(lockPath()).isDir()
               ? QStringLiteral("W miejscu pliku blokady %1 jest folder, więc żaden program nie może korzystać z "
                                "danych. Usuń ten folder lub zmień jego nazwę i uruchom program ponownie.")
                     .arg(path)
               : QStringLiteral("W miejscu pliku blokady %1 jest coś, co nie jest zwykłym plikiem, więc żaden "
                                "program nie może korzystać z danych. Usuń to lub zmień nazwę i uruchom program "
                                "ponownie.")
                     .arg(path);
}

bool BaseFolderLock::takeOverOwnerless()
{
    if (m_lock.error() != QLockFile::LockFailedError)
        return false;
    qint64 pid = 0;
    QString hostname;
    QString application;
    if (m_lock.getLockInfo(&pid, &hostname, &application))
        return false; // an owner QLockFile can ask about
    // A writer killed between creating the lock file and writing its owner into it leaves it
    // empty. QLockFile takes its native lock before writing, so a writer still alive keeps the
    // file; one that died let go of it, and the file goes.
    return m_lock.removeStaleLockFile() && m_lock.tryLock(0);
}
