// The main window's frame: widgets, actions and menus, and the wiring of the parts it owns to
// them. Behaviour lives in TfmMainFrm.cpp.
#include "TfmMainFrm.h"

#include "AppInfo.h"
#include "ArchivePresenter.h"
#include "ArchiveTab.h"
#include "AutorunSwitch.h"
#include "BannerPanel.h"
#include "ChannelShow.h"
#include "ChannelSink.h"
#include "ChannelSynchronizer.h"
#include "ChannelTreeCommands.h"
#include "ChannelTreeModel.h"
#include "ChannelsPage.h"
#include "ContentUrls.h"
#include "ContentView.h"
#include "DesignColours.h"
#include "Downloader.h"
#include "EventPacer.h"
#include "FeedwatchApplication.h"
#include "ImageList.h"
#include "IniFile.h"
#include "ItemActions.h"
#include "KeyboardPaths.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "OwnerDrawnTabWidget.h"
#include "PaneCycle.h"
#include "ReadingPane.h"
#include "SettingsKeys.h"
#include "StatusBarProgress.h"
#include "StatusWork.h"
#include "SyncSchedule.h"
#include "SyncSession.h"
#include "TfmAboutFrm.h"
#include "TfmConfigFrm.h"
#include "TfmNewChannelFrm.h"
#include "TfmNotifyFrm.h"
#include "TfmUpdateProgressFrm.h"
#include "TrayIcon.h"
#include "UnreadCommands.h"
#include "WindowTexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

#ifndef FEEDWATCH_PORTAL_ADDRESS
#define FEEDWATCH_PORTAL_ADDRESS ""
#endif

namespace {

const QColor kWindowColour(223, 226, 231);
} // namespace

void TfmMainFrm::createMenus()
{
    const QList<QAction*> markRead{m_unread->acMarkChannelRead, m_unread->acMarkAllRead};
    m_actions.fillMenuBar(menuBar(), markRead + QList<QAction*>{m_unread->acNextUnread});
    m_channels->setContextMenu(m_actions.channelsMenu(this, markRead));
    QMenu* headersMenu = m_actions.headersMenu(this, m_unread->acNextUnread);
    connect(m_pane->list(), &QWidget::customContextMenuRequested, headersMenu,
            [this, headersMenu](const QPoint& point) {
                headersMenu->popup(m_pane->list()->viewport()->mapToGlobal(point));
            });

    connect(m_actions.acFind, &QAction::triggered, this, &TfmMainFrm::acFindExecute);
    connect(m_actions.acOpenInNewWindow, &QAction::triggered, this, &TfmMainFrm::acOpenInNewWindowExecute);
    connect(m_actions.acCopyToClipBoard, &QAction::triggered, this, [this] { m_pane->content().copySelection(); });
    connect(m_actions.acHomePage, &QAction::triggered, this, [this] { openExternally(BannerPanel::homePageUrl()); });
    connect(m_actions.acExit, &QAction::triggered, this, &TfmMainFrm::acExitExecute);
}

void TfmMainFrm::createWidgets()
{
    setMinimumSize(800, 480);
    resize(1000, 680);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, designcolours::background(kWindowColour));
    setPalette(pal);

    tmUpdates = new SyncSchedule(this);
    tmUpdates->setObjectName(QStringLiteral("tmUpdates"));

    pnBanner = new BannerPanel;
    connect(pnBanner, &BannerPanel::linkActivated, this, &TfmMainFrm::openExternally);

    pcLeftPanel = new OwnerDrawnTabWidget;
    pcLeftPanel->setObjectName(QStringLiteral("pcLeftPanel"));
    pcLeftPanel->setAccessibleName(QStringLiteral("Kanały i archiwum"));
    pcLeftPanel->setDocumentMode(true);
    m_channels = new ChannelsPage(m_tree, m_actions);
    pcLeftPanel->addTab(m_channels, QStringLiteral("Kanały informacyjne"));
    m_archiveTab = new ArchiveTab;
    pcLeftPanel->addTab(m_archiveTab, QStringLiteral("Archiwum"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->hide();

    m_pane = new ReadingPane(m_folders, m_tree, this);

    m_rightSplitter = new QSplitter(Qt::Vertical);
    m_rightSplitter->setObjectName(QStringLiteral("spRight"));
    m_rightSplitter->setHandleWidth(2);
    m_rightSplitter->addWidget(m_pane->headersPane());
    m_rightSplitter->addWidget(&m_pane->content());
    m_rightSplitter->setStretchFactor(1, 1);
    m_rightSplitter->setSizes({220, 400});

    m_leftSplitter = new QSplitter(Qt::Horizontal);
    m_leftSplitter->setObjectName(QStringLiteral("spLeft"));
    m_leftSplitter->addWidget(pcLeftPanel);
    m_leftSplitter->addWidget(m_rightSplitter);
    m_leftSplitter->setStretchFactor(1, 1);
    m_leftSplitter->setSizes({233, 767});

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnBanner);
    layout->addWidget(m_actions.toolbar());
    layout->addWidget(m_leftSplitter, 1);
    setCentralWidget(central);

    // F6 and Shift+F6: the list on the left (channels or archive), the headers, the page.
    new PaneCycle(this, {[this]() -> QWidget* {
                             return pcLeftPanel->currentWidget() == m_archiveTab
                                        ? static_cast<QWidget*>(m_archiveTab->channels())
                                        : m_channels->view();
                         },
                         [this]() -> QWidget* { return m_pane->list(); },
                         [this]() -> QWidget* {
                             ContentView& page = m_pane->content();
                             return page.engineStarted() ? page.browser() : nullptr;
                         }});
    installKeyboardPaths(this, m_channels->view(), *m_pane, m_actions, m_folders);
    m_status = new MainStatusBar(designcolours::background(kWindowColour));
    setStatusBar(m_status);
}

