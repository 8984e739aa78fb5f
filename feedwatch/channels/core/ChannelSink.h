#pragma once

#include "ChannelTree.h"

#include <QString>

#include <functional>
#include <memory>

// What the new-channel wizard needs of the channel tree: the tree to read (root, names, records)
// and four changes that the owner of the tree view carries out, so that its model and selection
// follow. MakeTreeSink() gives the plain versions over a tree alone.
struct ChannelSink
{
    ChannelTree* tree = nullptr;
    // The node selected in the tree view; null when nothing is selected.
    std::function<ChannelNode*()> selectedNode;
    std::function<void(ChannelNode* node)> selectNode;
    // Adds a group as the last child of the root.
    std::function<ChannelNode*(const QString& name)> addRootGroup;
    // Adds the channel as the parent's last child with its record (appended to the record list),
    // and shows the parent expanded.
    std::function<ChannelNode*(ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record)>
        addChannel;
    // True when the tree file, with the channel added under parent, stays loadable; none: always.
    std::function<bool(const ChannelNode* parent, const QString& name, const TtvChannel& record)> fits;
};

// A sink over the tree alone; the selection lives in the sink.
ChannelSink MakeTreeSink(ChannelTree& tree);

// True when a channel of the tree has exactly this url.
bool IsSubscribed(const ChannelTree& tree, const QString& url);

// The channel whose address is url as the download compares addresses (scheme and host in any
// case, the scheme's own port left out); null when none.
ChannelNode* SubscribedChannel(const ChannelTree& tree, const QString& url);
