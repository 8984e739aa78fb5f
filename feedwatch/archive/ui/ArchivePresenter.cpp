/*
 * Lists the archive, shows its items, adds to it and deletes from it, all over one database
 * connection. A tab choice, a filter change, the box or a search ends in listView(), which opens
 * m_view and gives the reading pane a callback that reads rows from it on demand. Pages, read
 * marks and deletions find their record in that same view through the row's id, so m_view has to
 * stay open while archive rows are listed. open() has to succeed first, as the datasets and
 * commands work on dbArchive. A change to the archive is followed by a refill of the channel tree.
 */
#include "ArchivePresenter.h"

#include "ArchiveMessages.h"
#include "ArchiveRows.h"
#include "ArchiveTab.h"
#include "ChannelTree.h"
#include "HeadersPresenter.h"
#include "ImageList.h"
#include "ItemMarks.h"
#include "MessageBox.h"
#include "ReadingPane.h"
#include "StatusWork.h"
#include "WorkingStyleSheet.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QToolButton* barButton(QAction* action, const char* name, const QString& caption)
{
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    // setDefaultAction() also copies the action's own text to the button, so the caption is set
    // after it.
    button->setDefaultAction(action);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// The window becomes the QObject parent and deletes the presenter. The pane, the tree and the
// status work are held by reference and have to outlive it.
ArchivePresenter::ArchivePresenter(ArchiveTab* tab, ReadingPane& pane, const ChannelTree& tree, StatusWork& work,
                                   QAction* addAction, QAction* deleteAction, QWidget* window)
    : QObject(window)
    , m_tab(tab)
    , m_pane(pane)
    , m_tree(tree)
    , m_work(work)
    , m_window(window)
    , cbAllArchiveFilter(pane.archiveFilterBox())
    , acAddToArchive(addAction)
    , acArchiveDelete(deleteAction)
{
    sbAddToArchive = barButton(acAddToArchive, "sbAddToArchive", QStringLiteral("Dodaj do archiwum"));
    sbArchiveDelete = barButton(acArchiveDelete, "sbArchiveDelete", QStringLiteral("Usuń z archiwum"));
    cbAllArchiveFilter->hide();
    m_pane.setArchiveSource(this);
    connect(&m_pane, &ReadingPane::archiveFilterChanged, this, &ArchivePresenter::relist);
    connect(&m_pane, &ReadingPane::selectionChanged, this, &ArchivePresenter::updateActions);

    connect(m_tab->channels(), &QTreeWidget::itemSelectionChanged, this, &ArchivePresenter::lvArchiveCategoriesChange);
    connect(m_tab->showAllButton(), &QToolButton::clicked, this, &ArchivePresenter::TntSpeedButton1Click);
    // cbAllArchiveFilterClick: ticked lists the whole archive, cleared the chosen archived channel.
    connect(cbAllArchiveFilter, &QCheckBox::toggled, this, &ArchivePresenter::relist);
    connect(acAddToArchive, &QAction::triggered, this, &ArchivePresenter::acAddToArchiveExecute);
    connect(acArchiveDelete, &QAction::triggered, this, &ArchivePresenter::acArchiveDeleteExecute);
    // Del deletes archive rows where the headers list has the focus (the tree's Del is its own).
    acArchiveDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acArchiveDelete->setShortcutContext(Qt::WidgetShortcut);
    // A Qt::WidgetShortcut works only in a focused widget that holds the action, so without this
    // line Del would do nothing in the headers list.
    m_pane.list()->addAction(acArchiveDelete);
}

ArchivePresenter::~ArchivePresenter() = default;

// The folder is set first because databasePath() builds on it, and it stays set when opening
// fails. Datasets left from an earlier call are closed, so the tree and the list have to be filled
// again afterwards. A page template that does not load also gives false, with the connection
// already open.
bool ArchivePresenter::open(const QString& dataFolder, QString* error)
{
    m_dataFolder = dataFolder;
    if (!dbArchive.open(databasePath(), error))
        return false;
    if (!m_table.open(error))
        return false;
    m_view.close();
    m_channelQuery.close();
    return m_page.load(error);
}

QString ArchivePresenter::databasePath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("archive.db"));
}

