#include "TfmMainFrm.h"

#include "AppInfo.h"
#include "ArchivePresenter.h"
#include "ArchiveTab.h"
#include "AutorunSwitch.h"
#include "ChannelSink.h"
#include "ChannelSynchronizer.h"
#include "ChannelTreeModel.h"
#include "ContentUrls.h"
#include "ContentView.h"
#include "ContentZoom.h"
#include "Countdown.h"
#include "Downloader.h"
#include "FeedwatchApplication.h"
#include "HeadersPresenter.h"
#include "ReadingPane.h"
#include "ImageList.h"
#include "IniFile.h"
#include "ItemActions.h"
#include "ItemNodes.h"
#include "MessageBox.h"
#include "OpmlTransfer.h"
#include "OwnerDrawnTabWidget.h"
#include "SettingsKeys.h"
#include "StatusBarProgress.h"
#include "StatusWork.h"
#include "SyncSchedule.h"
#include "SyncSession.h"
#include "TfmAboutFrm.h"
#include "TfmConfigFrm.h"
#include "TfmEditChannelFrm.h"
#include "TfmFindFrm.h"
#include "TfmNewChannelFrm.h"
#include "TfmNotifyFrm.h"
#include "TfmUpdateProgressFrm.h"
#include "TreeFile.h"
#include "TreeOperations.h"
#include "UnreadCommands.h"
#include "WindowPlacement.h"
#include "WorkingStyleSheet.h"
#include "XmlDocument.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <exception>

namespace {

QString treeFileName()
{
    return QStringLiteral("tvChannels.xml");
}

// The channel node whose record has this GUID, or null (removed, or never there).
ChannelNode* channelNode(const ChannelTree& tree, const QString& guid)
{
    if (guid.isEmpty())
        return nullptr;
    for (ChannelNode* node : tree.treeOrder()) {
        if (node->isChannel() && node->record()->GUID == guid)
            return node;
    }
    return nullptr;
}

QString treeBrokenText()
{
    return QStringLiteral("Nie można załadować listy kanałów RSS z powodu uszkodzenia/braku pliku konfiguracyjnego. "
                          "Po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. Program kończy działanie.");
}

} // namespace

void TfmMainFrm::showInternalError(QWidget* parent, const QString& message)
{
    if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
        app->handleError(message);
    else
        MessageBox::error(parent, appinfo::captionInformation(), FeedwatchApplication::internalErrorText(message));
}

QString TfmMainFrm::baseFolderBusyText()
{
    return QStringLiteral("Dane programu są w tej chwili używane przez inny program: trwa synchronizacja kanałów "
                          "programem feedwatch-sync albo działa już inna kopia programu Newsling. "
                          "Spróbuj ponownie później.");
}

TfmMainFrm::TfmMainFrm(const StartupOptions& options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(options)
    , m_vault(options.keyFilePath.isEmpty() ? PasswordVault::defaultKeyFilePath() : options.keyFilePath)
{
    setObjectName(QStringLiteral("fmMainFrm"));
    createActions();
    createWidgets();
    m_unread = new UnreadCommands(*this);
    createMenus();
    createStatusBar();

    m_created = create(options);
    if (!m_created) {
        m_lock.reset(); // a start that ends here leaves the base folder to others
        return;
    }
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfmMainFrm::updateActions);
    updateActions();
}

TfmMainFrm::~TfmMainFrm() = default;

bool TfmMainFrm::create(const StartupOptions& options)
{
    lbName->setText(pcLeftPanel->tabText(pcLeftPanel->currentIndex()));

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
    readSettings();
    createDialogs();
    createTray();
    setStatusText(2, QString());

    tvChannels->expand(m_treeModel->indexOf(m_tree.root()));
    placement::restore(*this, *m_leftSplitter, *m_rightSplitter);
    m_archive->FillArchiveChannels();
    return true;
}

bool TfmMainFrm::chooseFolders(const StartupOptions& options)
{
    const BaseFolderChoice choice = chooseBaseFolder(options.appDataFolder, options.programFolder);
    if (!choice.error.isEmpty()) {
        // The remaining creation steps cannot work without the folders: the program ends.
        showInternalError(this, choice.error);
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
                      m_lock->inUse() ? baseFolderBusyText()
                                      : lockNotWrittenText(m_folders.base(), folderWriteProblem(m_folders.base()),
                                                           m_programFolderReason));
    return false;
}

