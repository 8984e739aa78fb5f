/*
 * Presents the channel tree to Qt's views as a one-column model whose single top-level row is the
 * root, and keeps an unread count per channel GUID. Nodes are added, moved and removed between the
 * matching begin and end calls, so with a view attached such changes must go through these
 * methods. Counts arrive by signal from an UnreadCounter, are matched to their question by a
 * ticket, and are summed for groups on demand. The store folder has to be set before counting, or
 * nothing is asked. A drag carries a row path that the drop resolves again.
 */
#include "ChannelTreeModel.h"

#include "ImageList.h"
#include "TreeOperations.h"
#include "UnreadCounts.h"

#include <QDataStream>
#include <QDir>
#include <QFont>
#include <QIODevice>
#include <QMimeData>

#include <atomic>

namespace {
std::atomic<quint64> nextModelId{1};
} // namespace

ChannelTreeModel::ChannelTreeModel(ChannelTree& tree, QObject* parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
    , m_id(nextModelId++)
{
}

ChannelTreeModel::~ChannelTreeModel() = default;

QString ChannelTreeModel::shownText(const QString& name, int unread)
{
    // Joined, not substituted twice: a name may itself hold "%1".
    return unread > 0 ? name + QStringLiteral(" (") + QString::number(unread) + u')' : name;
}

void ChannelTreeModel::setStoreFolder(const QString& dataFolder)
{
    m_storeFolder = dataFolder;
}

void ChannelTreeModel::countAll()
{
    QList<const ChannelNode*> channels;
    for (const ChannelNode* node : m_tree.treeOrder()) {
        if (node->isChannel())
            channels.append(node);
    }
    countStores(channels);
}

void ChannelTreeModel::recountChannel(const QString& guid)
{
    if (const ChannelNode* node = m_tree.channelByGuid(guid))
        countStores({node});
}

void ChannelTreeModel::countStores(const QList<const ChannelNode*>& channels)
{
    if (m_storeFolder.isEmpty())
        return;
    QList<UnreadCounter::Store> stores;
    for (const ChannelNode* node : channels) {
        const TtvChannel* record = node->record();
        // Without a GUID there is neither a file name to count from nor a key to keep the count
        // under.
        if (!record || record->GUID.isEmpty())
            continue;
        // Each question gets a higher ticket, and only the latest per GUID is remembered. If a
        // channel is asked about with ticket 5 and again with 6, the answer to 5 is ignored
        // whichever comes first.
        const quint64 ticket = ++m_tickets;
        m_lastAsk.insert(record->GUID, ticket);
        stores.append({record->GUID, QDir(m_storeFolder).filePath(record->GUID + QStringLiteral(".xml")), ticket});
    }
    if (stores.isEmpty())
        return;
    if (!m_counter) {
        m_counter = std::make_unique<UnreadCounter>();
        connect(m_counter.get(), &UnreadCounter::counted, this, &ChannelTreeModel::counted);
    }
    // Raised before the counting starts, so that the answers, each lowering it by one, cannot
    // bring it to zero while stores of this batch are still to be answered.
    m_pending += static_cast<int>(stores.size());
    m_counter->count(stores);
}

void ChannelTreeModel::counted(const QString& guid, int count, quint64 ticket)
{
    // Lowered for outdated answers too; otherwise countsKnown would never follow once a question
    // had been overtaken.
    --m_pending;
    // A later question, or a count set on the spot meanwhile, knows better.
    if (m_lastAsk.value(guid) == ticket && m_tree.recordByGuid(guid)) {
        // An unknown GUID reads as 0, so a first count of 0 stores nothing and sends no signal.
        if (m_unread.value(guid) != count) {
            m_unread.insert(guid, count);
            countShownForGuid(guid);
            emit unreadCountChanged(guid);
        }
    }
    if (m_pending == 0)
        emit countsKnown();
}

void ChannelTreeModel::setUnreadCount(const QString& guid, int count)
{
    // Taking a new ticket outdates any count still under way, which may have read the store before
    // this change. It comes before the early return because an unchanged count must also win over
    // an older answer.
    m_lastAsk.insert(guid, ++m_tickets);
    count = std::max(count, 0);
    if (m_unread.value(guid) == count)
        return;
    m_unread.insert(guid, count);
    countShownForGuid(guid);
    emit unreadCountChanged(guid);
}

// A group's count is added up from its subtree at each call and not stored, so moves and removals
// leave no sums to correct; the views only need to be told to ask again.
int ChannelTreeModel::unreadCount(const ChannelNode* node) const
{
    if (!node)
        return 0;
    if (node->isChannel())
        return node->record() ? m_unread.value(node->record()->GUID) : 0;
    int sum = 0;
    for (const auto& child : node->children())
        sum += unreadCount(child.get());
    return sum;
}

void ChannelTreeModel::countShownForGuid(const QString& guid)
{
    countShown(m_tree.channelByGuid(guid));
}

// Announces the node and every ancestor up to the root, since each group's text and font depend on
// the sum below it. Null is accepted and does nothing, which covers a GUID no longer in the tree.
void ChannelTreeModel::countShown(const ChannelNode* node)
{
    static const QList<int> roles{Qt::DisplayRole, Qt::FontRole, Qt::AccessibleTextRole, UnreadCountRole};
    for (; node; node = node->parent()) {
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index, roles);
    }
}

