#include "TrayIcon.h"

#include "ImageList.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

TrayIcon::TrayIcon(QWidget* window, QAction* syncAll, QAction* exit)
    : QSystemTrayIcon(images::icon(images::Channel), window)
    , mnTray(new QMenu(window))
{
    mnTray->setObjectName(QStringLiteral("mnTray"));
    QAction* show = mnTray->addAction(QStringLiteral("Pokaż program"), this, &TrayIcon::showRequested);
    show->setObjectName(QStringLiteral("acShowProgram"));
    mnTray->setDefaultAction(show);
    QAction* config = mnTray->addAction(QStringLiteral("Konfiguracja programu"), this, &TrayIcon::configRequested);
    config->setObjectName(QStringLiteral("acTrayConfig"));
    mnTray->addSeparator();
    mnTray->addAction(syncAll);
    mnTray->addSeparator();
    mnTray->addAction(exit);

    setObjectName(QStringLiteral("tiTray"));
    setToolTip(QStringLiteral("Newsling - praca w tle"));
    setContextMenu(mnTray);
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
            return;
        emit showRequested();
        // The left button opens the icon's menu as the right one does.
        if (reason == QSystemTrayIcon::Trigger)
            mnTray->popup(QCursor::pos());
    });
}