QString TfmMainFrm::lockNotWrittenText(const QString& base, const QString& cause, const QString& programFolderReason)
{
    QString text = QStringLiteral("Nie można zapisać pliku blokady w folderze %1").arg(QDir::toNativeSeparators(base));
    text += cause.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + cause + QStringLiteral(".");
    if (!programFolderReason.isEmpty())
        text += QStringLiteral(" To folder programu, używany, ponieważ ") + programFolderReason + QStringLiteral(".");
    return text;
}

QString TfmMainFrm::treeBeyondLimitText(const QString& treePath, const QString& reason)
{
    return QStringLiteral("Nie można załadować listy kanałów RSS z pliku %1: %2. Plik zostanie zachowany jako %3, "
                          "a po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. Program kończy działanie.")
        .arg(QDir::toNativeSeparators(treePath), reason, QDir::toNativeSeparators(treePath + QStringLiteral(".broken")));
}

QString TfmMainFrm::treeNotSavedText(const QString& treePath)
{
    return QStringLiteral("Nie można zapisać listy kanałów w pliku %1 (brak miejsca na dysku lub brak uprawnień do "
                          "zapisu); zmiany wprowadzone od ostatniego zapisu nie zostały zachowane.")
        .arg(QDir::toNativeSeparators(treePath));
}

bool TfmMainFrm::loadChannelTree()
{
    setStatusText(0, QStringLiteral("Ładowanie listy kanałów..."));
    tvChannels->setUpdatesEnabled(false);
    m_treeModel->beginReset();
    const TreeFile file(m_vault);
    const QString path = m_folders.dataFile(treeFileName());
    const TreeLoadResult result = file.load(path, m_tree, [] { QCoreApplication::processEvents(); });
    m_treeModel->endReset();
    tvChannels->setUpdatesEnabled(true);
    if (!result.ok) {
        MessageBox::error(this, appinfo::captionError(),
                          result.limitText.isEmpty() ? treeBrokenText() : treeBeyondLimitText(path, result.limitText));
        TreeRecovery::moveBrokenTreeAside(path, m_folders.dataFile(QStringLiteral("tvChannels_e.xml")));
        return false;
    }
    setStatusText(0, QStringLiteral("Gotowe."));
    return true;
}

ProxySettings TfmMainFrm::currentProxy() const
{
    // The settings dialog's controls are the live settings.
    const ProxyValues values = fmConfig->proxy();
    ProxySettings proxy;
    proxy.enabled = values.enabled;
    proxy.server = values.server;
    proxy.port = values.port;
    proxy.user = values.user;
    proxy.password = values.password;
    return proxy;
}

void TfmMainFrm::readSettings()
{
    // Any failure ends the step quietly; what was read before stays in force.
    try {
        const IniFile ini(m_folders.dataFile(QStringLiteral("config.ini")));
        m_channelsListUrl = settings::readText(ini, settings::key::ChannelsListURL);
        const bool descending = settings::readFlag(ini, settings::key::bDescendingSort);
        m_pane->headers().setSort(settings::readInt(ini, settings::key::nColumnToSort), descending);
        m_pane->content().setZoomPercent(zoom::clamp(settings::readInt(ini, settings::key::seZoom)));
        int interval = 0;
        if (settings::readFlag(ini, settings::key::cbUpdates))
            interval = settings::updatesTimerInterval(settings::readInt(ini, settings::key::seInterval));
        if (interval > 0)
            tmUpdates->start(interval);
        else
            tmUpdates->stop();
    } catch (const std::exception&) {
    }
}

int TfmMainFrm::sortColumn() const
{
    return m_pane->headers().sortColumn();
}

bool TfmMainFrm::sortDescending() const
{
    return m_pane->headers().sortDescending();
}

