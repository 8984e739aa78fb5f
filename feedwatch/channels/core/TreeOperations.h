#pragma once

#include "ChannelTree.h"

#include <QString>

#include <functional>

// The editing commands of the channel tree that need no widget: add group, rename rule, remove,
// drag-and-drop moves, and the look-ups other parts of the program call.
namespace treeops {

inline constexpr int maxNameLength = 250;

QString newGroupName();                     // "Nowy folder"
QString nameTooLongText();                  // the message shown when a rename is refused
bool isAcceptableName(const QString& name); // at most maxNameLength characters; empty and duplicates pass

// Where Add group puts the new group: the selected group itself, a selected channel's parent, or
// the root when nothing is selected.
ChannelNode* groupParentFor(const ChannelTree& tree, ChannelNode* selected);
// Adds "Nowy folder" as the last child of groupParentFor(selected).
ChannelNode* addNewGroup(ChannelTree& tree, ChannelNode* selected);

// A drop is refused when there is no target, the target is the dragged node or its parent, the
// dragged node is the root, or the target lies inside the dragged node's subtree.
bool canDrop(const ChannelNode* dragged, const ChannelNode* target);
// Moves the dragged node with its subtree to the end of the target's children, keeping every
// record; false (nothing changed) when canDrop refuses.
bool dropNode(ChannelTree& tree, ChannelNode* dragged, ChannelNode* target);

// The first channel in tree order, or null when there is none.
ChannelNode* firstChannel(const ChannelTree& tree);
// The last node in tree order whose lower-cased name equals the lower-cased text, or null.
ChannelNode* findNodeByName(const ChannelTree& tree, const QString& text);

// Runs perChannel for the record of every channel in the node's subtree (the node included), at any
// depth and in tree order; an exception thrown for one channel is swallowed and the next one is handled.
void forEachChannel(const ChannelNode* node, const std::function<void(const TtvChannel&)>& perChannel);

// Removes a node that is not the root with its whole subtree. beforeRelease runs for the record of
// every channel in it, at any depth and in tree order, before the records leave the record list;
// an exception thrown by it for one channel is swallowed and the next channel is handled.
// Returns false (nothing changed) for the root or a node of another tree.
bool removeNode(ChannelTree& tree, ChannelNode* node, const std::function<void(const TtvChannel&)>& beforeRelease = {});

// A channel's item store: dataFolder + GUID + ".xml". Empty when the GUID holds a path separator,
// so a tampered tree file cannot point a deletion outside the data folder.
QString itemStorePath(const QString& dataFolder, const QString& guid);
// Deletes the channel's item store file and its HTTP validators; false when there was no store or
// it could not be deleted.
bool deleteItemStore(const QString& dataFolder, const QString& guid);

} // namespace treeops
