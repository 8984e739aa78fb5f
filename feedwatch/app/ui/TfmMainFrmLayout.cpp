// The main window's frame: widgets, actions and menus, and the wiring of the parts it owns to
// them. Behaviour lives in TfmMainFrm.cpp.
#include "TfmMainFrm.h"

#include "AppInfo.h"
#include "ArchivePresenter.h"
#include "ArchiveTab.h"
#include "AutorunSwitch.h"
#include "BannerPanel.h"
#include "ChannelSink.h"
#include "ChannelSynchronizer.h"
#include "ChannelTreeModel.h"
#include "ChannelTreeView.h"
#include "ContentUrls.h"
#include "ContentView.h"
#include "ContentZoom.h"
#include "DesignColours.h"
#include "Downloader.h"
#include "EventPacer.h"
#include "FeedwatchApplication.h"
#include "HeadersPresenter.h"
#include "ReadingPane.h"
#include "ImageList.h"
#include "IniFile.h"
#include "ItemActions.h"
#include "MessageBox.h"
#include "OwnerDrawnTabWidget.h"
#include "PaneCycle.h"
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
#include "TreeOperations.h"
#include "UnreadCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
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
const QColor kToolbarColour(242, 243, 245);

QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint = QString(),
                    const QKeySequence& shortcut = QKeySequence())
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QToolButton* flatButton(QAction* action, const QString& caption, QSize size)
{
    auto* button = new QToolButton;
    button->setDefaultAction(action);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The designed size, or more where a larger font needs it.
    button->setFixedSize(size.expandedTo(button->sizeHint()));
    return button;
}

QFrame* line(QFrame::Shape shape)
{
    auto* frame = new QFrame;
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

QString archiveMissingText()
{
    return QStringLiteral(
        "Nie można nawiązać połączenia z bazą danych archiwum. Jest to spowodowane brakiem pliku bazy "
        "lub brakiem sterowników w systemie. Program kończy działanie.");
}

} // namespace

