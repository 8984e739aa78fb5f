#include "TfmUpdateProgressFrm.h"

#include "DesignColours.h"
#include "FittedRows.h"
#include "FramePacer.h"
#include "IniFile.h"
#include "PlainText.h"
#include "SettingsKeys.h"
#include "SyncSession.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QSize kClientSize(452, 192);
const QColor kBackground(242, 243, 245);

// lvLog's view of the report: one column "Raport:" whose rows carry the picture of their kind.
class ReportListModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DecorationRole) {
            const int kind = QIdentityProxyModel::data(index, SyncReport::IconIndexRole).toInt();
            return TfmUpdateProgressFrm::reportIcon(static_cast<ReportKind>(kind));
        }
        if (role == Qt::ToolTipRole) {
            // The tip shows the line whole; a feed's text is never taken for markup.
            return plainToolTip(QIdentityProxyModel::data(index, Qt::DisplayRole).toString());
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
            return QStringLiteral("Raport:");
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// A round badge, red with a cross for an error and blue with an "i" for information: drawn
// here so that both read clearly at list size whatever the style.
QIcon kindIcon(ReportKind kind)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        const bool error = kind == ReportKind::Error;
        p.setPen(QPen(error ? QColor(176, 32, 26) : QColor(24, 92, 180), 1));
        p.setBrush(error ? QColor(226, 58, 48) : QColor(52, 132, 228));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QPen mark(Qt::white, 1.8);
        mark.setCapStyle(Qt::RoundCap);
        p.setPen(mark);
        if (error) {
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        } else {
            p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 4.9), 1.1, 1.1);
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

TfmUpdateProgressFrm::TfmUpdateProgressFrm(SyncReport* report, const QString& settingsPath, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpdateProgressFrm"));
    new FramePacer(this);
    setWindowTitle(QStringLiteral("Newsling"));
    setModal(false);
#ifdef _WIN32
    setFont(QFont(QStringLiteral("MS Shell Dlg 2")));
#endif
    QPalette background = palette();
    background.setColor(QPalette::Window, designcolours::background(kBackground, QPalette::Window));
    setPalette(background);
    setAutoFillBackground(true);

    buildControls(report);

    // The designed client area, or more where the font needs it; the user may make it larger
    // to read a long report.
    setSizeGripEnabled(true);
    setMinimumSize(minimumSizeHint());
    resize(kClientSize.expandedTo(minimumSizeHint()));

    setDontShow(settings::readFlag(IniFile(settingsPath), settings::key::cbDontShow));
}

void TfmUpdateProgressFrm::buildControls(SyncReport* report)
{
    pbProgress = new QProgressBar;
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setAccessibleName(QStringLiteral("Postęp synchronizacji"));
    pbProgress->setRange(0, 1);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    pbProgress->setFixedHeight(16);
    pbProgress->setEnabled(false);

    lvLog = new QTableView;
    lvLog->setObjectName(QStringLiteral("lvLog"));
    lvLog->setAccessibleName(QStringLiteral("Raport"));
    auto* model = new ReportListModel(lvLog);
    model->setSourceModel(report);
    lvLog->setModel(model);
    lvLog->setShowGrid(true);
    lvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A long line wraps within the one column, as wide as the list: the whole report reads
    // without scrolling sideways, whatever the dialog's width.
    lvLog->setWordWrap(true);
    lvLog->setIconSize(QSize(16, 16));
    lvLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lvLog->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lvLog->verticalHeader()->hide();
    lvLog->verticalHeader()->setMinimumSectionSize(qMax(20, fontMetrics().height() + 6));
    QHeaderView* header = lvLog->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    new FittedRows(lvLog);
    // The newest line is the one to see: follow the report as it grows, once for the lines of one
    // turn of the event loop.
    connect(model, &QAbstractItemModel::rowsInserted, lvLog, [this] {
        if (m_scrollDue)
            return;
        m_scrollDue = true;
        QMetaObject::invokeMethod(
            lvLog,
            [this] {
                m_scrollDue = false;
                lvLog->scrollToBottom();
            },
            Qt::QueuedConnection);
    });

    cbDontShow = new QCheckBox(QStringLiteral("Nie pokazuj domyślnie tego okna"));
    cbDontShow->setObjectName(QStringLiteral("cbDontShow"));

    btCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Anuluj"));
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setMinimumWidth(88);
    // Enter in the list must not stop a run by accident; the button is clicked on purpose.
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &TfmUpdateProgressFrm::btCancelClick);

    TntLabel1 = plainLabel(QStringLiteral("Bieżący element:"));
    TntLabel1->setObjectName(QStringLiteral("TntLabel1"));
    edCurrentFile = new QLineEdit(notApplicableText());
    edCurrentFile->setObjectName(QStringLiteral("edCurrentFile"));
    edCurrentFile->setReadOnly(true);
    TntLabel1->setBuddy(edCurrentFile);
    TntLabel1->setEnabled(false);
    edCurrentFile->setEnabled(false);
    TntLabel1->hide();
    edCurrentFile->hide();

    auto* current = new QHBoxLayout;
    current->addWidget(TntLabel1);
    current->addWidget(edCurrentFile, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cbDontShow, 1);
    bottom->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(pbProgress);
    layout->addWidget(lvLog, 1);
    layout->addLayout(current);
    layout->addLayout(bottom);
}

