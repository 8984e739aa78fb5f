#pragma once

#include <QByteArray>

class QPalette;

// Item pages follow the desktop's colours through the style sheets' prefers-color-scheme: on a
// dark palette the engine is told to prefer dark pages. The engine reads its flags once, when it
// starts, so this runs after the application object exists and before the first page.
namespace pagecolours {

// The engine's flags with the colour scheme the palette asks for.
QByteArray engineFlags(const QByteArray& flags, const QPalette& palette);
// Sets the engine's flags for the application's palette.
void followApplicationPalette();

} // namespace pagecolours
