#pragma once

#include "BaseFolder.h"
#include "BaseFolderLock.h"
#include "ChannelTree.h"
#include "MainActions.h"
#include "PasswordVault.h"
#include "ProgramSettings.h"
#include "StartupOptions.h"
#include "SyncReport.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <memory>

class ArchivePresenter;
class BannerPanel;
class ChannelShow;
class ChannelSynchronizer;
class ChannelTreeCommands;
class ChannelTreeModel;
class ChannelsPage;
class LeftPanel;
class MainStatusBar;
class QSplitter;
class ReadingPane;
class StatusWork;
class SyncAllFrame;
class SyncSchedule;
class SyncServices;
class SyncSession;
class TfmNotifyFrm;
class TrayIcon;
class UnreadCommands;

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
    QString channelsListUrl() const { return m_settings ? m_settings->channelsListUrl() : QString(); }
    SyncReport& report() { return m_report; }
    ChannelSynchronizer& synchronizer() const { return *m_sync; }
    // The headers list, the content view and what they show.
    ReadingPane& readingPane() const { return *m_pane; }
    // The notices of new items: a window of their own, beside this one.
    TfmNotifyFrm& notifyWindow() const;
    // Whether a notification area shows the icon; only then may a close hide the window.
    void setNotificationAreaAvailable(bool available) { m_trayAvailable = available; }

    // The sync-all operation, with its progress dialog unless the user suppressed it.
    void SyncAllChannels();
    // Shows the main window from the tray (the icon's double click and "Pokaż program").
    void showMainWindow();
    // The icon's click: a window on screen goes to the notification area, else it is shown.
    void toggleMainWindow();
    // "&Koniec pracy": saves and ends the program, whatever the close action says.
    void acExitExecute();
    // A close request from outside the program (SIGTERM, the session): save and end.
    void terminateFromOutside();
    // Another start of the program from the same path: the window comes forward, shown also
    // when it lived hidden in the notification area.
    void bringForward();

    // The saving step of every close request: each stage guarded on its own. False when the
    // channel tree could not be saved (also said on standard error).
    bool SaveState();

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool create(const StartupOptions& options);
    void createWidgets();
    void createMenus();
    void createSync();
    void createTreeCommands();
    void createReading();
    void createDialogs();
    void createTray();
    bool chooseFolders(const StartupOptions& options);
    bool lockBaseFolder();
    bool loadChannelTree();
    bool openArchive();

    void setStatusText(int panel, const QString& text);

    // Handlers.
    void tmUpdatesTimer();
    // "Synchronizuj przy starcie".
    void syncAtStart();
    void openExternally(const QUrl& url);
    void acFindExecute();
    void saveAndEnd();
    void endProgram();
    // The first show's question, once the window is on screen.
    void offerFirstChannel();

    StartupOptions m_options;
    BaseFolder m_folders;
    QString m_programFolderReason; // why the base folder is the program's own, when it is
    std::unique_ptr<BaseFolderLock> m_lock;
    PasswordVault m_vault;
    ChannelTree m_tree;
    bool m_created = false;

    bool m_ending = false;
    bool m_endingFromOutside = false; // SIGTERM or the session: no message boxes on the way out
    bool m_trayAvailable = true;
    bool m_shownOnce = false;
    bool m_offerFirstChannel = false; // asked at the first exposure of the window
    bool m_fitAtExposure = false;     // the restored frame is fitted to the screen then

    SyncReport m_report;
    SyncServices* m_services = nullptr;
    ChannelSynchronizer* m_sync = nullptr; // m_services' synchroniser and session
    SyncSession* m_session = nullptr;
    std::unique_ptr<StatusWork> m_work; // the status line and gauge of bulk actions

    MainActions m_actions{this};
    ChannelsPage* m_channels = nullptr; // the channel tree's tab
    ChannelTreeCommands* m_treeCommands = nullptr;
    ChannelShow* m_show = nullptr;      // the tree's choice on view
    UnreadCommands* m_unread = nullptr; // the unread counts and the commands that use them
    ReadingPane* m_pane = nullptr;
    ArchivePresenter* m_archive = nullptr;
    ProgramSettings* m_settings = nullptr; // config.ini's keys and the settings dialog
    SyncAllFrame* m_syncFrame = nullptr;   // the progress dialog and the notices
    TrayIcon* m_tray = nullptr;
    BannerPanel* pnBanner = nullptr;
    LeftPanel* pcLeftPanel = nullptr; // the channel tree's tab and the archive's
    QSplitter* m_leftSplitter = nullptr;
    QSplitter* m_rightSplitter = nullptr;
    MainStatusBar* m_status = nullptr;
    SyncSchedule* tmUpdates = nullptr;
    SyncSchedule* tmChannelIntervals = nullptr; // looks for channels whose own interval has passed
};
