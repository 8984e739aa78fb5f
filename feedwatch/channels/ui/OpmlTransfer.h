#pragma once

#include <QModelIndex>
#include <QString>

#include <functional>

class ChannelNode;
class ChannelTree;
class ChannelTreeModel;
class QWidget;

// The channel tree's OPML commands, with their dialogs and messages.
namespace opmlui {

QString importFilter(); // "Pliki OPML (*.opml *.xml)"
QString importCaption();
QString exportCaption();

// Asks for an OPML file and adds what it gives under one new group at the root, in one step:
// nothing is added when the file cannot be read (a message names the file and the fault). Then
// saveTree runs once and the summary is shown with the skipped addresses in its details. Returns
// the new group, or an invalid index when nothing was added.
QModelIndex importFromFile(QWidget* parent, ChannelTreeModel& model, const std::function<bool()>& saveTree,
                           const QString& treeNotSavedText);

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
