/*
 * Paints every tab itself: a flat background, the image for its index, the caption cut to fit, and
 * a two-pixel line along the bottom of the current one. tabSizeHint() reserves the room that
 * paintEvent() then fills, so the offsets in the two must change together.
 */
#include "OwnerDrawnTabBar.h"

#include "DesignColours.h"
#include "ImageList.h"

#include <QPainter>

namespace {
const QColor kTabColour(223, 226, 231);
const QColor kSelectedLine(70, 110, 170);
} // namespace

OwnerDrawnTabBar::OwnerDrawnTabBar(QWidget* parent)
    : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    // Two tabs share the narrow left panel: a slightly smaller caption keeps both whole.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
}

QSize OwnerDrawnTabBar::tabSizeHint(int index) const
{
    const QSize base = QTabBar::tabSizeHint(index);
    // A caption 50 pixels wide asks for 82: 26 for the image's side and 6 to spare.
    return {fontMetrics().horizontalAdvance(tabText(index)) + 26 + 6, qMax(base.height(), 26)};
}

void OwnerDrawnTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int index = 0; index < count(); ++index) {
        QRect rect = tabRect(index);
        painter.fillRect(rect, designcolours::background(kTabColour));
        // For a tab at (0, 0) these two steps move the corner to (-3, -3), so the first image
        // lands at (2, 1) and its caption at (23, 3).
        rect.adjust(-2, -2, 2, 2);
        rect.translate(-1, -1);
        // Tabs must be added in the order of the image indices; each later image sits one pixel
        // further right and two lower.
        images::icon(index + images::TabChannels)
            .paint(&painter, QRect(rect.left() + 5 + index, rect.top() + 4 + 2 * index, 16, 16));
        rect.setLeft(rect.left() + 26);
        rect.setTop(rect.top() + 6);
        const QFont font = this->font();
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString caption = QFontMetrics(font).elidedText(tabText(index), Qt::ElideRight, rect.width() - 2);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
        if (index == currentIndex())
            painter.fillRect(QRect(tabRect(index).left(), tabRect(index).bottom() - 1, tabRect(index).width(), 2),
                             kSelectedLine);
    }
}
