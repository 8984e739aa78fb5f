#pragma once

#include <QColor>
#include <QPalette>

// The forms' designed light colours hold on a light desktop. On a dark one (its window darker
// than its text) the palette's own colour takes their place, so that text drawn in the palette's
// colours stays readable.
namespace designcolours {

bool isDark(const QPalette& palette);
QColor background(const QColor& designed, QPalette::ColorRole role = QPalette::Window);
// A designed colour of text (a link's navy) drawn on the palette's background: on a dark desktop
// the palette's own colour of that role.
QColor foreground(const QColor& designed, QPalette::ColorRole role);

} // namespace designcolours