// Rebuilds the tree from nothing, so its selection is lost and m_lastHandledChannel returns to -1:
// the row at index 2 may now be another channel and has to be listed when chosen. Signals are
// blocked so that neither clearing nor filling lists anything. The separate dataset leaves m_view,
// and so the rows on screen, alone. When the query fails the tree stays empty.
void ArchivePresenter::FillArchiveChannels()
{
    QTreeWidget* list = m_tab->channels();
    {
        const QSignalBlocker quiet(list);
        list->clear();
    }
    m_lastHandledChannel = -1;
    QString error;
    m_channelQuery.close();
    if (!m_channelQuery.open(archivequery::channels(), {}, &error)) {
        emit errorReported(archivemsg::readFailed(error));
        return;
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_channelQuery.recordCount());
    for (int i = 0; i < m_channelQuery.recordCount(); ++i) {
        const StoredRecord record = m_channelQuery.record(i);
        // Column 1 carries the GUID that selectedChannelGuid() and lvArchiveCategoriesChange()
        // read back.
        auto* row =
            new QTreeWidgetItem({archive::fromStoredForm(record.channelName), QString::fromUtf8(record.chGuid)});
        row->setIcon(0, images::icon(images::Channel));
        rows.append(row);
    }
    const QSignalBlocker quiet(list);
    list->addTopLevelItems(rows);
    m_channelQuery.close();
}

std::optional<QString> ArchivePresenter::selectedChannelGuid() const
{
    const QList<QTreeWidgetItem*> selected = m_tab->channels()->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->text(1);
}

void ArchivePresenter::setAllTicked(bool ticked)
{
    // The program's own change lists once, not a second time through the box's handler.
    const QSignalBlocker quiet(cbAllArchiveFilter);
    cbAllArchiveFilter->setChecked(ticked);
}

bool ArchivePresenter::shown() const
{
    return m_pane.onView().source == OnView::Source::Archive;
}

void ArchivePresenter::leave()
{
    cbAllArchiveFilter->hide();
    m_view.close();
}

// The keyword is read from the headers list on each call, which is how relist() applies a changed
// filter. Without a GUID the pane is given an empty channel text.
void ArchivePresenter::ShowArchive(const std::optional<QString>& chGuid)
{
    listView(archivequery::view(chGuid, m_pane.headers().keyword()), chGuid.value_or(QString()));
}

void ArchivePresenter::search(TfmFindFrm::Field field, const QString& text)
{
    // Indexed by the number of the dialog's field: 0 searches descriptions, 1 authors, 2 titles.
    // The order has to follow that enum, and a new enumerator needs an entry here, or the index
    // runs past the end.
    static const archivequery::Field fields[] = {archivequery::Field::Description, archivequery::Field::Author,
                                                 archivequery::Field::Title};
    setAllTicked(true);
    listView(archivequery::search(fields[static_cast<int>(field)], text), QString());
    if (m_pane.headers().rowCount() > 0)
        m_pane.selectFirstRow();
}

void ArchivePresenter::listView(const ArchiveQuery& query, const QString& archivedChannel)
{
    cbAllArchiveFilter->show();
    m_view.close();
    QString error;
    if (!m_view.open(query, &error)) {
        // The records behind the former rows went with m_view.close(), so the list is emptied too.
        m_pane.clear();
        emit errorReported(archivemsg::readFailed(error));
        return;
    }
    m_work.begin(QStringLiteral("Pokazywanie archiwum..."), m_view.recordCount());
    // The rows are made from the records as they come on screen.
    m_pane.showArchiveRows(archivedChannel, m_view.recordCount(), [this](const QList<int>& positions) {
        // Runs when the pane asks for rows, also after listView() has returned, and reads m_view
        // as it is then. The position is handed on with the record so that itemNode() and the
        // deletion can find the record again by row.id.
        QList<HeaderRow> rows;
        rows.reserve(positions.size());
        for (int position : positions)
            rows.append(archiveHeaderRow(m_view.record(position), position));
        return rows;
    });
    m_work.end();
    m_pane.list()->setFocus();
}

