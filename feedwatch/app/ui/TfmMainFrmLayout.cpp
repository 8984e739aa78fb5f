// The main window's frame: widgets, actions and menus. Behaviour lives in TfmMainFrm.cpp.
#include "TfmMainFrm.h"

#include "ArchiveTab.h"
#include "BannerPanel.h"
#include "ChannelTreeModel.h"
#include "ChannelTreeView.h"
#include "ContentView.h"
#include "HeadersPresenter.h"
#include "ImageList.h"
#include "OwnerDrawnTabWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    button->setFixedSize(size);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

QFrame* line(QFrame::Shape shape)
{
    auto* frame = new QFrame;
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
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
    connect(acChannelsEdit, &QAction::triggered, this, &TfmMainFrm::acChannelsEditExecute);
    connect(acRename, &QAction::triggered, this, &TfmMainFrm::acRenameExecute);
    connect(acRemoveTreeItem, &QAction::triggered, this, &TfmMainFrm::acRemoveTreeItemExecute);
    connect(acSyncSelected, &QAction::triggered, this, &TfmMainFrm::acSyncSelectedExecute);
    connect(acChannelsGetSelected, &QAction::triggered, this, &TfmMainFrm::acSyncSelectedExecute);
    connect(acMarkAsRead, &QAction::triggered, this, &TfmMainFrm::acMarkAsReadExecute);
    connect(acMarkAsUnread, &QAction::triggered, this, &TfmMainFrm::acMarkAsUnreadExecute);
    connect(acSelectAll, &QAction::triggered, this, &TfmMainFrm::acSelectAllExecute);
    connect(acFind, &QAction::triggered, this, &TfmMainFrm::acFindExecute);
    connect(acOpenInNewWindow, &QAction::triggered, this, &TfmMainFrm::acOpenInNewWindowExecute);
    connect(acCopyToClipBoard, &QAction::triggered, this, [this] { m_content->copySelection(); });
    connect(acHomePage, &QAction::triggered, this, [this] { openExternally(BannerPanel::homePageUrl()); });
    connect(acExit, &QAction::triggered, this, &TfmMainFrm::acExitExecute);
}

void TfmMainFrm::createWidgets()
{
    setMinimumSize(800, 480);
    resize(1000, 680);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowColour);
    setPalette(pal);

    tmUpdates = new QTimer(this);
    tmUpdates->setObjectName(QStringLiteral("tmUpdates"));
    tmMarkAsUnread = new QTimer(this);
    tmMarkAsUnread->setObjectName(QStringLiteral("tmMarkAsUnread"));
    tmMarkAsUnread->setSingleShot(true);
    tmMarkAsUnread->setInterval(2000);

    pnBanner = new BannerPanel;
    connect(pnBanner, &BannerPanel::linkActivated, this, &TfmMainFrm::openExternally);

    pcLeftPanel = new OwnerDrawnTabWidget;
    pcLeftPanel->setObjectName(QStringLiteral("pcLeftPanel"));
    pcLeftPanel->setDocumentMode(true);
    pcLeftPanel->addTab(createChannelsPage(), QStringLiteral("Kanały informacyjne"));
    m_archiveTab = new ArchiveTab;
    pcLeftPanel->addTab(m_archiveTab, QStringLiteral("Archiwum"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->hide();

    m_content = new ContentView(m_folders.data());
    m_content->setObjectName(QStringLiteral("pnContent"));

    m_rightSplitter = new QSplitter(Qt::Vertical);
    m_rightSplitter->setObjectName(QStringLiteral("spRight"));
    m_rightSplitter->setHandleWidth(2);
    m_rightSplitter->addWidget(createHeadersPane());
    m_rightSplitter->addWidget(m_content);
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
}

QWidget* TfmMainFrm::createToolbar()
{
    auto* toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("pnToolbar"));
    toolbar->setFixedHeight(33);
    toolbar->setAutoFillBackground(true);
    QPalette pal = toolbar->palette();
    pal.setColor(QPalette::Window, kToolbarColour);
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

QWidget* TfmMainFrm::createHeadersPane()
{
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("pnTop"));
    auto* caption = new QLabel(QStringLiteral("Filtruj, słowo kluczowe:"));
    edKeyWord = new QLineEdit;
    edKeyWord->setObjectName(QStringLiteral("edKeyWord"));
    edKeyWord->setClearButtonEnabled(true);
    btFilter = new QPushButton(QStringLiteral("&Filtruj"));
    btFilter->setObjectName(QStringLiteral("btFilter"));
    btFilter->setEnabled(false);
    caption->setBuddy(edKeyWord);
    cbAllArchiveFilter = new QCheckBox(QStringLiteral("Całe archiwum"));
    cbAllArchiveFilter->setObjectName(QStringLiteral("cbAllArchiveFilter"));
    cbAllArchiveFilter->hide();

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(caption);
    bar->addWidget(edKeyWord, 1);
    bar->addWidget(btFilter);
    bar->addWidget(cbAllArchiveFilter);

    lvHeaders = new QTreeWidget;
    lvHeaders->setObjectName(QStringLiteral("lvHeaders"));
    lvHeaders->setRootIsDecorated(false);
    lvHeaders->setUniformRowHeights(true);
    lvHeaders->setAlternatingRowColors(true);
    lvHeaders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvHeaders->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHeaders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvHeaders->setContextMenuPolicy(Qt::CustomContextMenu);
    lvHeaders->setHeaderLabels({QStringLiteral("Tytuł:"), QStringLiteral("Data publikacji:"), QStringLiteral("Autor:"),
                                QStringLiteral("ID"), QStringLiteral("GUID"), QStringLiteral("chGUID"),
                                QStringLiteral("sVersion"), QStringLiteral("CHName")});
    for (int column = 3; column < 8; ++column)
        lvHeaders->setColumnHidden(column, true);
    lvHeaders->header()->setStretchLastSection(false);
    lvHeaders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvHeaders->header()->setSectionsClickable(true);
    lvHeaders->setColumnWidth(1, 120);
    lvHeaders->setColumnWidth(2, 90);
    m_headers = new HeadersPresenter(lvHeaders, edKeyWord, btFilter, this);

    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(lvHeaders, 1);
    return pane;
}