QString ChannelTreeModel::nodeMimeType()
{
    return QStringLiteral("application/x-newsling-channel-node");
}

ChannelNode* ChannelTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<ChannelNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ChannelTreeModel::indexOf(const ChannelNode* node) const
{
    if (!node)
        return {};
    // The index holds the node's address, and node() reads it back. A plain index kept past the
    // node's removal would dangle.
    return createIndex(node->row(), 0, const_cast<ChannelNode*>(node));
}

QModelIndex ChannelTreeModel::addNewGroup(ChannelNode* selected)
{
    return addGroup(treeops::groupParentFor(m_tree, selected), treeops::newGroupName());
}

QModelIndex ChannelTreeModel::addGroup(ChannelNode* parent, const QString& name)
{
    if (!m_tree.contains(parent))
        return {};
    // The row is taken before the insertion: new nodes go last, so the old child count is the new
    // node's row.
    const int row = parent->childCount();
    beginInsertRows(indexOf(parent), row, row);
    ChannelNode* added = m_tree.addGroup(parent, name);
    endInsertRows();
    return createIndex(row, 0, added);
}

QModelIndex ChannelTreeModel::addChannel(ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record)
{
    if (!m_tree.contains(parent) || !record)
        return {};
    const int row = parent->childCount();
    beginInsertRows(indexOf(parent), row, row);
    ChannelNode* added = m_tree.addChannel(parent, name, std::move(record));
    endInsertRows();
    // Asked only once the channel is in the tree, because counted drops an answer whose GUID has
    // no record there.
    countStores({added});
    return createIndex(row, 0, added);
}

QModelIndex ChannelTreeModel::graft(ChannelNode* parent, ChannelTree&& staged)
{
    if (!m_tree.contains(parent))
        return {};
    const int row = parent->childCount();
    beginInsertRows(indexOf(parent), row, row);
    ChannelNode* added = m_tree.graft(parent, std::move(staged));
    endInsertRows();
    if (!added)
        return {};
    const std::vector<const ChannelNode*> channels = channelsIn(*added);
    countStores(QList<const ChannelNode*>(channels.begin(), channels.end()));
    return createIndex(row, 0, added);
}

QModelIndex ChannelTreeModel::graftChildren(ChannelNode* parent, ChannelTree&& staged)
{
    if (!m_tree.contains(parent) || staged.root()->childCount() == 0)
        return {};
    const int first = parent->childCount();
    // The last row is inclusive: three staged nodes under a parent with two children take rows 2
    // to 4. An empty staged tree is refused above, as it would give a last row before the first.
    beginInsertRows(indexOf(parent), first, first + staged.root()->childCount() - 1);
    m_tree.graftChildren(parent, std::move(staged));
    endInsertRows();
    QList<const ChannelNode*> channels;
    for (int row = first; row < parent->childCount(); ++row) {
        for (const ChannelNode* channel : channelsIn(*parent->child(row)))
            channels.append(channel);
    }
    countStores(channels);
    return indexOf(parent->child(first));
}