// ---- Wiring --------------------------------------------------------------------------------

bool TfmMainFrm::openArchive()
{
    m_archive = new ArchivePresenter(m_archiveTab, *m_pane, m_tree, *m_work, m_actions.acAddToArchive,
                                     m_actions.acArchiveDelete, this);
    m_pane->content().addBarButton(m_archive->addButton());
    m_pane->content().addBarButton(m_archive->deleteButton());
    connect(m_archive, &ArchivePresenter::errorReported, this,
            [this](const QString& message) { showInternalError(this, message); });
    connect(m_archive, &ArchivePresenter::statusChanged, this, [this](const QString& text) { setStatusText(0, text); });
    connect(pcLeftPanel, &QTabWidget::currentChanged, this, &TfmMainFrm::pcLeftPanelChange);

    if (m_archive->open(m_folders.data()))
        return true;
    MessageBox::error(this, appinfo::captionError(), windowtexts::archiveMissingText());
    return false;
}

void TfmMainFrm::createSync()
{
    idHTTPClient = new Downloader(&m_report, nullptr, this);
    idHTTPClient->setObjectName(QStringLiteral("idHTTPClient"));
    idHTTPClient->setPortalAddress(QStringLiteral(FEEDWATCH_PORTAL_ADDRESS));
    idHTTPClient->setProxySource([this] { return currentProxy(); });
    idHTTPClient->setUserAgent(Downloader::userAgentSetting(m_folders.dataFile(QStringLiteral("config.ini"))));
    m_progress = std::make_unique<StatusBarProgress>(m_status->workPanel(), m_status->gauge());
    m_sync = new ChannelSynchronizer(m_folders, *idHTTPClient, m_report, this);
    m_sync->setProgress(m_progress.get());
    // The window takes its events during the merges and after each node, but a few times a frame
    // at most: painting the progress after every item cost more than the work.
    m_idle = std::make_shared<EventPacer>();
    m_sync->setIdle([idle = m_idle] { (*idle)(); });

    m_sync->setDownloadsAhead(
        settings::readInt(IniFile(m_folders.dataFile(QStringLiteral("config.ini"))), settings::key::seDownloadsAhead));

    m_session = new SyncSession(m_tree, *m_sync, m_report, this);
    createTreeCommands();
    connect(m_session, &SyncSession::busyChanged, this, &TfmMainFrm::updateActions);
    // The enable rules follow a new choice at once, not only when the event loop next idles: a
    // key pressed right after an arrow key must find its command enabled.
    connect(m_channels->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfmMainFrm::updateActions);
    connect(m_pane, &ReadingPane::selectionChanged, this, &TfmMainFrm::updateActions);
    connect(m_session, &SyncSession::exitDue, this, &TfmMainFrm::saveAndEnd);
    connect(m_session, &SyncSession::started, this, [this](int, bool timed) { syncAllStarted(timed); });
    connect(m_session, &SyncSession::finished, this, &TfmMainFrm::syncAllFinished);
    // Whatever is selected in the tree: a list showing the channel's store is listed afresh
    // from the new one.
    connect(m_session, &SyncSession::channelDone, this, [this](const QString& guid) { m_pane->relistIfShown(guid); });
    connect(m_session, &SyncSession::storeCounted, m_unread, &UnreadCommands::storeCounted);

    connect(&m_report, &SyncReport::errorReported, this,
            [this] { setStatusText(2, QStringLiteral("Wystąpiły błędy. Kliknij...")); });
}

