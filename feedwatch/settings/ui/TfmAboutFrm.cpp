#include "TfmAboutFrm.h"

#include "DesignColours.h"
#include "DialogKeys.h"
#include "ImageList.h"
#include "PlainText.h"
#include "RtfReader.h"

#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

namespace {

const QSize kClientSize(476, 410);
const QColor kBackground(242, 243, 245);
const QColor kDeep(31, 78, 140);
const QColor kLight(120, 170, 225);

// The product's logo: the feed mark and the name on the program's blue.
QPixmap logoPicture()
{
    // A new pixmap has undefined contents, so the gradient must cover all of it before anything is
    // drawn on top. The size is that of imLogo, which shows the picture unscaled.
    QPixmap picture(239, 81);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 239, 0);
    gradient.setColorAt(0, kDeep);
    gradient.setColorAt(1, kLight);
    painter.fillRect(picture.rect(), gradient);
    painter.drawPixmap(14, 16, images::feedMark(48));
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(72, 10, 164, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Newsling"));
    font.setPixelSize(12);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(74, 50, 164, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("czytnik kanałów RSS"));
    return picture;
}

// A small band that the filler label stretches over its whole area.
QPixmap fillerPicture()
{
    QPixmap picture(48, 16);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 48, 16);
    gradient.setColorAt(0, kLight);
    gradient.setColorAt(1, kBackground);
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QFrame* separator(QWidget* parent, int top)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(4, top, 464, 2);
    return line;
}

} // namespace

TfmAboutFrm::TfmAboutFrm(const QString& firm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fmAboutFrm"));
    setWindowTitle(QStringLiteral("O programie"));
    setFixedSize(kClientSize);
    QPalette background = palette();
    background.setColor(QPalette::Window, designcolours::background(kBackground, QPalette::Window));
    setPalette(background);
    setAutoFillBackground(true);

    imLogo = plainLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setGeometry(0, 0, 239, 81);
    imLogo->setPixmap(logoPicture());

    imFiller = plainLabel(this);
    imFiller->setObjectName(QStringLiteral("imFiller"));
    imFiller->setGeometry(237, 0, 240, 81);
    imFiller->setScaledContents(true);
    imFiller->setPixmap(fillerPicture());
    imLogo->raise(); // the logo's last pixels stay above the filler's first ones

    lbName = plainLabel(QStringLiteral("Newsling"), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    QFont bold = lbName->font();
    bold.setBold(true);
    lbName->setFont(bold);
    lbName->move(6, 83);
    lbName->adjustSize();

    // The firm's name may end with a full stop ("Sp. z o.o."): it goes last.
    lbRights = plainLabel(QStringLiteral("Wszelkie prawa zastrzeżone © 2026 ") + firm, this);
    lbRights->setObjectName(QStringLiteral("lbRights"));
    lbRights->move(5, 99);
    lbRights->adjustSize();

    separator(this, 114);

    reLicense = new QTextBrowser(this);
    reLicense->setObjectName(QStringLiteral("reLicense"));
    reLicense->setAccessibleName(QStringLiteral("Umowa licencyjna"));
    reLicense->setGeometry(6, 118, 466, 171);
    reLicense->setReadOnly(true);
    reLicense->setOpenLinks(false);
    reLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    meEdition = new QPlainTextEdit(this);
    meEdition->setObjectName(QStringLiteral("meEdition"));
    meEdition->setAccessibleName(QStringLiteral("O tej edycji programu"));
    meEdition->setGeometry(7, 291, 455, 68);
    meEdition->setReadOnly(true);
    meEdition->setFrameShape(QFrame::NoFrame);
    meEdition->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    meEdition->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette note = meEdition->palette();
    note.setColor(QPalette::Base, designcolours::background(kBackground)); // blends with the dialog
    meEdition->setPalette(note);
    meEdition->document()->setDocumentMargin(0);
    QFont small = meEdition->font();
    small.setPointSize(8); // the first line wraps: five screen lines must fit in 68 pixels
    meEdition->setFont(small);
    meEdition->setPlainText(
        QStringLiteral("Ten program jest specjalną edycją programu Feedlark, przygotowaną na indywidualne potrzeby "
                       "firmy ") +
        firm + QStringLiteral("\n\nFeedlark v.1.0\nWszelkie prawa zastrzeżone © 2024–2026 Vellora"));

    separator(this, 360);

    btClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setGeometry(391, 365, 80, 40);
    btClose->setAutoDefault(false); // Enter is the window's, wherever the focus is
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TfmAboutFrm::loadLicense(const QString& path, QString* error)
{
    // Cleared before the file is opened, so a failed call does not leave an earlier text in the
    // box.
    reLicense->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("nie można odczytać pliku ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // parseRtf reports no errors, so true means that the file opened, not that its contents were
    // good rich text.
    fillTextDocument(parseRtf(file.readAll()), *reLicense->document());
    reLicense->moveCursor(QTextCursor::Start); // the box opens at the licence's first line
    return true;
}

bool TfmAboutFrm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees a key before the child it was meant for, and returning true keeps it from
    // that child. Other keys pass, so the licence can still be scrolled from the keyboard.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || isEnterKey(key)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmAboutFrm::keyPressEvent(QKeyEvent* event)
{
    // Reached when no control has the focus.
    if (event->key() == Qt::Key_Escape || isEnterKey(event->key())) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmAboutFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example after minimising; the window
    // then stays where the user left it.
    if (event->spontaneous())
        return;
    if (const QScreen* where = screen()) {
        // The whole frame with its title bar is centred in the screen area free of taskbars. move
        // also places the frame, so its corner can be used as it is.
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    // The same dialog can be shown again, and the focus would otherwise stay where it was last
    // time.
    btClose->setFocus();
}