// Does not call treeops::removeNode, which runs the callbacks and the removal in one go: here the
// callbacks must finish before beginRemoveRows, and only the removal may stand between begin and
// end.
bool ChannelTreeModel::removeNode(ChannelNode* node, const std::function<void(const TtvChannel&)>& beforeRelease)
{
    if (!node || !node->parent() || !m_tree.contains(node))
        return false;
    // The caller's work per channel (closing the document on view, deleting its store) runs while
    // the model is still whole.
    treeops::forEachChannel(node, beforeRelease);
    // Row and parent are read now, because the node can no longer be asked after removeSubtree.
    const int row = node->row();
    ChannelNode* parent = node->parent();
    beginRemoveRows(indexOf(parent), row, row);
    const auto released = m_tree.removeSubtree(node);
    endRemoveRows();
    for (const auto& record : released) {
        // Forgotten with the channel, so that a channel added later under the same GUID does not
        // start with the old count.
        m_unread.remove(record->GUID);
        m_lastAsk.remove(record->GUID);
    }
    countShown(parent); // the groups above lost what was below
    return true;        // released records go only now, when no view can reach them any more
}

bool ChannelTreeModel::dropNode(ChannelNode* dragged, ChannelNode* target)
{
    if (!treeops::canDrop(dragged, target) || !m_tree.contains(dragged) || !m_tree.contains(target))
        return false;
    const QModelIndex from = indexOf(dragged->parent());
    const QModelIndex to = indexOf(target);
    const int row = dragged->row();
    // The destination is the row the node is put before, so the target's child count means after
    // its last child. Qt refuses a move into the moved row's own subtree; canDrop has already
    // ruled that out, along with a drop on the present parent.
    if (!beginMoveRows(from, row, row, to, target->childCount()))
        return false;
    // Kept because dragged->parent() gives the target after the move. Both chains of groups need
    // new sums: the old one lost the subtree's unread items and the new one gained them.
    ChannelNode* oldParent = dragged->parent();
    const bool moved = m_tree.moveNode(dragged, target);
    endMoveRows();
    if (moved) {
        countShown(oldParent);
        countShown(target);
        emit nodeDropped(indexOf(target));
    }
    return moved;
}

QModelIndex ChannelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The invalid index stands for the invisible level above the root, which has just one row.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, 0, m_tree.root()) : QModelIndex();
    const ChannelNode* parentNode = node(parent);
    if (row >= parentNode->childCount())
        return {};
    return createIndex(row, 0, parentNode->child(row));
}

QModelIndex ChannelTreeModel::parent(const QModelIndex& child) const
{
    const ChannelNode* childNode = node(child);
    if (!childNode || !childNode->parent())
        return {};
    return indexOf(childNode->parent());
}

int ChannelTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1; // the root is the single top-level node
    // By Qt's convention only column 0 has children.
    if (parent.column() != 0)
        return 0;
    return node(parent)->childCount();
}

int ChannelTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ChannelTreeModel::data(const QModelIndex& index, int role) const
{
    const ChannelNode* n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return shownText(n->name, unreadCount(n));
    case Qt::EditRole:
        return n->name;
    case Qt::FontRole: {
        // An empty value leaves the view its own font; bold marks a channel with unread items or a
        // group with some below it.
        if (unreadCount(n) <= 0)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case UnreadCountRole:
        return unreadCount(n);
    case Qt::DecorationRole:
        return images::icon(n->imageIndex());
    case ImageIndexRole:
        return n->imageIndex();
    default:
        return {};
    }
}

Qt::ItemFlags ChannelTreeModel::flags(const QModelIndex& index) const
{
    const ChannelNode* n = node(index);
    if (!n)
        return Qt::NoItemFlags; // no drop on the empty area: there is no node under the point
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    // The root has no parent to be moved from, so it can take drops but not be dragged.
    if (n->parent())
        result |= Qt::ItemIsDragEnabled;
    return result;
}

