#pragma once

#include <QList>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// The main window's commands, made with their captions, names and keys, and the menus and
// toolbar that show them. Enabling them is the window's; the window and its parts handle them.
struct MainActions
{
    explicit MainActions(QWidget* window);

    // "&Plik", "&Narzędzia" and "Pomo&c"; unread are the unread counts' three commands.
    void fillMenuBar(QMenuBar* bar, const QList<QAction*>& unread) const;
    // The channel tree's context menu; markRead are the commands marking channels read.
    QMenu* channelsMenu(QWidget* parent, const QList<QAction*>& markRead) const;
    // The headers list's context menu.
    QMenu* headersMenu(QWidget* parent, QAction* nextUnread) const;
    // The strip under the banner with the three big buttons.
    QWidget* toolbar() const;

    QAction* acChannelsAdd = nullptr;
    QAction* acChannelsGroupAdd = nullptr;
    QAction* acChannelsImport = nullptr;
    QAction* acChannelsExport = nullptr;
    QAction* acChannelsEdit = nullptr;
    QAction* acRename = nullptr;
    QAction* acRemoveTreeItem = nullptr;
    QAction* acChannelsEditChanel = nullptr;
    QAction* acChannelsSendChannel = nullptr;
    QAction* acSyncAll = nullptr;
    QAction* acSyncSelected = nullptr;
    QAction* acShowReport = nullptr; // the progress dialog with the last report
    QAction* acChannelsGetSelected = nullptr;
    QAction* acMarkAsRead = nullptr;
    QAction* acMarkAsUnread = nullptr;
    QAction* acSelectAll = nullptr;
    QAction* acFind = nullptr;
    QAction* acOpenInNewWindow = nullptr;
    QAction* acCopyToClipBoard = nullptr;
    QAction* acOpenLink = nullptr;
    QAction* acCopyLink = nullptr;
    QAction* acSendAsMail = nullptr;
    QAction* acPrintHeader = nullptr;
    QAction* acSaveToFile = nullptr;
    QAction* acAddToArchive = nullptr;
    QAction* acArchiveDelete = nullptr;
    QAction* acConfig = nullptr;
    QAction* acAbout = nullptr;
    QAction* acHomePage = nullptr;
    QAction* acExit = nullptr;
};
