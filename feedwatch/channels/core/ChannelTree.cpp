/*
 * Keeps a tree of group and channel nodes beside a flat list of channel records. Nodes own their
 * children and point back at their parent, while the tree owns the records and a channel node
 * holds only a raw pointer to its own. A change that drops nodes or carries them to another tree
 * therefore has to do the same with their records, or a node would point at a freed one. Tree
 * indexes are not stored: they are positions in depth-first order, worked out anew at each call.
 */
#include "ChannelTree.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

ChannelNode::ChannelNode(NodeKind kind, QString nodeName, ChannelNode* parent, TtvChannel* record)
    : name(std::move(nodeName))
    , m_kind(kind)
    , m_parent(parent)
    , m_record(record)
{
}

ChannelNode::~ChannelNode()
{
    // Children are taken apart level by level instead of by nested destructors, which would
    // exhaust the stack on a deep tree.
    std::vector<std::unique_ptr<ChannelNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<ChannelNode> node = std::move(pending.back());
        pending.pop_back();
        // The children leave the node before it dies at the end of this turn, so its own
        // destructor finds none and the nesting stays one call deep.
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

int ChannelNode::row() const
{
    if (!m_parent)
        return 0;
    const auto& siblings = m_parent->m_children;
    // Found by address among the siblings, so the cost grows with their number. The parent owns
    // this node, so the search succeeds.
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

// The parent is used unchecked here and in addChannel, so it must not be null.
ChannelNode* ChannelTree::addGroup(ChannelNode* parent, const QString& name)
{
    auto node = std::make_unique<ChannelNode>(NodeKind::Group, name, parent, nullptr);
    parent->m_children.push_back(std::move(node));
    return parent->m_children.back().get();
}

ChannelNode* ChannelTree::addChannel(ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record)
{
    // Taken before the move, which leaves record null. The record object itself stays at the same
    // address in the list, so the node's pointer holds.
    TtvChannel* raw = record.get();
    m_records.push_back(std::move(record));
    parent->m_children.push_back(std::make_unique<ChannelNode>(NodeKind::Channel, name, parent, raw));
    return parent->m_children.back().get();
}

namespace {
// The records of every channel in the subtree, in tree order. Iterative, so a deep tree cannot
// exhaust the stack.
std::vector<TtvChannel*> subtreeRecords(const ChannelNode* top)
{
    std::vector<TtvChannel*> records;
    std::vector<const ChannelNode*> pending{top};
    while (!pending.empty()) {
        const ChannelNode* node = pending.back();
        pending.pop_back();
        if (node->record())
            records.push_back(node->record());
        // Pushed last to first, because the stack hands back the newest entry: for children A, B
        // it gets B, then A, and A with all below it comes out before B.
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.push_back(it->get());
    }
    return records;
}

// Climbs the parent links, so the cost is the depth and not the size of the subtree. A node counts
// as inside its own subtree; a null node is in none.
bool isInSubtree(const ChannelNode* node, const ChannelNode* top)
{
    for (; node; node = node->parent()) {
        if (node == top)
            return true;
    }
    return false;
}
} // namespace

std::vector<std::unique_ptr<TtvChannel>> ChannelTree::removeSubtree(ChannelNode* node)
{
    std::vector<std::unique_ptr<TtvChannel>> released;
    if (!node || !node->parent() || !contains(node))
        return released;

    const std::vector<TtvChannel*> order = subtreeRecords(node);
    std::unordered_map<const TtvChannel*, std::unique_ptr<TtvChannel>> taken;
    taken.reserve(order.size());
    // An empty slot marks the record as leaving; the pass below fills it with the owning pointer.
    for (const TtvChannel* record : order)
        taken.emplace(record, nullptr);
    // One pass over the list keeps removal linear however many channels go.
    auto kept = m_records.begin();
    // kept trails the reading position and marks where the next staying record goes. With records
    // a, b, c and b leaving, a stays, b moves into the map, c moves to the second place, and the
    // erase cuts off the third.
    for (auto& record : m_records) {
        const auto hit = taken.find(record.get());
        if (hit != taken.end())
            hit->second = std::move(record);
        else
            *kept++ = std::move(record);
    }
    m_records.erase(kept, m_records.end());

    released.reserve(order.size());
    // The map has no useful order, so the records are handed out by the list collected from the
    // tree. A record that was not in m_records leaves its slot empty and is passed over.
    for (const TtvChannel* record : order) {
        if (auto& owned = taken[record])
            released.push_back(std::move(owned));
    }

    // This destroys the node and its subtree, so it comes after everything that reads them.
    // Pointers into the subtree are invalid from here on, while the records live on in released.
    auto& siblings = node->m_parent->m_children;
    siblings.erase(siblings.begin() + node->row());
    return released;
}

bool ChannelTree::moveNode(ChannelNode* node, ChannelNode* newParent)
{
    // isInSubtree also catches newParent being the node itself. Letting either through would make
    // the node its own ancestor and cut the branch off from the root.
    if (!node || !newParent || !node->parent() || isInSubtree(newParent, node) || !contains(node) ||
        !contains(newParent))
        return false;
    auto& siblings = node->m_parent->m_children;
    const auto at = siblings.begin() + node->row();
    std::unique_ptr<ChannelNode> owned = std::move(*at);
    // The emptied slot goes before the push below, as both may work on one vector when the parent
    // stays the same. Moving a within a, b, c then gives b, c, a.
    siblings.erase(at);
    owned->m_parent = newParent;
    newParent->m_children.push_back(std::move(owned));
    return true;
}

ChannelNode* ChannelTree::graft(ChannelNode* parent, ChannelTree&& other)
{
    if (!parent || &other == this || !contains(parent))
        return nullptr;
    // The other tree gets a fresh root in exchange, so its root() is still not null and it can be
    // filled again.
    std::unique_ptr<ChannelNode> top = std::exchange(
        other.m_root, std::make_unique<ChannelNode>(NodeKind::Group, defaultRootName(), nullptr, nullptr));
    top->m_parent = parent;
    parent->m_children.push_back(std::move(top));
    m_records.reserve(m_records.size() + other.m_records.size());
    // Only the owning pointers move, not the records, so the grafted nodes' record pointers stay
    // valid.
    for (auto& record : other.m_records)
        m_records.push_back(std::move(record));
    other.m_records.clear();
    return parent->m_children.back().get();
}

int ChannelTree::graftChildren(ChannelNode* parent, ChannelTree&& other)
{
    if (!parent || &other == this || !contains(parent))
        return 0;
    auto& moved = other.m_root->m_children;
    const int count = static_cast<int>(moved.size());
    parent->m_children.reserve(parent->m_children.size() + moved.size());
    for (auto& node : moved) {
        // Each node needs its new parent link, since contains, row and moveNode all work through
        // it. Nodes further down keep theirs.
        node->m_parent = parent;
        parent->m_children.push_back(std::move(node));
    }
    // The vector now holds only null pointers, which a walk over the other tree would dereference.
    // Its root stays with its name.
    moved.clear();
    m_records.reserve(m_records.size() + other.m_records.size());
    for (auto& record : other.m_records)
        m_records.push_back(std::move(record));
    other.m_records.clear();
    return count;
}

bool ChannelTree::contains(const ChannelNode* node) const
{
    // Reads the node's parent links, so the pointer must be null or point to a living node.
    return node && isInSubtree(node, m_root.get());
}

void ChannelTree::clear()
{
    // The nodes go before the records they point to. The root object itself stays, so pointers to
    // it remain valid.
    m_root->m_children.clear();
    m_root->name = defaultRootName();
    m_records.clear();
}

// Iterative: a tree nested a hundred thousand levels deep must not exhaust the stack.
std::vector<ChannelNode*> ChannelTree::treeOrder() const
{
    std::vector<ChannelNode*> order;
    std::vector<ChannelNode*> pending{m_root.get()};
    while (!pending.empty()) {
        ChannelNode* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(it->get());
    }
    return order;
}

int ChannelTree::treeIndex(const ChannelNode* node) const
{
    const auto order = treeOrder();
    // Compares addresses only, so a null or foreign node is simply not found.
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

// Searches the record list in order of creation, so the first match there wins; the comparison is
// exact, case included.
TtvChannel* ChannelTree::recordByGuid(const QString& guid) const
{
    for (const auto& record : m_records) {
        if (record->GUID == guid)
            return record.get();
    }
    return nullptr;
}

ChannelNode* ChannelTree::channelByGuid(const QString& guid) const
{
    // Otherwise an empty GUID would match the first channel whose record has none.
    if (guid.isEmpty())
        return nullptr;
    for (ChannelNode* node : treeOrder()) {
        if (node->isChannel() && node->record() && node->record()->GUID == guid)
            return node;
    }
    return nullptr;
}

namespace {

void collectChannels(const ChannelNode& node, std::vector<const ChannelNode*>& channels)
{
    // Being a channel does not end the descent: anything below it is collected too, after it.
    if (node.isChannel())
        channels.push_back(&node);
    for (const auto& child : node.children())
        collectChannels(*child, channels);
}

} // namespace

std::vector<const ChannelNode*> channelsIn(const ChannelNode& node)
{
    std::vector<const ChannelNode*> channels;
    collectChannels(node, channels);
    return channels;
}

bool holdsChannel(const ChannelNode& node)
{
    // A channel answers for itself, so nothing below it is looked at.
    if (node.isChannel())
        return true;
    for (const auto& child : node.children()) {
        if (holdsChannel(*child))
            return true;
    }
    return false;
}
