/*
 * Makes the window's actions once and puts the same QAction objects into the menu bar, the context
 * menus and the toolbar, so a change of state or a trigger is shared by all of them. The
 * constructor fills the pointers that the other methods read. The window owns the actions, while
 * menus and buttons only refer to them, so deleting a menu leaves its commands working.
 */
#include "MainActions.h"

#include "DesignColours.h"
#include "ImageList.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The designed colour; toolbar() passes it through designcolours::background before it reaches the
// palette.
const QColor kToolbarColour(242, 243, 245);

// The owner deletes the action. Without a hint the tooltip stays Qt's default, taken from the
// caption; without a shortcut the action has no key.
QAction* makeAction(QObject* owner, const char* name, const QString& caption, const QString& hint = QString(),
                    const QKeySequence& shortcut = QKeySequence())
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        action->setToolTip(hint);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// The caption is set after setDefaultAction, which puts the action's own text on the button. Qt
// does that again whenever the action changes, for example when it is disabled, so a caption lasts
// only if it equals the action's text without the ampersand, as the three in toolbar() do.
QToolButton* flatButton(QAction* action, const QString& caption, QSize size)
{
    auto* button = new QToolButton;
    button->setDefaultAction(action);
    button->setText(caption);
    button->setAutoRaise(true);
    // Text and style come before the size hint is read, since both change it. A hint of 160 by 28
    // against a designed 147 by 31 gives 160 by 31.
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The designed size, or more where a larger font needs it.
    button->setFixedSize(size.expandedTo(button->sizeHint()));
    return button;
}

// Made without a parent, like the buttons: the layout it is put into has to give it one.
QFrame* line(QFrame::Shape shape)
{
    auto* frame = new QFrame;
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

} // namespace

