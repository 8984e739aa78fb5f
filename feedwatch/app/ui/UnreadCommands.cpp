#include "UnreadCommands.h"

#include "ChannelSynchronizer.h"
#include "ChannelTreeModel.h"
#include "FoundItemsDialog.h"
#include "HeadersPresenter.h"
#include "MessageBox.h"
#include "NextUnread.h"
#include "ReadingPane.h"
#include "StoreMarks.h"
#include "StoreSearch.h"
#include "TfmMainFrm.h"
#include "UnreadCounts.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

namespace {

QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QKeySequence& shortcut = {})
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

QStringList channelGuids(const ChannelNode& node)
{
    QStringList guids;
    for (const ChannelNode* channel : channelsIn(node)) {
        if (channel->record())
            guids << channel->record()->GUID;
    }
    return guids;
}

} // namespace

UnreadCommands::UnreadCommands(TfmMainFrm& window)
    : QObject(&window)
    , m_window(window)
{
    acMarkChannelRead = makeAction(this, "acMarkChannelRead", QStringLiteral("Oznacz kanał jako przeczytany"));
    acMarkAllRead = makeAction(this, "acMarkAllRead", QStringLiteral("Oznacz wszystkie kanały jako przeczytane"));
    acNextUnread = makeAction(this, "acNextUnread", QStringLiteral("Następna nieprzeczytana"), QKeySequence(Qt::Key_N));
    // The key works wherever the window has the focus; a text box takes its letter first.
    acNextUnread->setShortcutContext(Qt::WindowShortcut);
    window.addAction(acNextUnread);
    connect(acMarkChannelRead, &QAction::triggered, this, &UnreadCommands::acMarkChannelReadExecute);
    connect(acMarkAllRead, &QAction::triggered, this, &UnreadCommands::acMarkAllReadExecute);
    connect(acNextUnread, &QAction::triggered, this, &UnreadCommands::acNextUnreadExecute);

    const QAbstractItemModel* rows = window.readingPane().list()->model();
    connect(rows, &QAbstractItemModel::dataChanged, this, &UnreadCommands::listChanged);
    connect(rows, &QAbstractItemModel::rowsInserted, this, &UnreadCommands::listChanged);
    connect(rows, &QAbstractItemModel::modelReset, this, &UnreadCommands::listChanged);
}

QString UnreadCommands::markAllQuestion()
{
    return QStringLiteral("Czy oznaczyć wszystkie wiadomości we wszystkich kanałach jako przeczytane?");
}

void UnreadCommands::countAll()
{
    ChannelTreeModel& model = *m_window.channelTreeModel();
    model.setStoreFolder(m_window.baseFolder().data());
    model.countAll();
}

void UnreadCommands::storeCounted(const QString& guid, int unreadItems)
{
    m_window.channelTreeModel()->setUnreadCount(guid, unreadItems);
}

void UnreadCommands::listChanged()
{
    if (m_countQueued)
        return;
    m_countQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_countQueued = false;
        countOnView();
    });
}

void UnreadCommands::countOnView()
{
    // The document in memory holds marks the file gets only later; it counts every item, also
    // those a keyword leaves out of the list. Rows listing every item carry the same marks (a list
    // of unread rows only leaves out read ones), and counting them spares a walk of a big store
    // after each relist.
    ReadingPane& pane = m_window.readingPane();
    const OnView& onView = pane.onView();
    const ChannelStoreSource& store = pane.channelStore();
    if (onView.source != OnView::Source::Channel || !store.holds(onView.channel))
        return;
    const int unread =
        store.listsWholeDocument() ? pane.headers().unreadRowCount() : countUnreadItems(store.document().firstItem());
    m_window.channelTreeModel()->setUnreadCount(onView.channel, unread);
}

void UnreadCommands::updateActions()
{
    const ChannelNode* node = m_window.selectedNode();
    // A store being merged must not be written meanwhile; between the channels of a sync-all
    // the next merge reads the marks written here.
    const bool merging = m_window.synchronizer().isSyncing();
    acMarkChannelRead->setEnabled(node && holdsChannel(*node) && !merging);
    acMarkAllRead->setEnabled(!m_window.channelTree().records().empty() && !merging);
    acNextUnread->setEnabled(anythingUnread());
}

bool UnreadCommands::anythingUnread() const
{
    const ReadingPane& pane = m_window.readingPane();
    if (pane.onView().source == OnView::Source::Archive)
        return false;
    // The tree's counts first: the list is walked only when they say nothing is unread, since its
    // marks reach the count of its channel a turn later.
    if (m_window.channelTreeModel()->unreadCount(m_window.channelTree().root()) > 0)
        return true;
    return pane.onView().source == OnView::Source::Channel && pane.headers().unreadRowCount() > 0;
}

void UnreadCommands::acMarkChannelReadExecute()
{
    const ChannelNode* node = m_window.selectedNode();
    if (!node || m_window.synchronizer().isSyncing())
        return;
    markRead(channelGuids(*node));
}