void TfmMainFrm::createTreeCommands()
{
    m_treeCommands = new ChannelTreeCommands(this, *m_channels, *m_pane, *m_session, m_folders, m_vault);
    const std::initializer_list<std::pair<QAction*, void (ChannelTreeCommands::*)()>> commands{
        {m_actions.acChannelsAdd, &ChannelTreeCommands::acChannelsAddExecute},
        {m_actions.acChannelsGroupAdd, &ChannelTreeCommands::acChannelsGroupAddExecute},
        {m_actions.acChannelsImport, &ChannelTreeCommands::acChannelsImportExecute},
        {m_actions.acChannelsExport, &ChannelTreeCommands::acChannelsExportExecute},
        {m_actions.acChannelsEdit, &ChannelTreeCommands::acChannelsEditExecute},
        {m_actions.acRename, &ChannelTreeCommands::acRenameExecute},
        {m_actions.acRemoveTreeItem, &ChannelTreeCommands::acRemoveTreeItemExecute},
        {m_actions.acChannelsEditChanel, &ChannelTreeCommands::acChannelsEditChanelExecute}};
    for (const auto& [action, command] : commands)
        connect(action, &QAction::triggered, m_treeCommands, command);
    connect(m_channels->view(), &QTreeView::doubleClicked, m_treeCommands, &ChannelTreeCommands::acChannelsEditExecute);
    connect(m_treeCommands, &ChannelTreeCommands::statusChanged, this,
            [this](const QString& text) { setStatusText(0, text); });

    m_show = new ChannelShow(*m_channels, *m_pane, *m_session, m_report, *m_treeCommands, this);
    connect(m_session, &SyncSession::showDue, m_show, &ChannelShow::showIfStillChosen);
    connect(m_treeCommands, &ChannelTreeCommands::removed, m_show, &ChannelShow::showAfterRemoval);
    connect(m_pane, &ReadingPane::renderFailed, m_show, &ChannelShow::recoverFromRenderFailure);
    for (QAction* syncChannel : {m_actions.acSyncSelected, m_actions.acChannelsGetSelected})
        connect(syncChannel, &QAction::triggered, m_show, &ChannelShow::syncSelected);
}

void TfmMainFrm::createReading()
{
    // The store on view is written before its marks are read, let go of before its replacement,
    // and read again after it (between pieces the window runs as during the merge).
    auto letGo = std::make_shared<bool>(false);
    connect(m_session, &SyncSession::storeAboutToBeRead, m_pane, [this] { m_pane->saveChangedStore(); });
    connect(m_session, &SyncSession::storeAboutToBeReplaced, m_pane, [this, letGo](const QString& path) {
        *letGo = m_pane->isStoreOnView(path);
        if (*letGo)
            m_pane->letGoOfStore();
    });
    connect(m_session, &SyncSession::storeReplaced, m_pane, [this, letGo] {
        if (std::exchange(*letGo, false))
            m_pane->readStoreAgain([this] { m_sync->idle(); });
    });
    connect(m_sync, &ChannelSynchronizer::syncingChanged, m_pane, &ReadingPane::setSyncRunning);
    connect(m_pane, &ReadingPane::errorReported, this, [this](const QString& text) { m_report.ReportError(text); });
    m_work = std::make_unique<StatusWork>(m_status->workPanel(), m_status->gauge(), m_status);
    m_pane->setStatusWork(m_work.get());

    // The tree says what was chosen; the pane shows it.
    connect(m_channels, &ChannelsPage::chosen, m_show, &ChannelShow::showSelected);

    // The row commands.
    connect(m_pane->list(), &QTreeView::doubleClicked, this, [this] { m_itemActions->acOpenLinkExecute(); });
    connect(m_actions.acMarkAsRead, &QAction::triggered, m_pane, [this] { m_pane->markSelected(true); });
    connect(m_actions.acMarkAsUnread, &QAction::triggered, m_pane, &ReadingPane::markSelectedUnread);
    connect(m_actions.acSelectAll, &QAction::triggered, m_pane->list(), &QTreeView::selectAll);

    // The content view's status line, gauge, portal credentials and new-window button.
    ContentView* content = &m_pane->content();
    connect(content, &ContentView::statusTextChanged, m_status, &MainStatusBar::showPageStatus);
    connect(content, &ContentView::progressChanged, m_status, &MainStatusBar::showPageProgress);
    content->setCredentialsRule([this](const QUrl& url) -> std::optional<QUrl> {
        ChannelNode* node = selectedNode();
        if (!node || !node->isChannel())
            return std::nullopt;
        const std::optional<QString> target =
            portalCredentialsUrl(url.toString(), QStringLiteral(FEEDWATCH_PORTAL_ADDRESS), node->record()->username,
                                 node->record()->password);
        return target ? std::optional<QUrl>(QUrl(*target)) : std::nullopt;
    });
    connect(content->newWindowButton(), &QToolButton::clicked, m_actions.acOpenInNewWindow, &QAction::trigger);
}