void TfmUpdateProgressFrm::follow(SyncSession& session)
{
    connect(&session, &SyncSession::started, this, [this](int nodes) {
        m_position = 0;
        m_positionShown.invalidate();
        beginRun(nodes);
    });
    // The bar repaints at once at every step: the nodes of one frame are shown as one step.
    connect(&session, &SyncSession::nodeDone, this, [this](int position) {
        m_position = position;
        if (m_positionShown.isValid() && m_positionShown.elapsed() < 16)
            return;
        m_positionShown.start();
        setPosition(position);
    });
    connect(&session, &SyncSession::finished, this, [this] {
        setPosition(m_position);
        endRun();
        hide();
    });
    connect(this, &TfmUpdateProgressFrm::cancelRequested, &session, &SyncSession::requestCancel);
}

void TfmUpdateProgressFrm::beginRun(int maximum)
{
    // A range of 0..0 would turn the bar into a busy indicator.
    pbProgress->setRange(0, qMax(1, maximum));
    pbProgress->setValue(0);
    pbProgress->setEnabled(true);
    TntLabel1->setEnabled(true);
    edCurrentFile->setEnabled(true);
}

void TfmUpdateProgressFrm::setPosition(int position)
{
    pbProgress->setValue(qBound(pbProgress->minimum(), position, pbProgress->maximum()));
}

void TfmUpdateProgressFrm::endRun()
{
    edCurrentFile->setText(notApplicableText());
    pbProgress->setEnabled(false);
    TntLabel1->setEnabled(false);
    edCurrentFile->setEnabled(false);
}

bool TfmUpdateProgressFrm::dontShow() const
{
    return cbDontShow->isChecked();
}

void TfmUpdateProgressFrm::setDontShow(bool on)
{
    cbDontShow->setChecked(on);
}

QIcon TfmUpdateProgressFrm::reportIcon(ReportKind kind)
{
    static const QIcon error = kindIcon(ReportKind::Error);
    static const QIcon information = kindIcon(ReportKind::Information);
    return kind == ReportKind::Error ? error : information;
}

QString TfmUpdateProgressFrm::notApplicableText()
{
    return QStringLiteral("nie dotyczy");
}

void TfmUpdateProgressFrm::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        centreOnScreen();
        m_placed = true;
    }
    QDialog::showEvent(event);
    // Lines added while the dialog was hidden (a timed run, a hidden window) did not scroll it:
    // once laid out, it opens at the newest line.
    QMetaObject::invokeMethod(
        lvLog, [this] { lvLog->scrollToBottom(); }, Qt::QueuedConnection);
    // The window system's own show events (a restore from the task bar) are not a new showing.
    if (!event->spontaneous())
        emit shown();
}

void TfmUpdateProgressFrm::btCancelClick()
{
    emit cancelRequested();
    close();
}

// Centred on the screen the first time it is shown; where the user moves it later, it stays.
void TfmUpdateProgressFrm::centreOnScreen()
{
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
