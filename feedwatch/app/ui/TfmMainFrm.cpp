#include "TfmMainFrm.h"

#include "AppInfo.h"
#include "ChannelTreeModel.h"
#include "FeedwatchApplication.h"
#include "ImageList.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "SettingsKeys.h"
#include "TreeFile.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QColor kWindowColour(223, 226, 231);

QString treeFileName()
{
    return QStringLiteral("tvChannels.xml");
}

QString treeBrokenText()
{
    return QStringLiteral("Nie można załadować listy kanałów RSS z powodu uszkodzenia/braku pliku konfiguracyjnego. "
                          "Po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. Program kończy działanie.");
}

} // namespace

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
    createWidgets();
    createStatusBar();

    m_created = create(options);
    if (!m_created)
        m_lock.reset(); // a start that ends here leaves the base folder to others
}

bool TfmMainFrm::create(const StartupOptions& options)
{
    lbName->setText(pcLeftPanel->tabText(pcLeftPanel->currentIndex()));
    m_lastShownChannel = m_lastShownHeader = m_lastShownArchiveChannel = -1;

    if (!chooseFolders(options) || !lockBaseFolder())
        return false;
    m_newItemTitles.clear();
    m_newItemChannels.clear();
    if (!loadChannelTree())
        return false;

    setWindowTitle(appinfo::title());
    readSettings();
    setStatusText(2, QString());

    tvChannels->expand(m_treeModel->indexOf(m_tree.root()));
    placement::restore(*this, *m_leftSplitter, *m_rightSplitter);
    return true;
}

TfmMainFrm::~TfmMainFrm() = default;