void TfmMainFrm::writeCloseKeys()
{
    IniFile ini(m_folders.dataFile(QStringLiteral("config.ini")));
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    settings::writeInt(ini, settings::key::fmMainState, state);
    settings::writeFlag(ini, settings::key::cbDontShow, fmUpdateProgress->dontShow());
    settings::writeFlag(ini, settings::key::bDescendingSort, sortDescending());
    settings::writeInt(ini, settings::key::nColumnToSort, sortColumn());
}

bool TfmMainFrm::SaveState()
{
    try {
        m_pane->saveStore();
    } catch (const std::exception&) {
    }
    try {
        writeCloseKeys();
    } catch (const std::exception&) {
    }
    const QString treePath = m_folders.dataFile(treeFileName());
    bool treeSaved = false;
    try {
        treeSaved = TreeFile(m_vault).save(treePath, m_tree);
    } catch (const std::exception&) {
    }
    if (!treeSaved)
        qWarning().noquote() << treeNotSavedText(treePath);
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
    if (m_tree.nodeCount() == 1 &&
        MessageBox::question(this, appinfo::title(), QStringLiteral("Czy chcesz dodać nowy kanał informacyjny?")) ==
            QMessageBox::Yes)
        acChannelsAddExecute();
    // The first show puts the first channel on view with its first row.
    if (ChannelNode* first = treeops::firstChannel(m_tree))
        selectNode(first);
    tvChannels->expand(m_treeModel->indexOf(m_tree.root()));
    m_pane->list()->setFocus();
}

