/*
 * Paints the new-channel wizard's tabs and the grid of its channel list. WizardPages installs a
 * WizardTabBar, which draws its two icons once when built and then paints the tabs itself instead
 * of leaving them to the style. tabSizeHint() and paintEvent() rely on the same left offsets, so a
 * change to one needs the other changed too. GridDelegate leaves a cell's content to
 * QStyledItemDelegate, with a hover colour under it and grid lines over it.
 */
#include "NewChannelWidgets.h"

#include "DesignColours.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace newchannel {

namespace {

const QColor kTabBorder(160, 166, 178);
const QColor kTabAccent(236, 122, 28);
const QColor kGridLine(222, 225, 230);
const QColor kHotRow(229, 238, 250);

// The dialog's tab image list: 0 a typed address, 1 a list.
QIcon drawTabIcon(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
        // An address field with a caret.
        p.setPen(QColor(96, 104, 120));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 1.5, 1.5);
        p.setPen(QPen(QColor(236, 122, 28), 1.6));
        p.drawLine(QPointF(4, 8), QPointF(8, 8));
        p.setPen(QPen(QColor(40, 48, 60), 1.2));
        p.drawLine(QPointF(10.5, 6), QPointF(10.5, 10));
    } else {
        // Ticked lines of a list.
        for (int row = 0; row < 3; ++row) {
            // The boxes start at 2.5, 7 and 11.5; the last ends at 15, inside the 16-pixel image.
            const qreal y = 2.5 + row * 4.5;
            p.setPen(QColor(96, 104, 120));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, y, 3.5, 3.5));
            p.setPen(QPen(QColor(70, 110, 170), 1.4));
            p.drawLine(QPointF(7, y + 1.75), QPointF(14.5, y + 1.75));
        }
        p.setPen(QPen(QColor(236, 122, 28), 1.4));
        p.drawLine(QPointF(2.2, 4.5), QPointF(3.2, 5.6));
        p.drawLine(QPointF(3.2, 5.6), QPointF(5.2, 2.4));
    }
    return QIcon(pixmap);
}

} // namespace

WizardTabBar::WizardTabBar(QWidget* parent)
    : QTabBar(parent)
{
    setDrawBase(false);
    setExpanding(false);
    for (int index = 0; index < 2; ++index)
        m_icons[index] = drawTabIcon(index);
}

QString WizardTabBar::plainText(int index) const
{
    return tabText(index).remove(QLatin1Char('&'));
}

QSize WizardTabBar::tabSizeHint(int index) const
{
    // Measured in bold for every tab, because the current one is painted bold: its caption fits,
    // and the widths stay the same when another tab becomes current.
    QFont bold = font();
    bold.setBold(true);
    const int text = QFontMetrics(bold).horizontalAdvance(plainText(index));
    // Left margin, icon, gap, caption, right margin: a caption 60 pixels wide gives a tab of 102.
    return {8 + 16 + 6 + text + 12, qMax(QTabBar::tabSizeHint(index).height(), 26)};
}

void WizardTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int flags =
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
        (style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
    painter.setPen(kTabBorder);
    // Drawn before the tabs, so the current tab's fill covers it and opens onto the page. The
    // other tabs end one pixel higher and leave it visible.
    painter.drawLine(0, height() - 1, width(), height() - 1);
    for (int index = 0; index < count(); ++index) {
        const bool current = index == currentIndex();
        const QRect face = current ? tabRect(index) : tabRect(index).adjusted(0, 3, 0, -1);
        painter.fillRect(face, designcolours::background(kDialogBackground));
        if (current) {
            painter.setPen(kTabBorder);
            painter.drawLine(face.topLeft(), face.bottomLeft());
            painter.drawLine(face.topLeft(), face.topRight());
            painter.drawLine(face.topRight(), face.bottomRight());
            painter.fillRect(QRect(face.left() + 1, face.top() + 1, face.width() - 2, 2), kTabAccent);
        }
        // Only two icons exist; a further tab gets an empty one, and its caption keeps the same
        // indent.
        const QIcon icon = index < 2 ? m_icons[index] : QIcon();
        icon.paint(&painter, QRect(face.left() + 8, face.center().y() - 7, 16, 16), Qt::AlignCenter,
                   isEnabled() ? QIcon::Normal : QIcon::Disabled);
        QFont font = painter.font();
        font.setBold(current);
        painter.setFont(font);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(face.adjusted(8 + 16 + 6, 1, 0, 0), flags, tabText(index));
    }
}

WizardPages::WizardPages(QWidget* parent)
    : QTabWidget(parent)
{
    // QTabWidget needs its tab bar replaced before any page is added, hence here.
    setTabBar(new WizardTabBar(this));
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Filled before the base class paints, or it would cover the text. A selected row is left out
    // and keeps its selection colour.
    if ((option.state & QStyle::State_MouseOver) && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, kHotRow);
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(kGridLine);
    // Only the bottom and right edges, so neighbouring cells don't double the line between them.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 3);
}

} // namespace newchannel