void TfmMainFrm::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Plik"));
    file->addActions({acChannelsAdd, acChannelsGroupAdd});
    file->addSeparator();
    file->addActions({acSaveToFile, acPrintHeader});
    file->addSeparator();
    file->addAction(acExit);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Narzędzia"));
    tools->addActions({acSyncAll, acSyncSelected});
    tools->addSeparator();
    tools->addAction(acChannelsEditChanel);
    tools->addSeparator();
    QMenu* header = tools->addMenu(QStringLiteral("Nagłówek"));
    header->addActions({acMarkAsRead, acMarkAsUnread, acCopyLink, acSendAsMail});
    tools->addSeparator();
    tools->addAction(acConfig);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Pomo&c"));
    help->addAction(acAbout);
    help->addSeparator();
    help->addAction(acHomePage);

    mnChannels = new QMenu(this);
    mnChannels->setObjectName(QStringLiteral("mnChannels"));
    mnChannels->addActions({acChannelsAdd, acChannelsGroupAdd});
    mnChannels->addSeparator();
    mnChannels->addActions({acChannelsEditChanel, acChannelsSendChannel});
    mnChannels->addSeparator();
    mnChannels->addAction(acSyncAll);
    mnChannels->addSeparator();
    mnChannels->addActions({acRename, acRemoveTreeItem});
    connect(tvChannels, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { mnChannels->popup(tvChannels->viewport()->mapToGlobal(point)); });

    mnHeaders = new QMenu(this);
    mnHeaders->setObjectName(QStringLiteral("mnHeaders"));
    mnHeaders->addAction(acOpenLink);
    mnHeaders->setDefaultAction(acOpenLink);
    mnHeaders->addSeparator();
    mnHeaders->addActions({acMarkAsRead, acMarkAsUnread});
    mnHeaders->addSeparator();
    mnHeaders->addAction(acSelectAll);
    mnHeaders->addSeparator();
    mnHeaders->addActions({acPrintHeader, acSaveToFile});
    mnHeaders->addSeparator();
    mnHeaders->addActions({acSendAsMail, acCopyLink});
    mnHeaders->addSeparator();
    mnHeaders->addActions({acAddToArchive, acArchiveDelete});
    connect(lvHeaders, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { mnHeaders->popup(lvHeaders->viewport()->mapToGlobal(point)); });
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
    gauge.setColor(QPalette::Window, kWindowColour);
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
