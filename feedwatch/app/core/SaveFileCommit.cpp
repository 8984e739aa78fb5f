/*
 * Replaces files whole: bytes go to a temporary file beside the target, which takes the target's
 * name only once the writing has succeeded. SaveBytesToFile fills a QSaveFile and hands it to
 * CommitSaveFile, which flushes, syncs, narrows permissions and renames, in that order;
 * CommitSaveFileAside runs those same steps on another thread. SaveScratchFile takes its own path
 * through a QTemporaryFile, without the sync.
 */
#include "SaveFileCommit.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

bool cancel(QSaveFile& file, const QString& reason, QString* error)
{
    if (error)
        *error = reason;
    file.cancelWriting();
    file.commit(); // removes the temporary file, leaves the old one
    return false;
}

// A new file takes the process's default mode; in a folder of its owner alone (the data folder)
// it is its owner's alone too, as the files already there are.
void keepPrivateInPrivateFolder(QSaveFile& file)
{
#ifndef _WIN32
    const QFileInfo folder(QFileInfo(file.fileName()).absolutePath());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // A 0700 folder shares no bit with others, so the file becomes 0600; a 0755 folder does, and
    // the file keeps its mode.
    if (folder.isDir() && !(folder.permissions() & others))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#else
    Q_UNUSED(file);
#endif
}

} // namespace

bool CommitSaveFile(QSaveFile& file, QString* error)
{
    if (!file.isOpen())
        return cancel(file, file.errorString(), error);
    if (file.error() != QFileDevice::NoError)
        return cancel(file, file.errorString(), error);
    // Must come before fsync, which knows nothing of bytes still in Qt's own buffer.
    if (!file.flush())
        return cancel(file, file.errorString(), error);
#ifndef _WIN32
    // Delayed allocation may report a full disk only here; a file system without sync is fine.
    const int handle = file.handle();
    if (handle >= 0 && ::fsync(handle) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return cancel(file, QString::fromLocal8Bit(std::strerror(errno)), error);
#endif
    // Done before the rename, so the file never stands under its final name with wider
    // permissions.
    keepPrivateInPrivateFolder(file);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool SaveBytesToFile(const QString& path, QByteArrayView bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        return cancel(file, file.errorString(), error);
    return CommitSaveFile(file, error);
}

bool SaveScratchFile(const QString& path, QByteArrayView bytes, QString* error)
{
    QTemporaryFile file(path + QStringLiteral(".XXXXXX")); // removed unless renamed
    const auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open() || file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        return fail();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail();
    std::error_code renamed;
    // Unlike QFile::rename, this replaces a file that already has the target name.
    std::filesystem::rename(std::filesystem::path(file.fileName().toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), renamed);
    if (renamed) {
        if (error)
            *error = QString::fromStdString(renamed.message());
        return false;
    }
    // Only after the rename has succeeded: on the failure paths above, the destructor still has to
    // remove the temporary file.
    file.setAutoRemove(false); // it is path now
    return true;
}

bool CommitSaveFileAside(QSaveFile& file, const std::function<void()>& idle, QString* error)
{
    if (!idle)
        return CommitSaveFile(file, error);
    QString reason;
    // The thread uses file and reason by reference. Since reason is declared before done, the
    // future's destructor waits for the thread while both still exist, even if idle throws.
    std::future<bool> done = std::async(std::launch::async, [&file, &reason] { return CommitSaveFile(file, &reason); });
    // A commit that takes less than 5 ms may end without idle being called at all.
    while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        idle();
    const bool committed = done.get();
    if (!committed && error)
        *error = reason;
    return committed;
}