void ArchivePresenter::showArchiveTab()
{
    QTreeWidget* list = m_tab->channels();
    if (list->topLevelItemCount() == 0)
        return; // nothing to list: the channel's rows stay and archive mode is not entered
    if (list->selectedItems().isEmpty()) {
        // Selected silently and noted as handled, so the channel is listed once, by the call
        // below, and the box keeps its tick.
        const QSignalBlocker quiet(list);
        list->setCurrentItem(list->topLevelItem(0));
        m_lastHandledChannel = 0;
    }
    // A ticked "Całe archiwum" is what the user asked to see.
    ShowArchive(cbAllArchiveFilter->isChecked() ? std::nullopt : selectedChannelGuid());
}

// With the box cleared and no channel selected nothing is listed, and the present rows stay.
void ArchivePresenter::relist()
{
    if (cbAllArchiveFilter->isChecked())
        ShowArchive(std::nullopt);
    else if (const std::optional<QString> guid = selectedChannelGuid())
        ShowArchive(guid);
}

void ArchivePresenter::lvArchiveCategoriesChange()
{
    QTreeWidget* list = m_tab->channels();
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = list->indexOfTopLevelItem(selected.first());
    // Choosing the row handled last lists nothing again; FillArchiveChannels() resets the index,
    // so after a refill any row counts as new.
    if (index == m_lastHandledChannel)
        return;
    setAllTicked(false);
    ShowArchive(selected.first()->text(1));
    m_lastHandledChannel = index;
}

void ArchivePresenter::TntSpeedButton1Click()
{
    ShowArchive(std::nullopt);
    setAllTicked(true);
}

// Fills the one template in m_page and returns its item, so the node stands for this row only
// until the next call. Null when the record cannot be read.
xmlNode* ArchivePresenter::itemNode(const HeaderRow& row)
{
    StoredRecord record;
    return m_view.fullRecord(row.id, record) ? m_page.fill(record) : nullptr;
}

bool ArchivePresenter::setUnread(const HeaderRow& row, bool unread)
{
    // The template the row was shown in is marked too, as it is reused for the page.
    if (!setItemUnread(itemNode(row), unread))
        return false;
    dbCommand.setUnread(row.guid, unread);
    return true;
}

QString ArchivePresenter::pageFile() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("arch_item.xml"));
}

// An empty address, for a channel no longer in the tree, does not stop page().
QString ArchivePresenter::feedAddress(const HeaderRow& row) const
{
    const TtvChannel* channel = m_tree.recordByGuid(row.chGuid);
    return channel ? channel->url : QString();
}

std::optional<QUrl> ArchivePresenter::page(const HeaderRow& row)
{
    // This call also fills the template that m_page.save() writes below, so it has to come before
    // the save.
    const xmlNode* item = itemNode(row);
    if (!item)
        return std::nullopt;
    const QDir data(m_dataFolder);
    const StyleSheetResult written =
        writeWorkingStyleSheet(data.filePath(QStringLiteral("rss1_archive.xsl")), row.guid,
                               data.filePath(QStringLiteral("rss_xslt.xsl")), itemAddresses(item, feedAddress(row)));
    // Only these two results give up the page; with any other the item is still saved and shown.
    if (written == StyleSheetResult::TemplateUnreadable || written == StyleSheetResult::GuidRefused)
        return std::nullopt;
    if (!m_page.save(pageFile()))
        return std::nullopt;
    return QUrl::fromLocalFile(pageFile());
}

// The two actions exclude each other: with three archive rows selected only deleting is enabled
// and visible, with three channel rows only adding, and with no selection neither.
void ArchivePresenter::updateActions()
{
    const bool rows = m_pane.selectedCount() > 0;
    const bool archiveMode = shown();
    acAddToArchive->setEnabled(!archiveMode && rows);
    acArchiveDelete->setEnabled(archiveMode && rows);
    sbAddToArchive->setVisible(acAddToArchive->isEnabled());
    sbArchiveDelete->setVisible(acArchiveDelete->isEnabled());
}

