/*
 * Links a sink's callbacks to a channel tree and looks up the tree's channels by address.
 */
#include "ChannelSink.h"

#include "OpmlImport.h"

#include <algorithm>

ChannelSink MakeTreeSink(ChannelTree& tree)
{
    // Shared by both selection callbacks and by copies of the sink. The tree is held by reference
    // and has to outlive them.
    auto selection = std::make_shared<ChannelNode*>(nullptr);
    ChannelSink sink;
    sink.tree = &tree;
    sink.selectedNode = [&tree, selection]() -> ChannelNode* {
        // A node that is no longer in the tree reads as no selection.
        return *selection && tree.treeIndex(*selection) >= 0 ? *selection : nullptr;
    };
    sink.selectNode = [selection](ChannelNode* node) { *selection = node; };
    sink.addRootGroup = [&tree](const QString& name) { return tree.addGroup(tree.root(), name); };
    sink.addChannel = [&tree](ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record) {
        return tree.addChannel(parent, name, std::move(record));
    };
    return sink;
}

// Compares exact text, so a difference in case alone makes another address.
bool IsSubscribed(const ChannelTree& tree, const QString& url)
{
    return std::any_of(tree.records().begin(), tree.records().end(),
                       [&url](const std::unique_ptr<TtvChannel>& record) { return record->url == url; });
}

ChannelNode* SubscribedChannel(const ChannelTree& tree, const QString& url)
{
    if (url.isEmpty())
        return nullptr;
    const QString key = opml::addressKey(url);
    // The first match in tree order wins; nodes without a record are passed over.
    for (ChannelNode* node : tree.treeOrder()) {
        if (node->record() && opml::addressKey(node->record()->url) == key)
            return node;
    }
    return nullptr;
}
