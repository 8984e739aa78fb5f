#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

// The program's icon in the notification area and its menu: "Pokaż program", "Konfiguracja
// programu", the sync-all and the exit. A click shows the window and, with the left button, the menu.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    TrayIcon(QWidget* window, QAction* syncAll, QAction* exit);

signals:
    void showRequested();
    void configRequested();

private:
    QMenu* mnTray;
};
