/*
 * Runs the dialog that subscribes to channels, either to one typed address or to the checked rows
 * of a downloaded list. Both ways end in probeAddress(), which downloads the feed into a temp
 * file, parses it, asks about duplicates and hands the record to the sink. Downloads and questions
 * let events run meanwhile, so m_busy blocks a second start and the counter m_cancels tells each
 * waiting step that Cancel was pressed. The rows carry their own user name, password and alerts
 * flag, which the controls below the pages edit for the selected row.
 */
#include "TfmNewChannelFrm.h"

#include "DesignColours.h"
#include "DialogKeys.h"
#include "PlainText.h"
#include "StatusBarProgress.h"

#include "ChannelList.h"
#include "ChannelProbe.h"
#include "DownloadProgress.h"
#include "Downloader.h"
#include "FeedAddress.h"
#include "FeedChoiceDialog.h"
#include "FeedDiscovery.h"
#include "ImageList.h"
#include "MessageBox.h"
#include "NewChannelWidgets.h"
#include "RecordLimits.h"
#include "SaveFileCommit.h"
#include "TreeFile.h"
#include "TreeOperations.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace {

const QSize kClientSize(520, 460);
constexpr int kStatusHeight = 19;
constexpr int kStatusPanel0Width = 150;

// FormShow() puts this prefix back into the address field, and edURLChange() treats either prefix
// alone as no address yet.
const QString kHttp = QStringLiteral("http://");
const QString kHttps = QStringLiteral("https://");

// What a message may show of an address: never a password written into it.
QString shownUrl(const QString& url)
{
    // An address without a password comes back exactly as it was given; only one with a password
    // is rebuilt, so that user:secret@host is shown as user@host.
    const QUrl parsed(url);
    return parsed.password().isEmpty() ? url : parsed.toString(QUrl::RemovePassword);
}

// Lifts the 32767 characters a QLineEdit starts with; each caller here then sets the limit of its
// own record field.
QLineEdit* lineEdit(const char* name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

} // namespace

