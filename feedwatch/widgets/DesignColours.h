#pragma once

#include <QColor>
#include <QPalette>

// The forms' designed light colours hold on a light desktop. On a dark one (its window darker
// than its text) the palette's own colour takes their place, so that text drawn in the palette's
// colours stays readable.
namespace designcolours {

bool isDark(const QPalette& palette);
QColor background(const QColor& designed, QPalette::ColorRole role = QPalette::Window);

} // namespace designcolours
