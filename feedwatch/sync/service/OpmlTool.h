#pragma once

#include <QString>

class ChannelTree;
class QTextStream;
class TreeFile;

// The OPML commands of feedwatch-sync, on a tree already loaded from treePath while the base
// folder is locked.
namespace opmltool {

// Imports the file into the root group and saves the tree once. The summary goes to out with one
// line per skipped address; false, with the reason on err, when the file cannot be read or the
// tree file would grow beyond what its load accepts (nothing is added), or the tree cannot be
// saved.
bool importFile(const QString& opmlPath, ChannelTree& tree, const TreeFile& treeFile, const QString& treePath,
                QTextStream& out, QTextStream& err);

// Writes the whole tree to opmlPath; site links come from the records and the stores in dataFolder.
bool exportFile(const QString& opmlPath, const ChannelTree& tree, const QString& dataFolder, QTextStream& err);

} // namespace opmltool
