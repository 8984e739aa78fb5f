#pragma once

#include "TtvChannel.h"

#include <QString>

#include <memory>
#include <vector>

// A node's kind is its image index in ilChannelsImages: 0 a group (the root included), 1 a channel.
enum class NodeKind { Group = 0, Channel = 1 };

class ChannelNode
{
public:
    ChannelNode(NodeKind kind, QString name, ChannelNode* parent, TtvChannel* record);
    ~ChannelNode();
    ChannelNode(const ChannelNode&) = delete;
    ChannelNode& operator=(const ChannelNode&) = delete;

    NodeKind kind() const { return m_kind; }
    int imageIndex() const { return static_cast<int>(m_kind); }
    bool isChannel() const { return m_kind == NodeKind::Channel; }

    QString name;
    TtvChannel* record() const { return m_record; } // null for a group

    ChannelNode* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<ChannelNode>>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    ChannelNode* child(int row) const { return m_children.at(static_cast<size_t>(row)).get(); }
    int row() const; // position among the parent's children; 0 for the root

private:
    friend class ChannelTree;
    NodeKind m_kind;
    ChannelNode* m_parent;
    TtvChannel* m_record;
    std::vector<std::unique_ptr<ChannelNode>> m_children;
};

// The channel tree with its root, and the channel record list in order of creation.
// Tree order is depth-first, each node before its children; a node's tree index is its
// position in tree order, the root being 0.
class ChannelTree
{
public:
    ChannelTree();

    static QString defaultRootName();

    ChannelNode* root() const { return m_root.get(); }

    ChannelNode* addGroup(ChannelNode* parent, const QString& name);
    // Appends the record to the channel record list and attaches it to the new node.
    ChannelNode* addChannel(ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record);

    // Deletes the node with its whole subtree and takes the records of every channel in it, at any
    // depth, out of the record list; they are handed back in tree order. The root is never removed
    // (nothing happens and the result is empty).
    std::vector<std::unique_ptr<TtvChannel>> removeSubtree(ChannelNode* node);

    // Makes the node the last child of newParent, keeping the node, its subtree and their records.
    // Refused for the root and for a new parent inside the node's own subtree.
    bool moveNode(ChannelNode* node, ChannelNode* newParent);

    // Makes other's root, with everything below it, the last child of parent, and appends other's
    // records to this record list in their order; other is left empty. One step however large the
    // subtree, for an import built apart from the tree on view.
    ChannelNode* graft(ChannelNode* parent, ChannelTree&& other);

    // The same for the children of other's root: they become parent's last children, in order.
    // Returns how many came.
    int graftChildren(ChannelNode* parent, ChannelTree&& other);

    bool contains(const ChannelNode* node) const; // the node lies in this tree

    // Removes everything below the root, all records, and gives the root its default name.
    void clear();

    std::vector<ChannelNode*> treeOrder() const;
    int treeIndex(const ChannelNode* node) const; // -1 when the node is not in this tree
    ChannelNode* nodeAt(int treeIndex) const;     // null when out of range
    int nodeCount() const;

    const std::vector<std::unique_ptr<TtvChannel>>& records() const { return m_records; }
    TtvChannel* recordByGuid(const QString& guid) const;
    // The channel node of the record with this GUID; null for none (removed, or never there).
    ChannelNode* channelByGuid(const QString& guid) const;

private:
    std::unique_ptr<ChannelNode> m_root;
    std::vector<std::unique_ptr<TtvChannel>> m_records;
};

// The channels of node's subtree, node itself when it is one, in tree order.
std::vector<const ChannelNode*> channelsIn(const ChannelNode& node);
// True when node's subtree holds a channel; stops at the first.
bool holdsChannel(const ChannelNode& node);
