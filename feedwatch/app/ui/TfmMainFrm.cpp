#include "TfmMainFrm.h"

#include "AppInfo.h"
#include "ArchivePresenter.h"
#include "ChannelShow.h"
#include "ChannelSynchronizer.h"
#include "ChannelTreeCommands.h"
#include "ChannelTreeModel.h"
#include "ChannelsPage.h"
#include "ContentView.h"
#include "Countdown.h"
#include "DesktopLinks.h"
#include "FeedwatchApplication.h"
#include "FramePacer.h"
#include "HeadersPresenter.h"
#include "ItemActions.h"
#include "LeftPanel.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "ProgramSettings.h"
#include "ReadingPane.h"
#include "StatusWork.h"
#include "SyncAllFrame.h"
#include "SyncSchedule.h"
#include "SyncSession.h"
#include "TfmConfigFrm.h"
#include "TfmUpdateProgressFrm.h"
#include "TreeFile.h"
#include "TreeOperations.h"
#include "UnreadCommands.h"
#include "WindowPlacement.h"
#include "WindowTexts.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <exception>
#include <utility>

namespace {

QString treeFileName()
{
    return QStringLiteral("tvChannels.xml");
}

} // namespace

TfmMainFrm::TfmMainFrm(const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(options)
    , m_vault(options.keyFilePath.isEmpty() ? PasswordVault::defaultKeyFilePath() : options.keyFilePath)
{
    setObjectName(QStringLiteral("fmMainFrm"));
    new FramePacer(this);
    createWidgets();
    m_unread = new UnreadCommands(*this);
    createMenus();

    m_created = create(options);
    if (!m_created) {
        m_lock.reset(); // a start that ends here leaves the base folder to others
        return;
    }
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfmMainFrm::updateActions);
    // Between two channels of a sync-all the loop runs without blocking: the channel commands
    // follow the channel-sync flag at once.
    connect(m_sync, &ChannelSynchronizer::syncingChanged, this, &TfmMainFrm::updateActions);
    updateActions();
    // Once the main loop runs: after the window is shown, or in the notification area alone
    // when started hidden (at log-in the news is then ready when the window is opened).
    if (m_settings->dialog().syncAtStartOn())
        QMetaObject::invokeMethod(this, &TfmMainFrm::syncAtStart, Qt::QueuedConnection);
}

TfmMainFrm::~TfmMainFrm() = default;

bool TfmMainFrm::create(const StartupOptions& options)
{
    if (!chooseFolders(options) || !lockBaseFolder())
        return false;
    if (!loadChannelTree())
        return false;
    createSync();
    createReading();
    if (!openArchive())
        return false;
    m_unread->countAll(); // off the main thread: the tree is usable at once

    setWindowTitle(appinfo::title());
    m_settings = new ProgramSettings(*this, *m_pane, *tmUpdates, *tmChannelIntervals, m_tree, *m_session,
                                     m_folders.dataFile(QStringLiteral("config.ini")), m_vault, m_options);
    connect(m_treeCommands, &ChannelTreeCommands::channelEdited, m_settings, &ProgramSettings::applySchedule);
    // Channels without a retention of their own follow the settings dialog's live values.
    m_sync->setRetentionDefaults([dialog = &m_settings->dialog()] {
        return ChannelSynchronizer::RetentionDefaults{dialog->keepDays(), dialog->keepCap()};
    });
    createDialogs();
    createTray();
    setStatusText(2, QString());

    m_channels->view()->expand(m_channels->model()->indexOf(m_tree.root()));
    placement::restore(*this, *m_leftSplitter, *m_rightSplitter);
    m_archive->FillArchiveChannels();
    return true;
}

bool TfmMainFrm::chooseFolders(const StartupOptions& options)
{
    const BaseFolderChoice choice = chooseBaseFolder(options.appDataFolder, options.programFolder);
    if (!choice.error.isEmpty()) {
        // The remaining creation steps cannot work without the folders: the program ends.
        FeedwatchApplication::showInternalError(this, choice.error);
        return false;
    }
    m_folders = choice.folder;
    m_programFolderReason = choice.programFolderReason;
    m_pane->content().setDataFolder(m_folders.data());
    return true;
}