void TfmMainFrm::createActions()
{
    acChannelsAdd = makeAction(this, "acChannelsAdd", QStringLiteral("Dodaj nowy &kanał"),
                               QStringLiteral("Dodaj nowy kanał"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N));
    acChannelsAdd->setIcon(images::icon(images::Channel));
    acChannelsGroupAdd =
        makeAction(this, "acChannelsGroupAdd", QStringLiteral("&Dodaj nową grupę"), QStringLiteral("Dodaj nową grupę"));
    acChannelsGroupAdd->setIcon(images::icon(images::Group));
    acChannelsImport = makeAction(this, "acChannelsImport", QStringLiteral("&Importuj kanały z pliku OPML..."),
                                  QStringLiteral("Importuj kanały z pliku OPML"));
    acChannelsExport = makeAction(this, "acChannelsExport", QStringLiteral("&Eksportuj kanały do pliku OPML..."),
                                  QStringLiteral("Eksportuj kanały do pliku OPML"));
    acChannelsEdit = makeAction(this, "acChannelsEdit", QStringLiteral("Edytuj"), QStringLiteral("Edytuj/zmień nazwę"));
    acRename = makeAction(this, "acRename", QStringLiteral("&Zmień nazwę"));
    acRemoveTreeItem = makeAction(this, "acRemoveTreeItem", QStringLiteral("&Usuń"), QStringLiteral("Usuń"),
                                  QKeySequence(Qt::Key_Delete));
    acRemoveTreeItem->setShortcutContext(Qt::WidgetShortcut); // the Delete key of the tree only
    acChannelsEditChanel =
        makeAction(this, "acChannelsEditChanel", QStringLiteral("&Edytuj kanał"), QStringLiteral("Edytuj kanał"));
    acChannelsSendChannel = makeAction(this, "acChannelsSendChannel", QStringLiteral("&Poleć znajomemu"));
    acSyncAll = makeAction(this, "acSyncAll", QStringLiteral("&Synchronizuj wszystkie"));
    acSyncSelected = makeAction(this, "acSyncSelected", QStringLiteral("&Synchronizuj kanał"));
    acChannelsGetSelected =
        makeAction(this, "acChannelsGetSelected", QStringLiteral("Pobierz"), QStringLiteral("Pobierz wybrany kanał"));
    acMarkAsRead = makeAction(this, "acMarkAsRead", QStringLiteral("Oznacz jako przeczytane"));
    acMarkAsUnread = makeAction(this, "acMarkAsUnread", QStringLiteral("Oznacz jako nieprzeczytane"), QString(),
                                QKeySequence(Qt::CTRL | Qt::Key_U));
    acSelectAll = makeAction(this, "acSelectAll", QStringLiteral("&Zaznacz wszystkie"), QString(),
                             QKeySequence(Qt::CTRL | Qt::Key_A));
    acFind = makeAction(this, "acFind", QStringLiteral("&Wyszukaj..."), QString(), QKeySequence(Qt::CTRL | Qt::Key_F));
    acOpenInNewWindow = makeAction(this, "acOpenInNewWindow", QStringLiteral("&Otwórz w nowym oknie"));
    acCopyToClipBoard =
        makeAction(this, "acCopyToClipBoard", QStringLiteral("&Kopiuj"), QString(), QKeySequence(Qt::CTRL | Qt::Key_C));
    acOpenLink = makeAction(this, "acOpenLink", QStringLiteral("Otwórz link w nowym oknie"));
    acCopyLink = makeAction(this, "acCopyLink", QStringLiteral("Kopiuj link do schowka"));
    acSendAsMail = makeAction(this, "acSendAsMail", QStringLiteral("Wyślij pocztą"));
    acPrintHeader =
        makeAction(this, "acPrintHeader", QStringLiteral("&Drukuj"), QString(), QKeySequence(Qt::CTRL | Qt::Key_P));
    acSaveToFile = makeAction(this, "acSaveToFile", QStringLiteral("Ek&sportuj wiadomość do pliku XML"), QString(),
                              QKeySequence(Qt::CTRL | Qt::Key_E));
    acAddToArchive = makeAction(this, "acAddToArchive", QStringLiteral("&Dodaj do archiwum"), QString(),
                                QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
    acArchiveDelete = makeAction(this, "acArchiveDelete", QStringLiteral("&Usuń z archiwum"));
    acConfig = makeAction(this, "acConfig", QStringLiteral("&Konfiguracja"));
    acAbout = makeAction(this, "acAbout", QStringLiteral("&O programie"));
    acHomePage = makeAction(this, "acHomePage", QStringLiteral("&Newsling w Internecie"));
    acExit = makeAction(this, "acExit", QStringLiteral("&Koniec pracy"));

    for (QAction* action : findChildren<QAction*>())
        addAction(action); // shortcuts work wherever the focus is in the window
    connect(acChannelsGroupAdd, &QAction::triggered, this, &TfmMainFrm::acChannelsGroupAddExecute);
    connect(acChannelsImport, &QAction::triggered, this, &TfmMainFrm::acChannelsImportExecute);
    connect(acChannelsExport, &QAction::triggered, this, &TfmMainFrm::acChannelsExportExecute);
    connect(acChannelsEdit, &QAction::triggered, this, &TfmMainFrm::acChannelsEditExecute);
    connect(acRename, &QAction::triggered, this, &TfmMainFrm::acRenameExecute);
    connect(acRemoveTreeItem, &QAction::triggered, this, &TfmMainFrm::acRemoveTreeItemExecute);
    connect(acSyncSelected, &QAction::triggered, this, &TfmMainFrm::acSyncSelectedExecute);
    connect(acChannelsGetSelected, &QAction::triggered, this, &TfmMainFrm::acSyncSelectedExecute);
    connect(acFind, &QAction::triggered, this, &TfmMainFrm::acFindExecute);
    connect(acOpenInNewWindow, &QAction::triggered, this, &TfmMainFrm::acOpenInNewWindowExecute);
    connect(acCopyToClipBoard, &QAction::triggered, this, [this] { m_pane->content().copySelection(); });
    connect(acHomePage, &QAction::triggered, this, [this] { openExternally(BannerPanel::homePageUrl()); });
    connect(acExit, &QAction::triggered, this, &TfmMainFrm::acExitExecute);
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
    pcLeftPanel->addTab(createChannelsPage(), QStringLiteral("Kanały informacyjne"));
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
    layout->addWidget(createToolbar());
    layout->addWidget(m_leftSplitter, 1);
    setCentralWidget(central);

    // F6 and Shift+F6: the list on the left (channels or archive), the headers, the page.
    new PaneCycle(this, {[this]() -> QWidget* {
                             return pcLeftPanel->currentWidget() == m_archiveTab ? m_archiveTab->channels()
                                                                                 : tvChannels;
                         },
                         [this]() -> QWidget* { return m_pane->list(); },
                         [this]() -> QWidget* {
                             ContentView& page = m_pane->content();
                             return page.engineStarted() ? page.browser() : nullptr;
                         }});
    createKeyboardPaths();
}

// What the mouse does by clicks, the keyboard does where the focus is: Enter goes on from a
// channel to its rows and from a row to its page, Space turns a row's read mark over, F2 renames.
void TfmMainFrm::createKeyboardPaths()
{
    const auto onKeys = [this](QWidget* widget, std::initializer_list<int> keys, auto&& run) {
        for (int key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(key), widget, nullptr, nullptr, Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, run);
        }
    };
    onKeys(tvChannels, {Qt::Key_Return, Qt::Key_Enter}, [this] { m_pane->list()->setFocus(Qt::OtherFocusReason); });
    onKeys(m_pane->list(), {Qt::Key_Return, Qt::Key_Enter}, [this] {
        ContentView& page = m_pane->content();
        if (m_pane->list()->currentIndex().isValid() && page.engineStarted())
            page.browser()->setFocus(Qt::OtherFocusReason);
    });
    onKeys(m_pane->list(), {Qt::Key_Space}, [this] {
        const int current = m_pane->headers().currentPosition();
        const HeaderRow* row = current >= 0 ? &m_pane->headers().row(current) : nullptr;
        QAction* mark = row && row->unread ? acMarkAsRead : acMarkAsUnread;
        if (row && mark->isEnabled())
            mark->trigger();
    });
    acRename->setShortcut(QKeySequence(Qt::Key_F2));
    acRename->setShortcutContext(Qt::WidgetShortcut);
    tvChannels->addAction(acRename);

    // Ctrl+plus, Ctrl+minus and Ctrl+0 zoom the pages from anywhere in the window; the zoom is
    // kept for the next start.
    const auto zoomBy = [this](int direction) {
        ContentView& page = m_pane->content();
        const int percent = zoom::step(page.zoomPercent(), direction);
        if (percent == page.zoomPercent())
            return;
        page.setZoomPercent(percent);
        try {
            IniFile ini(m_folders.dataFile(QStringLiteral("config.ini")));
            settings::writeInt(ini, settings::key::seZoom, percent);
        } catch (const std::exception&) {
            // The zoom still applies; only the next start will not have it.
        }
    };
    const std::initializer_list<std::pair<QKeyCombination, int>> zoomKeys{
        {Qt::CTRL | Qt::Key_Plus, 1}, {Qt::CTRL | Qt::Key_Equal, 1}, {Qt::CTRL | Qt::Key_Minus, -1},
        {Qt::CTRL | Qt::Key_0, 0}};
    for (const auto& [keys, direction] : zoomKeys) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, [zoomBy, direction = direction] { zoomBy(direction); });
    }
}

