#include "ChannelTreeModel.h"

#include "ImageList.h"

ChannelTreeModel::ChannelTreeModel(ChannelTree& tree, QObject* parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
}

ChannelNode* ChannelTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<ChannelNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ChannelTreeModel::indexOf(const ChannelNode* node) const
{
    if (!node)
        return {};
    return createIndex(node->row(), 0, const_cast<ChannelNode*>(node));
}

QModelIndex ChannelTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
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
    case Qt::EditRole: return n->name;
    case Qt::DecorationRole: return images::icon(n->imageIndex());
    case ImageIndexRole: return n->imageIndex();
    default: return {};
    }
}
