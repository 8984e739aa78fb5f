#include "ChannelShow.h"

#include "ChannelTree.h"
#include "ChannelTreeCommands.h"
#include "ChannelTreeModel.h"
#include "ChannelsPage.h"
#include "ContentUrls.h"
#include "ContentView.h"
#include "HeaderRows.h"
#include "OnView.h"
#include "ReadingPane.h"
#include "SyncReport.h"
#include "SyncSession.h"
#include "TreeOperations.h"
#include "TtvChannel.h"

#include <QTreeView>

#ifndef FEEDWATCH_PORTAL_ADDRESS
#define FEEDWATCH_PORTAL_ADDRESS ""
#endif

ChannelShow::ChannelShow(ChannelsPage& page, ReadingPane& pane, SyncSession& session, SyncReport& report,
                         const ChannelTreeCommands& treeCommands, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_pane(pane)
    , m_session(session)
    , m_report(report)
    , m_treeCommands(treeCommands)
{
    // The portal's pages open signed in as the channel chosen in the tree.
    pane.content().setCredentialsRule([this](const QUrl& url) -> std::optional<QUrl> {
        ChannelNode* node = m_page.selectedNode();
        if (!node || !node->isChannel())
            return std::nullopt;
        const std::optional<QString> target =
            portalCredentialsUrl(url.toString(), QStringLiteral(FEEDWATCH_PORTAL_ADDRESS), node->record()->username,
                                 node->record()->password);
        return target ? std::optional<QUrl>(QUrl(*target)) : std::nullopt;
    });
}

void ChannelShow::showSelected()
{
    ChannelNode* node = m_page.selectedNode();
    if (m_treeCommands.removing() || !node || !node->isChannel())
        return; // a removal's selection changes are acted upon once it is complete
    const QString guid = node->record()->GUID;
    if (m_pane.hasStore(guid) || m_session.busy()) {
        m_pane.openChannel(guid);
        // Never a second synchronisation inside the running one: the channel waits for its end.
        if (!m_pane.hasStore(guid))
            m_session.requestShow(guid);
        return;
    }
    syncAndShow(*node->record(), node->name);
    node = m_page.selectedNode(); // after the wait: a newer selection has shown itself
    if (node && node->isChannel() && node->record()->GUID == guid)
        m_pane.selectFirstRow();
}

void ChannelShow::syncSelected()
{
    ChannelNode* node = m_page.selectedNode();
    if (node && !node->isChannel()) {
        // The enabled channels below the group, as a sync-all of their own; the group itself is
        // only compared, never read, while the run lets the window work.
        const ChannelNode* group = node;
        m_session.syncAll(false, [group](const ChannelNode* channel) {
            for (const ChannelNode* above = channel->parent(); above; above = above->parent()) {
                if (above == group)
                    return true;
            }
            return false;
        });
        return;
    }
    if (!node || !m_session.canSyncChannel())
        return;
    syncAndShow(*node->record(), node->name);
}

int ChannelShow::syncAndShow(TtvChannel& record, const QString& name)
{
    if (!m_session.canSyncChannel())
        return -1;
    const QString guid = record.GUID;
    const int result = m_session.syncChannel(record, name);
    // The failure itself is reported by the synchronisation; the view fails only when the channel
    // has no store to show (the old one stays after a failed download).
    if (result == -1 && !m_pane.hasStore(guid))
        m_report.ReportError(QStringLiteral("Nie można odświeżyć widoku kanału ") + name);
    // Asked after the wait: the list may show another channel now, or this one without its node
    // being selected.
    const OnView& view = m_pane.onView();
    ChannelNode* selected = m_page.selectedNode();
    const bool chosen =
        selected && selected->isChannel() && selected->record()->GUID == guid && view.source != OnView::Source::Archive;
    // The focus stays where the user has put it meanwhile.
    if (m_page.model()->tree().recordByGuid(guid) && (view.showsChannel(guid) || chosen))
        m_pane.relist(guid);
    return result;
}

void ChannelShow::showIfStillChosen(const QString& guid)
{
    ChannelNode* node = m_page.selectedNode();
    if (!node || !node->isChannel() || node->record()->GUID != guid ||
        m_pane.onView().source == OnView::Source::Archive)
        return;
    if (!m_pane.hasStore(guid))
        showSelected();
}

void ChannelShow::showSelectedAgain()
{
    if (!m_page.selectedNode()) {
        if (ChannelNode* first = treeops::firstChannel(m_page.model()->tree()))
            m_page.selectNode(first);
    }
    if (ChannelNode* node = m_page.selectedNode(); node && node->isChannel())
        m_pane.listChannel(node->record()->GUID);
}

void ChannelShow::showAfterRemoval()
{
    m_pane.clear();
    showSelectedAgain();
    m_pane.list()->setFocus();
}

void ChannelShow::recoverFromRenderFailure()
{
    ChannelNode* node = m_page.selectedNode();
    if (!node) {
        if (ChannelNode* first = treeops::firstChannel(m_page.model()->tree()))
            m_page.selectNode(first);
    } else if (node->isChannel()) {
        m_pane.listChannel(node->record()->GUID);
    }
}

void ChannelShow::refreshAfterSyncAll()
{
    // The archive being read stays; a channel on view is listed again keeping the row being
    // read, as after its own synchronisation.
    ChannelNode* node = m_page.selectedNode();
    if (!node || m_pane.onView().source == OnView::Source::Archive)
        return;
    // A sync-all writes the store on view only through the pane, which reads it again; nothing
    // else may write a store meanwhile: a big store is not parsed a second time.
    if (node->isChannel() && m_pane.onView().showsChannel(node->record()->GUID) &&
        m_pane.hasStore(node->record()->GUID))
        m_pane.relist(node->record()->GUID, true);
    else
        showSelected();
}

void ChannelShow::showItem(const QString& guid, const QString& title)
{
    ChannelNode* node = m_page.model()->tree().channelByGuid(guid);
    if (!node)
        return; // removed since: nothing is selected
    if (m_page.selectedNode() != node)
        m_page.selectNode(node); // the page reports the choice
    else
        showSelected();
    // After a possible synchronisation: the channel must still be the one on view.
    if (title.isEmpty() || !m_pane.onView().showsChannel(guid))
        return;
    m_pane.list()->clearSelection();
    m_pane.selectRow([&title](const HeaderRow& row) { return row.title.startsWith(title); });
}
