#include "ReadingPane.h"

#include "BaseFolder.h"
#include "ChannelTree.h"
#include "ContentView.h"
#include "Countdown.h"
#include "HeadersPresenter.h"
#include "PlainText.h"
#include "StatusWork.h"
#include "UnreadRows.h"
#include "WorkingStyleSheet.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kReadDelay = 2000; // a row kept this long counts as read

} // namespace

ReadingPane::ReadingPane(const BaseFolder& folders, const ChannelTree& tree, QWidget* window)
    : QObject(window)
    , m_tree(tree)
    , m_window(window)
    , m_store(folders)
{
    m_store.setFeedAddresses([this](const QString& chGuid) {
        const ChannelNode* node = m_tree.channelByGuid(chGuid);
        return node && node->record() ? node->record()->url : QString();
    });
    createWidgets();
    m_content = new ContentView(folders.data());
    m_content->setObjectName(QStringLiteral("pnContent"));
    m_find = new TfmFindFrm(window);
    setReadCountdown(std::make_unique<TimerCountdown>(QStringLiteral("tmMarkAsUnread")));

    connect(m_headers, &HeadersPresenter::selectionChanged, this, &ReadingPane::rowChanged);
    connect(btFilter, &QPushButton::clicked, this, &ReadingPane::filterClicked);
    connect(edKeyWord, &QLineEdit::returnPressed, this, [this] {
        if (m_headers->rowCount() > 0)
            filterClicked();
    });

    acUnreadOnly = new QAction(QStringLiteral("Tylko nieprzeczytane"), this);
    acUnreadOnly->setObjectName(QStringLiteral("acUnreadOnly"));
    acUnreadOnly->setCheckable(true);
    acUnreadOnly->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U));
    acUnreadOnly->setShortcutContext(Qt::WindowShortcut);
    acUnreadOnly->setEnabled(false);
    window->addAction(acUnreadOnly);
    // The box and the command are one setting: each follows the other, the list follows once.
    connect(acUnreadOnly, &QAction::toggled, cbUnreadOnly, &QCheckBox::setChecked);
    connect(cbUnreadOnly, &QCheckBox::toggled, acUnreadOnly, &QAction::setChecked);
    connect(cbUnreadOnly, &QCheckBox::toggled, this, [this](bool on) {
        unreadOnlyToggled();
        emit unreadOnlyChanged(on);
    });
}

ReadingPane::~ReadingPane() = default;

