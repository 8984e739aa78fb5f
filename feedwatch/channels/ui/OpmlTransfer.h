#pragma once

#include <QModelIndex>
#include <QString>

#include <functional>

class ChannelNode;
class ChannelTree;
class ChannelTreeModel;
class QWidget;
class TreeFile;

// The channel tree's OPML commands, with their dialogs and messages.
namespace opmlui {

QString importFilter(); // "Pliki OPML (*.opml *.xml)"
QString importCaption();
QString exportCaption();

// Asks for an OPML file and adds what it gives into the group selected once the file is chosen
// (the selected channel's group, the root when nothing is selected), in one step: nothing is
// added when the file cannot be read or the tree file would grow beyond what its load accepts
// (a message names the file and the fault). Then the tree is saved to treePath once and the
// summary is shown with the skipped addresses in its details. Returns the first node added (its
// siblings after it came too), or an invalid index when nothing was added.
QModelIndex importFromFile(QWidget* parent, ChannelTreeModel& model, const std::function<ChannelNode*()>& selected,
                           const TreeFile& treeFile, const QString& treePath, const QString& treeNotSavedText);

struct ExportResult
{
    bool written = false;
    QString path;
    int channels = 0;
};

// Asks for a file and writes the group selected once the file is chosen, or the whole tree when
// no group is selected.
ExportResult exportToFile(QWidget* parent, const ChannelTree& tree, const std::function<const ChannelNode*()>& selected,
                          const QString& dataFolder);

} // namespace opmlui
