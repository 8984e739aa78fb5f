#pragma once

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class QWidget;

// The program's icon in the notification area and its menu: "Pokaż program", "Konfiguracja
// programu", the sync-all and the exit. The menu is the right button's; a left click shows or
// hides the window, a double click shows it.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    TrayIcon(QWidget* window, QAction* syncAll, QAction* exit);

signals:
    void showRequested();
    void toggleRequested();
    void configRequested();

private:
    QMenu* mnTray;
};