// The downloader is kept by reference and must outlive the dialog. The controls have to exist
// before the size is measured and before the event filter is installed on them.
TfmNewChannelFrm::TfmNewChannelFrm(Downloader& http, ChannelSink sink, const QString& dataFolder,
                                   const QString& tempFolder, QWidget* parent)
    : QDialog(parent)
    , m_http(http)
    , m_sink(std::move(sink))
    , m_dataFolder(dataFolder)
    , m_tempFolder(tempFolder)
{
    setObjectName(QStringLiteral("fmNewChannelFrm"));
    setWindowTitle(QStringLiteral("Dodaj nowy kanał RSS:"));
    setModal(true);
#ifdef _WIN32
    setFont(QFont(QStringLiteral("MS Shell Dlg 2")));
#endif
    QPalette background = palette();
    background.setColor(QPalette::Window, designcolours::background(newchannel::kDialogBackground));
    setPalette(background);
    setAutoFillBackground(true);

    buildControls();
    setFixedSize(kClientSize.expandedTo(minimumSizeHint()));

    // The window sees every key first, whichever control has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Defaulted here, where StatusBarProgress is a complete type, as deleting the object held by
// m_progress requires.
TfmNewChannelFrm::~TfmNewChannelFrm() = default;

QString TfmNewChannelFrm::listFailedText()
{
    return QStringLiteral("Nie powiodło się pobieranie listy kanałów z serwera.");
}

QString TfmNewChannelFrm::probeFailedText()
{
    // Ends with a blank because probeAddress() appends the address.
    return QStringLiteral("Nie powiodło się pobieranie informacji o kanale ");
}

QString TfmNewChannelFrm::badFormatText()
{
    return QStringLiteral("Niepoprawny format kanału RSS");
}

QString TfmNewChannelFrm::nothingCheckedText()
{
    return QStringLiteral("Zaznacz kanały do dodania na liście.");
}

// Both values go into one arg() call, which fills the places in a single pass: a "%2" inside a
// channel's name stays as it is. The name takes the first place although it is the second
// parameter.
QString TfmNewChannelFrm::alreadySubscribedText(const QString& url, const QString& name)
{
    return QStringLiteral("%1 (%2): ten kanał już jest na liście kanałów.\n\nCzy mimo to dodać go jeszcze raz?")
        .arg(name, shownUrl(url));
}

// The integer division gives whole megabytes, so a limit of 67108864 bytes would read as 64.
QString TfmNewChannelFrm::treeTooLargeText()
{
    return QStringLiteral("Nie można dodać kanału: lista kanałów byłaby większa niż %1 MB, a takiej program nie "
                          "wczytałby przy następnym uruchomieniu. Lista kanałów pozostała bez zmian.")
        .arg(TreeFile::MaxFileSize / (1024 * 1024));
}

// Builds the parts from top to bottom and connects the signals last. Filling the controls
// therefore runs none of the slots, some of which use controls that are made later: edURL gets its
// first text before btNext exists.
void TfmNewChannelFrm::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 8);
    body->setSpacing(6);
    outer->addLayout(body, 1);

    pgMain = new newchannel::WizardPages(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    pgMain->setAccessibleName(QStringLiteral("Sposób dodania kanału"));
    tsEnterNamePage = buildUrlPage();
    tsListPage = buildListPage();
    pgMain->addTab(tsEnterNamePage, QStringLiteral("&Wpisz adres kanału"));
    pgMain->addTab(tsListPage, QStringLiteral("Dodaj &kanały z listy"));
    // The address page first: an address typed or pasted right after the command is the common
    // way in; the list is one tab away.
    pgMain->setCurrentIndex(tsEnterName);
    body->addWidget(pgMain, 1);

    auto* credentials = plainLabel(QStringLiteral("Jeśli kanał wymaga uwierzytelniania:"));
    credentials->setObjectName(QStringLiteral("lbCredentials"));
    body->addSpacing(4);
    body->addWidget(credentials);

    edUserName = lineEdit("edUserName");
    edUserName->setMaxLength(recordlimits::MaxUserName);
    edPassword = lineEdit("edPassword");
    edPassword->setMaxLength(recordlimits::MaxPassword);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    auto* userLabel = plainLabel(QStringLiteral("Użytkownik:"));
    userLabel->setBuddy(edUserName);
    auto* passwordLabel = plainLabel(QStringLiteral("Hasło:"));
    passwordLabel->setBuddy(edPassword);
    auto* credentialsRow = new QHBoxLayout;
    credentialsRow->setContentsMargins(12, 0, 0, 0);
    credentialsRow->addWidget(userLabel);
    credentialsRow->addWidget(edUserName, 1);
    credentialsRow->addSpacing(12);
    credentialsRow->addWidget(passwordLabel);
    credentialsRow->addWidget(edPassword, 1);
    body->addLayout(credentialsRow);

    cbBalloonAlerts = new QCheckBox(QStringLiteral("Po synchronizacji informuj o nowych wiadomościach"));
    cbBalloonAlerts->setObjectName(QStringLiteral("cbBalloonAlerts"));
    cbBalloonAlerts->setChecked(true);
    body->addSpacing(2);
    body->addWidget(cbBalloonAlerts);

    btNext = new QPushButton(QStringLiteral("&Subskrybuj"));
    btNext->setObjectName(QStringLiteral("btNext"));
    // The address field holds just its prefix at first; edURLChange() or lvChannelsChange()
    // enables the button once there is something to subscribe to.
    btNext->setEnabled(false);
    btCancel = new QPushButton(QStringLiteral("&Anuluj"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton* button : {btNext, btCancel}) {
        // Enter is handled by eventFilter() and keyPressEvent(), so neither button may become the
        // dialog's default by taking the focus.
        button->setAutoDefault(false);
        button->setMinimumSize(96, 28);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btNext);
    buttons->addWidget(btCancel);
    body->addSpacing(4);
    body->addLayout(buttons);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    buildStatusBar();
    outer->addWidget(sbStatus);

    // Over the pages while a channel is probed.
    pnProgress = new QFrame(this);
    // Belongs to no layout; placeProgressPanel() gives it its place.
    pnProgress->setObjectName(QStringLiteral("pnProgress"));
    pnProgress->setFrameShape(QFrame::StyledPanel);
    pnProgress->setAutoFillBackground(true);
    auto* picture = plainLabel();
    picture->setPixmap(images::feedMark(32));
    auto* progressText = plainLabel(QStringLiteral("Zbieranie wymaganych informacji ...      "));
    progressText->setObjectName(QStringLiteral("lbProgress"));
    QFont progressFont = progressText->font();
    progressFont.setBold(true);
    progressText->setFont(progressFont);
    auto* progressLayout = new QHBoxLayout(pnProgress);
    progressLayout->addStretch(1);
    progressLayout->addWidget(picture);
    progressLayout->addSpacing(8);
    progressLayout->addWidget(progressText);
    progressLayout->addStretch(1);
    // A child made before the dialog is first shown would otherwise appear together with it.
    pnProgress->hide();

    connect(pgMain, &QTabWidget::currentChanged, this, &TfmNewChannelFrm::pgMainChange);
    connect(edURL, &QLineEdit::textChanged, this, &TfmNewChannelFrm::edURLChange);
    connect(lvChannels, &QTreeWidget::itemSelectionChanged, this, &TfmNewChannelFrm::lvChannelsChange);
    connect(lvChannels, &QTreeWidget::itemClicked, this, &TfmNewChannelFrm::lvChannelsClick);
    connect(lvChannels, &QTreeWidget::itemChanged, this, &TfmNewChannelFrm::lvChannelsItemChanged);
    // clicked is sent for the user's clicks but not for setChecked(), so lvChannelsChange() can
    // show a row's flag without this slot writing it back. The two edits below use textChanged,
    // which setText() does send, and need m_showingRow for the same purpose.
    connect(cbBalloonAlerts, &QCheckBox::clicked, this, &TfmNewChannelFrm::cbBalloonAlertsClick);
    connect(edUserName, &QLineEdit::textChanged, this, &TfmNewChannelFrm::edUserNameChange);
    connect(edPassword, &QLineEdit::textChanged, this, &TfmNewChannelFrm::edPasswordChange);
    connect(btNext, &QPushButton::clicked, this, &TfmNewChannelFrm::btNextClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmNewChannelFrm::btCancelClick);
}

// The page has no parent yet; addTab() hands it to the tab widget.
QWidget* TfmNewChannelFrm::buildUrlPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsEnterName"));
    edURL = lineEdit("edURL");
    edURL->setMaxLength(recordlimits::MaxAddress);
    edURL->setText(kHttp);
    auto* label = plainLabel(QStringLiteral("Adres URL:"));
    label->setBuddy(edURL);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 14, 10, 10);
    layout->addWidget(label);
    layout->addWidget(edURL);
    layout->addStretch(1);
    return page;
}

