#pragma once

#include "ChannelStoreSource.h"
#include "HeaderListModel.h"
#include "HeaderSort.h"
#include "OnView.h"
#include "TfmFindFrm.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class ChannelTree;
class ContentView;
class Countdown;
class HeadersPresenter;
class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeView;
class QWidget;
class StatusWork;

// The reading side of the main window: the headers list with its filter bar, the content view and
// the read mark's delay, and the one value of what is on view. The tree (or the archive tab)
// says what was chosen; the pane lists it and tells the content view which page to show.
class ReadingPane : public QObject
{
    Q_OBJECT
public:
    // folders and tree are the window's, read at each use.
    ReadingPane(const BaseFolder& folders, const ChannelTree& tree, QWidget* window);
    ~ReadingPane() override;

    // Placed by the window: the filter bar over the list, and the content view.
    QWidget* headersPane() const { return m_pane; }
    ContentView& content() const { return *m_content; }
    QTreeView* list() const;
    HeadersPresenter& headers() const { return *m_headers; }
    QCheckBox* archiveFilterBox() const { return m_allArchive; }
    // "Tylko nieprzeczytane": the box over the list and the command with its key, one setting.
    QCheckBox* unreadOnlyBox() const { return cbUnreadOnly; }
    QAction* unreadOnlyAction() const { return acUnreadOnly; }
    bool unreadOnly() const;
    // The setting as a start reads it; lists nothing.
    void setUnreadOnly(bool on);
    TfmFindFrm& findDialog() const { return *m_find; }
    // The bulk actions' status line and gauge (marking many rows).
    void setStatusWork(StatusWork* work) { m_work = work; }
    void setArchiveSource(HeaderSource* archive) { m_archive = archive; }
    // The delay after which the row on view is marked read (a QTimer until set).
    void setReadCountdown(std::unique_ptr<Countdown> countdown);
    Countdown& readCountdown() const { return *m_read; }

    const OnView& onView() const { return m_onView; }
    // The rows as listed, top to bottom, with their read marks.
    QList<HeaderRow> rows() const;
    int selectedCount() const;
    bool hasStore(const QString& guid) const { return m_store.hasStore(guid); }
    ChannelStoreSource& channelStore() { return m_store; }

    // Shows a channel: its store listed from the file, the row of rowGuid selected (the first
    // row when there is none such) and its page shown once.
    void openChannel(const QString& guid, const QString& rowGuid = QString());
    // Lists a channel's store with no row selected and no page.
    void listChannel(const QString& guid);
    // Lists a channel's store again keeping the row being read (known by its feed guid, else
    // link, else title), the first row when it is gone. No one chose anew: the kept row's read
    // mark's delay goes on as it stood, and no other row starts one. With documentIsFile the caller knows that
    // nothing but this pane wrote the store since it was read: the document in memory is listed,
    // not the file parsed again.
    void relist(const QString& guid, bool documentIsFile = false);
    // The archive's rows, in the order given; archivedChannel empty for the whole archive.
    void showArchiveRows(const QString& archivedChannel, const QList<HeaderRow>& rows);
    // The archive's rows, count of them fetched a page at a time as they come on screen.
    void showArchiveRows(const QString& archivedChannel, int count, HeaderListModel::Fetch fetch);
    // Deleted rows (positions in the list) leave it; no row stays selected or on view.
    void removeRows(const QList<int>& going);
    // Nothing on view: an empty list and a blank page.
    void clear();

    // Selects the first row (a blank page when there is none) and shows it unless it is on view.
    void selectFirstRow();
    // After the list changed under the user: no row selected means no page; the current row is
    // scrolled into view and the list has the focus.
    void showSelection();
    // Selects and shows the first row the test accepts; false when none does.
    bool selectRow(const std::function<bool(const HeaderRow&)>& matches);
    bool showRow(const QString& rowGuid);

    // "Wyszukaj...": selects the matching rows; an archive search, or one of every channel's
    // store (allChannels), is handed back to the caller.
    struct ArchiveSearch
    {
        TfmFindFrm::Field field;
        QString text;
        bool allChannels = false;
    };
    std::optional<ArchiveSearch> find();

    // The synchroniser's side of the store on view.
    bool isStoreOnView(const QString& path) const { return m_store.isStore(path); }
    void saveChangedStore() { m_store.saveChanged(); }
    void letGoOfStore();
    void readStoreAgain(const std::function<void()>& idle);
    // The saving step of a close.
    bool saveStore() { return m_store.save(); }

public slots:
    // After a synchronisation of the channel: when the list shows its store, list it again.
    bool relistIfShown(const QString& guid);
    // A synchronisation keeps its downloads' working copies while it runs.
    void setSyncRunning(bool running) { m_syncRunning = running; }
    void markSelected(bool read);
    void markSelectedUnread();
    // Filtering needs rows, or a filter on to switch off, and a list that is not being replaced;
    // "Tylko nieprzeczytane" a list that is not being replaced and does not show the archive.
    void updateFilterButton();

signals:
    // The selection of the list changed (the enable rules depend on it).
    void selectionChanged();
    // A row's page could not be written; the window puts a channel on view again.
    void renderFailed();
    // The filter was switched on or off while archive rows were listed.
    void archiveFilterChanged();
    // A channel's store could not be read.
    void errorReported(const QString& message);
    // The user switched "Tylko nieprzeczytane" on or off.
    void unreadOnlyChanged(bool on);

private:
    void createWidgets();
    // by value: callers pass m_onView.channel. With unread rows only, the read rows whose items
    // are in kept are listed too.
    void fill(QString guid, bool fromMemory, const QSet<QString>& kept = {});
    void setSource(HeaderSource* source, OnView::Source kind);
    // A change of the selection: the row is shown and its read mark's delay starts.
    void rowChanged();
    // The selected row's page, when it is not on view yet.
    void showSelectedRow();
    void render(const HeaderRow& row);
    void enterArchive(const QString& archivedChannel);
    void navigateBlank();
    void filterClicked();
    void unreadOnlyToggled();
    void updateUnreadOnly();
    void readTimeout();
    QString channelName(const QString& guid) const;

    const ChannelTree& m_tree;
    QWidget* m_window;
    ChannelStoreSource m_store;
    HeaderSource* m_archive = nullptr;
    OnView m_onView;
    int m_shownId = -1;      // with m_onView.row, the row whose page is shown (archive GUIDs repeat)
    bool m_reopened = false; // the store was read again after a synchronisation and not listed since
    std::optional<SortOrder> m_preparedOrder; // of the rows the store made after reading again
    bool m_syncRunning = false;
    bool m_listedUnreadOnly = false; // the rows on the list are the unread ones (and those kept)
    std::unique_ptr<Countdown> m_read;
    StatusWork* m_work = nullptr;

    QWidget* m_pane = nullptr;
    QTreeView* lvHeaders = nullptr;
    QLineEdit* edKeyWord = nullptr;
    QPushButton* btFilter = nullptr;
    QCheckBox* m_allArchive = nullptr;
    QCheckBox* cbUnreadOnly = nullptr;
    QAction* acUnreadOnly = nullptr;
    HeadersPresenter* m_headers = nullptr;
    ContentView* m_content = nullptr;
    TfmFindFrm* m_find = nullptr;
};