void TfmMainFrm::closeEvent(QCloseEvent* event)
{
    if (!m_created || m_ending) {
        event->accept();
        return;
    }
    if (!SaveState()) {
        MessageBox::error(this, appinfo::captionError(), treeNotSavedText(m_folders.dataFile(treeFileName())));
        if (m_ending) { // the program was ended while the message was up
            event->accept();
            return;
        }
    }

    // Without a notification area there would be no way back to a hidden window.
    const bool trayShown = m_tray && m_trayAvailable;
    if (fmConfig->closeActionHides() && trayShown) {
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
        MessageBox::error(this, appinfo::captionError(), treeNotSavedText(m_folders.dataFile(treeFileName())));
    endProgram();
}

void TfmMainFrm::terminateFromOutside()
{
    if (m_ending)
        return;
    m_endingFromOutside = true;
    m_session->requestCancel();
    tmUpdates->stop();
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

void TfmMainFrm::bringForward()
{
    // A program living hidden in the notification area stays hidden.
    if (!isVisible())
        return;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfmMainFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_statusPanels[0]->setFixedWidth(static_cast<int>(0.6 * width()));
}

bool TfmMainFrm::eventFilter(QObject* watched, QEvent* event)
{
    // A press on a tree node shows that node again even when it is selected already; the
    // selection change it may cause is then not handled a second time.
    if (watched == tvChannels->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            m_treePress = tvChannels->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid();
        else if (event->type() == QEvent::MouseButtonRelease)
            m_treePress = false;
    }
    if (event->type() == QEvent::MouseButtonPress && fmUpdateProgress &&
        (watched == statusBar() || watched->parent() == statusBar()))
        fmUpdateProgress->show(); // the report of the last synchronisation
    return QMainWindow::eventFilter(watched, event);
}

QString TfmMainFrm::statusText(int panel) const
{
    return m_statusPanels[panel]->text();
}

void TfmMainFrm::setStatusText(int panel, const QString& text)
{
    m_statusPanels[panel]->setText(text);
}

ChannelNode* TfmMainFrm::selectedNode() const
{
    return m_treeModel->node(tvChannels->currentIndex());
}

void TfmMainFrm::selectNode(ChannelNode* node)
{
    tvChannels->setCurrentIndex(m_treeModel->indexOf(node));
}

void TfmMainFrm::openExternally(const QUrl& url)
{
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

void TfmMainFrm::updateActions()
{
    if (!m_created)
        return;
    const ChannelNode* node = selectedNode();
    const bool channel = node && node->isChannel();
    // Any synchronisation, one channel or all, holds every command that would start another.
    const bool syncing = !m_session->canSyncChannel();
    const int selectedRows = m_pane->selectedCount();

    acRemoveTreeItem->setEnabled(node && node != m_tree.root() && !syncing);
    acSyncAll->setEnabled(m_session->canSyncAll());
    acChannelsAdd->setEnabled(!m_session->syncingAll());
    acChannelsImport->setEnabled(!m_session->syncingAll());
    acChannelsEditChanel->setEnabled(channel);
    acChannelsEdit->setEnabled(node != nullptr);
    acRename->setEnabled(node != nullptr);
    acSyncSelected->setEnabled(channel && !syncing);
    acChannelsGetSelected->setEnabled(channel && !syncing);
    acMarkAsRead->setEnabled(selectedRows > 0);
    acMarkAsUnread->setEnabled(selectedRows > 0);
    acSelectAll->setEnabled(m_pane->headers().rowCount() > 0);
    acOpenInNewWindow->setEnabled(selectedRows == 1);
    for (QAction* rowCommand : {acOpenLink, acCopyLink, acSendAsMail, acPrintHeader, acSaveToFile})
        rowCommand->setEnabled(ItemActions::rowCommandsEnabled(selectedRows));
    acChannelsSendChannel->setEnabled(channel);
    m_pane->content().newWindowButton()->setEnabled(acOpenInNewWindow->isEnabled());
    m_archive->updateActions();
    m_unread->updateActions();
    // Every path that empties the list (a removal, a sync that left no items) meets this rule.
    m_pane->updateFilterButton();
}

// ---- Reading -------------------------------------------------------------------------------

void TfmMainFrm::tvChannelsChange()
{
    ChannelNode* node = selectedNode();
    if (m_removing || !node || !node->isChannel())
        return; // a removal's selection changes are acted upon once it is complete
    const QString guid = node->record()->GUID;
    if (m_pane->hasStore(guid) || m_session->busy()) {
        m_pane->openChannel(guid);
        // Never a second synchronisation inside the running one: the channel waits for its end.
        if (!m_pane->hasStore(guid))
            m_session->requestShow(guid);
        return;
    }
    SyncAndShowChannel(*node->record(), node->name);
    node = selectedNode(); // after the wait: a newer selection has shown itself
    if (node && node->isChannel() && node->record()->GUID == guid)
        m_pane->selectFirstRow();
}

void TfmMainFrm::showChannelSelectedMeanwhile(const QString& guid)
{
    ChannelNode* node = selectedNode();
    if (!node || !node->isChannel() || node->record()->GUID != guid ||
        m_pane->onView().source == OnView::Source::Archive)
        return;
    if (!m_pane->hasStore(guid))
        tvChannelsChange();
}

int TfmMainFrm::SyncAndShowChannel(TtvChannel& record, const QString& name)
{
    if (m_session->busy())
        return -1;
    const QString guid = record.GUID;
    const int result = m_session->syncChannel(record, name);
    if (result != -1)
        m_unread->storeReplaced(guid);
    // The failure itself is reported by the synchronisation; the view fails only when the channel
    // has no store to show (the old one stays after a failed download).
    if (result == -1 && !m_pane->hasStore(guid))
        m_report.ReportError(QStringLiteral("Nie można odświeżyć widoku kanału ") + name);
    // Asked after the wait: the list may show another channel now, or this one without its node
    // being selected.
    const OnView& view = m_pane->onView();
    ChannelNode* selected = selectedNode();
    const bool chosen = selected && selected->isChannel() && selected->record()->GUID == guid &&
                        view.source != OnView::Source::Archive;
    if (m_tree.recordByGuid(guid) && (view.showsChannel(guid) || chosen)) {
        m_pane->relist(guid);
        m_pane->list()->setFocus();
    }
    return result;
}

void TfmMainFrm::recoverFromRenderFailure()
{
    ChannelNode* node = selectedNode();
    if (!node) {
        if (ChannelNode* first = treeops::firstChannel(m_tree))
            selectNode(first);
    } else if (node->isChannel()) {
        m_pane->listChannel(node->record()->GUID);
    }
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
    const QSignalBlocker quiet(pcLeftPanel);
    pcLeftPanel->setCurrentWidget(m_archiveTab);
    lbName->setText(pcLeftPanel->tabText(pcLeftPanel->currentIndex()));
    m_archive->search(search->field, search->text);
}

void TfmMainFrm::pcLeftPanelChange()
{
    lbName->setText(pcLeftPanel->tabText(pcLeftPanel->currentIndex()));
    if (pcLeftPanel->currentWidget() == m_archiveTab) {
        m_archive->showArchiveTab();
    } else {
        if (!selectedNode()) {
            if (ChannelNode* first = treeops::firstChannel(m_tree))
                selectNode(first);
        }
        if (ChannelNode* node = selectedNode(); node && node->isChannel())
            m_pane->listChannel(node->record()->GUID);
    }
    m_pane->showSelection();
}

void TfmMainFrm::acOpenInNewWindowExecute()
{
    const QUrl last = m_pane->content().lastCompletedUrl();
    if (last.isEmpty() || isOwnItemPage(last.toString()))
        m_itemActions->acOpenLinkExecute();
    else
        openExternally(last);
}

void TfmMainFrm::acSyncSelectedExecute()
{
    ChannelNode* node = selectedNode();
    if (!node || !node->isChannel() || m_session->busy())
        return;
    SyncAndShowChannel(*node->record(), node->name);
}

// ---- Channel tree --------------------------------------------------------------------------

void TfmMainFrm::acChannelsGroupAddExecute()
{
    const QModelIndex index = m_treeModel->addNewGroup(selectedNode());
    tvChannels->expand(index.parent());
    tvChannels->setCurrentIndex(index);
    tvChannels->edit(index);
}

void TfmMainFrm::acChannelsImportExecute()
{
    const QString treePath = m_folders.dataFile(treeFileName());
    const QModelIndex group = opmlui::importFromFile(
        this, *m_treeModel, [this, treePath] { return TreeFile(m_vault).save(treePath, m_tree); },
        treeNotSavedText(treePath));
    if (!group.isValid())
        return;
    // Everything that came in shows, so the user sees where it went.
    tvChannels->expandRecursively(group);
    tvChannels->scrollTo(group);
}

void TfmMainFrm::acChannelsExportExecute()
{
    const opmlui::ExportResult result =
        opmlui::exportToFile(this, m_tree, [this] { return selectedNode(); }, m_folders.data());
    if (result.written)
        setStatusText(0, QStringLiteral("Wyeksportowano kanałów: %1 do pliku %2")
                             .arg(result.channels)
                             .arg(QDir::toNativeSeparators(result.path)));
}

void TfmMainFrm::acChannelsEditExecute()
{
    ChannelNode* node = selectedNode();
    if (!node)
        return;
    if (node->isChannel())
        acChannelsEditChanelExecute();
    else
        tvChannels->edit(tvChannels->currentIndex());
}

void TfmMainFrm::acRenameExecute()
{
    if (selectedNode())
        tvChannels->edit(tvChannels->currentIndex());
}

void TfmMainFrm::acRemoveTreeItemExecute()
{
    ChannelNode* node = selectedNode();
    if (!node || node == m_tree.root() || m_session->busy())
        return;
    const QPersistentModelIndex index = m_treeModel->indexOf(node);
    const QString question = node->isChannel()
                                 ? QStringLiteral("Czy chcesz usunąć kanał ") + node->name + QStringLiteral("?")
                                 : removeGroupQuestion(node->name, static_cast<int>(channelsIn(*node).size()));
    if (MessageBox::question(this, appinfo::captionQuestion(), question) != QMessageBox::Yes)
        return;
    // The answer came after a wait: the node is looked up again, and a synchronisation started
    // meanwhile holds its records.
    node = m_treeModel->node(index);
    if (!index.isValid() || !node || node == m_tree.root() || m_session->busy())
        return;

    // Model, records and stores first; the selection changes this causes are acted upon after.
    m_removing = true;
    m_treeModel->removeNode(node, [this](const TtvChannel& record) {
        if (m_pane->isStoreOnView(m_folders.dataFile(record.GUID + QStringLiteral(".xml"))))
            m_pane->channelStore().close();
        treeops::deleteItemStore(m_folders.data(), record.GUID);
    });
    resetViews();
    m_removing = false;
}

QString TfmMainFrm::removeGroupQuestion(const QString& name, int channels)
{
    // The user learns what goes with the group: its channels at any depth, with their items.
    QString text = QStringLiteral("Czy chcesz usunąć grupę ") + name + QStringLiteral(" z całą zawartością?");
    if (channels > 0)
        text += QStringLiteral(" Liczba usuwanych kanałów: %1.").arg(channels);
    return text;
}

void TfmMainFrm::resetViews()
{
    m_pane->clear();
    if (!selectedNode()) {
        if (ChannelNode* first = treeops::firstChannel(m_tree))
            selectNode(first);
    }
    if (ChannelNode* node = selectedNode(); node && node->isChannel())
        m_pane->listChannel(node->record()->GUID);
    m_pane->list()->setFocus();
}

void TfmMainFrm::acChannelsAddExecute()
{
    fmNewChannel->exec();
}

void TfmMainFrm::acChannelsEditChanelExecute()
{
    if (ChannelNode* node = selectedNode(); node && node->isChannel())
        fmEditChannel->edit(*node);
}

// ---- Synchronising all channels ------------------------------------------------------------

void TfmMainFrm::SyncAllChannels()
{
    m_session->syncAll();
}

bool TfmMainFrm::isSyncingAll() const
{
    return m_session->syncingAll();
}

namespace {

QString syncingText()
{
    return QStringLiteral("Synchronizacja ...");
}

} // namespace

void TfmMainFrm::syncAllStarted(bool timed)
{
    setStatusText(2, syncingText());
    if (!timed && !fmUpdateProgress->dontShow() && isVisible())
        fmUpdateProgress->show();
}

void TfmMainFrm::syncAllFinished(const SyncAllResult& result)
{
    if (result.aborted)
        return; // the error goes on to the application's handler
    if (statusText(2) == syncingText())
        setStatusText(2, QString());
    if (m_sync->newItemCount() == 0)
        return;
    const QString text = QStringLiteral("Nowych wiadomości: %1").arg(m_sync->newItemCount());
    if (!m_sync->newItemTitles().isEmpty() && fmConfig->balloonOn()) {
        fmNotify->start(m_sync->newItemTitles(), m_sync->newItemChannels());
        m_tray->setToolTip(text);
    }
    // The archive being read stays; a channel on view is listed again keeping the row
    // being read, as after its own synchronisation.
    ChannelNode* node = selectedNode();
    if (node && m_pane->onView().source != OnView::Source::Archive) {
        if (node->isChannel() && m_pane->onView().showsChannel(node->record()->GUID) &&
            m_pane->hasStore(node->record()->GUID))
            m_pane->relist(node->record()->GUID);
        else
            tvChannelsChange();
    }
}

void TfmMainFrm::tmUpdatesTimer()
{
    // A timed run never shows the dialog and keeps its errors to the report. A tick during any
    // synchronisation runs once that one has returned.
    if (m_ending || m_tree.root()->childCount() == 0)
        return;
    m_session->requestTimedRun();
}

void TfmMainFrm::noticeShown(int index)
{
    // The notice keeps the channel node it was shown for: the last channel of that name in
    // tree order; no match keeps the one before.
    const QString name = fmNotify->channelName(index);
    for (ChannelNode* node : m_tree.treeOrder()) {
        if (node->isChannel() && node->name == name)
            m_noticeChannel = node->record()->GUID;
    }
}

void TfmMainFrm::noticeClicked(int index)
{
    // As "Pokaż program", without reloading the content view.
    show();
    raise();
    activateWindow();
    const QString title = fmNotify->title(index);
    ChannelNode* node = channelNode(m_tree, m_noticeChannel);
    if (!node)
        return; // removed since: nothing is selected
    if (selectedNode() != node)
        selectNode(node); // runs the selection handler
    else
        tvChannelsChange();
    // After a possible synchronisation: the channel must still be the one on view.
    if (title.isEmpty() || !m_pane->onView().showsChannel(m_noticeChannel))
        return;
    m_pane->list()->clearSelection();
    m_pane->selectRow([&title](const HeaderRow& row) { return row.title.startsWith(title); });
}
