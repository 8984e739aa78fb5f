#pragma once

#include "ArchiveDatabase.h"
#include "ArchivePage.h"
#include "ArchiveQueries.h"
#include "HeaderSource.h"
#include "TfmFindFrm.h"

#include <QObject>
#include <QUrl>

#include <optional>

class ArchiveTab;
class ChannelTree;
class ReadingPane;
class QAction;
class QCheckBox;
class StatusWork;
class QToolButton;
class QWidget;

// The archive in the main window: the connection and its datasets, the "Archiwum" tab, the
// archive as a source of the reading pane's rows and pages, and adding to and deleting from it.
class ArchivePresenter : public QObject, public HeaderSource
{
    Q_OBJECT
public:
    // tree gives an archived item its channel's link and image; work is the status line and
    // gauge of bulk actions; window the parent of questions and messages.
    ArchivePresenter(ArchiveTab* tab, ReadingPane& pane, const ChannelTree& tree, StatusWork& work,
                     QAction* acAddToArchive, QAction* acArchiveDelete, QWidget* window);
    ~ArchivePresenter() override;

    // Opens archive.db in the data folder and prepares the datasets and the page template; false
    // (with why) when the database is missing, unwritable or not the archive.
    bool open(const QString& dataFolder, QString* error = nullptr);
    // Why the last open() failed, as far as the database file goes.
    ArchiveConnection::Failure openFailure() const { return dbArchive.failure(); }
    QString databasePath() const;

    QToolButton* addButton() const { return sbAddToArchive; }
    QToolButton* deleteButton() const { return sbArchiveDelete; }

    void FillArchiveChannels();
    // Fills the headers list from the archive: one channel's records, or all with none.
    void ShowArchive(const std::optional<QString>& chGuid);

    // The archive tab was chosen.
    void showArchiveTab();
    // The filter bar in archive mode and the "Całe archiwum" box list again what the tab shows.
    void relist();
    // A confirmed search of the archive: the whole archive's records whose field holds the text,
    // the first of them on view.
    void search(TfmFindFrm::Field field, const QString& text);

    void updateActions();
    void acAddToArchiveExecute();
    void acArchiveDeleteExecute();

    // HeaderSource: a row's item is the archive's item template filled from its record; a read
    // mark is kept on every record of the row's GUID.
    OnView::Source kind() const override { return OnView::Source::Archive; }
    xmlNode* itemNode(const HeaderRow& row) override;
    bool setUnread(const HeaderRow& row, bool unread) override;
    // arch_item.xml and the working style sheet written; nothing when the record or the template
    // cannot be read.
    std::optional<QUrl> page(const HeaderRow& row) override;
    QString pageFile() const override;
    // The address of the archived item's channel while the channel is in the tree.
    QString feedAddress(const HeaderRow& row) const override;
    // The view closes and "Całe archiwum" hides.
    void leave() override;

signals:
    // The archive cannot be read (the application error handler says it).
    void errorReported(const QString& message);
    // For the first panel of the status bar.
    void statusChanged(const QString& text);

private:
    void lvArchiveCategoriesChange();
    void TntSpeedButton1Click();
    std::optional<QString> selectedChannelGuid() const;
    void listView(const ArchiveQuery& query, const QString& archivedChannel);
    void setAllTicked(bool ticked);
    // A command the database refused: said in the status line and a message box whose details
    // hold the database's own words.
    void refused(const QString& message, const QString& databaseText);
    bool shown() const;

    ArchiveTab* m_tab;
    ReadingPane& m_pane;
    const ChannelTree& m_tree;
    StatusWork& m_work;
    QWidget* m_window;
    QCheckBox* cbAllArchiveFilter;
    QAction* acAddToArchive;
    QAction* acArchiveDelete;
    QToolButton* sbAddToArchive;
    QToolButton* sbArchiveDelete;
    QString m_dataFolder;

    ArchiveConnection dbArchive;
    TMyAdoTable m_table{dbArchive};
    TMyAdoDataSet m_view{dbArchive};
    TMyAdoDataSet m_channelQuery{dbArchive};
    ArchiveCommand dbCommand{dbArchive};
    ArchivePage m_page;
    int m_lastHandledChannel = -1;
};
