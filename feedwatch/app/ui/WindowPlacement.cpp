#include "WindowPlacement.h"

#include <QMainWindow>
#include <QSettings>
#include <QSplitter>

namespace {

constexpr auto kOrganisation = "Vellora";
constexpr auto kApplication = "RSS feedlark 1.0";
constexpr auto kGroup = "fmMainFrm";
constexpr auto kGeometry = "Geometry";
constexpr auto kState = "WindowState";
constexpr auto kLeftWidth = "pcLeftPanel.Width";
constexpr auto kTopHeight = "pnTop.Height";

} // namespace

namespace placement {

void restore(QMainWindow& window, QSplitter& leftSplitter, QSplitter& rightSplitter)
{
    QSettings settings{QLatin1String(kOrganisation), QLatin1String(kApplication)};
    settings.beginGroup(QLatin1String(kGroup));
    if (const QByteArray geometry = settings.value(QLatin1String(kGeometry)).toByteArray(); !geometry.isEmpty())
        window.restoreGeometry(geometry);
    const int state = settings.value(QLatin1String(kState), 0).toInt();
    if (state == 2)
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

void store(const QMainWindow& window, const QSplitter& leftSplitter, const QSplitter& rightSplitter)
{
    QSettings settings{QLatin1String(kOrganisation), QLatin1String(kApplication)};
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QLatin1String(kGeometry), window.saveGeometry());
    settings.setValue(QLatin1String(kState), window.isMaximized() ? 2 : window.isMinimized() ? 1 : 0);
    if (!leftSplitter.sizes().isEmpty())
        settings.setValue(QLatin1String(kLeftWidth), leftSplitter.sizes().constFirst());
    if (!rightSplitter.sizes().isEmpty())
        settings.setValue(QLatin1String(kTopHeight), rightSplitter.sizes().constFirst());
}

} // namespace placement
