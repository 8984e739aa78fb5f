#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace {

constexpr auto kOrganisation = "Vellora";
constexpr auto kApplication = "RSS feedlark 1.0";
constexpr auto kGroup = "fmMainFrm";
constexpr auto kGeometry = "Geometry";
constexpr auto kState = "WindowState";
constexpr auto kLeftWidth = "pcLeftPanel.Width";
constexpr auto kTopHeight = "pnTop.Height";

// A frame stored for a larger screen (or a smaller scale) comes back within the available area:
// no larger than it, and moved inside it, so that the status bar stays on screen.
QRect fitted(const QRect& frame, const QRect& available)
{
    const QSize size = frame.size().boundedTo(available.size());
    const int x = qBound(available.left(), frame.x(), available.x() + available.width() - size.width());
    const int y = qBound(available.top(), frame.y(), available.y() + available.height() - size.height());
    return {QPoint(x, y), size};
}

} // namespace

namespace placement {

void restore(QMainWindow& window, QSplitter& leftSplitter, QSplitter& rightSplitter)
{
    QSettings settings{QLatin1String(kOrganisation), QLatin1String(kApplication)};
    settings.beginGroup(QLatin1String(kGroup));
    if (const QByteArray geometry = settings.value(QLatin1String(kGeometry)).toByteArray(); !geometry.isEmpty())
        window.restoreGeometry(geometry);
    const bool maximised = settings.value(QLatin1String(kState), 0).toInt() == 2 || window.isMaximized();
    const QRect normal = window.isMaximized() ? window.normalGeometry() : window.geometry();
    const QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen && normal.isValid()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
        window.setGeometry(fitted(normal, screen->availableGeometry()));
    }
    // The state is applied, not only kept: the normal frame above is what un-maximising gives.
    if (maximised)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);

    bool ok = false;
    const int leftWidth = settings.value(QLatin1String(kLeftWidth)).toInt(&ok);
    if (ok && leftWidth > 0) {
        const int total = leftSplitter.width();
        leftSplitter.setSizes({leftWidth, qMax(1, total - leftWidth)});
    }
    const int topHeight = settings.value(QLatin1String(kTopHeight)).toInt(&ok);
    if (ok && topHeight > 0) {
        const int total = rightSplitter.height();
        rightSplitter.setSizes({topHeight, qMax(1, total - topHeight)});
    }
}

void fitToScreen(QWidget& window)
{
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (available.contains(frame))
        return;
    const QRect inside = fitted(frame, available);
    const QRect client = window.geometry();
    // The frame's own margins stay as they are; the window within them gets what is left.
    window.setGeometry(inside.adjusted(client.left() - frame.left(), client.top() - frame.top(),
                                       client.right() - frame.right(), client.bottom() - frame.bottom()));
}

void store(const QMainWindow& window, const QSplitter& leftSplitter, const QSplitter& rightSplitter)
{
    QSettings settings{QLatin1String(kOrganisation), QLatin1String(kApplication)};
    settings.beginGroup(QLatin1String(kGroup));
    // A window hidden in the notification area keeps the placement it was last seen with: a
    // window manager drops the state of a window it no longer shows.
    if (window.isVisible() || !settings.contains(QLatin1String(kGeometry))) {
        settings.setValue(QLatin1String(kGeometry), window.saveGeometry());
        settings.setValue(QLatin1String(kState), window.isMaximized() ? 2 : window.isMinimized() ? 1 : 0);
    }
    if (!leftSplitter.sizes().isEmpty())
        settings.setValue(QLatin1String(kLeftWidth), leftSplitter.sizes().constFirst());
    if (!rightSplitter.sizes().isEmpty())
        settings.setValue(QLatin1String(kTopHeight), rightSplitter.sizes().constFirst());
}

} // namespace placement