bool TfmMainFrm::lockBaseFolder()
{
    m_lock = std::make_unique<BaseFolderLock>(m_folders.base());
    if (m_lock->tryLock())
        return true;
    // A lock file that cannot be written (a full disk) is no sign of another program.
    MessageBox::error(this, appinfo::captionError(),
                      m_lock->notAFile() ? m_lock->notAFileText()
                      : m_lock->inUse()
                          ? windowtexts::baseFolderBusyText()
                          : windowtexts::lockNotWrittenText(m_folders.base(), folderWriteProblem(m_folders.base()),
                                                            m_programFolderReason));
    return false;
}

bool TfmMainFrm::loadChannelTree()
{
    setStatusText(0, QStringLiteral("Ładowanie listy kanałów..."));
    m_channels->view()->setUpdatesEnabled(false);
    m_channels->model()->beginReset();
    const TreeFile file(m_vault);
    const QString path = m_folders.dataFile(treeFileName());
    const TreeLoadResult result = file.load(path, m_tree, [] { QCoreApplication::processEvents(); });
    m_channels->model()->endReset();
    m_channels->view()->setUpdatesEnabled(true);
    if (!result.ok) {
        MessageBox::error(this, appinfo::captionError(),
                          result.limitText.isEmpty() ? windowtexts::treeBrokenText()
                                                     : windowtexts::treeBeyondLimitText(path, result.limitText));
        TreeRecovery::moveBrokenTreeAside(path, m_folders.dataFile(QStringLiteral("tvChannels_e.xml")));
        return false;
    }
    setStatusText(0, QStringLiteral("Gotowe."));
    return true;
}

bool TfmMainFrm::SaveState()
{
    try {
        m_pane->saveStore();
    } catch (const std::exception&) {
    }
    try {
        m_settings->writeCloseKeys(m_syncFrame->progressDialog().dontShow());
    } catch (const std::exception&) {
    }
    const QString treePath = m_folders.dataFile(treeFileName());
    bool treeSaved = false;
    try {
        treeSaved = TreeFile(m_vault).save(treePath, m_tree);
    } catch (const std::exception&) {
    }
    if (!treeSaved)
        qWarning().noquote() << windowtexts::treeNotSavedText(treePath);
    // Every close request stores the placement, SIGTERM and log-off included.
    placement::store(*this, *m_leftSplitter, *m_rightSplitter);
    return treeSaved;
}

void TfmMainFrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce || !m_created)
        return;
    m_shownOnce = true;
    // A window not yet on screen would leave the question alone on the desktop: it is asked once
    // the window is exposed and painted.
    m_offerFirstChannel = m_tree.nodeCount() == 1;
    m_fitAtExposure = true; // its frame is known then
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    // The first show puts the first channel on view with its first row.
    if (ChannelNode* first = treeops::firstChannel(m_tree))
        selectNode(first);
    m_channels->view()->expand(m_channels->model()->indexOf(m_tree.root()));
    m_pane->list()->setFocus();
}