void TfmMainFrm::createWidgets()
{
    setMinimumSize(800, 480);
    resize(1000, 680);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowColour);
    setPalette(pal);

    tmUpdates = new QTimer(this);
    tmUpdates->setObjectName(QStringLiteral("tmUpdates"));

    m_treeModel = new ChannelTreeModel(m_tree, this);
    tvChannels = new QTreeView;
    tvChannels->setObjectName(QStringLiteral("tvChannels"));
    tvChannels->setModel(m_treeModel);
    tvChannels->setHeaderHidden(true);
    tvChannels->setIconSize(QSize(16, 16));

    pcLeftPanel = new QTabWidget;
    pcLeftPanel->setObjectName(QStringLiteral("pcLeftPanel"));
    pcLeftPanel->setUsesScrollButtons(false);
    pcLeftPanel->setElideMode(Qt::ElideRight);
    pcLeftPanel->addTab(tvChannels, images::icon(images::TabChannels), QStringLiteral("Kanały informacyjne"));
    auto* archivePage = new QWidget;
    archivePage->setObjectName(QStringLiteral("tsArchive"));
    pcLeftPanel->addTab(archivePage, images::icon(images::TabArchive), QStringLiteral("Archiwum"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbName->hide();

    lvHeaders = new QTreeWidget;
    lvHeaders->setObjectName(QStringLiteral("lvHeaders"));
    lvHeaders->setRootIsDecorated(false);
    lvHeaders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvHeaders->setHeaderLabels({QStringLiteral("Tytuł:"), QStringLiteral("Data publikacji:"), QStringLiteral("Autor:"),
                                QStringLiteral("ID"), QStringLiteral("GUID"), QStringLiteral("chGUID"),
                                QStringLiteral("sVersion"), QStringLiteral("CHName")});
    for (int column = 3; column < 8; ++column)
        lvHeaders->setColumnHidden(column, true);
    lvHeaders->header()->setStretchLastSection(false);
    lvHeaders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvHeaders->setColumnWidth(1, 120);
    lvHeaders->setColumnWidth(2, 90);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pnContent"));
    content->setAutoFillBackground(true);
    QPalette contentPalette = content->palette();
    contentPalette.setColor(QPalette::Window, Qt::white);
    content->setPalette(contentPalette);

    m_rightSplitter = new QSplitter(Qt::Vertical);
    m_rightSplitter->setObjectName(QStringLiteral("spRight"));
    m_rightSplitter->setHandleWidth(2);
    m_rightSplitter->addWidget(lvHeaders);
    m_rightSplitter->addWidget(content);
    m_rightSplitter->setSizes({220, 400});

    m_leftSplitter = new QSplitter(Qt::Horizontal);
    m_leftSplitter->setObjectName(QStringLiteral("spLeft"));
    m_leftSplitter->addWidget(pcLeftPanel);
    m_leftSplitter->addWidget(m_rightSplitter);
    m_leftSplitter->setStretchFactor(1, 1);
    m_leftSplitter->setSizes({233, 767});
    setCentralWidget(m_leftSplitter);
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

bool TfmMainFrm::chooseFolders(const StartupOptions& options)
{
    const BaseFolderChoice choice = chooseBaseFolder(options.appDataFolder, options.programFolder);
    if (!choice.error.isEmpty()) {
        // The remaining creation steps cannot work without the folders: the program ends.
        if (auto* app = qobject_cast<FeedwatchApplication*>(QCoreApplication::instance()))
            app->handleError(choice.error);
        else
            MessageBox::error(this, appinfo::captionInformation(),
                              FeedwatchApplication::internalErrorText(choice.error));
        return false;
    }
    m_folders = choice.folder;
    return true;
}

bool TfmMainFrm::lockBaseFolder()
{
    m_lock = std::make_unique<BaseFolderLock>(m_folders.base());
    if (m_lock->tryLock())
        return true;
    MessageBox::error(this, appinfo::captionError(), baseFolderBusyText());
    return false;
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
        MessageBox::error(this, appinfo::captionError(), treeBrokenText());
        TreeRecovery::moveBrokenTreeAside(path, m_folders.dataFile(QStringLiteral("tvChannels_e.xml")));
        return false;
    }
    setStatusText(0, QStringLiteral("Gotowe."));
    return true;
}

void TfmMainFrm::readSettings()
{
    // Any failure ends the step quietly; what was read before stays in force.
    try {
        const IniFile ini(m_folders.dataFile(QStringLiteral("config.ini")));
        m_channelsListUrl = settings::readText(ini, settings::key::ChannelsListURL);
        m_sortDescending = settings::readFlag(ini, settings::key::bDescendingSort);
        m_sortColumn = settings::readInt(ini, settings::key::nColumnToSort);
        int interval = 0;
        if (settings::readFlag(ini, settings::key::cbUpdates))
            interval = settings::readInt(ini, settings::key::seInterval) * 60000;
        if (interval > 0)
            tmUpdates->start(interval);
        else
            tmUpdates->stop();
        m_dontShow = settings::readFlag(ini, settings::key::cbDontShow);
    } catch (const std::exception&) {
    }
    applySortImages();
}

void TfmMainFrm::applySortImages()
{
    QTreeWidgetItem* header = lvHeaders->headerItem();
    for (int column = 0; column < header->columnCount(); ++column)
        header->setIcon(column, QIcon());
    if (m_sortColumn >= 0 && m_sortColumn < header->columnCount())
        header->setIcon(m_sortColumn, images::icon(m_sortDescending ? images::SortDescending : images::SortAscending));
}

void TfmMainFrm::writeCloseKeys()
{
    IniFile ini(m_folders.dataFile(QStringLiteral("config.ini")));
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    settings::writeInt(ini, settings::key::fmMainState, state);
    settings::writeFlag(ini, settings::key::cbDontShow, m_dontShow);
    settings::writeFlag(ini, settings::key::bDescendingSort, m_sortDescending);
    settings::writeInt(ini, settings::key::nColumnToSort, m_sortColumn);
}

void TfmMainFrm::SaveState()
{
    // The channel on view is saved here once the headers list holds a document.
    try {
        writeCloseKeys();
    } catch (const std::exception&) {
    }
    try {
        TreeFile(m_vault).save(m_folders.dataFile(treeFileName()), m_tree);
    } catch (const std::exception&) {
    }
}

void TfmMainFrm::closeEvent(QCloseEvent* event)
{
    if (m_created) {
        SaveState();
        placement::store(*this, *m_leftSplitter, *m_rightSplitter);
    }
    event->accept();
}

void TfmMainFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_statusPanels[0]->setFixedWidth(static_cast<int>(0.6 * width()));
}

QString TfmMainFrm::statusText(int panel) const
{
    return m_statusPanels[panel]->text();
}

void TfmMainFrm::setStatusText(int panel, const QString& text)
{
    m_statusPanels[panel]->setText(text);
}