void TfmMainFrm::createDialogs()
{
    const QString config = m_folders.dataFile(QStringLiteral("config.ini"));
    fmUpdateProgress = new TfmUpdateProgressFrm(&m_report, config, this);
    fmUpdateProgress->follow(*m_session);
    // After each node the window takes its events, the dialog's new position among them.
    connect(m_session, &SyncSession::nodeDone, this, [idle = m_idle] { (*idle)(); });
    m_treeCommands->createWizard(
        *idHTTPClient, [this] { return currentProxy(); }, m_channelsListUrl);
    fmConfig = new TfmConfigFrm(config, m_vault, this);
    fmNotify = new TfmNotifyFrm;
    fmNotify->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(this, &QObject::destroyed, fmNotify, &QObject::deleteLater);

    m_itemActions = new ItemActions(m_pane->headers(), m_pane->content(), m_folders.data(),
                                    QStringLiteral(FEEDWATCH_MAKER_ADDRESS), this);
    m_itemActions->setObjectName(QStringLiteral("itemActions"));
    connect(m_actions.acCopyLink, &QAction::triggered, m_itemActions, &ItemActions::acCopyLinkExecute);
    connect(m_actions.acOpenLink, &QAction::triggered, m_itemActions, &ItemActions::acOpenLinkExecute);
    connect(m_actions.acSendAsMail, &QAction::triggered, m_itemActions, &ItemActions::acSendAsMailExecute);
    connect(m_actions.acPrintHeader, &QAction::triggered, m_itemActions, &ItemActions::acPrintHeaderExecute);
    connect(m_actions.acSaveToFile, &QAction::triggered, m_itemActions, &ItemActions::acSaveToFileExecute);
    fmAbout = new TfmAboutFrm(QStringLiteral(FEEDWATCH_EDITION_FIRM), this);
    connect(m_actions.acAbout, &QAction::triggered, fmAbout, &QDialog::exec);
    QString licenseError; // the start goes on with an empty licence box
    if (!fmAbout->loadLicense(QDir(m_options.programFolder).filePath(TfmAboutFrm::licenseFileName()), &licenseError))
        showInternalError(this, licenseError);
    connect(m_actions.acChannelsSendChannel, &QAction::triggered, this, [this] {
        if (ChannelNode* node = selectedNode(); node && node->isChannel())
            m_itemActions->acChannelsSendChannelExecute(node->name, node->record()->url);
    });

    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance())) {
        app->setCancelRequest([this] { m_session->requestCancel(); });
        fmConfig->setErrorHandler([app](const QString& message) { app->handleError(message); });
        m_itemActions->setErrorHandler([app](const QString& message) { app->handleError(message); });
    }
    createAutorun();
    connect(fmUpdateProgress, &TfmUpdateProgressFrm::shown, this, [this] { setStatusText(2, QString()); });
    connect(fmConfig, &TfmConfigFrm::settingsApplied, this, [this] {
        // An unchanged interval keeps the countdown: opening the settings must not postpone a sync.
        const int interval = fmConfig->updatesOn() ? settings::updatesTimerInterval(fmConfig->interval()) : 0;
        if (interval == 0)
            tmUpdates->stop();
        else if (!tmUpdates->isActive() || tmUpdates->interval() != interval)
            tmUpdates->start(interval);
    });
    connect(fmNotify, &TfmNotifyFrm::noticeShown, this, &TfmMainFrm::noticeShown);
    connect(fmNotify, &TfmNotifyFrm::noticeClicked, this, &TfmMainFrm::noticeClicked);
    connect(tmUpdates, &SyncSchedule::due, this, &TfmMainFrm::tmUpdatesTimer);
    connect(m_actions.acSyncAll, &QAction::triggered, this, &TfmMainFrm::SyncAllChannels);
    connect(m_actions.acConfig, &QAction::triggered, this, [this] { fmConfig->exec(); });
    // A press on the status bar shows the report of the last synchronisation.
    connect(m_status, &MainStatusBar::pressed, fmUpdateProgress, &QWidget::show);
}

void TfmMainFrm::createAutorun()
{
    const QString program =
        m_options.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : m_options.programPath;
    const QString folder =
        m_options.autostartFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart")
            : m_options.autostartFolder;
    auto* autorunSwitch = new AutorunSwitch(
        *fmConfig, autorun::makeSystemAutorunEntry(QFile::encodeName(folder).toStdString()), program, fmConfig);
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        autorunSwitch->setErrorHandler([app](const QString& message) { app->handleError(message); });
    // A start with autorun on writes the entry again, so a moved program file is found next time.
    fmConfig->reactToStoredAutorun();
}

void TfmMainFrm::createTray()
{
    m_tray = new TrayIcon(this, m_actions.acSyncAll, m_actions.acExit);
    connect(m_tray, &TrayIcon::showRequested, this, &TfmMainFrm::showMainWindow);
    connect(m_tray, &TrayIcon::configRequested, this, [this] { fmConfig->exec(); });
    m_tray->show();
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
}
