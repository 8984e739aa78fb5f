/*
 * Adds a dark-page preference to the Chromium flags when the palette is dark, reading and
 * rewriting the same environment variable.
 */
#include "PageColourScheme.h"
#include "DesignColours.h"

#include <QApplication>
#include <QPalette>

namespace pagecolours {

// A scheme already named in the flags wins, so a repeated call adds nothing.
QByteArray engineFlags(const QByteArray& flags, const QPalette& palette)
{
    if (!designcolours::isDark(palette) || flags.contains("preferredColorScheme"))
        return flags;
    // Chromium's scheme values: 0 dark, 1 light.
    const QByteArray dark("--blink-settings=preferredColorScheme=0");
    return flags.trimmed().isEmpty() ? dark : flags.trimmed() + ' ' + dark;
}

void followApplicationPalette()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            engineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QApplication::palette()));
}

} // namespace pagecolours