void ReadingPane::createWidgets()
{
    m_pane = new QWidget;
    m_pane->setObjectName(QStringLiteral("pnTop"));
    auto* caption = plainLabel(QStringLiteral("Filtruj, słowo kluczowe:"));
    edKeyWord = new QLineEdit;
    edKeyWord->setObjectName(QStringLiteral("edKeyWord"));
    edKeyWord->setClearButtonEnabled(true);
    btFilter = new QPushButton(QStringLiteral("&Filtruj"));
    btFilter->setObjectName(QStringLiteral("btFilter"));
    btFilter->setEnabled(false);
    caption->setBuddy(edKeyWord);
    m_allArchive = new QCheckBox(QStringLiteral("Całe archiwum"));
    m_allArchive->setObjectName(QStringLiteral("cbAllArchiveFilter"));
    m_allArchive->hide();
    cbUnreadOnly = new QCheckBox(QStringLiteral("Tylko nieprzeczytane"));
    cbUnreadOnly->setObjectName(QStringLiteral("cbUnreadOnly"));
    cbUnreadOnly->setAccessibleName(QStringLiteral("Tylko nieprzeczytane"));
    cbUnreadOnly->setToolTip(QStringLiteral("Tylko nieprzeczytane (Ctrl+Shift+U)"));
    cbUnreadOnly->setEnabled(false);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(caption);
    bar->addWidget(edKeyWord, 1);
    bar->addWidget(btFilter);
    bar->addWidget(cbUnreadOnly);
    bar->addWidget(m_allArchive);

    lvHeaders = new QTreeView;
    lvHeaders->setObjectName(QStringLiteral("lvHeaders"));
    lvHeaders->setAccessibleName(QStringLiteral("Lista nagłówków"));
    lvHeaders->setRootIsDecorated(false);
    lvHeaders->setUniformRowHeights(true);
    lvHeaders->setAlternatingRowColors(true);
    lvHeaders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvHeaders->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHeaders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHeaders->setContextMenuPolicy(Qt::CustomContextMenu);
    lvHeaders->setItemsExpandable(false);
    lvHeaders->setAllColumnsShowFocus(true);
    m_headers = new HeadersPresenter(lvHeaders, edKeyWord, btFilter, this);
    lvHeaders->header()->setStretchLastSection(false);
    lvHeaders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvHeaders->header()->setSectionsClickable(true);
    lvHeaders->setColumnWidth(1, 120);
    lvHeaders->setColumnWidth(2, 90);
    lvHeaders->header()->setSectionResizeMode(HeaderListModel::EnclosureColumn, QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(m_pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(lvHeaders, 1);
}

QTreeView* ReadingPane::list() const
{
    return lvHeaders;
}

void ReadingPane::setReadCountdown(std::unique_ptr<Countdown> countdown)
{
    m_read = std::move(countdown);
    m_read->onTimeout([this] { readTimeout(); });
}

QList<HeaderRow> ReadingPane::rows() const
{
    return m_headers->rows();
}

int ReadingPane::selectedCount() const
{
    return m_headers->selectedCount();
}

QString ReadingPane::channelName(const QString& guid) const
{
    const ChannelNode* node = m_tree.channelByGuid(guid);
    return node ? node->name : QString();
}

// ---- What is listed ------------------------------------------------------------------------

void ReadingPane::setSource(HeaderSource* source, OnView::Source kind)
{
    m_headers->setSource(source);
    m_onView = OnView();
    m_onView.source = kind;
    m_shownId = -1;
}

bool ReadingPane::unreadOnly() const
{
    return cbUnreadOnly->isChecked();
}

void ReadingPane::setUnreadOnly(bool on)
{
    const QSignalBlocker quietBox(cbUnreadOnly);
    const QSignalBlocker quietAction(acUnreadOnly);
    cbUnreadOnly->setChecked(on);
    acUnreadOnly->setChecked(on);
}

void ReadingPane::fill(QString guid, bool fromMemory, const QSet<QString>& kept)
{
    if (m_archive)
        m_archive->leave(); // showing a channel always leaves the archive
    setSource(&m_store, OnView::Source::Channel);
    m_onView.channel = guid;
    m_onView.filter = edKeyWord->text();
    m_reopened = false;
    m_listedUnreadOnly = unreadOnly();
    const QString name = channelName(guid);
    if (!isGuidString(guid)) {
        m_headers->clear();
        emit errorReported(QStringLiteral("Zły format kanału ") + name);
        navigateBlank();
        return;
    }
    QList<HeaderRow> rows;
    bool prepared = false;
    // The download of a running synchronisation must keep its working copy.
    const ChannelStoreSource::Fill result =
        m_store.fill(guid, name, m_onView.filter, fromMemory, m_syncRunning, rows, &prepared);
    if (m_listedUnreadOnly)
        rows = unreadRows(std::move(rows), kept); // what stays of sorted rows is still sorted
    m_headers->listRows(std::move(rows), prepared ? m_preparedOrder : std::nullopt);
    if (result == ChannelStoreSource::Fill::NoStore)
        navigateBlank();
    else if (result == ChannelStoreSource::Fill::BadFormat)
        emit errorReported(QStringLiteral("Zły format kanału ") + name);
}

void ReadingPane::openChannel(const QString& guid, const QString& rowGuid)
{
    fill(guid, false);
    // An empty rowGuid must not reach showRow(), where it would match a row that has no GUID of
    // its own.
    if (rowGuid.isEmpty() || !showRow(rowGuid))
        selectFirstRow();
}

void ReadingPane::listChannel(const QString& guid)
{
    fill(guid, false);
}

void ReadingPane::relist(const QString& guid, bool documentIsFile)
{
    // The rows on the list are already the document as it stands: nothing to list again.
    if (documentIsFile && m_onView.showsChannel(guid) && m_onView.filter == edKeyWord->text() &&
        m_listedUnreadOnly == unreadOnly() && m_store.listsCurrentDocument(guid))
        return;
    // Every synchronisation gives the items new GUIDs: the page on view is shown again for the
    // row of the same item, so it does not point at an item the store no longer has.
    const HeaderRow* shown = m_headers->firstSelected();
    const HeaderRow was = shown ? *shown : HeaderRow();
    // Rows read while listed stay on a list of unread rows until the user lists it anew.
    QSet<QString> kept;
    if (m_listedUnreadOnly && unreadOnly() && m_onView.showsChannel(guid))
        kept = rowItemKeys(m_headers->rows());
    // A store the synchronisation has just handed back is in memory already: not parsed twice.
    fill(guid, (m_reopened || documentIsFile) && m_store.holds(guid), kept);
    if (m_headers->rowCount() == 0) {
        navigateBlank();
        return;
    }
    int again = -1;
    if (shown) {
        const auto find = [this](auto same) {
            for (int i = 0; i < m_headers->rowCount(); ++i) {
                if (same(m_headers->row(i)))
                    return i;
            }
            return -1;
        };
        if (!was.feedGuid.isEmpty())
            again = find([&was](const HeaderRow& row) { return row.feedGuid == was.feedGuid; });
        if (again < 0 && !was.link.isEmpty())
            again = find([&was](const HeaderRow& row) { return row.link == was.link; });
        if (again < 0)
            again = find([&was](const HeaderRow& row) { return row.title == was.title; });
    }
    {
        // One report of the new selection, below.
        const QSignalBlocker quiet(m_headers);
        m_headers->select(std::max(again, 0));
    }
    showSelectedRow();
    // The user did not choose anew: the row being read keeps its read mark's delay as it stood
    // (a mark the user undid stays undone); another row, put there by the relist, gets none.
    if (again < 0)
        m_read->stop();
}

bool ReadingPane::relistIfShown(const QString& guid)
{
    if (!m_onView.showsChannel(guid))
        return false;
    relist(guid);
    return true;
}

void ReadingPane::enterArchive(const QString& archivedChannel)
{
    m_headers->clear();
    setSource(m_archive, OnView::Source::Archive);
    m_onView.channel = archivedChannel;
    m_onView.filter = edKeyWord->text();
    navigateBlank();
    updateUnreadOnly();
}

void ReadingPane::showArchiveRows(const QString& archivedChannel, const QList<HeaderRow>& rows)
{
    enterArchive(archivedChannel);
    m_headers->showRows(rows);
}

void ReadingPane::showArchiveRows(const QString& archivedChannel, int count, HeaderListModel::Fetch fetch)
{
    enterArchive(archivedChannel);
    m_headers->showFetchedRows(count, std::move(fetch));
}

void ReadingPane::removeRows(const QList<int>& going)
{
    m_headers->removeRows(going);
    // Blanked before the report: in the other order a page that rowChanged() had just rendered
    // would be wiped.
    navigateBlank();
    rowChanged();
}

void ReadingPane::clear()
{
    m_headers->clear();
    setSource(nullptr, OnView::Source::None);
    navigateBlank();
}

// ---- The row on view -----------------------------------------------------------------------

void ReadingPane::selectFirstRow()
{
    if (m_headers->rowCount() > 0) {
        const QSignalBlocker quiet(m_headers); // one report of the new selection, below
        m_headers->select(0);
    } else {
        navigateBlank();
    }
    // Called by hand because the blocker held back the presenter's signal, and for an empty list
    // too, so that the enable rules learn there is no row.
    rowChanged();
}

bool ReadingPane::selectRow(const std::function<bool(const HeaderRow&)>& matches)
{
    for (int i = 0; i < m_headers->rowCount(); ++i) {
        if (matches(m_headers->row(i))) {
            // The signal is not blocked here: it is what leads to rowChanged() and so to the page.
            m_headers->select(i);
            return true;
        }
    }
    return false;
}

bool ReadingPane::showRow(const QString& rowGuid)
{
    return selectRow([&rowGuid](const HeaderRow& row) { return row.guid == rowGuid; });
}

void ReadingPane::showSelection()
{
    if (!m_headers->firstSelected())
        navigateBlank(); // the page of a row that is no longer listed goes with it
    // The current row need not be selected, and then the list is left where it is.
    if (const int current = m_headers->currentPosition(); current >= 0 && m_headers->isSelected(current))
        m_headers->scrollTo(current);
    lvHeaders->setFocus();
}

void ReadingPane::rowChanged()
{
    showSelectedRow();
    m_read->start(kReadDelay);
}

void ReadingPane::showSelectedRow()
{
    updateFilterButton();
    emit selectionChanged();
    const HeaderRow* row = m_headers->firstSelected();
    if (row && (row->guid != m_onView.row || row->id != m_shownId))
        render(*row);
}

void ReadingPane::render(const HeaderRow& row)
{
    // Noted before the page is made, so a row whose page fails is not tried again at the next
    // change of selection.
    m_onView.row = row.guid;
    m_shownId = row.id;
    HeaderSource* source = m_headers->source();
    if (const std::optional<QUrl> page = source ? source->page(row) : std::nullopt) {
        m_content->NavigateContent(*page);
        return;
    }
    // The receiver may list a channel again, which replaces the rows: row must not be used from
    // here on, and the position is asked for afresh.
    emit renderFailed();
    if (const int current = m_headers->currentPosition(); current >= 0)
        m_headers->scrollTo(current);
    lvHeaders->setFocus();
}

void ReadingPane::navigateBlank()
{
    // Both marks are cleared, so choosing the same row again brings its page back.
    m_onView.row.clear();
    m_shownId = -1;
    m_content->NavigateContent(QUrl(QStringLiteral("about:blank")));
}

// ---- Filter, marks, find -------------------------------------------------------------------

void ReadingPane::updateFilterButton()
{
    btFilter->setEnabled(lvHeaders->isEnabled() && (m_headers->filterOn() || m_headers->rowCount() > 0));
    updateUnreadOnly();
}

void ReadingPane::updateUnreadOnly()
{
    // The archive is listed whole: its marks are the archive's, a page at a time from the database.
    const bool works = lvHeaders->isEnabled() && m_onView.source != OnView::Source::Archive;
    cbUnreadOnly->setEnabled(works);
    acUnreadOnly->setEnabled(works);
}

void ReadingPane::filterClicked()
{
    // The list is disabled while the store on view is replaced and read again: nothing to
    // filter until it is back.
    if (!lvHeaders->isEnabled())
        return;
    // The presenter handles the click first, because fill() then reads the keyword field as the
    // click left it.
    m_headers->btFilterClick();
    // Archive rows are supplied from outside, so the pane only reports the change; a channel is
    // listed again from the document in memory.
    if (m_onView.source == OnView::Source::Archive)
        emit archiveFilterChanged();
    else if (m_onView.source == OnView::Source::Channel)
        fill(m_onView.channel, true);
    updateFilterButton();
}

void ReadingPane::unreadOnlyToggled()
{
    // Otherwise the next listing applies it.
    if (m_onView.source != OnView::Source::Channel || !lvHeaders->isEnabled())
        return;
    // Listed anew from memory, as the keyword filter lists. The row being read stays selected
    // when it is still listed, its page and read mark's delay as they stood.
    const HeaderRow* selected = m_headers->firstSelected();
    const QString rowGuid = selected ? selected->guid : QString();
    const int rowId = selected ? selected->id : -1;
    const QString shownRow = m_onView.row;
    const int shownId = m_shownId;
    fill(m_onView.channel, true);
    int again = -1;
    for (int i = 0; !rowGuid.isEmpty() && i < m_headers->rowCount() && again < 0; ++i) {
        if (m_headers->row(i).guid == rowGuid && m_headers->row(i).id == rowId)
            again = i;
    }
    if (again < 0) {
        m_read->stop();
        showSelectedRow();
        return;
    }
    // The same document: the page on view is still the row's.
    m_onView.row = shownRow;
    m_shownId = shownId;
    {
        const QSignalBlocker quiet(m_headers); // one report of the selection, below
        m_headers->select(again);
    }
    showSelectedRow();
}

void ReadingPane::markSelected(bool read)
{
    // m_work is null until setStatusWork(), so marking also works without a status line.
    if (m_work)
        m_work->begin(QStringLiteral("Chwileczkę... "), m_headers->selectedCount());
    m_headers->markSelected(read, [this](int, int) {
        if (m_work)
            m_work->step();
    });
    if (m_work)
        m_work->end();
}

void ReadingPane::markSelectedUnread()
{
    m_read->stop(); // a pending automatic mark must not undo this
    markSelected(false);
}

void ReadingPane::readTimeout()
{
    // Stopped first, so a countdown that repeats does not come back for the same selection.
    m_read->stop();
    const HeaderRow* row = m_headers->firstSelected();
    // The first selected row decides, but the mark is applied to the selection.
    if (row && row->unread)
        markSelected(true);
}

std::optional<ReadingPane::ArchiveSearch> ReadingPane::find()
{
    // A confirmed search selects the rows whose chosen field holds the text; in the archive it
    // lists the whole archive's records that do.
    if (m_find->exec() != QDialog::Accepted || m_find->text().isEmpty())
        return std::nullopt;
    // The dialog's two boxes exclude each other, so allChannels alone tells the caller which
    // search was asked for: false means the archive.
    if (m_find->searchArchive() || m_find->searchAllChannels())
        return ArchiveSearch{m_find->field(), m_find->text(), m_find->searchAllChannels()};
    m_headers->selectMatching(m_find->field(), m_find->text());
    return std::nullopt;
}

// ---- The synchroniser's side ---------------------------------------------------------------

void ReadingPane::letGoOfStore()
{
    // While the list is disabled filterClicked() refuses to run, so a click cannot list a store
    // that is closed; readStoreAgain() ends this state.
    m_store.close();
    lvHeaders->setEnabled(false);
}

void ReadingPane::readStoreAgain(const std::function<void()>& idle)
{
    // A big store is parsed in pieces; the list stays disabled while the document is closed. Its
    // rows are made and sorted here too, in pieces, so that relisting it takes one short turn.
    m_reopened = m_store.reopen(idle);
    // An order left from an earlier reading must not be taken for that of the new rows.
    m_preparedOrder.reset();
    // Only the channel on view is worth preparing. Otherwise, or when reopening failed,
    // m_preparedOrder stays empty and the next fill() lists without it.
    if (m_reopened && m_onView.source == OnView::Source::Channel && m_store.holds(m_onView.channel)) {
        m_store.prepareRows(
            m_onView.channel, channelName(m_onView.channel), edKeyWord->text(), idle,
            [this, &idle](QList<HeaderRow>& rows) { m_preparedOrder = m_headers->sortForList(rows, idle); });
    }
    // Done whether or not the store could be reopened, or the list would stay disabled.
    lvHeaders->setEnabled(true);
}