void ArchivePresenter::acAddToArchiveExecute()
{
    if (shown())
        return;
    HeadersPresenter& headers = m_pane.headers();
    m_work.begin(QStringLiteral("Chwileczkę... Archiwizowanie danych."), headers.selectedCount());
    QString error;
    bool stored = m_table.beginBatch(&error);
    int chosen = 0;
    int already = 0;
    for (int position : headers.selectedPositions()) {
        m_work.step();
        ++chosen;
        // When the batch could not begin, the loop still runs so that the gauge reaches its end,
        // but nothing is read or stored.
        if (!stored)
            continue;
        const HeaderRow& row = headers.row(position);
        ArchiveRecord record;
        // The link and image of the first channel record with the GUID; empty when there is none.
        const TtvChannel* channel = m_tree.recordByGuid(row.chGuid);
        const QString link = channel ? channel->link : QString();
        const QString image = channel ? channel->image : QString();
        // A row that cannot be archived is skipped; its savepoint leaves nothing behind. An item
        // in the archive already is not stored again.
        bool there = false;
        if (archiveRecordFromItem(headers.GetItemNode(&row), row, link, image, record))
            m_table.append(record, nullptr, &there);
        already += there ? 1 : 0;
    }
    stored = stored && m_table.endBatch(&error);
    FillArchiveChannels();
    m_work.end();
    // A failed batch outweighs the count of duplicates. With five rows chosen and two of them
    // archived before, the status gets 2 and 5.
    if (!stored)
        refused(archivemsg::addFailed(), error);
    else if (already > 0)
        emit statusChanged(archivemsg::alreadyArchivedStatus(already, chosen));
}

void ArchivePresenter::acArchiveDeleteExecute()
{
    if (!shown() || m_pane.selectedCount() == 0)
        return;
    if (MessageBox::question(m_window, QStringLiteral("Pytanie:"),
                             QStringLiteral("Czy chcesz trwale usunąć wybrane elementy?")) != QMessageBox::Yes)
        return;
    // The question let timers run: act on the list as it is now, and only on archive rows.
    if (!shown())
        return;
    const QList<int> going = m_pane.headers().selectedPositions();
    if (going.isEmpty())
        return;
    m_work.begin(QStringLiteral("Chwileczkę... Aktualizowanie archiwum."), static_cast<int>(going.size()));
    // One transaction: the selection goes from the database whole, or not at all.
    QString error;
    bool deleted = dbCommand.begin(&error);
    // Each row deletes the one record it stands for, not every record of its GUID.
    for (int position : going) {
        m_work.step();
        // The position finds the row in the list, and the row's id finds its record in m_view; the
        // two numbers are not interchangeable.
        const qint64 rowid = m_view.rowid(m_pane.headers().row(position).id);
        if (deleted && rowid < 0) {
            error = QStringLiteral("the row has no record");
            deleted = false;
        }
        // The first failure sticks and keeps its error text. If the second of three rows fails,
        // the third is not tried and rollback() takes back the first.
        deleted = deleted && dbCommand.deleteRecord(rowid, &error);
    }
    if (deleted)
        deleted = dbCommand.commit(&error);
    else
        dbCommand.rollback();
    if (!deleted) {
        // The rows stay: the list shows what the database holds.
        m_work.end();
        refused(archivemsg::deleteFailed(), error);
        return;
    }
    m_pane.removeRows(going);
    m_work.end();
    FillArchiveChannels();
}

// The status line is set first, so it already tells the outcome while the message box waits for an
// answer.
void ArchivePresenter::refused(const QString& message, const QString& databaseText)
{
    emit statusChanged(archivemsg::notChangedStatus());
    MessageBox::error(m_window, QStringLiteral("Błąd:"), message, databaseText);
}