QWidget* TfmMainFrm::createToolbar()
{
    auto* toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("pnToolbar"));
    toolbar->setAutoFillBackground(true);
    QPalette pal = toolbar->palette();
    pal.setColor(QPalette::Window, designcolours::background(kToolbarColour));
    toolbar->setPalette(pal);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 1, 2, 0);
    row->setSpacing(2);
    const QSize size(147, 31);
    row->addWidget(flatButton(acChannelsAdd, QStringLiteral("Dodaj nowy kanał"), size));
    row->addWidget(line(QFrame::VLine));
    row->addWidget(flatButton(acSyncSelected, QStringLiteral("Synchronizuj kanał"), size));
    row->addWidget(flatButton(acSyncAll, QStringLiteral("Synchronizuj wszystkie"), size));
    row->addStretch(1);
    auto* column = new QVBoxLayout(toolbar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row, 1);
    column->addWidget(line(QFrame::HLine));
    toolbar->setFixedHeight(qMax(33, column->sizeHint().height()));
    return toolbar;
}

QWidget* TfmMainFrm::createChannelsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsChannels"));

    mnChannelsAdd = new QMenu(this);
    mnChannelsAdd->setObjectName(QStringLiteral("mnChannelsAdd"));
    mnChannelsAdd->addAction(acChannelsAdd);
    mnChannelsAdd->addAction(acChannelsGroupAdd);

    auto* addButton = new QToolButton;
    addButton->setObjectName(QStringLiteral("sbChannelsAdd"));
    addButton->setText(QStringLiteral("Dodaj"));
    addButton->setToolTip(QStringLiteral("Dodaj"));
    addButton->setAutoRaise(true);
    addButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(addButton, &QToolButton::clicked, this, [this] { mnChannelsAdd->popup(QCursor::pos()); });
    connect(addButton, &QToolButton::customContextMenuRequested, this,
            [this] { mnChannelsAdd->popup(QCursor::pos()); });
    auto* removeButton = new QToolButton;
    removeButton->setDefaultAction(acRemoveTreeItem);
    removeButton->setText(QStringLiteral("Usuń"));
    removeButton->setAutoRaise(true);
    auto* editButton = new QToolButton;
    editButton->setDefaultAction(acChannelsEdit);
    editButton->setAutoRaise(true);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(2);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addWidget(editButton);
    buttons->addStretch(1);

    m_treeModel = new ChannelTreeModel(m_tree, this);
    tvChannels = new QTreeView;
    tvChannels->setObjectName(QStringLiteral("tvChannels"));
    tvChannels->setAccessibleName(QStringLiteral("Lista kanałów"));
    tvChannels->setModel(m_treeModel);
    tvChannels->setHeaderHidden(true);
    tvChannels->setIconSize(QSize(16, 16));
    channeltreeview::setup(*tvChannels, *m_treeModel, this);
    tvChannels->setContextMenuPolicy(Qt::CustomContextMenu);
    tvChannels->addAction(acRemoveTreeItem);
    tvChannels->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(tvChannels, 1);
    return page;
}