QWidget* TfmNewChannelFrm::buildListPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsList"));
    lvChannels = new QTreeWidget;
    lvChannels->setObjectName(QStringLiteral("lvChannels"));
    lvChannels->setAccessibleName(QStringLiteral("Kanały z listy"));
    // Two columns on screen. A row's address, user and alerts flag are its texts 2 to 5, kept by
    // the row itself: as columns, hidden ones too, screen readers would announce them.
    lvChannels->setHeaderLabels({QStringLiteral("Nazwa"), QStringLiteral("Uwierzytelnianie")});
    // Headings and channels are siblings in one flat list. A heading's block is simply the rows
    // after it up to the next heading, so there is nothing to expand.
    lvChannels->setRootIsDecorated(false);
    lvChannels->setItemsExpandable(false);
    lvChannels->setUniformRowHeights(true);
    lvChannels->setAllColumnsShowFocus(true);
    lvChannels->setSelectionMode(QAbstractItemView::SingleSelection);
    lvChannels->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvChannels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvChannels->setMouseTracking(true);
    lvChannels->setItemDelegate(new newchannel::GridDelegate(lvChannels));
    QHeaderView* header = lvChannels->header();
    // The spare width is meant for the name column, not for the last one.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(colName, QHeaderView::Stretch);
    header->setSectionResizeMode(colAuthentication, QHeaderView::Fixed);
    // 94 pixels, or what the caption needs in this platform's font.
    header->resizeSection(colAuthentication,
                          qMax(94, header->fontMetrics().horizontalAdvance(QStringLiteral("Uwierzytelnianie")) + 16));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 8, 6, 6);
    layout->addWidget(lvChannels);
    return page;
}

void TfmNewChannelFrm::buildStatusBar()
{
    sbStatus = new QStatusBar;
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setSizeGripEnabled(false);
    sbStatus->setFixedHeight(qMax(kStatusHeight, fontMetrics().height() + 4)); // a larger font keeps its line
    sbStatusPanel0 = plainLabel(QStringLiteral("Gotowe"));
    sbStatusPanel0->setObjectName(QStringLiteral("sbStatusPanel0"));
    sbStatusPanel0->setContentsMargins(4, 0, 4, 0);
    sbStatusPanel0->setFixedWidth(kStatusPanel0Width);
    // Panel 1 is painted in the dialog's colour; the gauge lies over it.
    sbStatusPanel1 = plainLabel();
    sbStatusPanel1->setObjectName(QStringLiteral("sbStatusPanel1"));
    sbStatusPanel1->setMinimumWidth(50);
    sbStatusPanel1->setAutoFillBackground(true);
    QPalette panel = sbStatusPanel1->palette();
    panel.setColor(QPalette::Window, designcolours::background(newchannel::kDialogBackground));
    sbStatusPanel1->setPalette(panel);
    sbStatus->addWidget(sbStatusPanel0);
    sbStatus->addWidget(sbStatusPanel1, 1);

    // A child of panel 1 but in no layout: eventFilter() fits it to the panel whenever the panel
    // is resized.
    pbDownloadProgress = new QProgressBar(sbStatusPanel1);
    pbDownloadProgress->setObjectName(QStringLiteral("pbDownloadProgress"));
    pbDownloadProgress->setRange(1, 10001);
    pbDownloadProgress->setTextVisible(false);
    pbDownloadProgress->hide();
    sbStatusPanel1->installEventFilter(this);
    // Needs the label and the gauge made above. The same object reports the progress of both the
    // list download and the channel probes.
    m_progress = std::make_unique<StatusBarProgress>(sbStatusPanel0, pbDownloadProgress);
}

