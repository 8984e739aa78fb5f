#pragma once

#include "BaseFolder.h"
#include "BaseFolderLock.h"
#include "ChannelTree.h"
#include "MainActions.h"
#include "PasswordVault.h"
#include "StartupOptions.h"
#include "SyncReport.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <memory>

class ArchivePresenter;
class ArchiveTab;
class BannerPanel;
class ChannelShow;
class ChannelSynchronizer;
class ChannelTreeCommands;
class ChannelTreeModel;
class ChannelsPage;
class Downloader;
class EventPacer;
class ItemActions;
class MainStatusBar;
class OwnerDrawnTabWidget;
class QLabel;
class QSplitter;
class ReadingPane;
class StatusBarProgress;
struct SyncAllResult;
class StatusWork;
class SyncSchedule;
class SyncSession;
class TfmAboutFrm;
class TfmConfigFrm;
class TfmNewChannelFrm;
class TfmNotifyFrm;
class TfmUpdateProgressFrm;
class TrayIcon;
class UnreadCommands;
struct ProxySettings;

// The main window: owns the channel tree and the parts beside it (the reading pane, the sync
// session, the commands, the dialogs, the tray); runs the start-up, the close and the exit, and
// holds the enable rules. The algorithms live in the libraries those parts call.
class TfmMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfmMainFrm(const StartupOptions& options, QWidget* parent = nullptr);
    ~TfmMainFrm() override;

    // False when a creation step ended the program; the window must then never be shown.
    bool created() const { return m_created; }

    const BaseFolder& baseFolder() const { return m_folders; }
    ChannelTree& channelTree() { return m_tree; }
    ChannelTreeModel* channelTreeModel() const;
    const QString& channelsListUrl() const { return m_channelsListUrl; }
    SyncReport& report() { return m_report; }
    ChannelSynchronizer& synchronizer() const { return *m_sync; }
    // The headers list, the content view and what they show.
    ReadingPane& readingPane() const { return *m_pane; }
    // The notices of new items: a window of their own, beside this one.
    TfmNotifyFrm& notifyWindow() const { return *fmNotify; }
    bool isSyncingAll() const;
    // Whether a notification area shows the icon; only then may a close hide the window.
    void setNotificationAreaAvailable(bool available) { m_trayAvailable = available; }

    // The sync-all operation, with its progress dialog unless the user suppressed it.
    void SyncAllChannels();
    // Shows the main window from the tray (the icon's click and "Pokaż program").
    void showMainWindow();
    // "&Koniec pracy": saves and ends the program, whatever the close action says.
    void acExitExecute();
    // A close request from outside the program (SIGTERM, the session): save and end.
    void terminateFromOutside();
    // Another start of the program from the same path wants this one in front.
    void bringForward();

    // The saving step of every close request: each stage guarded on its own. False when the
    // channel tree could not be saved (also said on standard error).
    bool SaveState();

    // The application error handler, or its message where the application object is a plain one.
    static void showInternalError(QWidget* parent, const QString& message);

    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // Selection of the channel tree.
    ChannelNode* selectedNode() const;
    void selectNode(ChannelNode* node);

    // The enable rules of every action; run whenever the event loop goes idle.
    void updateActions();

    // Reading: the tree's choice goes to the reading pane.
    void tvChannelsChange();
    void pcLeftPanelChange();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool create(const StartupOptions& options);
    void createWidgets();
    void createMenus();
    void createSync();
    void createTreeCommands();
    void createReading();
    bool chooseFolders(const StartupOptions& options);
    bool lockBaseFolder();
    bool loadChannelTree();
    bool openArchive();
    void readSettings();
    void writeCloseKeys();
    ProxySettings currentProxy() const;
    // A sync-all's frame in the window; a timed run never shows the progress dialog.
    void syncAllStarted(bool timed);
    void syncAllFinished(const SyncAllResult& result);

    void tmUpdatesTimer();
    void openExternally(const QUrl& url);

    // Action handlers.
    void acFindExecute();
    void acOpenInNewWindowExecute();
    void noticeShown(int index);
    void noticeClicked(int index);
    void saveAndEnd();
    void endProgram();
    void createDialogs();
    // The autorun box acts on the system's entry for the program file.
    void createAutorun();
    void createTray();

    StartupOptions m_options;
    BaseFolder m_folders;
    QString m_programFolderReason; // why the base folder is the program's own, when it is
    std::unique_ptr<BaseFolderLock> m_lock;
    PasswordVault m_vault;
    ChannelTree m_tree;
    bool m_created = false;

    QString m_channelsListUrl;
    bool m_ending = false;
    bool m_endingFromOutside = false; // SIGTERM or the session: no message boxes on the way out
    QString m_noticeChannel;          // GUID of the channel of the notice shown last
    bool m_trayAvailable = true;
    bool m_shownOnce = false;

    SyncReport m_report;
    Downloader* idHTTPClient = nullptr;
    ChannelSynchronizer* m_sync = nullptr;
    SyncSession* m_session = nullptr;
    std::shared_ptr<EventPacer> m_idle; // the event loop's turns during a synchronisation
    std::unique_ptr<StatusBarProgress> m_progress;
    std::unique_ptr<StatusWork> m_work; // the status line and gauge of bulk actions

    MainActions m_actions{this};
    ChannelsPage* m_channels = nullptr; // the channel tree's tab
    ChannelTreeCommands* m_treeCommands = nullptr;
    ChannelShow* m_show = nullptr;      // the tree's choice on view
    UnreadCommands* m_unread = nullptr; // the unread counts and the commands that use them
    ReadingPane* m_pane = nullptr;
    ArchivePresenter* m_archive = nullptr;
    ArchiveTab* m_archiveTab = nullptr;
    ItemActions* m_itemActions = nullptr;
    TfmUpdateProgressFrm* fmUpdateProgress = nullptr;
    TfmConfigFrm* fmConfig = nullptr;
    TfmNotifyFrm* fmNotify = nullptr;
    TfmAboutFrm* fmAbout = nullptr;
    TrayIcon* m_tray = nullptr;
    BannerPanel* pnBanner = nullptr;
    OwnerDrawnTabWidget* pcLeftPanel = nullptr;
    QLabel* lbName = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    QSplitter* m_rightSplitter = nullptr;
    MainStatusBar* m_status = nullptr;
    SyncSchedule* tmUpdates = nullptr;
};
