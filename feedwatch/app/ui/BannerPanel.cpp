/*
 * Paints the banner and turns a mouse release over a link into linkActivated(). Positions are not
 * stored: painting, hovering and clicking each work them out again from the present font and width
 * through the same helpers. leftWidth() and linkSize() measure the texts, stripRect() builds on
 * both, and the two link areas are placed inside its result. Only the height is kept, as the
 * widget's fixed height, so it has to be set again when the font changes.
 */
#include "BannerPanel.h"

#include "ImageList.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#ifndef FEEDWATCH_BANNER_URL1
// The address has to be defined as a string literal, not an expression, because QStringLiteral
// builds its data from it at compile time.
#define FEEDWATCH_BANNER_URL1 ""
#endif
#ifndef FEEDWATCH_BANNER_URL2
#define FEEDWATCH_BANNER_URL2 ""
#endif
#ifndef FEEDWATCH_HOME_URL
#define FEEDWATCH_HOME_URL ""
#endif

namespace {
// Lower limits that larger text may exceed, except kRightPicture, which is used as it stands to
// keep the link strip off the right end.
constexpr int kHeight = 81;
constexpr int kLeftPicture = 280;
constexpr int kRightPicture = 200;
constexpr QSize kStrip(314, 19);
constexpr QSize kFirstLink(142, 20);
constexpr QSize kSecondLink(118, 18);

// The texts are functions because measuring and painting both read them: a changed wording also
// changes the widths reserved for it.
QString titleText()
{
    return QStringLiteral("Newsling");
}

QString subtitleText()
{
    return QStringLiteral("czytnik kanałów RSS");
}

QString firstLinkText()
{
    return QStringLiteral("Serwis wydawcy");
}

QString secondLinkText()
{
    return QStringLiteral("Pomoc techniczna");
}

} // namespace

BannerPanel::BannerPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnBanner"));
    setFixedHeight(bannerHeight());
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    // Qt no longer clears the background first, so paintEvent() must cover the whole rectangle;
    // its gradient fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BannerPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setFixedHeight(bannerHeight());
}

QUrl BannerPanel::firstLinkUrl()
{
    return QUrl(QStringLiteral(FEEDWATCH_BANNER_URL1));
}

QUrl BannerPanel::secondLinkUrl()
{
    return QUrl(QStringLiteral(FEEDWATCH_BANNER_URL2));
}

QUrl BannerPanel::homePageUrl()
{
    return QUrl(QStringLiteral(FEEDWATCH_HOME_URL));
}

QFont BannerPanel::titleFont() const
{
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 2.0);
    title.setBold(true);
    return title;
}

int BannerPanel::leftWidth() const
{
    const int text =
        qMax(QFontMetrics(titleFont()).horizontalAdvance(titleText()), fontMetrics().horizontalAdvance(subtitleText()));
    // 72 is where the subtitle starts and 12 the margin after the text: 150 pixels of text give
    // 234, so 280 stays; 220 give 304.
    return qMax(kLeftPicture, 72 + text + 12);
}

int BannerPanel::bannerHeight() const
{
    // The 16 is the title's top in paintEvent(). Line heights of 30 and 15 give 73, so 81 stays;
    // 40 and 20 give 88.
    return qMax(kHeight, 16 + QFontMetrics(titleFont()).height() + fontMetrics().height() + 12);
}

QSize BannerPanel::linkSize(const QString& text, QSize designed) const
{
    // Width and height grow independently: a 150-pixel text in a 15-pixel font turns 142 x 20 into
    // 162 x 20.
    return designed.expandedTo(QSize(fontMetrics().horizontalAdvance(text) + 12, fontMetrics().height() + 2));
}

QRect BannerPanel::stripRect() const
{
    // The strip is centred on the filler between the two pictures.
    const QSize first = linkSize(firstLinkText(), kFirstLink);
    const QSize second = linkSize(secondLinkText(), kSecondLink);
    // At the designed sizes 17 + 142 + 11 + 118 + 26 is exactly 314. The 17 and 11 are repeated in
    // the link areas and must change together with them.
    const QSize strip(qMax(kStrip.width(), 17 + first.width() + 11 + second.width() + 26),
                      std::max({kStrip.height(), first.height(), second.height()}));
    const int fillerLeft = leftWidth();
    const int fillerWidth = qMax(0, width() - fillerLeft - kRightPicture);
    // A width of 900 leaves a filler of 420, so the strip starts at 280 + 53 = 333. A filler
    // narrower than the strip gives a negative offset.
    return {fillerLeft + (fillerWidth - strip.width()) / 2, 0, strip.width(), strip.height()};
}

QRect BannerPanel::firstLinkArea() const
{
    return QRect(QPoint(17, 1), linkSize(firstLinkText(), kFirstLink)).translated(stripRect().topLeft());
}

QRect BannerPanel::secondLinkArea() const
{
    const int left = 17 + linkSize(firstLinkText(), kFirstLink).width() + 11;
    return QRect(QPoint(left, 0), linkSize(secondLinkText(), kSecondLink)).translated(stripRect().topLeft());
}

void BannerPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(38, 70, 120));
    sky.setColorAt(1, QColor(22, 44, 82));
    p.fillRect(rect(), sky);

    // Left picture: the program's mark and name.
    p.drawPixmap(18, 20, images::feedMark(40));

    const QFont title = titleFont();
    const int titleHeight = QFontMetrics(title).height();
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(70, 16, leftWidth() - 70, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, titleText());
    // Back to the widget's own font, or the subtitle would be drawn at the title's double size.
    p.setFont(font());
    p.setPen(QColor(190, 206, 230));
    p.drawText(QRect(72, 16 + titleHeight, leftWidth() - 72, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter,
               subtitleText());

    // Link strip: two clickable areas.
    const QRect strip = stripRect();
    // In a window too narrow for the strip its left edge falls inside the left picture, and the
    // links would be painted over the title.
    if (strip.left() >= leftWidth()) {
        p.setPen(QColor(210, 222, 240));
        QFont link = font();
        link.setUnderline(true);
        p.setFont(link);
        p.drawText(firstLinkArea(), Qt::AlignCenter, firstLinkText());
        p.drawText(secondLinkArea(), Qt::AlignCenter, secondLinkText());
    }
}

void BannerPanel::mouseMoveEvent(QMouseEvent* event)
{
    const bool overLink =
        firstLinkArea().contains(event->position().toPoint()) || secondLinkArea().contains(event->position().toPoint());
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BannerPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (firstLinkArea().contains(point))
        emit linkActivated(firstLinkUrl());
    else if (secondLinkArea().contains(point))
        emit linkActivated(secondLinkUrl());
}
