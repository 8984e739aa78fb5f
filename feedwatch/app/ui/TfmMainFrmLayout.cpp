// The main window's frame: widgets, actions and menus, and the wiring of the parts it owns to
// them. Behaviour lives in TfmMainFrm.cpp.
#include "TfmMainFrm.h"

#include "AppInfo.h"
#include "ArchivePresenter.h"
#include "BannerPanel.h"
#include "ChannelShow.h"
#include "ChannelTreeCommands.h"
#include "ChannelsPage.h"
#include "ContentView.h"
#include "DesignColours.h"
#include "FeedwatchApplication.h"
#include "KeyboardPaths.h"
#include "LeftPanel.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "ProgramSettings.h"
#include "ReadingPane.h"
#include "RowCommands.h"
#include "StatusWork.h"
#include "SyncAllFrame.h"
#include "SyncSchedule.h"
#include "SyncServices.h"
#include "SyncSession.h"
#include "TfmAboutFrm.h"
#include "TrayIcon.h"
#include "UnreadCommands.h"
#include "WindowTexts.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Passed through designcolours::background() for both the window's palette and the status bar, so
// the two get the same shade; change it here and both follow.
const QColor kWindowColour(223, 226, 231);
} // namespace

// Runs after createWidgets() and after m_unread is set: m_unread, m_pane and m_channels are
// dereferenced without a check. UnreadCommands itself reads the pane's list when it is built, so
// the order is pane, unread commands, menus.
void TfmMainFrm::createMenus()
{
    // The same QAction objects go into the menu bar and the channel tree's context menu, so
    // enabling or disabling one shows in both.
    const QList<QAction*> markRead{m_unread->acMarkChannelRead, m_unread->acMarkAllRead};
    m_actions.fillMenuBar(menuBar(), markRead + QList<QAction*>{m_unread->acNextUnread, m_pane->unreadOnlyAction()});
    m_channels->setContextMenu(m_actions.channelsMenu(this, markRead));
    QMenu* headersMenu = m_actions.headersMenu(this, m_unread->acNextUnread);
    connect(m_pane->list(), &QWidget::customContextMenuRequested, headersMenu,
            [this, headersMenu](const QPoint& point) {
                // A scroll area reports the point in its viewport's coordinates, so it is mapped
                // from the viewport; mapped from the list itself, the menu would be off by the
                // frame and any header above the rows.
                headersMenu->popup(m_pane->list()->viewport()->mapToGlobal(point));
            });

    connect(m_actions.acFind, &QAction::triggered, this, &TfmMainFrm::acFindExecute);
    connect(m_actions.acHomePage, &QAction::triggered, this, [this] { openExternally(BannerPanel::homePageUrl()); });
    // Goes to acExitExecute() rather than close(), because a close may only hide the window in the
    // notification area.
    connect(m_actions.acExit, &QAction::triggered, this, &TfmMainFrm::acExitExecute);
}

// The first of the building steps in this file: the others use the pane, the channels page and the
// status bar made here. Widgets created without a parent get one when a splitter, the layout or
// the window takes them in, and are deleted with it.
void TfmMainFrm::createWidgets()
{
    setMinimumSize(800, 480);
    resize(1000, 680);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, designcolours::background(kWindowColour));
    setPalette(pal);

    // Only created here; createDialogs() connects their due signals.
    tmUpdates = new SyncSchedule(this);
    tmUpdates->setObjectName(QStringLiteral("tmUpdates"));
    tmChannelIntervals = new SyncSchedule(this);
    tmChannelIntervals->setObjectName(QStringLiteral("tmChannelIntervals"));

    pnBanner = new BannerPanel;
    connect(pnBanner, &BannerPanel::linkActivated, this, &TfmMainFrm::openExternally);

    pcLeftPanel = new LeftPanel(m_tree, m_actions);
    m_channels = pcLeftPanel->channels();

    // The pane object belongs to the window, but its two visible parts, the headers and the
    // content view, are placed separately in the right splitter below.
    m_pane = new ReadingPane(m_folders, m_tree, this);

    m_rightSplitter = new QSplitter(Qt::Vertical);
    m_rightSplitter->setObjectName(QStringLiteral("spRight"));
    m_rightSplitter->setHandleWidth(2);
    m_rightSplitter->addWidget(m_pane->headersPane());
    m_rightSplitter->addWidget(&m_pane->content());
    // Only the content view has a stretch factor, so when the window grows the extra height goes
    // to it and the headers keep theirs.
    m_rightSplitter->setStretchFactor(1, 1);
    m_rightSplitter->setSizes({220, 400});

    m_leftSplitter = new QSplitter(Qt::Horizontal);
    m_leftSplitter->setObjectName(QStringLiteral("spLeft"));
    m_leftSplitter->addWidget(pcLeftPanel);
    m_leftSplitter->addWidget(m_rightSplitter);
    m_leftSplitter->setStretchFactor(1, 1);
    // The sizes act as proportions: 233 + 767 makes 1000, the initial width set above, so the left
    // panel starts at about 23% of the splitter whatever width it really gets.
    m_leftSplitter->setSizes({233, 767});

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnBanner);
    layout->addWidget(m_actions.toolbar());
    // The only stretch in the column: the banner and the toolbar keep their own height and the
    // splitter takes the rest.
    layout->addWidget(m_leftSplitter, 1);
    setCentralWidget(central);

    installKeyboardPaths(this, *pcLeftPanel, *m_pane, m_actions, m_folders);
    m_status = new MainStatusBar(designcolours::background(kWindowColour));
    setStatusBar(m_status);
}

