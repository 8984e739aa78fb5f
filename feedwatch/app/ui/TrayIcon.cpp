/*
 * Builds the tray icon with its menu and turns clicks and its own menu entries into signals,
 * leaving the showing and hiding to whoever connects to them. The sync-all and exit entries are
 * the caller's actions, so their handlers and enabled state come from outside.
 */
#include "TrayIcon.h"

#include "ImageList.h"

#include <QAction>
#include <QMenu>

TrayIcon::TrayIcon(QWidget* window, QAction* syncAll, QAction* exit)
    : QSystemTrayIcon(images::icon(images::Channel), window)
    , mnTray(new QMenu(window))
{
    mnTray->setObjectName(QStringLiteral("mnTray"));
    QAction* show = mnTray->addAction(QStringLiteral("Pokaż program"), this, &TrayIcon::showRequested);
    show->setObjectName(QStringLiteral("acShowProgram"));
    // The default entry is the one that does the same as a double click.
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
    // Other reasons, such as the right button's Context, are ignored here.
    connect(this, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click comes after the click it began with: the window ends up shown.
        if (reason == QSystemTrayIcon::Trigger)
            emit toggleRequested();
        else if (reason == QSystemTrayIcon::DoubleClick)
            emit showRequested();
    });
}
