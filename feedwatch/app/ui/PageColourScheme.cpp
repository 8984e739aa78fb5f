#include "PageColourScheme.h"
#include "DesignColours.h"

#include <QApplication>
#include <QPalette>

namespace pagecolours {

bool isDark(const QPalette& palette)
{
    return designcolours::isDark(palette);
}

QByteArray engineFlags(const QByteArray& flags, const QPalette& palette)
{
    if (!isDark(palette) || flags.contains("preferredColorScheme"))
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
