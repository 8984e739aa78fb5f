/*
 * Wires the window's shared actions to the code that carries them out, all in the constructor;
 * after that only signals drive it. Commands on an item's row go straight to ItemActions, while
 * marks, selection and copying go to the reading pane. Two commands pass through methods here
 * because they first need a decision: which address to open, and whether the selected tree node is
 * a channel.
 */
#include "RowCommands.h"

#include "ChannelTree.h"
#include "ChannelsPage.h"
#include "ContentUrls.h"
#include "ContentView.h"
#include "DesktopLinks.h"
#include "FeedwatchApplication.h"
#include "ItemActions.h"
#include "MainActions.h"
#include "ReadingPane.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>
#include <QTreeView>

RowCommands::RowCommands(QWidget& window, const MainActions& actions, ReadingPane& pane, const ChannelsPage& channels,
                         const QString& dataFolder)
    : QObject(&window)
    , m_pane(pane)
    , m_channels(channels)
{
    m_itemActions =
        new ItemActions(pane.headers(), pane.content(), dataFolder, QStringLiteral(FEEDWATCH_MAKER_ADDRESS), &window);
    m_itemActions->setObjectName(QStringLiteral("itemActions"));
    connect(actions.acCopyLink, &QAction::triggered, m_itemActions, &ItemActions::acCopyLinkExecute);
    connect(actions.acOpenLink, &QAction::triggered, m_itemActions, &ItemActions::acOpenLinkExecute);
    connect(actions.acSendAsMail, &QAction::triggered, m_itemActions, &ItemActions::acSendAsMailExecute);
    connect(actions.acPrintHeader, &QAction::triggered, m_itemActions, &ItemActions::acPrintHeaderExecute);
    connect(actions.acSaveToFile, &QAction::triggered, m_itemActions, &ItemActions::acSaveToFileExecute);
    connect(actions.acChannelsSendChannel, &QAction::triggered, this, &RowCommands::acChannelsSendChannelExecute);
    // Under a plain QCoreApplication the cast gives null and no handler is set.
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        m_itemActions->setErrorHandler([app](const QString& message) { app->handleError(message); });

    // Calls the slot directly, so a double click does not depend on acOpenLink being enabled.
    connect(pane.list(), &QTreeView::doubleClicked, this, [this] { m_itemActions->acOpenLinkExecute(); });
    // The lambda fixes the argument: a direct connection would pass on the action's checked flag,
    // false for an action that isn't checkable.
    connect(actions.acMarkAsRead, &QAction::triggered, &pane, [this] { m_pane.markSelected(true); });
    connect(actions.acMarkAsUnread, &QAction::triggered, &pane, &ReadingPane::markSelectedUnread);
    connect(actions.acSelectAll, &QAction::triggered, pane.list(), &QTreeView::selectAll);
    connect(actions.acCopyToClipBoard, &QAction::triggered, this, [this] { m_pane.content().copySelection(); });
    // The button triggers the action, so a disabled action also ignores the click.
    connect(pane.content().newWindowButton(), &QToolButton::clicked, actions.acOpenInNewWindow, &QAction::trigger);
    connect(actions.acOpenInNewWindow, &QAction::triggered, this, &RowCommands::acOpenInNewWindowExecute);
}

void RowCommands::acOpenInNewWindowExecute()
{
    // The page of an item opens its link; any other page opens itself.
    const QUrl last = m_pane.content().lastCompletedUrl();
    // Empty means no page has completed yet, so the item's link is used then too.
    if (last.isEmpty() || isOwnItemPage(last.toString()))
        m_itemActions->acOpenLinkExecute();
    else
        openOnDesktop(last); // never a local file or another program's scheme
}

void RowCommands::acChannelsSendChannelExecute()
{
    // With a group or nothing selected this does nothing; record() is read only for a channel.
    if (ChannelNode* node = m_channels.selectedNode(); node && node->isChannel())
        m_itemActions->acChannelsSendChannelExecute(node->name, node->record()->url);
}
