#pragma once

#include <QString>

// What the user reads when the archive database refuses a command: Polish, with the database's
// own words kept as the detail.
namespace archivemsg {

// For the application error handler: one line, the detail inside.
QString readFailed(const QString& detail);
// For a message box whose details hold the database's words.
QString addFailed();
QString deleteFailed();
// The status line after a command the database refused.
QString notChangedStatus();
// The status line after adding, when some (or all) of the chosen items were in the archive.
QString alreadyArchivedStatus(int skipped, int chosen);

} // namespace archivemsg