void UnreadCommands::acMarkAllReadExecute()
{
    if (MessageBox::question(&m_window, QStringLiteral("Pytanie:"), markAllQuestion()) != QMessageBox::Yes)
        return;
    // Decided after the question, from the tree as it is now.
    if (m_window.synchronizer().isSyncing())
        return;
    markRead(channelGuids(*m_window.channelTree().root()));
}

void UnreadCommands::markRead(const QStringList& guids)
{
    if (guids.isEmpty())
        return;
    ReadingPane& pane = m_window.readingPane();
    const OnView onView = pane.onView();
    bool viewed = false;
    for (const QString& guid : guids)
        viewed = viewed || onView.showsChannel(guid);
    // Marks made on screen reach the file first; the store is then marked whole like the others.
    if (viewed)
        pane.saveChangedStore();
    QStringList paths;
    for (const QString& guid : guids)
        paths << pane.channelStore().storePath(guid);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<StoreMarkResult> results = markStoresRead(paths);
    QApplication::restoreOverrideCursor();
    ChannelTreeModel& model = *m_window.channelTreeModel();
    for (qsizetype i = 0; i < guids.size(); ++i) {
        if (results[i].ok)
            model.setUnreadCount(guids[i], 0);
        else
            model.recountChannel(guids[i]); // what the store holds still counts
    }
    if (viewed)
        pane.relist(onView.channel);
}

void UnreadCommands::acNextUnreadExecute()
{
    ReadingPane& pane = m_window.readingPane();
    const OnView onView = pane.onView();
    if (onView.source == OnView::Source::Archive)
        return;
    QList<bool> unread;
    QList<HeaderRow> rows;
    int current = -1;
    QString channel;
    if (onView.source == OnView::Source::Channel) {
        channel = onView.channel;
        rows = pane.rows();
        for (const HeaderRow& row : rows)
            unread << row.unread;
        const HeadersPresenter& list = pane.headers();
        if (list.currentPosition() >= 0 && list.isSelected(list.currentPosition()))
            current = list.currentPosition();
    }
    QList<ChannelUnread> channels;
    const ChannelTreeModel& model = *m_window.channelTreeModel();
    for (const ChannelNode* node : m_window.channelTree().treeOrder()) {
        if (node->isChannel() && node->record())
            channels.append({node->record()->GUID, model.unreadCount(node)});
    }
    const NextUnread next = chooseNextUnread(unread, current, channels, channel);
    if (next.kind == NextUnread::Kind::Row) {
        const QString guid = rows[next.row].guid;
        pane.selectRow([&guid](const HeaderRow& row) { return row.guid == guid; });
    } else if (next.kind == NextUnread::Kind::Channel && showChannel(next.guid)) {
        pane.selectRow([](const HeaderRow& row) { return row.unread; });
    }
}

bool UnreadCommands::showChannel(const QString& guid)
{
    ChannelNode* target = m_window.channelTree().channelByGuid(guid);
    if (!target)
        return false;
    // The channel tab comes first, as a click on it would bring it (the archive may be on view).
    auto* tabs = m_window.findChild<QTabWidget*>(QStringLiteral("pcLeftPanel"));
    auto* channelsTab = m_window.findChild<QWidget*>(QStringLiteral("tsChannels"));
    if (tabs && channelsTab && tabs->currentWidget() != channelsTab)
        tabs->setCurrentWidget(channelsTab);
    m_window.selectNode(target);
    // Showing may wait (a store that is not there yet is synchronised first): asked afresh.
    ReadingPane& pane = m_window.readingPane();
    if (!pane.onView().showsChannel(guid) && m_window.selectedNode() == target && pane.hasStore(guid))
        pane.openChannel(guid);
    return pane.onView().showsChannel(guid);
}

void UnreadCommands::searchAllChannels(TfmFindFrm::Field field, const QString& text)
{
    ReadingPane& pane = m_window.readingPane();
    pane.saveChangedStore(); // marks made on screen are what the search sees
    QList<SearchedStore> stores;
    for (const ChannelNode* node : m_window.channelTree().treeOrder()) {
        if (node->isChannel() && node->record())
            stores.append({node->record()->GUID, node->name, pane.channelStore().storePath(node->record()->GUID)});
    }
    static const SearchField fields[] = {SearchField::Description, SearchField::Author, SearchField::Title};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<HeaderRow> found = searchStores(stores, fields[static_cast<int>(field)], text);
    QApplication::restoreOverrideCursor();
    FoundItemsDialog dialog(found, &m_window);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    // After the wait: the channel may be gone, and a synchronisation may have given the item a
    // new GUID; it is then found by its identity.
    const HeaderRow chosen = *dialog.chosen();
    if (!showChannel(chosen.chGuid))
        return;
    if (pane.showRow(chosen.guid))
        return;
    if (!chosen.feedGuid.isEmpty() &&
        pane.selectRow([&chosen](const HeaderRow& row) { return row.feedGuid == chosen.feedGuid; }))
        return;
    if (!chosen.link.isEmpty() && pane.selectRow([&chosen](const HeaderRow& row) { return row.link == chosen.link; }))
        return;
    pane.selectRow([&chosen](const HeaderRow& row) { return row.title == chosen.title; });
}