// Only stores the address; the list itself is fetched when its page is opened or the dialog is
// shown on that page.
void TfmNewChannelFrm::setChannelsListUrl(const QString& setting)
{
    m_listUrl = ResolveChannelsListUrl(setting, m_dataFolder);
}

QString TfmNewChannelFrm::channelListFile() const
{
    return QDir(m_tempFolder).filePath(QStringLiteral("lvChannels.xml"));
}

// One fixed name serves each probe, so two probes must not run at once. probeAddress() removes an
// old file before the download, ProbeChannel() the new one afterwards.
QString TfmNewChannelFrm::channelInfoFile() const
{
    return QDir(m_tempFolder).filePath(QStringLiteral("channel_info.xml"));
}

// ---- opening and page changes ----

void TfmNewChannelFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Running FormShow() then would wipe the address being typed.
    if (!event->spontaneous())
        FormShow();
}

// Brings a reused dialog back to its starting state; the page chosen last stays current.
void TfmNewChannelFrm::FormShow()
{
    edURL->setText(kHttp);
    pnProgress->hide();
    pgMain->setEnabled(true);
    // The page's own field takes the keys, never the tab bar that comes first in the chain.
    if (pgMain->currentIndex() == tsEnterName)
        edURL->setFocus(Qt::OtherFocusReason);
    else
        lvChannels->setFocus(Qt::OtherFocusReason);
    // While a subscription runs the rows must stay, since subscribeFromList() is walking through
    // them.
    if (pgMain->currentIndex() == tsList && !m_busy) {
        // The list is fetched once the dialog is on screen, not inside the show.
        lvChannels->clear();
        // With the list now empty this disables btNext until the new rows arrive.
        lvChannelsChange();
        // The conditions are tested again inside because the dialog may be closed, the page
        // changed or a subscription started before the timer fires. With this as its context the
        // call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && pgMain->currentIndex() == tsList && !m_busy)
                reloadList();
        });
    }
}

void TfmNewChannelFrm::reloadList()
{
    // Disabling the pages moves the focus out of them; it comes back unless the user moved it.
    const QPointer<QWidget> focus = pgMain->isAncestorOf(focusWidget()) ? focusWidget() : nullptr;
    // Events run during the download, so the pages are disabled to keep the user from changing the
    // page or the rows while they are being replaced.
    pgMain->setEnabled(false);
    // This is where Qt put the focus when the pages were disabled. If it is still there after the
    // load, the user has not chosen another control and the old one gets it back; QPointer covers
    // a widget deleted meanwhile.
    const QPointer<QWidget> movedTo = focusWidget();
    LoadChannelList(m_listUrl);
    pgMain->setEnabled(true);
    if (focus && focusWidget() == movedTo)
        focus->setFocus(Qt::OtherFocusReason);
}

// Each switch to the list page fetches the list anew, and the marks set in the old rows go with
// them. Both branches also set btNext for the page now shown.
void TfmNewChannelFrm::pgMainChange(int index)
{
    if (index == tsList)
        reloadList();
    else
        edURLChange();
}

// Tests the address in the form in which btNextClick() passes it on, after fromFeedScheme(). A
// bare prefix leaves the button off, one more character turns it on; whether the address works is
// found out by the probe.
void TfmNewChannelFrm::edURLChange()
{
    const QString url = feedaddress::fromFeedScheme(edURL->text());
    btNext->setEnabled(!url.isEmpty() && url != kHttp && url != kHttps &&
                       (url.contains(kHttp) || url.contains(kHttps)));
}

void TfmNewChannelFrm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeProgressPanel();
}

// pnProgress and pgMain are both children of the dialog, so the geometry can be copied as it is.
// No layout moves the panel, which is why this runs at each resize and before each probe.
void TfmNewChannelFrm::placeProgressPanel()
{
    pnProgress->setGeometry(pgMain->geometry());
    pnProgress->raise();
}

bool TfmNewChannelFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sbStatusPanel1 && event->type() == QEvent::Resize) {
        // Laid over panel 1: 2 pixels from the top, the status bar's height less 2.
        pbDownloadProgress->setGeometry(0, 2, sbStatusPanel1->width(), qMax(1, sbStatusPanel1->height() - 2));
        // The label still has to handle its own resize.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Goes through btCancelClick() rather than straight to reject(), so that a subscription under
    // way is stopped too.
    if (key->key() == Qt::Key_Escape) {
        btCancelClick();
        return true;
    }
    if (isEnterKey(key->key())) {
        // The key is swallowed even when the button is disabled, so Enter never reaches the
        // focused control.
        if (btNext->isEnabled())
            btNextClick();
        return true;
    }
    return false;
}

