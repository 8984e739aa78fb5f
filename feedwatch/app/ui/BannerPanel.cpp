/*
 * Paints a fixed-height banner and turns mouse releases over its two link areas into
 * linkActivated() signals; opening the address is left to the receiver. Painting, the hover cursor
 * and the click test all take their rectangles from firstLinkArea() and secondLinkArea(), which
 * are offsets from stripRect(). That is worked out from the current width at each call, so a
 * resize leaves no stored geometry to update.
 */
#include "BannerPanel.h"

#include "ImageList.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#ifndef FEEDWATCH_BANNER_URL1
// A build that defines these macros must give quoted string literals, because QStringLiteral()
// needs a literal.
#define FEEDWATCH_BANNER_URL1 ""
#endif
#ifndef FEEDWATCH_BANNER_URL2
#define FEEDWATCH_BANNER_URL2 ""
#endif
#ifndef FEEDWATCH_HOME_URL
#define FEEDWATCH_HOME_URL ""
#endif

namespace {
constexpr int kHeight = 81;
constexpr int kLeftPicture = 280;
constexpr int kRightPicture = 200;
constexpr QSize kStrip(314, 19);
} // namespace

BannerPanel::BannerPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnBanner"));
    setFixedHeight(kHeight);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent() must cover the whole widget; its
    // gradient fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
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

QRect BannerPanel::stripRect() const
{
    // The strip is centred on the filler between the two pictures.
    const int fillerLeft = kLeftPicture;
    // At a width of 1000 the filler is 520, so the strip starts at 280 + (520 - 314) / 2 = 383.
    const int fillerWidth = qMax(0, width() - kLeftPicture - kRightPicture);
    return {fillerLeft + (fillerWidth - kStrip.width()) / 2, 0, kStrip.width(), kStrip.height()};
}

QRect BannerPanel::firstLinkArea() const
{
    return QRect(17, 1, 142, 20).translated(stripRect().topLeft());
}

QRect BannerPanel::secondLinkArea() const
{
    return QRect(170, 0, 118, 18).translated(stripRect().topLeft());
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

    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 2.0);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(70, 16, kLeftPicture - 70, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Newsling"));
    QFont subtitle = font();
    p.setFont(subtitle);
    p.setPen(QColor(190, 206, 230));
    p.drawText(QRect(72, 48, kLeftPicture - 72, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("czytnik kanałów RSS"));

    // Link strip: two clickable areas.
    const QRect strip = stripRect();
    // Leaves the link texts out once the strip would run into the left picture. At width 793 the
    // filler is 313 and -1 / 2 truncates to 0, so they are still drawn; at 792 the strip starts at
    // 279 and they are not.
    if (strip.left() >= kLeftPicture) {
        p.setPen(QColor(210, 222, 240));
        QFont link = font();
        link.setUnderline(true);
        p.setFont(link);
        p.drawText(firstLinkArea(), Qt::AlignCenter, QStringLiteral("Serwis wydawcy"));
        p.drawText(secondLinkArea(), Qt::AlignCenter, QStringLiteral("Pomoc techniczna"));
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
    // The areas cannot overlap, as the first ends before x 159 of the strip and the second starts
    // at 170, so the order of the tests does not matter.
    if (firstLinkArea().contains(point))
        emit linkActivated(firstLinkUrl());
    else if (secondLinkArea().contains(point))
        emit linkActivated(secondLinkUrl());
}