bool ChannelTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ChannelNode* n = node(index);
    // Only a real rename: the view's clean-up after a move clears the roles of the moved row
    // with invalid values, which must not blank its name.
    if (!n || role != Qt::EditRole || value.typeId() != QMetaType::QString)
        return false;
    const QString name = value.toString();
    if (!treeops::isAcceptableName(name)) {
        emit nameTooLong();
        return false;
    }
    return rename(n, name);
}

bool ChannelTreeModel::rename(ChannelNode* node, const QString& name)
{
    if (!node || !m_tree.contains(node))
        return false;
    // An unchanged name counts as success but sends no signal, so views do not repaint for
    // nothing.
    if (name != node->name) {
        node->name = name;
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

Qt::DropActions ChannelTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ChannelTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

QStringList ChannelTreeModel::mimeTypes() const
{
    return {nodeMimeType()};
}

QMimeData* ChannelTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // One node is dragged: the one pressed, which is the selected node.
    const ChannelNode* dragged = nullptr;
    for (const QModelIndex& index : indexes) {
        if (index.model() == this && (dragged = node(index)))
            break;
    }
    // The root cannot be dragged, and its path would be empty, which draggedNode refuses.
    if (!dragged || !dragged->parent())
        return nullptr;

    // The rows from the root down: cheap to resolve, and stale paths fail instead of dangling.
    QList<qint32> path;
    // Stops below the root, whose row is left out: the first child of the root's third child gives
    // 2, 0.
    for (const ChannelNode* n = dragged; n->parent(); n = n->parent())
        path.prepend(n->row());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The id ties the path to this model, since the same rows in another model would name a
    // different node. draggedNode must read both in this order and with these types.
    out << m_id << path;
    auto* mime = new QMimeData;
    mime->setData(nodeMimeType(), bytes);
    return mime;
}

ChannelNode* ChannelTreeModel::draggedNode(const QMimeData* data) const
{
    if (!data || !data->hasFormat(nodeMimeType()))
        return nullptr;
    QDataStream in(data->data(nodeMimeType()));
    quint64 id = 0;
    QList<qint32> path;
    in >> id >> path;
    // The status check comes first in effect: after a short or damaged read, id and path mean
    // nothing.
    if (in.status() != QDataStream::Ok || id != m_id || path.isEmpty())
        return nullptr;
    ChannelNode* n = m_tree.root();
    for (const qint32 row : path) {
        // The tree may have changed since the drag began, so each step is checked against the
        // children there now.
        if (row < 0 || row >= n->childCount())
            return nullptr;
        n = n->child(row);
    }
    return n;
}

ChannelNode* ChannelTreeModel::dropTarget(const QMimeData* data, Qt::DropAction action, int row,
                                          const QModelIndex& parent, ChannelNode** dragged) const
{
    // A position between rows names no node under the point; the view is set to drop on items.
    if (action != Qt::MoveAction || row != -1)
        return nullptr;
    ChannelNode* target = node(parent);
    ChannelNode* source = draggedNode(data);
    // Also covers a drop on the empty area and data that names no node, since canDrop refuses null
    // on either side.
    if (!treeops::canDrop(source, target))
        return nullptr;
    if (dragged)
        *dragged = source;
    return target;
}

bool ChannelTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                       const QModelIndex& parent) const
{
    // Shares its test with dropMimeData, so a place shown as allowed during the drag is judged by
    // the same rules at the drop.
    return dropTarget(data, action, row, parent, nullptr);
}

bool ChannelTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                    const QModelIndex& parent)
{
    // Qt's convention: an ignored drop counts as handled, with nothing done.
    if (action == Qt::IgnoreAction)
        return true;
    ChannelNode* dragged = nullptr;
    ChannelNode* target = dropTarget(data, action, row, parent, &dragged);
    // The node is moved here in one step, so the source row needs no separate removal after the
    // drag.
    return target && dropNode(dragged, target);
}
