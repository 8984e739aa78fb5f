/*
 * Builds the channel tab and reduces mouse, keyboard and program selection to one signal,
 * chosen(). A mouse press passes the viewport's event filter first, which sets m_press; the view
 * then changes its current node, which stays silent, and reports the press, which clears the flag
 * and emits chosen(). Current-node changes without a press emit it directly. Thus a press gives
 * one signal, whether or not the node was already current.
 */
#include "ChannelsPage.h"

#include "ChannelTreeModel.h"
#include "ChannelTreeView.h"
#include "MainActions.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

ChannelsPage::ChannelsPage(ChannelTree& tree, const MainActions& actions, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tsChannels"));

    mnChannelsAdd = new QMenu(this);
    mnChannelsAdd->setObjectName(QStringLiteral("mnChannelsAdd"));
    mnChannelsAdd->addAction(actions.acChannelsAdd);
    mnChannelsAdd->addAction(actions.acChannelsGroupAdd);

    auto* addButton = new QToolButton;
    addButton->setObjectName(QStringLiteral("sbChannelsAdd"));
    addButton->setText(QStringLiteral("Dodaj"));
    addButton->setToolTip(QStringLiteral("Dodaj"));
    addButton->setAutoRaise(true);
    addButton->setContextMenuPolicy(Qt::CustomContextMenu);
    // An ordinary click and a context-menu request open the same menu at the cursor.
    connect(addButton, &QToolButton::clicked, this, [this] { mnChannelsAdd->popup(QCursor::pos()); });
    connect(addButton, &QToolButton::customContextMenuRequested, this,
            [this] { mnChannelsAdd->popup(QCursor::pos()); });
    auto* removeButton = new QToolButton;
    // setDefaultAction() takes over the action's text, so the button's own label has to be set
    // after it.
    removeButton->setDefaultAction(actions.acRemoveTreeItem);
    removeButton->setText(QStringLiteral("Usuń"));
    removeButton->setAutoRaise(true);
    auto* editButton = new QToolButton;
    editButton->setDefaultAction(actions.acChannelsEdit);
    editButton->setAutoRaise(true);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addWidget(editButton);
    buttons->addStretch(1);

    m_model = new ChannelTreeModel(tree, this);
    tvChannels = new QTreeView;
    tvChannels->setObjectName(QStringLiteral("tvChannels"));
    tvChannels->setAccessibleName(QStringLiteral("Lista kanałów"));
    // setModel() creates the selection model that the currentChanged connection below listens to,
    // so it must come before that connection. Setting another model later would leave the
    // connection on the old one.
    tvChannels->setModel(m_model);
    tvChannels->setHeaderHidden(true);
    tvChannels->setIconSize(QSize(16, 16));
    channeltreeview::setup(*tvChannels, *m_model, this);
    tvChannels->setContextMenuPolicy(Qt::CustomContextMenu);
    tvChannels->addAction(actions.acRemoveTreeItem);
    // Mouse events of an item view arrive at its viewport, so a filter on the tree itself would
    // miss the presses.
    tvChannels->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(tvChannels, 1);

    // A press shows its node again even when it is selected already; the selection change it
    // may cause is then not a second choice.
    connect(tvChannels->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_press)
            emit chosen();
    });
    connect(tvChannels, &QTreeView::pressed, this, [this] {
        // Cleared before the signal, so that a current-node change made by a listener is reported
        // as a choice of its own.
        m_press = false;
        emit chosen();
    });
}

ChannelNode* ChannelsPage::selectedNode() const
{
    // This is the current node, the one with the keyboard position, not a list of selected rows.
    return m_model->node(tvChannels->currentIndex());
}

void ChannelsPage::selectNode(ChannelNode* node)
{
    // Emits chosen() through currentChanged when the current node really changes. For a node that
    // is current already nothing is emitted, so callers who want it shown again must do that
    // themselves.
    tvChannels->setCurrentIndex(m_model->indexOf(node));
}

void ChannelsPage::setContextMenu(QMenu* menu)
{
    // The requested point is in viewport coordinates, hence the mapping through the viewport. With
    // the menu as context object, the connection ends when the menu is destroyed.
    connect(tvChannels, &QWidget::customContextMenuRequested, menu,
            [this, menu](const QPoint& point) { menu->popup(tvChannels->viewport()->mapToGlobal(point)); });
}

bool ChannelsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvChannels->viewport()) {
        // Only a press over a row sets the flag; one on the empty area leaves it false. The
        // release clears it for presses the view handles without reporting them, such as opening a
        // branch, so that the next keyboard move is not swallowed.
        if (event->type() == QEvent::MouseButtonPress)
            m_press = tvChannels->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid();
        else if (event->type() == QEvent::MouseButtonRelease)
            m_press = false;
    }
    // The filter only observes: the event goes on to the view.
    return QWidget::eventFilter(watched, event);
}
