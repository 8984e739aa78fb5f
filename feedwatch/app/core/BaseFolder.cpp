#include "BaseFolder.h"

#include "AppInfo.h"
#include "FolderRoutines.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString withSlash(const QString& path)
{
    return QString::fromStdString(folders::includeTrailingSeparator(path.toStdString()));
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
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
    if (appDataFolder.isEmpty() || !folders::folderExists(fsPath(appDataFolder))) {
        choice.folder = BaseFolder(programFolder);
        return choice;
    }

    choice.folder = BaseFolder(withSlash(appDataFolder) + appinfo::title());
    const BaseFolder& folder = choice.folder;
    if (folders::folderExists(fsPath(folder.base())))
        return choice;

    // First run of this user: the copies' results are not looked at, a missing folder is.
    choice.firstRun = true;
    for (const QString& path : {folder.base(), folder.data(), folder.temp()}) {
        if (!QDir().mkdir(path) && !folders::folderExists(fsPath(path))) {
            choice.error = QStringLiteral("Nie można utworzyć folderu %1").arg(QDir::toNativeSeparators(path));
            return choice;
        }
    }
    const QString program = withSlash(programFolder);
    folders::copyFolder(fsPath(program + QStringLiteral("data")), fsPath(folder.data()));
    folders::copyFolder(fsPath(program + QStringLiteral("temp")), fsPath(folder.temp()));
    return choice;
}