// ---- Wiring --------------------------------------------------------------------------------

bool TfmMainFrm::openArchive()
{
    // Dereferences m_work, so createReading() must have run before. The result is false when no
    // archive could be opened, after the user has been told or has declined a replacement.
    m_archive = new ArchivePresenter(pcLeftPanel->archiveTab(), *m_pane, m_tree, *m_work, m_actions.acAddToArchive,
                                     m_actions.acArchiveDelete, this);
    m_pane->content().addBarButton(m_archive->addButton());
    m_pane->content().addBarButton(m_archive->deleteButton());
    // Connected before open() is called, so a signal it emits already has a receiver.
    connect(m_archive, &ArchivePresenter::errorReported, this,
            [this](const QString& message) { FeedwatchApplication::showInternalError(this, message); });
    connect(m_archive, &ArchivePresenter::statusChanged, this, [this](const QString& text) { setStatusText(0, text); });
    connect(pcLeftPanel, &QTabWidget::currentChanged, this, &TfmMainFrm::pcLeftPanelChange);

    QString why;
    if (m_archive->open(m_folders.data(), &why))
        return true;
    // Only a damaged file may be replaced. Every other failure ends here with a message and leaves
    // the archive where it is.
    if (m_archive->openFailure() != ArchiveConnection::Failure::Damaged) {
        MessageBox::error(this, appinfo::captionError(), windowtexts::archiveMissingText());
        return false;
    }
    // As a broken tree file: the damaged file is kept aside, and the user may start afresh.
    const QString path = m_archive->databasePath();
    // Any answer but Yes, closing the box included, leaves the damaged file in place and returns
    // false.
    if (MessageBox::question(this, appinfo::captionError(), windowtexts::archiveDamagedQuestion(why, path)) !=
        QMessageBox::Yes)
        return false;
    const QString empty = QDir(m_options.programFolder).filePath(QStringLiteral("data/archive.db"));
    // On failure the reason is written over the one from open(), so the message below tells why
    // the replacement failed.
    if (!ArchiveRecovery::moveDamagedArchiveAside(path, empty, &why)) {
        MessageBox::error(this, appinfo::captionError(), windowtexts::archiveNotReplacedText(why));
        return false;
    }
    // One more try and no loop: a second failure of whatever kind ends with false.
    if (m_archive->open(m_folders.data(), &why))
        return true;
    MessageBox::error(this, appinfo::captionError(), windowtexts::archiveNotReplacedText(why));
    return false;
}

// Needs the pane, the status bar, m_unread and the tree view's model. A view gets a new selection
// model whenever its model is set, so setting it later would cut the currentChanged connection
// below.
void TfmMainFrm::createSync()
{
    // The proxy is passed as a function that reads m_settings when called, so m_settings may be
    // filled in later than this line but before the first call.
    m_services = new SyncServices(
        m_folders, m_tree, m_report, *m_status, *m_pane, [this] { return m_settings->proxy(); }, this);
    // Both pointers are borrowed from m_services and must not be deleted here.
    // createTreeCommands() dereferences m_session, so it follows them.
    m_sync = &m_services->synchronizer();
    m_session = &m_services->session();
    createTreeCommands();
    // Enable rules such as those for marking as read depend on whether a synchronisation is
    // running, so they are run again when the session's state changes.
    connect(m_session, &SyncSession::busyChanged, this, &TfmMainFrm::updateActions);
    // The enable rules follow a new choice at once, not only when the event loop next idles: a
    // key pressed right after an arrow key must find its command enabled.
    connect(m_channels->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfmMainFrm::updateActions);
    connect(m_pane, &ReadingPane::selectionChanged, this, &TfmMainFrm::updateActions);
    connect(m_session, &SyncSession::exitDue, this, &TfmMainFrm::saveAndEnd);
    // Brings a store's new unread count to the tree's model by channel GUID.
    connect(m_session, &SyncSession::storeCounted, m_unread, &UnreadCommands::storeCounted);
}