void TfmMainFrm::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Plik"));
    file->addActions({acChannelsAdd, acChannelsGroupAdd, acChannelsImport, acChannelsExport});
    file->addSeparator();
    file->addActions({acSaveToFile, acPrintHeader});
    file->addSeparator();
    file->addAction(acExit);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Narzędzia"));
    tools->addActions({acSyncAll, acSyncSelected});
    tools->addSeparator();
    tools->addAction(acChannelsEditChanel);
    tools->addSeparator();
    tools->addActions({m_unread->acMarkChannelRead, m_unread->acMarkAllRead, m_unread->acNextUnread});
    tools->addSeparator();
    QMenu* header = tools->addMenu(QStringLiteral("Nagłówek"));
    header->addActions({acMarkAsRead, acMarkAsUnread, acCopyLink, acSendAsMail});
    tools->addSeparator();
    tools->addAction(acConfig);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Pomo&c"));
    help->addAction(acAbout);
    help->addSeparator();
    help->addAction(acHomePage);

    mnChannels = new QMenu(this);
    mnChannels->setObjectName(QStringLiteral("mnChannels"));
    mnChannels->addActions({acChannelsAdd, acChannelsGroupAdd, acChannelsImport, acChannelsExport});
    mnChannels->addSeparator();
    mnChannels->addActions({acChannelsEditChanel, acChannelsSendChannel});
    mnChannels->addSeparator();
    mnChannels->addAction(acSyncAll);
    mnChannels->addSeparator();
    mnChannels->addActions({m_unread->acMarkChannelRead, m_unread->acMarkAllRead});
    mnChannels->addSeparator();
    mnChannels->addActions({acRename, acRemoveTreeItem});
    connect(tvChannels, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { mnChannels->popup(tvChannels->viewport()->mapToGlobal(point)); });

    mnHeaders = new QMenu(this);
    mnHeaders->setObjectName(QStringLiteral("mnHeaders"));
    mnHeaders->addAction(acOpenLink);
    mnHeaders->setDefaultAction(acOpenLink);
    mnHeaders->addSeparator();
    mnHeaders->addActions({acMarkAsRead, acMarkAsUnread, m_unread->acNextUnread});
    mnHeaders->addSeparator();
    mnHeaders->addAction(acSelectAll);
    mnHeaders->addSeparator();
    mnHeaders->addActions({acPrintHeader, acSaveToFile});
    mnHeaders->addSeparator();
    mnHeaders->addActions({acSendAsMail, acCopyLink});
    mnHeaders->addSeparator();
    mnHeaders->addActions({acAddToArchive, acArchiveDelete});
    connect(m_pane->list(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { mnHeaders->popup(m_pane->list()->viewport()->mapToGlobal(point)); });
}