// Each pointer of the struct is set here, and none of them owns its action: they are valid as long
// as the window is. A new action belongs above the closing loop, or its key stays dead until some
// widget holds it.
MainActions::MainActions(QWidget* window)
{
    acChannelsAdd = makeAction(window, "acChannelsAdd", QStringLiteral("Dodaj nowy &kanał"),
                               QStringLiteral("Dodaj nowy kanał"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_N));
    acChannelsAdd->setIcon(images::icon(images::Channel));
    acChannelsGroupAdd = makeAction(window, "acChannelsGroupAdd", QStringLiteral("&Dodaj nową grupę"),
                                    QStringLiteral("Dodaj nową grupę"));
    acChannelsGroupAdd->setIcon(images::icon(images::Group));
    acChannelsImport = makeAction(window, "acChannelsImport", QStringLiteral("&Importuj kanały z pliku OPML..."),
                                  QStringLiteral("Importuj kanały z pliku OPML"));
    acChannelsExport = makeAction(window, "acChannelsExport", QStringLiteral("&Eksportuj kanały do pliku OPML..."),
                                  QStringLiteral("Eksportuj kanały do pliku OPML"));
    acChannelsEdit =
        makeAction(window, "acChannelsEdit", QStringLiteral("Edytuj"), QStringLiteral("Edytuj/zmień nazwę"));
    acRename = makeAction(window, "acRename", QStringLiteral("&Zmień nazwę"));
    acRemoveTreeItem = makeAction(window, "acRemoveTreeItem", QStringLiteral("&Usuń"), QStringLiteral("Usuń"),
                                  QKeySequence(Qt::Key_Delete));
    // With this context the key fires only while a widget holding the action has the focus. The
    // loop below gives the action to the window, so the tree has to hold it as well.
    acRemoveTreeItem->setShortcutContext(Qt::WidgetShortcut); // the Delete key of the tree only
    acChannelsEditChanel =
        makeAction(window, "acChannelsEditChanel", QStringLiteral("&Edytuj kanał"), QStringLiteral("Edytuj kanał"));
    acChannelsSendChannel = makeAction(window, "acChannelsSendChannel", QStringLiteral("&Poleć znajomemu"));
    acSyncAll = makeAction(window, "acSyncAll", QStringLiteral("&Synchronizuj wszystkie"), QString(),
                           QKeySequence(Qt::SHIFT | Qt::Key_F5));
    acSyncSelected = makeAction(window, "acSyncSelected", QStringLiteral("&Synchronizuj kanał"), QString(),
                                QKeySequence(Qt::Key_F5));
    acShowReport = makeAction(window, "acShowReport", QStringLiteral("&Raport synchronizacji"), QString(),
                              QKeySequence(Qt::CTRL | Qt::Key_R));
    acChannelsGetSelected =
        makeAction(window, "acChannelsGetSelected", QStringLiteral("Pobierz"), QStringLiteral("Pobierz wybrany kanał"));
    acMarkAsRead = makeAction(window, "acMarkAsRead", QStringLiteral("Oznacz jako przeczytane"));
    acMarkAsUnread = makeAction(window, "acMarkAsUnread", QStringLiteral("Oznacz jako nieprzeczytane"), QString(),
                                QKeySequence(Qt::CTRL | Qt::Key_U));
    // Ctrl+A here and Ctrl+C below are also editing keys. A focused text field such as QLineEdit
    // claims them first, so there they select or copy its text instead of running the command.
    acSelectAll = makeAction(window, "acSelectAll", QStringLiteral("&Zaznacz wszystkie"), QString(),
                             QKeySequence(Qt::CTRL | Qt::Key_A));
    acFind =
        makeAction(window, "acFind", QStringLiteral("&Wyszukaj..."), QString(), QKeySequence(Qt::CTRL | Qt::Key_F));
    acOpenInNewWindow = makeAction(window, "acOpenInNewWindow", QStringLiteral("&Otwórz w nowym oknie"));
    acCopyToClipBoard = makeAction(window, "acCopyToClipBoard", QStringLiteral("&Kopiuj"), QString(),
                                   QKeySequence(Qt::CTRL | Qt::Key_C));
    acOpenLink = makeAction(window, "acOpenLink", QStringLiteral("Otwórz link w nowym oknie"));
    acCopyLink = makeAction(window, "acCopyLink", QStringLiteral("Kopiuj link do schowka"));
    acSendAsMail = makeAction(window, "acSendAsMail", QStringLiteral("Wyślij pocztą"));
    acPrintHeader =
        makeAction(window, "acPrintHeader", QStringLiteral("&Drukuj"), QString(), QKeySequence(Qt::CTRL | Qt::Key_P));
    acSaveToFile = makeAction(window, "acSaveToFile", QStringLiteral("Ek&sportuj wiadomość do pliku XML"), QString(),
                              QKeySequence(Qt::CTRL | Qt::Key_E));
    acAddToArchive = makeAction(window, "acAddToArchive", QStringLiteral("&Dodaj do archiwum"), QString(),
                                QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_A));
    acArchiveDelete = makeAction(window, "acArchiveDelete", QStringLiteral("&Usuń z archiwum"));
    acConfig = makeAction(window, "acConfig", QStringLiteral("&Konfiguracja"));
    acAbout = makeAction(window, "acAbout", QStringLiteral("&O programie"));
    acHomePage = makeAction(window, "acHomePage", QStringLiteral("&Newsling w Internecie"));
    acExit = makeAction(window, "acExit", QStringLiteral("&Koniec pracy"));

    // Takes every action below the window at this moment, at any depth, including those made
    // elsewhere before. Actions made later are not covered and must be added by whoever makes
    // them.
    for (QAction* action : window->findChildren<QAction*>())
        window->addAction(action); // shortcuts work wherever the focus is in the window
}

