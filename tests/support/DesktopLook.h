#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>

// A dark desktop's palette, as a dark theme gives it: light text on dark backgrounds.
inline QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(50, 50, 54));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Link, QColor(120, 180, 255));
    return dark;
}

// Text and its background at least this far apart in lightness read on any screen.
inline bool readable(const QColor& text, const QColor& background)
{
    return qAbs(text.lightness() - background.lightness()) >= 100;
}

// The application's palette and font for one test; the next test gets the old ones back.
struct DesktopLook
{
    QPalette palette = QApplication::palette();
    QFont font = QApplication::font();
    DesktopLook(const QPalette& dark, qreal points)
    {
        QApplication::setPalette(dark);
        QFont large = font;
        large.setPointSizeF(points);
        QApplication::setFont(large);
    }
    ~DesktopLook()
    {
        QApplication::setPalette(palette);
        QApplication::setFont(font);
    }
    DesktopLook(const DesktopLook&) = delete;
    DesktopLook& operator=(const DesktopLook&) = delete;
};