void TfmMainFrm::createStatusBar()
{
    QStatusBar* sbStatus = statusBar();
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    sbStatus->setFixedHeight(19);
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setObjectName(QStringLiteral("sbStatusPanel%1").arg(i));
        m_statusPanels[i]->setContentsMargins(4, 0, 4, 0);
    }
    m_statusPanels[0]->setText(QStringLiteral("Gotowe"));
    m_statusPanels[0]->setFixedWidth(300);
    m_statusPanels[1]->setFixedWidth(200);
    m_statusPanels[1]->setAutoFillBackground(true);
    QPalette gauge = m_statusPanels[1]->palette();
    gauge.setColor(QPalette::Window, designcolours::background(kWindowColour));
    m_statusPanels[1]->setPalette(gauge);
    sbStatus->addWidget(m_statusPanels[0]);
    sbStatus->addWidget(m_statusPanels[1]);
    sbStatus->addWidget(m_statusPanels[2], 1);

    // The download gauge lies over the second panel.
    pbDownloadProgress = new QProgressBar(m_statusPanels[1]);
    pbDownloadProgress->setObjectName(QStringLiteral("pbDownloadProgress"));
    pbDownloadProgress->setRange(1, 10001);
    pbDownloadProgress->setTextVisible(false);
    pbDownloadProgress->setGeometry(0, 2, 200, 19 - 2 - 2);
    pbDownloadProgress->hide();
}

// ---- Wiring --------------------------------------------------------------------------------

bool TfmMainFrm::openArchive()
{
    m_archive = new ArchivePresenter(m_archiveTab, *m_pane, m_tree, *m_work, acAddToArchive, acArchiveDelete, this);
    m_pane->content().addBarButton(m_archive->addButton());
    m_pane->content().addBarButton(m_archive->deleteButton());
    connect(m_archive, &ArchivePresenter::errorReported, this,
            [this](const QString& message) { showInternalError(this, message); });
    connect(m_archive, &ArchivePresenter::statusChanged, this, [this](const QString& text) { setStatusText(0, text); });
    connect(pcLeftPanel, &QTabWidget::currentChanged, this, &TfmMainFrm::pcLeftPanelChange);

    if (m_archive->open(m_folders.data()))
        return true;
    MessageBox::error(this, appinfo::captionError(), archiveMissingText());
    return false;
}

