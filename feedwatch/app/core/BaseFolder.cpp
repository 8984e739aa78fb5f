#include "BaseFolder.h"

#include "AppInfo.h"
#include "FolderRoutines.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

QString withSlash(const QString& path)
{
    return QString::fromStdString(folders::includeTrailingSeparator(path.toStdString()));
}

std::filesystem::path fsPath(const QString& path)
{
    // Handing the path over as UTF-16 keeps characters outside the ANSI code page intact on
    // Windows.
    return std::filesystem::path(path.toStdU16String());
}

// The system's reason in Polish for the common cases; its own words otherwise.
QString causeText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień do zapisu");
    case EROFS:
        return QStringLiteral("system plików jest tylko do odczytu");
    case ENOSPC:
    case EFBIG:
        return QStringLiteral("brak wolnego miejsca na dysku");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("przekroczony limit miejsca na dysku");
#endif
    case EEXIST:
    case ENOTDIR:
        return QStringLiteral("w ścieżce jest plik o tej nazwie zamiast folderu");
    case ENAMETOOLONG:
        return QStringLiteral("ścieżka jest za długa");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

// The data folder holds the user's channels, read marks and protected passwords: its folders are
// the user's alone (0700) and so are its files (0600), at any depth. Links are not followed.
void keepToOwner(const QString& base)
{
#ifndef _WIN32
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path root = fsPath(base);
    if (!fs::is_directory(fs::symlink_status(root, ignored)))
        return;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace, ignored);
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ignored), end;
         it != end; it.increment(ignored)) {
        const fs::file_status status = it->symlink_status(ignored);
        if (fs::is_directory(status))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::replace, ignored);
        else if (fs::is_regular_file(status))
            fs::permissions(it->path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                            ignored);
    }
#else
    Q_UNUSED(base);
#endif
}

} // namespace

BaseFolder::BaseFolder(const QString& base)
    : m_base(withSlash(base))
{
}

QString userAppDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

BaseFolderChoice chooseBaseFolder(const QString& appDataFolder, const QString& programFolder)
{
    BaseFolderChoice choice;
    if (appDataFolder.isEmpty()) {
        choice.folder = BaseFolder(programFolder);
        choice.programFolderReason = QStringLiteral("system nie podaje folderu danych użytkownika");
        return choice;
    }
    if (!folders::folderExists(fsPath(appDataFolder))) {
        // A new account has no data location yet: it is made as for any program that needs it.
        std::error_code failure;
        std::filesystem::create_directories(fsPath(appDataFolder), failure);
        if (!folders::folderExists(fsPath(appDataFolder))) {
            choice.folder = BaseFolder(programFolder);
            choice.programFolderReason =
                QStringLiteral("nie można utworzyć folderu danych użytkownika %1: %2")
                    .arg(QDir::toNativeSeparators(appDataFolder), causeText(failure ? failure.value() : EEXIST));
            return choice;
        }
    }

    choice.folder = BaseFolder(withSlash(appDataFolder) + appinfo::title());
    const BaseFolder& folder = choice.folder;
    if (folders::folderExists(fsPath(folder.base()))) {
        keepToOwner(folder.base()); // a folder made by an older version was readable by all
        return choice;
    }

    // First run of this user: the copies' results are not looked at, a missing folder is.
    choice.firstRun = true;
    for (const QString& path : {folder.base(), folder.data(), folder.temp()}) {
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
            !folders::folderExists(fsPath(path))) {
            choice.error = QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(path));
            return choice;
        }
    }
    const QString program = withSlash(programFolder);
    folders::copyFolder(fsPath(program + QStringLiteral("data")), fsPath(folder.data()));
    folders::copyFolder(fsPath(program + QStringLiteral("temp")), fsPath(folder.temp()));
    keepToOwner(folder.base());
    return choice;
}

QString folderWriteProblem(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(withSlash(folder) + QStringLiteral(".feedwatch-write-probe"));
#ifdef _WIN32
    const int fd = ::_open(probe.constData(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0600);
#else
    // O_EXCL fails on a file that already exists, so the probe never overwrites or removes a file
    // it did not make.
    const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (fd < 0)
        return causeText(errno);
    // A full disk still lets an empty file be made: the cause shows when something is written.
    const char bytes[64] = {};
#ifdef _WIN32
    const bool written = ::_write(fd, bytes, sizeof bytes) == static_cast<int>(sizeof bytes);
    const int code = written ? 0 : errno;
    ::_close(fd);
#else
    const bool written = ::write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
    // The code is saved before close() and the removal can change errno. Fewer than 64 bytes
    // written is a failure too, and with errno at 0 it counts as a full disk.
    const int code = written ? 0 : (errno ? errno : ENOSPC);
    ::close(fd);
#endif
    QFile::remove(QFile::decodeName(probe));
    return written ? QString() : causeText(code);
}
