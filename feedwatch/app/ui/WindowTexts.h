#pragma once

#include <QString>

// The main window's messages about its data: the base folder, the channel tree file, the archive.
namespace windowtexts {

QString baseFolderBusyText();
// A lock that cannot be written: the folder, the cause, and why it is the program's own folder
// when it is.
QString lockNotWrittenText(const QString& base, const QString& cause, const QString& programFolderReason = QString());
QString treeBrokenText();
// A tree file past the loader's limits: what was refused and where the file is kept.
QString treeBeyondLimitText(const QString& treePath, const QString& reason);
QString treeNotSavedText(const QString& treePath);
QString archiveMissingText();
// A damaged archive: what is wrong, and the offer to keep it aside and start with an empty one.
QString archiveDamagedQuestion(const QString& reason, const QString& archivePath);
QString archiveNotReplacedText(const QString& reason);
// The question before a group goes with everything in it.
QString removeGroupQuestion(const QString& name);

} // namespace windowtexts
