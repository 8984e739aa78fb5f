#include "ChannelOnView.h"

#include "ChannelTree.h"
#include "HeadersPresenter.h"

#include <QFileInfo>
#include <QTreeWidget>

ChannelOnView::ChannelOnView(HeadersPresenter& headers, Host host)
    : m_headers(headers)
    , m_host(std::move(host))
{
}

bool ChannelOnView::shows(const QString& guid) const
{
    if (guid.isEmpty() || m_guid.compare(guid, Qt::CaseInsensitive) != 0)
        return false;
    return !(m_host.archiveMode && m_host.archiveMode());
}

ChannelNode* ChannelOnView::channelNode(const ChannelTree& tree, const QString& guid)
{
    if (guid.isEmpty())
        return nullptr;
    for (ChannelNode* node : tree.treeOrder()) {
        if (node->isChannel() && node->record()->GUID == guid)
            return node;
    }
    return nullptr;
}

void ChannelOnView::refreshAfterSync(ChannelNode* node)
{
    if (node && node->isChannel() && shows(node->record()->GUID))
        relist(node);
}

void ChannelOnView::relist(ChannelNode* node)
{
    // Every synchronisation gives the items new GUIDs: the page on view is shown again for the
    // row of the same item (its feed guid, else its link, else its title), so it does not point
    // at an item the store no longer has.
    const HeaderItem* shown = m_headers.firstSelected();
    const HeaderRow was = shown ? shown->row() : HeaderRow();
    // A store the synchronisation has just handed back is in memory already: not parsed twice.
    const ChannelDocument& doc = m_headers.document();
    const bool fromMemory =
        m_reopened && doc.isOpen() && QFileInfo(doc.path()).completeBaseName() == node->record()->GUID;
    m_host.fill(node, fromMemory);
    QTreeWidget* list = m_headers.list();
    if (list->topLevelItemCount() == 0) {
        m_host.blank();
        return;
    }
    QTreeWidgetItem* again = nullptr;
    if (shown) {
        const QList<HeaderItem*> rows = m_headers.rows();
        const auto find = [&rows](auto same) -> HeaderItem* {
            for (HeaderItem* row : rows) {
                if (same(row->row()))
                    return row;
            }
            return nullptr;
        };
        if (!was.feedGuid.isEmpty())
            again = find([&was](const HeaderRow& row) { return row.feedGuid == was.feedGuid; });
        if (!again && !was.link.isEmpty())
            again = find([&was](const HeaderRow& row) { return row.link == was.link; });
        if (!again)
            again = find([&was](const HeaderRow& row) { return row.title == was.title; });
    }
    if (!again)
        again = list->topLevelItem(0);
    list->setCurrentItem(again, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollToItem(again);
    m_host.rowChanged();
}

ViewedStoreHooks ChannelOnView::hooks(QTreeWidget* list)
{
    ViewedStoreHooks hooks;
    hooks.saveViewed = [this] { m_headers.saveChangedDocument(); };
    hooks.isViewed = [this](const QString& path) {
        return m_headers.document().isOpen() && m_headers.document().path() == path;
    };
    hooks.closeViewed = [this, list] {
        m_headers.document().close();
        list->setEnabled(false);
    };
    hooks.reopenViewed = [this, list](const std::function<void()>& idle) {
        // A big store is parsed in pieces; the list stays disabled while the document is closed.
        m_reopened = m_headers.document().openAgain(idle);
        list->setEnabled(true);
    };
    return hooks;
}
