/*
 * Implements the tree's editing commands and look-ups as free functions that keep no state between
 * calls. The look-ups and the per-channel pass share one parent-before-children walk, which a
 * visitor ends by returning false. The commands check their conditions first and only then touch
 * the tree, so a refusal changes nothing. ChannelTreeModel uses the same checks but makes the
 * changes itself, because views must be told around each one.
 */
#include "TreeOperations.h"

#include "HttpValidators.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace treeops {

namespace {
// Visits every node in tree order until visit returns false. Iterative: dragging can make deep trees.
template <typename Visit> void walk(const ChannelNode* top, Visit visit)
{
    // The stack holds plain pointers to nodes still to be visited, so a visitor must not remove or
    // move nodes during the walk.
    std::vector<const ChannelNode*> pending{top};
    while (!pending.empty()) {
        const ChannelNode* node = pending.back();
        pending.pop_back();
        if (!visit(const_cast<ChannelNode*>(node)))
            return;
        // Pushed in reverse because the last one pushed is taken first: children A, B go in as B,
        // A, and A comes out with its whole subtree before B.
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.push_back(it->get());
    }
}
} // namespace

QString newGroupName()
{
    return QStringLiteral("Nowy folder");
}

QString nameTooLongText()
{
    return QStringLiteral("Maksymalna długość nazwy wynosi 250 znaków.");
}

bool isAcceptableName(const QString& name)
{
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, takes
    // two of the 250.
    return name.size() <= maxNameLength;
}

ChannelNode* groupParentFor(const ChannelTree& tree, ChannelNode* selected)
{
    if (!selected)
        return tree.root();
    if (selected->isChannel() && selected->parent())
        return selected->parent();
    return selected;
}

ChannelNode* addNewGroup(ChannelTree& tree, ChannelNode* selected)
{
    return tree.addGroup(groupParentFor(tree, selected), newGroupName());
}

bool canDrop(const ChannelNode* dragged, const ChannelNode* target)
{
    if (!dragged || !target || !dragged->parent() || target == dragged->parent())
        return false;
    // Climbing from the target costs only its depth, while searching the dragged subtree could
    // visit every node in it.
    for (const ChannelNode* node = target; node; node = node->parent()) {
        if (node == dragged)
            return false; // the target itself or a node of the dragged subtree
    }
    return true;
}

bool dropNode(ChannelTree& tree, ChannelNode* dragged, ChannelNode* target)
{
    return canDrop(dragged, target) && tree.moveNode(dragged, target);
}

ChannelNode* firstChannel(const ChannelTree& tree)
{
    ChannelNode* found = nullptr;
    walk(tree.root(), [&found](ChannelNode* node) {
        if (node->isChannel())
            found = node;
        return !found;
    });
    return found;
}

ChannelNode* findNodeByName(const ChannelTree& tree, const QString& text)
{
    const QString wanted = text.toLower();
    ChannelNode* found = nullptr;
    walk(tree.root(), [&](ChannelNode* node) {
        if (node->name.toLower() == wanted)
            found = node;
        // Going on after a match is what lets the last one win; groups and the root are compared
        // too.
        return true;
    });
    return found;
}

void forEachChannel(const ChannelNode* node, const std::function<void(const TtvChannel&)>& perChannel)
{
    if (!node || !perChannel)
        return;
    walk(node, [&perChannel](ChannelNode* n) {
        if (n->record()) {
            try {
                perChannel(*n->record());
            } catch (...) {
                // One channel's failure (a locked file, say) must not keep the others.
            }
        }
        return true;
    });
}

bool removeNode(ChannelTree& tree, ChannelNode* node, const std::function<void(const TtvChannel&)>& beforeRelease)
{
    if (!node || !node->parent() || !tree.contains(node))
        return false;
    // Must come before removeSubtree, while the records still belong to the tree. The check above
    // has already turned away foreign nodes, so no callback runs for a refused removal.
    forEachChannel(node, beforeRelease);
    tree.removeSubtree(node);
    return true;
}

QString itemStorePath(const QString& dataFolder, const QString& guid)
{
    if (guid.contains(u'/') || guid.contains(u'\\') || guid.contains(QChar::Null))
        return {};
    return QDir(dataFolder).filePath(guid + QStringLiteral(".xml"));
}

bool deleteItemStore(const QString& dataFolder, const QString& guid)
{
    const QString path = itemStorePath(dataFolder, guid);
    if (path.isEmpty())
        return false;
    // The validators describe this store, so they go with it.
    HttpValidators::removeChannel(dataFolder, guid);
    return QFile::remove(path);
}

} // namespace treeops
