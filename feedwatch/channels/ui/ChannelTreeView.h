#pragma once

class ChannelTreeModel;
class QTreeView;
class QWidget;

namespace channeltreeview {

// Sets tvChannels up for the tree's editing: internal moves by drag-and-drop where a drop over a
// row is always a drop ON that row's node (never between rows), single selection, 19 pixels per
// level, editing started only by the commands. Connects the model's refusal of a long name to the
// message box (owned by messageParent, shown after the editor has closed) and expands a drop's
// target with all its levels.
void setup(QTreeView& tvChannels, ChannelTreeModel& model, QWidget* messageParent);

} // namespace channeltreeview
