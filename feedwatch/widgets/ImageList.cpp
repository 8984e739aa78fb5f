/*
 * Paints the program's small icons with QPainter instead of loading them from files. icon() maps
 * an index to one of the drawing functions, wraps the pixmap in a QIcon and keeps it in a cache
 * for later calls. The cache has no lock and QPixmap belongs to the GUI thread, so calls are made
 * from there, once the application object exists.
 */
#include "ImageList.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

QPixmap canvas()
{
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap holds undefined pixels; without this fill they would show around the drawing.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap folder()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(176, 132, 30));
    p.setBrush(QColor(240, 196, 84));
    QPainterPath tab;
    tab.addRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
    p.drawPath(tab);
    p.setBrush(QColor(250, 212, 110));
    // Painted after the tab, whose box reaches down to y 5.5, so the body starting at 4.5 covers
    // its lower edge and the two join.
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1.5, 1.5);
    return pixmap;
}

// Drawn on a 16-unit grid and scaled, so every size has the same shape.
QPixmap feed(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Floating-point division keeps odd sizes in proportion: at size 24 the factor is 1.5 and the
    // square's 14 units become 21 pixels.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 122, 28));
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(4.5, 11.5), 1.5, 1.5);
    QPen arc(Qt::white, 1.8);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    p.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree, so 90 * 16 is a quarter turn from three o'clock
    // up to twelve. Both boxes have their centre at (4, 11), with radii 7 and 12, which keeps the
    // waves concentric.
    p.drawArc(QRectF(-3, 4, 14, 14), 0, 90 * 16);
    p.drawArc(QRectF(-8, -1, 24, 24), 0, 90 * 16);
    return pixmap;
}

QPixmap mark(bool unread)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (unread) {
        p.setPen(QColor(24, 92, 180));
        p.setBrush(QColor(52, 132, 228));
        p.drawEllipse(QPointF(8, 8), 4, 4);
    } else {
        p.setPen(QColor(160, 166, 176));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
    }
    return pixmap;
}

// On a highlighted row the style tints icons with the highlight colour, which swallows the
// marks: a selected row shows them white instead, still filled for unread and a ring for read.
QPixmap selectedMark(bool unread)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (unread) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
    } else {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
    }
    return pixmap;
}

QPixmap arrow(bool down)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 98, 112));
    QPolygonF triangle;
    if (down)
        triangle << QPointF(4, 6) << QPointF(12, 6) << QPointF(8, 11);
    else
        triangle << QPointF(4, 10) << QPointF(12, 10) << QPointF(8, 5);
    p.drawPolygon(triangle);
    return pixmap;
}

QPixmap archiveBox()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(96, 104, 120));
    p.setBrush(QColor(200, 206, 216));
    p.drawRect(QRectF(1.5, 2.5, 13, 3.5));
    p.setBrush(QColor(228, 232, 238));
    p.drawRect(QRectF(2.5, 6, 11, 8));
    p.drawLine(QPointF(6, 8.5), QPointF(10, 8.5));
    return pixmap;
}

QPixmap paperClip()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen wire(QColor(90, 98, 112), 1.4);
    wire.setCapStyle(Qt::RoundCap);
    p.setPen(wire);
    p.setBrush(Qt::NoBrush);
    QPainterPath clip;
    clip.moveTo(10.5, 5);
    clip.lineTo(10.5, 11.5);
    // arcTo() draws a line to the arc's start if the path is elsewhere, so each arc begins where
    // the last line ended: here at (10.5, 11.5), then clockwise under the bottom to (5.5, 11.5).
    clip.arcTo(QRectF(5.5, 9, 5, 5), 0, -180);
    clip.lineTo(5.5, 3.5);
    clip.arcTo(QRectF(5.5, 1.5, 3.5, 4), 180, -180);
    clip.lineTo(9, 11);
    p.drawPath(clip);
    return pixmap;
}

} // namespace

namespace images {

QIcon icon(int index)
{
    static QHash<int, QIcon> cache;
    // The key is the index, so Channel and TabChannels each keep an entry although they look the
    // same.
    if (const auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    QPixmap pixmap;
    switch (index) {
    case Group:
        pixmap = folder();
        break;
    case Channel:
    case TabChannels:
        pixmap = feed(kSize);
        break;
    case Unread:
        pixmap = mark(true);
        break;
    case Read:
        pixmap = mark(false);
        break;
    case SortDescending:
        pixmap = arrow(true);
        break;
    case SortAscending:
        pixmap = arrow(false);
        break;
    case TabArchive:
        pixmap = archiveBox();
        break;
    case Enclosure:
        pixmap = paperClip();
        break;
    default:
        // Returns ahead of the insert, so an unknown index such as 2 leaves no entry in the cache.
        return QIcon();
    }
    QIcon result(pixmap);
    // Only the two marks get a picture of their own for selected rows; for the other icons the
    // style derives one.
    if (index == Unread || index == Read)
        result.addPixmap(selectedMark(index == Unread), QIcon::Selected);
    cache.insert(index, result);
    return result;
}

QPixmap feedMark(int size)
{
    // Drawn anew at each call; the cache above holds icons only.
    return feed(size);
}

} // namespace images
