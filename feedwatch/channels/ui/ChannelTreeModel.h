#pragma once

#include "ChannelTree.h"

#include <QAbstractItemModel>

// The item model of tvChannels over the channel tree. The tree stays the one copy of the data;
// whoever changes it from outside wraps the change in beginReset()/endReset().
class ChannelTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int ImageIndexRole = Qt::UserRole + 1;

    explicit ChannelTreeModel(ChannelTree& tree, QObject* parent = nullptr);

    ChannelTree& tree() const { return m_tree; }
    ChannelNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const ChannelNode* node) const;

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ChannelTree& m_tree;
};
