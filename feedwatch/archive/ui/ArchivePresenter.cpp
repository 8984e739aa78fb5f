#include "ArchivePresenter.h"

#include "ArchiveMessages.h"
#include "ArchiveRows.h"
#include "ArchiveTab.h"
#include "HeadersPresenter.h"
#include "ImageList.h"
#include "MessageBox.h"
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
    button->setDefaultAction(action);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

ArchivePresenter::ArchivePresenter(ArchiveTab* tab, HeadersPresenter& headers, QCheckBox* cbAll, QAction* addAction,
                                   QAction* deleteAction, Host host, QObject* parent)
    : QObject(parent)
    , m_tab(tab)
    , m_headers(headers)
    , cbAllArchiveFilter(cbAll)
    , acAddToArchive(addAction)
    , acArchiveDelete(deleteAction)
    , m_host(std::move(host))
{
    sbAddToArchive = barButton(acAddToArchive, "sbAddToArchive", QStringLiteral("Dodaj do archiwum"));
    sbArchiveDelete = barButton(acArchiveDelete, "sbArchiveDelete", QStringLiteral("Usuń z archiwum"));
    cbAllArchiveFilter->hide();
    m_headers.setArchiveBranch(this);

    connect(m_tab->channels(), &QTreeWidget::itemSelectionChanged, this, &ArchivePresenter::lvArchiveCategoriesChange);
    connect(m_tab->showAllButton(), &QToolButton::clicked, this, &ArchivePresenter::TntSpeedButton1Click);
    // cbAllArchiveFilterClick: ticked lists the whole archive, cleared the chosen archived channel.
    connect(cbAllArchiveFilter, &QCheckBox::toggled, this, &ArchivePresenter::relist);
    connect(acAddToArchive, &QAction::triggered, this, &ArchivePresenter::acAddToArchiveExecute);
    connect(acArchiveDelete, &QAction::triggered, this, &ArchivePresenter::acArchiveDeleteExecute);
    // Del deletes archive rows where the headers list has the focus (the tree's Del is its own).
    acArchiveDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    acArchiveDelete->setShortcutContext(Qt::WidgetShortcut);
    m_headers.list()->addAction(acArchiveDelete);
}

ArchivePresenter::~ArchivePresenter() = default;

