#include "ChannelTree.h"

#include <algorithm>

ChannelNode::ChannelNode(NodeKind kind, QString nodeName, ChannelNode* parent, TtvChannel* record)
    : name(std::move(nodeName))
    , m_kind(kind)
    , m_parent(parent)
    , m_record(record)
{
}

int ChannelNode::row() const
{
    if (!m_parent)
        return 0;
    const auto& siblings = m_parent->m_children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
    return static_cast<int>(it - siblings.begin());
}

ChannelTree::ChannelTree()
    : m_root(std::make_unique<ChannelNode>(NodeKind::Group, defaultRootName(), nullptr, nullptr))
{
}

QString ChannelTree::defaultRootName()
{
    return QStringLiteral("Moje kanały");
}

ChannelNode* ChannelTree::addGroup(ChannelNode* parent, const QString& name)
{
    auto node = std::make_unique<ChannelNode>(NodeKind::Group, name, parent, nullptr);
    parent->m_children.push_back(std::move(node));
    return parent->m_children.back().get();
}

ChannelNode* ChannelTree::addChannel(ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record)
{
    TtvChannel* raw = record.get();
    m_records.push_back(std::move(record));
    parent->m_children.push_back(std::make_unique<ChannelNode>(NodeKind::Channel, name, parent, raw));
    return parent->m_children.back().get();
}

void ChannelTree::clear()
{
    m_root->m_children.clear();
    m_root->name = defaultRootName();
    m_records.clear();
}

namespace {
void collect(ChannelNode* node, std::vector<ChannelNode*>& out)
{
    out.push_back(node);
    for (const auto& child : node->children())
        collect(child.get(), out);
}
} // namespace

std::vector<ChannelNode*> ChannelTree::treeOrder() const
{
    std::vector<ChannelNode*> order;
    collect(m_root.get(), order);
    return order;
}

int ChannelTree::treeIndex(const ChannelNode* node) const
{
    const auto order = treeOrder();
    const auto it = std::find(order.begin(), order.end(), node);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

ChannelNode* ChannelTree::nodeAt(int index) const
{
    const auto order = treeOrder();
    return index >= 0 && index < static_cast<int>(order.size()) ? order[static_cast<size_t>(index)] : nullptr;
}

int ChannelTree::nodeCount() const
{
    return static_cast<int>(treeOrder().size());
}

TtvChannel* ChannelTree::recordByGuid(const QString& guid) const
{
    for (const auto& record : m_records) {
        if (record->GUID == guid)
            return record.get();
    }
    return nullptr;
}