void TfmMainFrm::createTreeCommands()
{
    m_treeCommands = new ChannelTreeCommands(this, m_actions, *m_channels, *m_pane, *m_session, m_folders, m_vault);
    connect(m_treeCommands, &ChannelTreeCommands::statusChanged, this,
            [this](const QString& text) { setStatusText(0, text); });

    // Built after m_treeCommands, which it takes by reference.
    m_show = new ChannelShow(*m_channels, *m_pane, *m_session, m_report, *m_treeCommands, this);
    connect(m_session, &SyncSession::showDue, m_show, &ChannelShow::showIfStillChosen);
    connect(m_treeCommands, &ChannelTreeCommands::removed, m_show, &ChannelShow::showAfterRemoval);
    connect(m_pane, &ReadingPane::renderFailed, m_show, &ChannelShow::recoverFromRenderFailure);
    for (QAction* syncChannel : {m_actions.acSyncSelected, m_actions.acChannelsGetSelected})
        connect(syncChannel, &QAction::triggered, m_show, &ChannelShow::syncSelected);
}

// Follows createSync(), which makes m_show through createTreeCommands(); with m_show still null
// the connection from the tree's choice would not be made.
void TfmMainFrm::createReading()
{
    connect(m_pane, &ReadingPane::errorReported, this, [this](const QString& text) { m_report.ReportError(text); });
    m_work = std::make_unique<StatusWork>(m_status->workPanel(), m_status->gauge(), m_status);
    // The pane only borrows the pointer and m_work stays the owner, so replacing m_work means
    // handing the new object to the pane as well.
    m_pane->setStatusWork(m_work.get());

    // The tree says what was chosen; the pane shows it.
    connect(m_channels, &ChannelsPage::chosen, m_show, &ChannelShow::showSelected);

    // The content view's status line and gauge.
    ContentView* content = &m_pane->content();
    connect(content, &ContentView::statusTextChanged, m_status, &MainStatusBar::showPageStatus);
    connect(content, &ContentView::progressChanged, m_status, &MainStatusBar::showPageProgress);
}

// Uses m_settings, m_treeCommands, m_services and m_show, so all four must exist. createTray()
// comes later, as it connects to the m_syncFrame made here.
void TfmMainFrm::createDialogs()
{
    const QString config = m_folders.dataFile(QStringLiteral("config.ini"));
    // The proxy is asked for at each call of the function, whereas the channels list address is
    // read once, at this point.
    m_treeCommands->createWizard(
        m_services->client(), [this] { return m_settings->proxy(); }, m_settings->channelsListUrl());
    m_syncFrame = new SyncAllFrame(*this, m_tree, *m_session, *m_sync, m_report, *m_status, *m_show,
                                   m_settings->dialog(), config);
    connect(m_actions.acShowReport, &QAction::triggered, m_syncFrame, &SyncAllFrame::showReport);
    // After each node the window takes its events, the dialog's new position among them.
    connect(m_session, &SyncSession::nodeDone, m_services, &SyncServices::idle);
    new RowCommands(*this, m_actions, *m_pane, *m_channels, m_folders.data());

    // One dialog serves every opening, so the licence text is loaded once, at the start.
    auto* fmAbout = new TfmAboutFrm(QStringLiteral(FEEDWATCH_EDITION_FIRM), this);
    connect(m_actions.acAbout, &QAction::triggered, fmAbout, &QDialog::exec);
    QString licenseError; // the start goes on with an empty licence box
    if (!fmAbout->loadLicense(QDir(m_options.programFolder).filePath(TfmAboutFrm::licenseFileName()), &licenseError))
        FeedwatchApplication::showInternalError(this, licenseError);

    // With an application object of another class the cast gives null and no cancel handler is
    // set.
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        app->setCancelRequest([this] { m_session->requestCancel(); });
    m_settings->renewAutorun();
    // Both schedules reach the same slot, which takes no argument telling it which of them was
    // due.
    connect(tmUpdates, &SyncSchedule::due, this, &TfmMainFrm::tmUpdatesTimer);
    connect(tmChannelIntervals, &SyncSchedule::due, this, &TfmMainFrm::tmUpdatesTimer);
    // The tray menu shows this same action, so this connection serves it too.
    connect(m_actions.acSyncAll, &QAction::triggered, this, &TfmMainFrm::SyncAllChannels);
    connect(m_actions.acConfig, &QAction::triggered, m_settings, &ProgramSettings::showDialog);
}

// Runs after createDialogs(), since the notices of m_syncFrame become the icon's tooltip.
void TfmMainFrm::createTray()
{
    m_tray = new TrayIcon(this, m_actions.acSyncAll, m_actions.acExit);
    connect(m_tray, &TrayIcon::showRequested, this, &TfmMainFrm::showMainWindow);
    connect(m_tray, &TrayIcon::toggleRequested, this, &TfmMainFrm::toggleMainWindow);
    connect(m_tray, &TrayIcon::configRequested, m_settings, &ProgramSettings::showDialog);
    connect(m_syncFrame, &SyncAllFrame::newItemsNoticed, m_tray, &TrayIcon::setToolTip);
    m_tray->show();
    // show() is called even without a notification area, as Qt adds the icon if one appears later.
    // The flag holds the state at this moment; setNotificationAreaAvailable() changes it
    // afterwards.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
}