bool ArchivePresenter::open(const QString& dataFolder, QString* error)
{
    m_dataFolder = dataFolder;
    if (!dbArchive.open(QDir(dataFolder).filePath(QStringLiteral("archive.db")), error))
        return false;
    if (!m_table.open(error))
        return false;
    m_view.close();
    m_channelQuery.close();
    return m_page.load(error);
}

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
        if (m_host.reportError)
            m_host.reportError(archivemsg::readFailed(error));
        return;
    }
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_channelQuery.recordCount());
    for (int i = 0; i < m_channelQuery.recordCount(); ++i) {
        const StoredRecord record = m_channelQuery.record(i);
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

void ArchivePresenter::closeView()
{
    cbAllArchiveFilter->hide();
    m_view.close();
}

void ArchivePresenter::ShowArchive(const std::optional<QString>& chGuid)
{
    listView(archivequery::view(chGuid, m_headers.keyword()));
}

void ArchivePresenter::search(archivequery::Field field, const QString& text)
{
    setAllTicked(true);
    listView(archivequery::search(field, text));
}

void ArchivePresenter::listView(const ArchiveQuery& query)
{
    cbAllArchiveFilter->show();
    m_headers.clear();
    emit listed();
    m_view.close();

    QString error;
    if (!m_view.open(query.sql, query.parameters, &error)) {
        if (m_host.reportError)
            m_host.reportError(archivemsg::readFailed(error));
        return;
    }
    const int count = m_view.recordCount();
    m_host.work->begin(QStringLiteral("Pokazywanie archiwum..."), count);
    QList<HeaderRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(archiveHeaderRow(m_view.record(i), i));
    m_headers.showRows(rows);
    m_host.work->end();
    m_headers.list()->setFocus();
}

void ArchivePresenter::showArchiveTab()
{
    QTreeWidget* list = m_tab->channels();
    if (list->topLevelItemCount() == 0)
        return; // nothing to list: the channel's rows stay and archive mode is not entered
    if (list->selectedItems().isEmpty()) {
        const QSignalBlocker quiet(list);
        list->setCurrentItem(list->topLevelItem(0));
        m_lastHandledChannel = 0;
    }
    // A ticked "Całe archiwum" is what the user asked to see.
    ShowArchive(cbAllArchiveFilter->isChecked() ? std::nullopt : selectedChannelGuid());
}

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

xmlNode* ArchivePresenter::itemNode(const HeaderRow& row)
{
    StoredRecord record;
    return m_view.fullRecord(row.id, record) ? m_page.fill(record) : nullptr;
}

bool ArchivePresenter::storeUnread(const HeaderRow& row, bool unread)
{
    return dbCommand.setUnread(row.guid, unread);
}

std::optional<QUrl> ArchivePresenter::renderRow(const HeaderRow& row)
{
    if (!itemNode(row))
        return std::nullopt;
    const QDir data(m_dataFolder);
    const StyleSheetResult written = writeWorkingStyleSheet(data.filePath(QStringLiteral("rss1_archive.xsl")), row.guid,
                                                            data.filePath(QStringLiteral("rss_xslt.xsl")));
    if (written == StyleSheetResult::TemplateUnreadable || written == StyleSheetResult::GuidRefused)
        return std::nullopt;
    const QString page = data.filePath(QStringLiteral("arch_item.xml"));
    if (!m_page.save(page))
        return std::nullopt;
    return QUrl::fromLocalFile(page);
}

void ArchivePresenter::updateActions()
{
    const bool rows = m_headers.selectedCount() > 0;
    const bool archiveMode = isArchiveMode();
    acAddToArchive->setEnabled(!archiveMode && rows);
    acArchiveDelete->setEnabled(archiveMode && rows);
    sbAddToArchive->setVisible(acAddToArchive->isEnabled());
    sbArchiveDelete->setVisible(acArchiveDelete->isEnabled());
}

void ArchivePresenter::acAddToArchiveExecute()
{
    if (isArchiveMode())
        return;
    m_host.work->begin(QStringLiteral("Chwileczkę... Archiwizowanie danych."), m_headers.selectedCount());
    QString error;
    bool stored = m_table.beginBatch(&error);
    for (HeaderItem* row : m_headers.rows()) {
        m_host.work->step();
        if (!stored || !row->isSelected())
            continue;
        ArchiveRecord record;
        const auto [link, image] = m_host.channelLinkAndImage(row->row().chGuid);
        // A row that cannot be archived is skipped; its savepoint leaves nothing behind.
        if (archiveRecordFromItem(m_headers.GetItemNode(row), row->row(), link, image, record))
            m_table.append(record);
    }
    stored = stored && m_table.endBatch(&error);
    FillArchiveChannels();
    m_host.work->end();
    if (!stored)
        refused(archivemsg::addFailed(), error);
}

void ArchivePresenter::acArchiveDeleteExecute()
{
    if (!isArchiveMode() || m_headers.selectedCount() == 0)
        return;
    if (MessageBox::question(m_host.dialogParent, QStringLiteral("Pytanie:"),
                             QStringLiteral("Czy chcesz trwale usunąć wybrane elementy?")) != QMessageBox::Yes)
        return;
    // The question let timers run: act on the list as it is now, and only on archive rows.
    if (!isArchiveMode())
        return;
    QList<HeaderItem*> going;
    for (HeaderItem* row : m_headers.rows()) {
        if (row->isSelected())
            going.append(row);
    }
    if (going.isEmpty())
        return;
    m_host.work->begin(QStringLiteral("Chwileczkę... Aktualizowanie archiwum."), static_cast<int>(going.size()));
    // One transaction: the selection goes from the database whole, or not at all.
    QString error;
    bool deleted = dbCommand.begin(&error);
    for (const HeaderItem* row : going) {
        m_host.work->step();
        deleted = deleted && dbCommand.deleteByGuid(row->row().guid, &error);
    }
    if (deleted)
        deleted = dbCommand.commit(&error);
    else
        dbCommand.rollback();
    if (!deleted) {
        // The rows stay: the list shows what the database holds.
        m_host.work->end();
        refused(archivemsg::deleteFailed(), error);
        return;
    }
    m_headers.removeRows(going);
    m_host.work->end();
    emit rowsRemoved();
    FillArchiveChannels();
}

void ArchivePresenter::refused(const QString& message, const QString& databaseText)
{
    if (m_host.setStatus)
        m_host.setStatus(archivemsg::notChangedStatus());
    MessageBox::error(m_host.dialogParent, QStringLiteral("Błąd:"), message, databaseText);
}
