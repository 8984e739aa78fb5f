/*
 * Picks between a designed colour and the application palette's own at each call, so a widget must
 * ask again once the palette has changed.
 */
#include "DesignColours.h"

#include <QApplication>

namespace designcolours {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor background(const QColor& designed, QPalette::ColorRole role)
{
    const QPalette palette = QApplication::palette();
    return isDark(palette) ? palette.color(role) : designed;
}

QColor foreground(const QColor& designed, QPalette::ColorRole role)
{
    return background(designed, role);
}

} // namespace designcolours