void TfmMainFrm::createSync()
{
    idHTTPClient = new Downloader(&m_report, nullptr, this);
    idHTTPClient->setObjectName(QStringLiteral("idHTTPClient"));
    idHTTPClient->setPortalAddress(QStringLiteral(FEEDWATCH_PORTAL_ADDRESS));
    idHTTPClient->setProxySource([this] { return currentProxy(); });
    idHTTPClient->setUserAgent(Downloader::userAgentSetting(m_folders.dataFile(QStringLiteral("config.ini"))));
    m_progress = std::make_unique<StatusBarProgress>(m_statusPanels[0], pbDownloadProgress);
    m_sync = new ChannelSynchronizer(m_folders, *idHTTPClient, m_report, this);
    m_sync->setProgress(m_progress.get());
    // The window takes its events during the merges and after each node, but a few times a frame
    // at most: painting the progress after every item cost more than the work.
    m_idle = std::make_shared<EventPacer>();
    m_sync->setIdle([idle = m_idle] { (*idle)(); });

    m_sync->setDownloadsAhead(settings::readInt(IniFile(m_folders.dataFile(QStringLiteral("config.ini"))),
                                                settings::key::seDownloadsAhead));

    m_session = new SyncSession(m_tree, *m_sync, m_report, this);
    connect(m_session, &SyncSession::busyChanged, this, &TfmMainFrm::updateActions);
    // The enable rules follow a new choice at once, not only when the event loop next idles: a
    // key pressed right after an arrow key must find its command enabled.
    connect(tvChannels->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmMainFrm::updateActions);
    connect(m_pane, &ReadingPane::selectionChanged, this, &TfmMainFrm::updateActions);
    connect(m_session, &SyncSession::exitDue, this, &TfmMainFrm::saveAndEnd);
    connect(m_session, &SyncSession::showDue, this, &TfmMainFrm::showChannelSelectedMeanwhile);
    connect(m_session, &SyncSession::started, this, [this](int, bool timed) { syncAllStarted(timed); });
    connect(m_session, &SyncSession::finished, this, &TfmMainFrm::syncAllFinished);
    // Whatever is selected in the tree: a list showing the channel's store is listed afresh
    // from the new one.
    connect(m_session, &SyncSession::channelDone, this,
            [this](const QString& guid) { m_pane->relistIfShown(guid); });
    connect(m_session, &SyncSession::channelDone, m_unread, &UnreadCommands::storeReplaced);

    connect(&m_report, &SyncReport::errorReported, this,
            [this] { setStatusText(2, QStringLiteral("Wystąpiły błędy. Kliknij...")); });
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
    connect(m_pane, &ReadingPane::renderFailed, this, &TfmMainFrm::recoverFromRenderFailure);
    m_work = std::make_unique<StatusWork>(m_statusPanels[0], pbDownloadProgress, statusBar());
    m_pane->setStatusWork(m_work.get());

    // The tree says what was chosen; the pane shows it.
    connect(tvChannels->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_treePress)
            tvChannelsChange();
    });
    connect(tvChannels, &QTreeView::pressed, this, [this] {
        m_treePress = false;
        tvChannelsChange();
    });
    connect(tvChannels, &QTreeView::doubleClicked, this, &TfmMainFrm::acChannelsEditExecute);

    // The row commands.
    connect(m_pane->list(), &QTreeView::doubleClicked, this, [this] { m_itemActions->acOpenLinkExecute(); });
    connect(acMarkAsRead, &QAction::triggered, m_pane, [this] { m_pane->markSelected(true); });
    connect(acMarkAsUnread, &QAction::triggered, m_pane, &ReadingPane::markSelectedUnread);
    connect(acSelectAll, &QAction::triggered, m_pane->list(), &QTreeView::selectAll);

    // The content view's status line, gauge, portal credentials and new-window button.
    ContentView* content = &m_pane->content();
    // No link under the mouse any more: the panel says the view is idle.
    connect(content, &ContentView::statusTextChanged, this,
            [this](const QString& text) { setStatusText(0, text.isEmpty() ? QStringLiteral("Gotowe.") : text); });
    connect(content, &ContentView::progressChanged, this, [this](int progress, int maximum) {
        if (maximum <= 0 || progress >= maximum) {
            pbDownloadProgress->setValue(0);
            pbDownloadProgress->hide();
            return;
        }
        pbDownloadProgress->setRange(0, maximum);
        pbDownloadProgress->setValue(progress);
        pbDownloadProgress->show();
    });
    content->setCredentialsRule([this](const QUrl& url) -> std::optional<QUrl> {
        ChannelNode* node = selectedNode();
        if (!node || !node->isChannel())
            return std::nullopt;
        const std::optional<QString> target =
            portalCredentialsUrl(url.toString(), QStringLiteral(FEEDWATCH_PORTAL_ADDRESS), node->record()->username,
                                 node->record()->password);
        return target ? std::optional<QUrl>(QUrl(*target)) : std::nullopt;
    });
    connect(content->newWindowButton(), &QToolButton::clicked, acOpenInNewWindow, &QAction::trigger);
}

