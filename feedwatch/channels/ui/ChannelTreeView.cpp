#include "ChannelTreeView.h"

#include "ChannelTreeModel.h"
#include "MessageBox.h"
#include "TreeOperations.h"

#include <QPointer>
#include <QTreeView>

namespace channeltreeview {

void setup(QTreeView& tvChannels, ChannelTreeModel& model, QWidget* messageParent)
{
    if (tvChannels.model() != &model)
        tvChannels.setModel(&model);
    tvChannels.setSelectionMode(QAbstractItemView::SingleSelection);
    tvChannels.setIndentation(19);
    // A long name gives way in its middle, so the unread count at its end stays in view.
    tvChannels.setTextElideMode(Qt::ElideMiddle);
    // A double click opens a channel's properties, so in-place editing starts only when a command asks.
    tvChannels.setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvChannels.setDragEnabled(true);
    tvChannels.setAcceptDrops(true);
    tvChannels.setDropIndicatorShown(true);
    tvChannels.setDragDropMode(QAbstractItemView::InternalMove);
    tvChannels.setDefaultDropAction(Qt::MoveAction);
    // The target is the node under the drop point: no above/below positions.
    tvChannels.setDragDropOverwriteMode(true);

    QPointer<QWidget> owner(messageParent);
    QObject::connect(
        &model, &ChannelTreeModel::nameTooLong, &tvChannels,
        [owner] { MessageBox::error(owner, QStringLiteral("Informacja:"), treeops::nameTooLongText()); },
        Qt::QueuedConnection);
    QObject::connect(&model, &ChannelTreeModel::nodeDropped, &tvChannels,
                     [view = &tvChannels](const QModelIndex& target) { view->expandRecursively(target); });
}

} // namespace channeltreeview
