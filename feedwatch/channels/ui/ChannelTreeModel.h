#pragma once

#include "ChannelTree.h"

#include <QAbstractItemModel>
#include <QHash>

#include <functional>
#include <memory>

class UnreadCounter;

// The item model of tvChannels over the channel tree. The tree stays the one copy of the data.
// The editing commands below change it with row notifications; whoever changes the tree from
// outside wraps the change in beginReset()/endReset().
// A node shows its name with the unread count of its channel, or of every channel below a group,
// as "Nazwa (12)" in bold when above 0. Counts are kept here by channel GUID, never in a name,
// so the tree file never holds one.
class ChannelTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int UnreadCountRole = Qt::UserRole + 2;

    explicit ChannelTreeModel(ChannelTree& tree, QObject* parent = nullptr);
    ~ChannelTreeModel() override;

    // What a node shows and a screen reader reads.
    static QString shownText(const QString& name, int unread);

    // Unread counts. Stores are dataFolder/<GUID>.xml; without a folder nothing is counted.
    void setStoreFolder(const QString& dataFolder);
    // Counts every channel's store on a thread of its own: the tree is usable at once and each
    // count appears when it is known.
    void countAll();
    // Counts the channel's store again, the same way (after a synchronisation replaced it).
    void recountChannel(const QString& guid);
    // A count known on the spot (the list on view holds marks not yet in the file); it wins over
    // any count of the same channel still being read.
    void setUnreadCount(const QString& guid, int count);
    // A channel's count; a group's is the sum of every channel below it.
    int unreadCount(const ChannelNode* node) const;
    // Counts asked for and not yet known.
    bool countsPending() const { return m_pending > 0; }

    static QString nodeMimeType(); // the drag payload: the dragged node's row path in this model

    ChannelTree& tree() const { return m_tree; }
    ChannelNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const ChannelNode* node) const;

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    // Add group: "Nowy folder" under the selected group, the selected channel's parent, or the
    // root when selected is null. Returns the new node's index, ready for in-place editing.
    QModelIndex addNewGroup(ChannelNode* selected);
    QModelIndex addGroup(ChannelNode* parent, const QString& name);
    // For the new-channel wizard: the record joins the channel record list.
    QModelIndex addChannel(ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record);
    // Makes staged's root the parent's last child with everything below it, in one row insertion.
    QModelIndex graft(ChannelNode* parent, ChannelTree&& staged);
    // staged's root's children become parent's last children, in one row insertion; the index of
    // the first of them, invalid when nothing came.
    QModelIndex graftChildren(ChannelNode* parent, ChannelTree&& staged);
    // Removes a node that is not the root with its subtree; see treeops::removeNode for
    // beforeRelease, which runs before any row leaves the model.
    bool removeNode(ChannelNode* node, const std::function<void(const TtvChannel&)>& beforeRelease = {});
    // The drop of dragged on target; emits nodeDropped when the move is made.
    bool dropNode(ChannelNode* dragged, ChannelNode* target);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A name of any length, as the channel properties dialog and the wizard give it.
    bool rename(ChannelNode* node, const QString& name);
    // In-place rename through Qt::EditRole; a name over 250 characters is refused with nameTooLong().
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Only a drop ON a node counts (row -1): the target is the node under the drop point.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // A rename was refused; the node keeps its name. Show treeops::nameTooLongText() with a queued
    // connection, so the box does not open while the view is still closing the editor.
    void nameTooLong();
    // A drop moved a node below target; the view expands target with all its levels.
    void nodeDropped(const QModelIndex& target);
    // A channel's count changed (the groups above it changed with it).
    void unreadCountChanged(const QString& guid);
    // Every count asked for is known.
    void countsKnown();

private:
    void countStores(const QList<const ChannelNode*>& channels);
    void counted(const QString& guid, int count, quint64 ticket);
    // The node and every group above it show their counts again.
    void countShown(const ChannelNode* node);
    void countShownForGuid(const QString& guid);

    ChannelNode* draggedNode(const QMimeData* data) const;
    ChannelNode* dropTarget(const QMimeData* data, Qt::DropAction action, int row, const QModelIndex& parent,
                            ChannelNode** dragged) const;

    ChannelTree& m_tree;
    quint64 m_id; // tells this model's drags from another model's

    QString m_storeFolder;
    std::unique_ptr<UnreadCounter> m_counter;
    QHash<QString, int> m_unread;      // by channel GUID
    QHash<QString, quint64> m_lastAsk; // the ticket whose answer counts, by channel GUID
    quint64 m_tickets = 0;
    int m_pending = 0;
};