void TfmMainFrm::createDialogs()
{
    const QString config = m_folders.dataFile(QStringLiteral("config.ini"));
    fmUpdateProgress = new TfmUpdateProgressFrm(&m_report, config, this);
    fmUpdateProgress->follow(*m_session);
    // After each node the window takes its events, the dialog's new position among them.
    connect(m_session, &SyncSession::nodeDone, this, [idle = m_idle] { (*idle)(); });
    ChannelSink sink = MakeTreeSink(m_tree);
    sink.selectedNode = [this] { return selectedNode(); };
    sink.selectNode = [this](ChannelNode* node) { selectNode(node); };
    sink.addRootGroup = [this](const QString& name) {
        return m_treeModel->node(m_treeModel->addGroup(m_tree.root(), name));
    };
    sink.addChannel = [this](ChannelNode* parent, const QString& name, std::unique_ptr<TtvChannel> record) {
        const QModelIndex index = m_treeModel->addChannel(parent, name, std::move(record));
        tvChannels->expand(index.parent());
        return m_treeModel->node(index);
    };
    // The wizard's probes never wait for (or collide with) a running synchronisation.
    m_dialogHttp = new Downloader(&m_report, idHTTPClient->manager(), this);
    m_dialogHttp->setObjectName(QStringLiteral("idDialogHTTPClient"));
    m_dialogHttp->setPortalAddress(idHTTPClient->portalAddress());
    m_dialogHttp->setProxySource([this] { return currentProxy(); });
    m_dialogHttp->setUserAgent(idHTTPClient->userAgent());
    fmNewChannel = new TfmNewChannelFrm(*m_dialogHttp, sink, m_folders.data(), m_folders.temp(), this);
    fmNewChannel->setChannelsListUrl(m_channelsListUrl);
    fmEditChannel = new TfmEditChannelFrm(this);
    fmEditChannel->setRenamer([this](ChannelNode& node, const QString& name) { m_treeModel->rename(&node, name); });
    fmConfig = new TfmConfigFrm(config, m_vault, this);
    fmNotify = new TfmNotifyFrm;
    fmNotify->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(this, &QObject::destroyed, fmNotify, &QObject::deleteLater);

    m_itemActions = new ItemActions(m_pane->headers(), m_pane->content(), m_folders.data(),
                                    QStringLiteral(FEEDWATCH_MAKER_ADDRESS), this);
    connect(acCopyLink, &QAction::triggered, m_itemActions, &ItemActions::acCopyLinkExecute);
    connect(acOpenLink, &QAction::triggered, m_itemActions, &ItemActions::acOpenLinkExecute);
    connect(acSendAsMail, &QAction::triggered, m_itemActions, &ItemActions::acSendAsMailExecute);
    connect(acPrintHeader, &QAction::triggered, m_itemActions, &ItemActions::acPrintHeaderExecute);
    connect(acSaveToFile, &QAction::triggered, m_itemActions, &ItemActions::acSaveToFileExecute);
    fmAbout = new TfmAboutFrm(QStringLiteral(FEEDWATCH_EDITION_FIRM), this);
    connect(acAbout, &QAction::triggered, fmAbout, &QDialog::exec);
    QString licenseError; // the start goes on with an empty licence box
    if (!fmAbout->loadLicense(QDir(m_options.programFolder).filePath(TfmAboutFrm::licenseFileName()), &licenseError))
        showInternalError(this, licenseError);
    connect(acChannelsSendChannel, &QAction::triggered, this, [this] {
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
    connect(acSyncAll, &QAction::triggered, this, &TfmMainFrm::SyncAllChannels);
    connect(acChannelsAdd, &QAction::triggered, this, &TfmMainFrm::acChannelsAddExecute);
    connect(acChannelsEditChanel, &QAction::triggered, this, &TfmMainFrm::acChannelsEditChanelExecute);
    connect(acConfig, &QAction::triggered, this, [this] { fmConfig->exec(); });
    statusBar()->installEventFilter(this);
    for (QLabel* panel : m_statusPanels)
        panel->installEventFilter(this);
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
    mnTray = new QMenu(this);
    mnTray->setObjectName(QStringLiteral("mnTray"));
    QAction* show = mnTray->addAction(QStringLiteral("Pokaż program"), this, &TfmMainFrm::showMainWindow);
    show->setObjectName(QStringLiteral("acShowProgram"));
    mnTray->setDefaultAction(show);
    QAction* config = mnTray->addAction(QStringLiteral("Konfiguracja programu"), this, [this] { fmConfig->exec(); });
    config->setObjectName(QStringLiteral("acTrayConfig"));
    mnTray->addSeparator();
    mnTray->addAction(acSyncAll);
    mnTray->addSeparator();
    mnTray->addAction(acExit);

    m_tray = new QSystemTrayIcon(images::icon(images::Channel), this);
    m_tray->setObjectName(QStringLiteral("tiTray"));
    m_tray->setToolTip(QStringLiteral("Newsling - praca w tle"));
    m_tray->setContextMenu(mnTray);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        showMainWindow();
        // The left button opens the icon's menu as the right one does.
        if (reason == QSystemTrayIcon::Trigger)
            mnTray->popup(QCursor::pos());
    });
    m_tray->show();
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
}
