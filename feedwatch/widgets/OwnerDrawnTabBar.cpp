#include "OwnerDrawnTabBar.h"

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
}

QSize OwnerDrawnTabBar::tabSizeHint(int index) const
{
    const QSize base = QTabBar::tabSizeHint(index);
    return {fontMetrics().horizontalAdvance(tabText(index)) + 26 + 12, qMax(base.height(), 26)};
}

void OwnerDrawnTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int index = 0; index < count(); ++index) {
        QRect rect = tabRect(index);
        painter.fillRect(rect, kTabColour);
        rect.adjust(-2, -2, 2, 2);
        rect.translate(-1, -1);
        images::icon(index + images::TabChannels)
            .paint(&painter, QRect(rect.left() + 5 + index, rect.top() + 4 + 2 * index, 16, 16));
        rect.setLeft(rect.left() + 26);
        rect.setTop(rect.top() + 6);
        QFont font = painter.font();
        font.setBold(index == currentIndex());
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, tabText(index));
        if (index == currentIndex())
            painter.fillRect(QRect(tabRect(index).left(), tabRect(index).bottom() - 1, tabRect(index).width(), 2),
                             kSelectedLine);
    }
}