// The bar owns the menus made here. The unread actions stay the caller's and appear in the order
// of the list.
void MainActions::fillMenuBar(QMenuBar* bar, const QList<QAction*>& unread) const
{
    QMenu* file = bar->addMenu(QStringLiteral("&Plik"));
    file->addActions({acChannelsAdd, acChannelsGroupAdd, acChannelsImport, acChannelsExport});
    file->addSeparator();
    file->addActions({acSaveToFile, acPrintHeader});
    file->addSeparator();
    file->addAction(acExit);

    QMenu* tools = bar->addMenu(QStringLiteral("&Narzędzia"));
    tools->addActions({acSyncAll, acSyncSelected, acShowReport});
    tools->addSeparator();
    tools->addAction(acChannelsEditChanel);
    tools->addSeparator();
    tools->addActions(unread);
    tools->addSeparator();
    QMenu* header = tools->addMenu(QStringLiteral("Nagłówek"));
    header->addActions({acMarkAsRead, acMarkAsUnread, acCopyLink, acSendAsMail});
    tools->addSeparator();
    tools->addAction(acConfig);

    QMenu* help = bar->addMenu(QStringLiteral("Pomo&c"));
    help->addAction(acAbout);
    help->addSeparator();
    help->addAction(acHomePage);
}

// The menu lives as long as parent, or until the caller deletes it. An empty markRead leaves two
// separators side by side, which QMenu shows as one by default.
QMenu* MainActions::channelsMenu(QWidget* parent, const QList<QAction*>& markRead) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnChannels"));
    menu->addActions({acChannelsAdd, acChannelsGroupAdd, acChannelsImport, acChannelsExport});
    menu->addSeparator();
    menu->addActions({acChannelsEditChanel, acChannelsSendChannel});
    menu->addSeparator();
    menu->addActions({acSyncSelected, acSyncAll});
    menu->addSeparator();
    menu->addActions(markRead);
    menu->addSeparator();
    menu->addActions({acRename, acRemoveTreeItem});
    return menu;
}

// nextUnread goes into the same group as the two marking commands and stays the caller's.
QMenu* MainActions::headersMenu(QWidget* parent, QAction* nextUnread) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnHeaders"));
    menu->addAction(acOpenLink);
    // Only marks the entry as the default, usually in bold. It does not make a double click in the
    // list open the link.
    menu->setDefaultAction(acOpenLink);
    menu->addSeparator();
    menu->addActions({acMarkAsRead, acMarkAsUnread, nextUnread});
    menu->addSeparator();
    menu->addAction(acSelectAll);
    menu->addSeparator();
    menu->addActions({acPrintHeader, acSaveToFile});
    menu->addSeparator();
    menu->addActions({acSendAsMail, acCopyLink});
    menu->addSeparator();
    menu->addActions({acAddToArchive, acArchiveDelete});
    return menu;
}

// The widget comes back without a parent, so the caller must place it in a layout or give it one
// to have it deleted.
QWidget* MainActions::toolbar() const
{
    auto* toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("pnToolbar"));
    // A plain child widget does not paint its own background unless told to, and the colour set
    // below would not show.
    toolbar->setAutoFillBackground(true);
    QPalette pal = toolbar->palette();
    pal.setColor(QPalette::Window, designcolours::background(kToolbarColour));
    toolbar->setPalette(pal);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 1, 2, 0);
    row->setSpacing(2);
    const QSize size(147, 31);
    row->addWidget(flatButton(acChannelsAdd, QStringLiteral("Dodaj nowy kanał"), size));
    row->addWidget(line(QFrame::VLine));
    row->addWidget(flatButton(acSyncSelected, QStringLiteral("Synchronizuj kanał"), size));
    row->addWidget(flatButton(acSyncAll, QStringLiteral("Synchronizuj wszystkie"), size));
    // Takes the spare width, so the buttons stay together on the left when the window grows.
    row->addStretch(1);
    auto* column = new QVBoxLayout(toolbar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Joining the row to the toolbar's layout also makes the toolbar the parent of the buttons and
    // the divider. The stretch gives spare height to the row, not to the line under it.
    column->addLayout(row, 1);
    column->addWidget(line(QFrame::HLine));
    // Read after everything is in the layout, as the buttons may have grown with the font. A
    // button 40 pixels high needs at least 41 with the top margin, which wins over 33.
    toolbar->setFixedHeight(qMax(33, column->sizeHint().height()));
    return toolbar;
}