bool TfmMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        if (std::exchange(m_fitAtExposure, false))
            placement::fitToScreen(*this);
        // After the exposure has been handled: the window paints first.
        if (std::exchange(m_offerFirstChannel, false))
            QMetaObject::invokeMethod(this, &TfmMainFrm::offerFirstChannel, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmMainFrm::offerFirstChannel()
{
    if (m_ending || !isVisible() || m_tree.nodeCount() != 1)
        return;
    repaint();
    if (MessageBox::question(this, appinfo::title(), QStringLiteral("Czy chcesz dodać nowy kanał informacyjny?")) ==
        QMessageBox::Yes)
        m_treeCommands->acChannelsAddExecute();
}

void TfmMainFrm::closeEvent(QCloseEvent* event)
{
    if (!m_created || m_ending) {
        event->accept();
        return;
    }
    if (!SaveState()) {
        MessageBox::error(this, appinfo::captionError(),
                          windowtexts::treeNotSavedText(m_folders.dataFile(treeFileName())));
        if (m_ending) { // the program was ended while the message was up
            event->accept();
            return;
        }
    }

    // Without a notification area there would be no way back to a hidden window.
    const bool trayShown = m_tray && m_trayAvailable;
    if (m_settings->dialog().closeActionHides() && trayShown) {
        event->ignore();
        hide();
        return;
    }
    if (MessageBox::question(this, appinfo::captionQuestion(),
                             QStringLiteral("Czy chcesz zakończyć pracę programu?")) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    if (m_session->busy()) {
        // Ending the loops now would abort the download in progress: the window goes, the
        // program ends once the synchronisation has returned.
        event->ignore();
        hide();
        acExitExecute();
        return;
    }
    m_session->requestCancel();
    tmUpdates->stop();
    tmChannelIntervals->stop();
    m_pane->readCountdown().stop();
    m_ending = true;
    event->accept();
    endProgram();
}

void TfmMainFrm::acExitExecute()
{
    if (m_ending || m_session->exitPending())
        return;
    tmUpdates->stop();
    tmChannelIntervals->stop();
    m_pane->readCountdown().stop();
    m_session->requestCancel(); // a sync-all stops before its next channel
    if (m_session->busy())
        MessageBox::information(this, appinfo::captionInformation(),
                                QStringLiteral("Trwa synchronizacja kanału, po jej zakończeniu program zostanie "
                                               "zamknięty."));
    // Now, or once the running synchronisation has returned: its store and the tree's
    // lastupdate are then saved whole.
    m_session->requestExit();
}

void TfmMainFrm::saveAndEnd()
{
    const bool saved = SaveState();
    m_ending = true;
    // Ended from outside, nobody may be there to answer: standard error has it already.
    if (!saved && !m_endingFromOutside)
        MessageBox::error(this, appinfo::captionError(),
                          windowtexts::treeNotSavedText(m_folders.dataFile(treeFileName())));
    endProgram();
}

void TfmMainFrm::terminateFromOutside()
{
    if (m_ending)
        return;
    m_endingFromOutside = true;
    m_session->requestCancel();
    tmUpdates->stop();
    tmChannelIntervals->stop();
    m_pane->readCountdown().stop();
    if (m_session->busy())
        SaveState(); // what is on screen now, in case the rest of the run is cut short
    // A modal dialog's own loop would keep the program alive: hiding a dialog ends its loop.
    for (int i = 0; i < 16; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        modal->hide();
    }
    m_session->requestExit();
}

void TfmMainFrm::endProgram()
{
    // Queued, so it also ends a program whose main loop has not started yet (a close request
    // during the first show's question); the loop ends once control returns to it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfmMainFrm::showMainWindow()
{
    show();
    raise();
    activateWindow();
    m_pane->content().reload();
}

void TfmMainFrm::toggleMainWindow()
{
    if (isVisible() && !isMinimized()) {
        hide();
        return;
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized); // maximised stays maximised
    showMainWindow();
}

void TfmMainFrm::bringForward()
{
    // Starting the program again is asking to see it.
    if (!isVisible()) {
        showMainWindow();
        return;
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TfmMainFrm::setStatusText(int panel, const QString& text)
{
    m_status->setText(panel, text);
}

ChannelNode* TfmMainFrm::selectedNode() const
{
    return m_channels->selectedNode();
}

void TfmMainFrm::selectNode(ChannelNode* node)
{
    m_channels->selectNode(node);
}

ChannelTreeModel* TfmMainFrm::channelTreeModel() const
{
    return m_channels->model();
}

void TfmMainFrm::openExternally(const QUrl& url)
{
    openOnDesktop(url);
}

void TfmMainFrm::updateActions()
{
    if (!m_created)
        return;
    const ChannelNode* node = selectedNode();
    const bool channel = node && node->isChannel();
    // Any synchronisation, one channel or all, holds the removal of tree items; a channel by
    // hand waits only for the channel that synchronises now.
    const bool syncing = m_session->busy() || m_session->exitPending();
    const bool channelSyncing = !m_session->canSyncChannel();
    const int selectedRows = m_pane->selectedCount();

    m_actions.acRemoveTreeItem->setEnabled(node && node != m_tree.root() && !syncing);
    m_actions.acSyncAll->setEnabled(m_session->canSyncAll());
    m_actions.acChannelsAdd->setEnabled(!m_session->syncingAll());
    m_actions.acChannelsImport->setEnabled(!m_session->syncingAll());
    m_actions.acChannelsEditChanel->setEnabled(channel);
    m_actions.acChannelsEdit->setEnabled(node != nullptr);
    m_actions.acRename->setEnabled(node != nullptr);
    // A group's channels go as one sync-all of their own.
    m_actions.acSyncSelected->setEnabled(channel ? !channelSyncing : node && m_session->canSyncAll());
    m_actions.acChannelsGetSelected->setEnabled(channel && !channelSyncing);
    m_actions.acMarkAsRead->setEnabled(selectedRows > 0);
    m_actions.acMarkAsUnread->setEnabled(selectedRows > 0);
    m_actions.acSelectAll->setEnabled(m_pane->headers().rowCount() > 0);
    m_actions.acOpenInNewWindow->setEnabled(selectedRows == 1);
    for (QAction* rowCommand : {m_actions.acOpenLink, m_actions.acCopyLink, m_actions.acSendAsMail,
                                m_actions.acPrintHeader, m_actions.acSaveToFile})
        rowCommand->setEnabled(ItemActions::rowCommandsEnabled(selectedRows));
    m_actions.acChannelsSendChannel->setEnabled(channel);
    m_pane->content().newWindowButton()->setEnabled(m_actions.acOpenInNewWindow->isEnabled());
    m_archive->updateActions();
    m_unread->updateActions();
    // Every path that empties the list (a removal, a sync that left no items) meets this rule.
    m_pane->updateFilterButton();
}

// ---- Reading -------------------------------------------------------------------------------

void TfmMainFrm::tvChannelsChange()
{
    m_show->showSelected();
}

void TfmMainFrm::acFindExecute()
{
    const std::optional<ReadingPane::ArchiveSearch> search = m_pane->find();
    if (!search)
        return;
    if (search->allChannels) {
        m_unread->searchAllChannels(search->field, search->text);
        return;
    }
    pcLeftPanel->showArchiveQuietly();
    m_archive->search(search->field, search->text);
}

void TfmMainFrm::pcLeftPanelChange()
{
    if (pcLeftPanel->showsArchive()) {
        m_archive->showArchiveTab();
    } else {
        m_show->showSelectedAgain();
    }
    m_pane->showSelection();
}

// ---- Synchronising all channels ------------------------------------------------------------

void TfmMainFrm::SyncAllChannels()
{
    m_session->syncAll();
}

TfmNotifyFrm& TfmMainFrm::notifyWindow() const
{
    return m_syncFrame->notices();
}

void TfmMainFrm::syncAtStart()
{
    // Every enabled channel, whatever its interval: a start is a moment the user reads. Quiet as
    // a timed run: no progress dialog over the window being opened.
    if (m_ending || !m_session->canSyncAll())
        return;
    m_session->syncAll(true, [](const ChannelNode*) { return true; });
}

void TfmMainFrm::tmUpdatesTimer()
{
    // A timed run never shows the dialog and keeps its errors to the report. A tick during any
    // synchronisation runs once that one has returned.
    if (m_ending || m_tree.root()->childCount() == 0)
        return;
    // A channel removed or added since may change how often the schedule needs to look.
    m_settings->applySchedule();
    m_session->requestTimedRun();
}