// The same keys for when the dialog itself receives them. Escape must not get to QDialog, whose
// reject() would close the window without stopping the subscription.
void TfmNewChannelFrm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        btCancelClick();
        return;
    }
    if (isEnterKey(event->key())) {
        if (btNext->isEnabled())
            btNextClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmNewChannelFrm::btCancelClick()
{
    // Cancelling stops the subscription under way: its probe adds nothing, and a list stops
    // before its next channel.
    if (m_busy) {
        // A counter instead of a flag, so that nothing has to reset it. A run that started at 3
        // sees 4 after a Cancel and stops; the next run starts from 4 and goes on undisturbed.
        ++m_cancels;
        // Ends the waiting download. The functions that wait for it still return one by one and
        // find the changed counter on their way out.
        m_http.abortDocument();
    }
    reject();
}

// ---- the channel list ----

bool TfmNewChannelFrm::fetchChannelList(const QUrl& url)
{
    if (url.isEmpty())
        return false;
    if (url.isLocalFile()) {
        // A list on this computer is read from disk; the download is for http and https only.
        QFile source(url.toLocalFile());
        if (!source.open(QIODevice::ReadOnly))
            return false;
        const QByteArray list = source.readAll();
        // readAll() returns what it got even when reading broke off, so error() must be asked
        // before the bytes count as the whole list. The copy goes to the same file a download
        // would fill, and LoadChannelList() reads both alike.
        return source.error() == QFileDevice::NoError && SaveBytesToFile(channelListFile(), list);
    }
    // The list is requested without a user name or password; 0 is the result taken as success.
    return m_http.DownloadDocument(url.toString(), channelListFile(), m_progress.get(), {}, {}) == 0;
}

bool TfmNewChannelFrm::LoadChannelList(const QUrl& url)
{
    lvChannels->clear();
    // Clearing comes before the download: if that fails, the page is left with no rows and btNext
    // disabled, not with the rows of an earlier list.
    lvChannelsChange();

    // An older list left in the temp folder is not taken for this one.
    if (!fetchChannelList(url)) {
        MessageBox::error(this, QStringLiteral("Błąd:"), listFailedText());
        return false;
    }
    const ChannelListResult list = ReadChannelListFile(channelListFile());
    if (!list.ok) {
        MessageBox::error(this, QStringLiteral("Błąd:"), listFailedText());
        return false;
    }

    // The rows are completed first and added in one call. While they belong to no list, setting
    // their texts and check marks sends no itemChanged, so lvChannelsItemChanged() does not run
    // for each of them.
    QList<QTreeWidgetItem*> rows;
    for (const ChannelListEntry& entry : list.entries) {
        // Channels already in the tree are left out. Headings stay even if their whole block was
        // dropped, and without a tree nothing is filtered.
        if (!entry.isHeading() && m_sink.tree && IsSubscribed(*m_sink.tree, entry.url))
            continue;
        auto* row = new QTreeWidgetItem;
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        row->setText(colName, entry.name);
        // A row shows a check box only once it has a check state, so the unchecked state has to be
        // set explicitly.
        row->setCheckState(colName, Qt::Unchecked);
        if (entry.isHeading()) {
            row->setIcon(colName, images::icon(images::Group));
            // The kind of row is stored as data for isHeading(), since neither the name nor the
            // icon would identify a heading reliably.
            row->setData(colName, Qt::UserRole, int(headingRow));
            QFont font = row->font(colName);
            font.setBold(true);
            row->setFont(colName, font);
        } else {
            row->setText(colAuthentication, entry.needsAuthentication ? QStringLiteral("Tak") : QStringLiteral("Nie"));
            row->setText(colUrl, entry.url);
            row->setIcon(colName, images::icon(images::Channel));
            row->setData(colName, Qt::UserRole, int(channelRow));
        }
        // Alerts start switched on, as cbBalloonAlerts does; "1" and "0" are the two values
        // compared later.
        row->setText(colCheck, QStringLiteral("1"));
        rows.append(row);
    }
    lvChannels->addTopLevelItems(rows);
    // Enables btNext if rows were added. No new row is selected yet, so the fields below keep
    // their contents.
    lvChannelsChange();
    return true;
}

// Null counts as no heading, which lets callers pass an item without testing it.
bool TfmNewChannelFrm::isHeading(const QTreeWidgetItem* item)
{
    return item && item->data(colName, Qt::UserRole).toInt() == headingRow;
}

// The list allows one selected row at most, so the first is the only one.
QTreeWidgetItem* TfmNewChannelFrm::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = lvChannels->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// A row's password is held as data, never as the text of a cell: the list's cells are read out
// to screen readers, hidden columns too.
QString TfmNewChannelFrm::rowPassword(const QTreeWidgetItem* row)
{
    return row->data(colName, PasswordRole).toString();
}

// Shows the selected row in the fields below the pages, and sets btNext when the list has been
// cleared or filled. On the address page the button is left to edURLChange().
void TfmNewChannelFrm::lvChannelsChange()
{
    if (pgMain->currentIndex() == tsList)
        btNext->setEnabled(lvChannels->topLevelItemCount() > 0);
    QTreeWidgetItem* row = selectedRow();
    if (!row)
        return;
    // setText() sends textChanged, whose slots would write the text back into the row; this flag
    // stops them. The comparisons spare a field that already shows the right text, since setText()
    // would move its cursor.
    m_showingRow = true;
    if (edUserName->text() != row->text(colUser))
        edUserName->setText(row->text(colUser));
    if (edPassword->text() != rowPassword(row))
        edPassword->setText(rowPassword(row));
    cbBalloonAlerts->setChecked(row->text(colCheck) == QLatin1String("1"));
    m_showingRow = false;
}

// Each change is stored in the row at once, so selecting another row loses nothing. With no row
// selected the text stays in the field alone.
void TfmNewChannelFrm::edUserNameChange()
{
    if (QTreeWidgetItem* row = selectedRow(); row && !m_showingRow)
        row->setText(colUser, edUserName->text());
}

void TfmNewChannelFrm::edPasswordChange()
{
    if (QTreeWidgetItem* row = selectedRow(); row && !m_showingRow)
        row->setData(colName, PasswordRole, edPassword->text());
}

// Needs no test of m_showingRow, since the clicked signal it answers is not sent by setChecked().
void TfmNewChannelFrm::cbBalloonAlertsClick()
{
    if (QTreeWidgetItem* row = selectedRow())
        row->setText(colCheck, cbBalloonAlerts->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void TfmNewChannelFrm::lvChannelsClick(QTreeWidgetItem* item)
{
    // A click on a check box itself toggles it and reports no click; the block follows it through
    // lvChannelsItemChanged.
    if (!isHeading(item) || item != selectedRow())
        return;
    // Lets a click on a heading's text work like one on its box. The new state sends itemChanged,
    // which carries it on to the block; channel rows are toggled by their box alone.
    item->setCheckState(colName, item->checkState(colName) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TfmNewChannelFrm::lvChannelsItemChanged(QTreeWidgetItem* item, int column)
{
    // Only a check mark changes the name column once the list is filled: a heading's new state
    // goes to every row of its block.
    if (column != colName || !isHeading(item))
        return;
    const Qt::CheckState state = item->checkState(colName);
    // With headings at 0 and 3 and channels at 1 and 2, checking row 0 also checks 1 and 2 and
    // stops at 3. Each setCheckState() calls this slot again, but for a channel row it returns at
    // the test above.
    for (int index = lvChannels->indexOfTopLevelItem(item) + 1; index < lvChannels->topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = lvChannels->topLevelItem(index);
        if (isHeading(row))
            break;
        row->setCheckState(colName, state);
    }
}

// ---- subscribing ----

void TfmNewChannelFrm::btNextClick()
{
    // Enter and btNext stay active while a probe waits for its download. A second run would share
    // its temp file and the progress display.
    if (m_busy)
        return;
    m_busy = true;
    if (pgMain->currentIndex() == tsEnterName) {
        const quint64 run = m_cancels;
        // Cleared before each attempt, because probeAddress() sets it only when a download has
        // failed.
        m_loginRefused = false;
        const bool added = ProbeChannel(feedaddress::fromFeedScheme(edURL->text()), edUserName->text(),
                                        edPassword->text(), cbBalloonAlerts->isChecked());
        m_busy = false;
        // btCancelClick() has already closed the dialog, so there is nothing left to accept.
        if (m_cancels != run)
            return;
        // A server that wants a login keeps the dialog open with the address, for the user name
        // and password it asked for.
        if (!added && m_loginRefused && isVisible()) {
            edUserName->setFocus();
            return;
        }
        // Any other outcome closes the dialog, including a probe that added no channel.
        clearCredentials();
        accept();
        return;
    }
    subscribeFromList();
    m_busy = false;
}

// Walks the rows from top to bottom and remembers the group of the latest heading that has checked
// channels, so that those channels are added there. A channel that cannot be added does not stop
// the ones after it.
void TfmNewChannelFrm::subscribeFromList()
{
    // Rows are looked up afresh after every probe: each one lets the event loop run.
    bool subscribed = false;
    ChannelNode* headingGroup = nullptr;
    const quint64 run = m_cancels;
    for (int index = 0; index < lvChannels->topLevelItemCount() && m_cancels == run; ++index) {
        QTreeWidgetItem* row = lvChannels->topLevelItem(index);
        if (isHeading(row)) {
            // Looks ahead through the heading's block, so that a group is created only when at
            // least one of its channels is checked. Unused headings leave no empty groups behind.
            bool anyChecked = false;
            for (int next = index + 1;
                 next < lvChannels->topLevelItemCount() && !isHeading(lvChannels->topLevelItem(next)); ++next)
                anyChecked = anyChecked || lvChannels->topLevelItem(next)->checkState(colName) == Qt::Checked;
            if (!anyChecked || !m_sink.tree)
                continue;
            // Cut before the search, so that the name looked for is the same one a new group would
            // be given.
            const QString name = recordlimits::cut(row->text(colName), recordlimits::MaxName);
            ChannelNode* group = treeops::findNodeByName(*m_sink.tree, name);
            // A channel may bear the heading's name but cannot hold other channels; a new group is
            // then made at the root.
            if (!group || group->isChannel())
                group = m_sink.addRootGroup(name);
            headingGroup = group;
        } else if (row->checkState(colName) == Qt::Checked && !row->text(colUrl).isEmpty()) {
            // The row's values are copied out before the probe, because events run during it and
            // the row pointer is not used afterwards.
            const QString url = row->text(colUrl);
            const QString user = row->text(colUser);
            const QString password = rowPassword(row);
            const bool alerts = row->text(colCheck) == QLatin1String("1");
            // Selected again for every channel: adding one may have cost the tree view its selection.
            if (headingGroup && m_sink.selectNode)
                m_sink.selectNode(headingGroup);
            ProbeChannel(url, user, password, alerts);
            // Means that a checked channel was tried, not that it was added. It separates this
            // case from a list with no marks, which keeps the dialog open with a message.
            subscribed = true;
        }
    }
    if (m_cancels != run)
        return;
    if (!subscribed && lvChannels->topLevelItemCount() > 0) {
        MessageBox::information(this, QStringLiteral("Informacja:"), nothingCheckedText());
        return;
    }
    clearCredentials();
    accept();
}

// Credentials typed for one address must never go to the next one the dialog probes.
void TfmNewChannelFrm::clearCredentials()
{
    m_showingRow = true; // the rows keep theirs; the list is read afresh at the next show
    edUserName->clear();
    edPassword->clear();
    m_showingRow = false;
}

// Wraps probeAddress() in what the user sees: the panel over the pages, and the pages disabled.
// probeAddress() has many ways out, so the clean-up is gathered here and runs after each of them.
// The buttons stay enabled, which keeps Cancel within reach.
bool TfmNewChannelFrm::ProbeChannel(const QString& url, const QString& userName, const QString& password, bool alerts)
{
    placeProgressPanel();
    pnProgress->show();
    pgMain->setEnabled(false);
    // Paints the panel now, before the download begins.
    repaint();

    const bool added = probeAddress(url, userName, password, alerts, true);

    pnProgress->hide();
    pgMain->setEnabled(true);
    QFile::remove(channelInfoFile());
    return added;
}

bool TfmNewChannelFrm::probeAddress(const QString& address, const QString& typedUser, const QString& typedPassword,
                                    bool alerts, bool mayDiscover)
{
    // A password written into the address goes to the record's own fields, never into the tree
    // file with the address.
    const feedaddress::Credentials written = feedaddress::takeCredentials(feedaddress::fromFeedScheme(address));
    const QString url = written.address;
    // Credentials found in the address replace the typed ones as a pair.
    const QString userName = written.found ? written.userName : typedUser;
    const QString password = written.found ? written.password : typedPassword;
    if (url.size() > recordlimits::MaxAddress) {
        MessageBox::error(this, QStringLiteral("Błąd:"), probeFailedText() + shownUrl(url).left(80) + u'…');
        return false;
    }
    m_progress->setStatusText(QStringLiteral("Pobieranie inf. o kanale"));
    // Noted before the first wait. Each later step that lets the user act compares m_cancels with
    // it before going on.
    const quint64 run = m_cancels;
    const QString fileName = channelInfoFile();
    QFile::remove(fileName); // a file left by an earlier run is no proof of this download
    const bool downloaded = m_http.DownloadDocument(url, fileName, m_progress.get(), userName, password) == 0;
    // The address the download ended at, which differs from url after a redirect. It is read at
    // once, before another download can replace it.
    const QString reached = m_http.lastDocumentUrl().toString();
    // The download let the user act: a Cancel meanwhile means nothing is added.
    if (m_cancels != run)
        return false;
    if (!downloaded || !QFile::exists(fileName)) {
        // 401 is the HTTP status for a request that needs a login. btNextClick() reads the flag to
        // keep the dialog open for the user name and password.
        m_loginRefused = m_http.lastDocumentStatus() == 401;
        QString text = probeFailedText() + shownUrl(url);
        // Without a user name the server is asking for a login; with one it has refused the login
        // that was sent.
        if (m_loginRefused)
            text += userName.isEmpty() ? QStringLiteral("\n\nSerwer wymaga nazwy użytkownika i hasła. Wpisz je w polach "
                                                        "„Użytkownik:” i „Hasło:” i spróbuj ponownie.")
                                       : QStringLiteral("\n\nSerwer nie przyjął podanej nazwy użytkownika i hasła.");
        MessageBox::error(this, QStringLiteral("Błąd:"), text);
        return false;
    }

    auto record = std::make_unique<TtvChannel>();
    QString name;
    // The file is tried as a feed first. Only when that fails is it searched as a web page for the
    // feeds it names.
    if (!ParseChannelInfo(url, fileName, alerts, name, *record)) {
        QUrl feed;
        const Discovery discovery = mayDiscover ? discoverFeed(fileName, url, feed) : Discovery::None;
        // The user declined to choose or pressed Cancel, so the probe ends without an error
        // message.
        if (discovery == Discovery::Cancelled || m_cancels != run)
            return false;
        if (discovery == Discovery::Found) {
            // Credentials typed for the page go only to a feed on the same server.
            const QUrl page(url);
            // port() fills in the default for a missing port, so an http page without one matches
            // an http feed on port 80. An https feed named by an http page counts as another
            // server and is asked without credentials.
            const bool sameServer = feed.scheme() == page.scheme() && feed.host() == page.host() &&
                                    feed.port(feed.scheme() == QLatin1String("https") ? 443 : 80) ==
                                        page.port(page.scheme() == QLatin1String("https") ? 443 : 80);
            // The false allows no second search: if the feed address leads to yet another page,
            // the bad format message follows. The second download may overwrite the temp file, as
            // the page has been read by now.
            return probeAddress(feed.toString(), sameServer ? userName : QString(),
                                sameServer ? password : QString(), alerts, false);
        }
        MessageBox::error(this, QStringLiteral("Błąd:"), badFormatText());
        return false;
    }
    if (!m_sink.tree || !m_sink.addChannel)
        return false;
    // Typed, found on a page, or reached by a redirect: a feed already in the tree is added again
    // only when the user says so.
    const ChannelNode* known = SubscribedChannel(*m_sink.tree, url);
    // Keeps the address that matched for the question: the requested one if the tree holds it,
    // otherwise the one reached by a redirect.
    const QString knownUrl = known ? url : reached;
    if (!known)
        known = SubscribedChannel(*m_sink.tree, reached);
    if (known) {
        const QString question = alreadySubscribedText(knownUrl, known->name);
        // The question waits for the user as well, so the counter is compared once more after the
        // answer.
        if (MessageBox::question(this, QStringLiteral("Pytanie:"), question) != QMessageBox::Yes || m_cancels != run)
            return false;
    }
    // The limits of the edits do not cover credentials taken from an address, so they are cut
    // here.
    record->username = recordlimits::cut(userName, recordlimits::MaxUserName);
    record->password = recordlimits::cut(password, recordlimits::MaxPassword);
    // Asked now, after the waits: the user may have changed the selection meanwhile.
    ChannelNode* selected = m_sink.selectedNode ? m_sink.selectedNode() : nullptr;
    // Nothing selected means the root, a selected channel means the group it is in, and a selected
    // group is used itself.
    ChannelNode* parent = !selected ? m_sink.tree->root() : selected->isChannel() ? selected->parent() : selected;
    // Asked before anything is added, so a refusal leaves the tree as it was. A sink without this
    // function sets no limit.
    if (m_sink.fits && !m_sink.fits(parent, name, *record)) {
        MessageBox::error(this, QStringLiteral("Błąd:"), treeTooLargeText());
        return false;
    }
    // The record is handed over with the call and is gone from here afterwards. A null result
    // means that no channel was added.
    return m_sink.addChannel(parent, name, std::move(record)) != nullptr;
}

// Gives one of three results: None makes the caller report a bad format, Cancelled ends the probe
// without a message, and Found comes with the address in feed. In the first two cases feed is not
// changed.
TfmNewChannelFrm::Discovery TfmNewChannelFrm::discoverFeed(const QString& fileName, const QString& pageUrl,
                                                           QUrl& feed)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Discovery::None;
    // At most 4 MiB, 4194304 bytes, are read; a feed named further down in a longer page is not
    // found.
    const QByteArray page = file.read(4 * 1024 * 1024);
    if (!looksLikeHtml(page))
        return Discovery::None;
    const QList<DiscoveredFeed> feeds = discoverFeeds(page, QUrl(pageUrl));
    if (feeds.isEmpty())
        return Discovery::None;
    // A single feed is taken without asking, as row 0.
    int row = 0;
    if (feeds.size() > 1) {
        row = FeedChoiceDialog::choose(feeds, this);
        // A row outside the list counts as no choice, which also keeps at() below within its
        // range.
        if (row < 0 || row >= feeds.size())
            return Discovery::Cancelled;
    }
    feed = feeds.at(row).url;
    return Discovery::Found;
}
