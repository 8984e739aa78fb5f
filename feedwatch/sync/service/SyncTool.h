#pragma once

#include <QStringList>

class QTextStream;

// feedwatch-sync: synchronises every enabled channel of a base folder from the command line.
namespace synctool {

enum ExitCode { Success = 0, ChannelFailed = 1, UsageError = 2, BaseFolderBusy = 3, BaseFolderUnwritable = 4, OpmlFailed = 5 };

QString helpText();

// arguments without the program name. Report lines go to out, problems to err.
int run(const QStringList& arguments, const QString& programFolder, QTextStream& out, QTextStream& err);

} // namespace synctool
