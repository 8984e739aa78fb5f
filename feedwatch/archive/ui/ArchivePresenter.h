#pragma once

#include "ArchiveBranch.h"
#include "ArchiveDatabase.h"
#include "ArchivePage.h"
#include "ArchiveQueries.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ArchiveTab;
class HeaderItem;
class HeadersPresenter;
class QAction;
class QCheckBox;
class StatusWork;
class QToolButton;
class QWidget;

// The archive in the main window: the connection and its datasets, the "Archiwum" tab, the
// archive rows of the headers list, their pages, and adding to and deleting from the archive.
class ArchivePresenter : public QObject, public ArchiveBranch
{
    Q_OBJECT
public:
    // What the archive needs of the main window.
    struct Host
    {
        std::unique_ptr<StatusWork> work; // the status line and gauge of bulk actions
        // The link and image of the first channel record with the GUID; empty when there is none.
        std::function<std::pair<QString, QString>(const QString& chGuid)> channelLinkAndImage;
        // The application error handler.
        std::function<void(const QString&)> reportError;
        // The first panel of the status bar.
        std::function<void(const QString&)> setStatus;
        QWidget* dialogParent = nullptr;
    };

    ArchivePresenter(ArchiveTab* tab, HeadersPresenter& headers, QCheckBox* cbAllArchiveFilter, QAction* acAddToArchive,
                     QAction* acArchiveDelete, Host host, QObject* parent = nullptr);
    ~ArchivePresenter() override;

    // Opens archive.db in the data folder and prepares the datasets and the page template; false
    // (with why) when the database is missing, unwritable or not the archive.
    bool open(const QString& dataFolder, QString* error = nullptr);

    QToolButton* addButton() const { return sbAddToArchive; }
    QToolButton* deleteButton() const { return sbArchiveDelete; }

    void FillArchiveChannels();
    // Fills the headers list from the archive: one channel's records, or all with none.
    void ShowArchive(const std::optional<QString>& chGuid);
    // Leaves archive mode: the view closes and "Całe archiwum" hides.
    void closeView();

    // The archive tab was chosen.
    void showArchiveTab();
    // The filter bar in archive mode and the "Całe archiwum" box list again what the tab shows.
    void relist();
    // A confirmed search of the archive: the whole archive's records whose field holds the text.
    void search(archivequery::Field field, const QString& text);

    // The page of an archive row: the working style sheet and arch_item.xml written, the address
    // to show; nothing when the record or the template cannot be read.
    std::optional<QUrl> renderRow(const HeaderRow& row);

    void updateActions();
    void acAddToArchiveExecute();
    void acArchiveDeleteExecute();

    // ArchiveBranch.
    bool isArchiveMode() const override { return m_view.isOpen(); }
    xmlNode* itemNode(const HeaderRow& row) override;
    bool storeUnread(const HeaderRow& row, bool unread) override;

    TMyAdoDataSet& archiveView() { return m_view; }

signals:
    // The headers list was cleared for archive rows: no row is shown any more.
    void listed();
    // Deleted rows left the headers list; no row is selected and none may stay on view.
    void rowsRemoved();

private:
    void lvArchiveCategoriesChange();
    void TntSpeedButton1Click();
    std::optional<QString> selectedChannelGuid() const;
    void listView(const ArchiveQuery& query);
    void setAllTicked(bool ticked);
    // A command the database refused: said in the status line and a message box whose details
    // hold the database's own words.
    void refused(const QString& message, const QString& databaseText);

    ArchiveTab* m_tab;
    HeadersPresenter& m_headers;
    QCheckBox* cbAllArchiveFilter;
    QAction* acAddToArchive;
    QAction* acArchiveDelete;
    QToolButton* sbAddToArchive;
    QToolButton* sbArchiveDelete;
    Host m_host;
    QString m_dataFolder;

    ArchiveConnection dbArchive;
    TMyAdoTable m_table{dbArchive};
    TMyAdoDataSet m_view{dbArchive};
    TMyAdoDataSet m_channelQuery{dbArchive};
    ArchiveCommand dbCommand{dbArchive};
    ArchivePage m_page;
    int m_lastHandledChannel = -1;
};
