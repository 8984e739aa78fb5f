/*
 * Creates the shortcuts that move focus between panes, mark rows, rename nodes and zoom pages.
 * Keys with a meaning in one list are bound to that widget, while zoom keys are bound to the
 * window. The handlers keep references to the panel, pane, actions and folders, so these must stay
 * alive as long as the shortcuts can fire.
 */
#include "KeyboardPaths.h"

#include "BaseFolder.h"
#include "ChannelsPage.h"
#include "ContentView.h"
#include "ContentZoom.h"
#include "HeadersPresenter.h"
#include "IniFile.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "PaneCycle.h"
#include "ReadingPane.h"
#include "SettingsKeys.h"

#include <QAction>
#include <QShortcut>
#include <QTreeView>
#include <QWebEngineView>

void installKeyboardPaths(QWidget* window, const LeftPanel& left, ReadingPane& pane, const MainActions& actions,
                          const BaseFolder& folders)
{
    // F6 and Shift+F6: the list on the left (channels or archive), the headers, the page.
    new PaneCycle(window, {[&left] { return left.currentList(); }, [&pane]() -> QWidget* { return pane.list(); },
                           [&pane]() -> QWidget* {
                               ContentView& page = pane.content();
                               // Until the engine has started there is no page to focus, and null
                               // tells the cycle so.
                               return page.engineStarted() ? page.browser() : nullptr;
                           }});

    QTreeView* tvChannels = left.channels()->view();
    // Widget context makes a key work only while that very widget has the focus, so the tree and
    // the headers can each give Enter their own meaning. Return and the keypad's Enter are
    // different keys in Qt, so callers list both.
    const auto onKeys = [window](QWidget* widget, std::initializer_list<int> keys, auto&& run) {
        for (int key : keys) {
            auto* shortcut = new QShortcut(QKeySequence(key), widget, nullptr, nullptr, Qt::WidgetShortcut);
            QObject::connect(shortcut, &QShortcut::activated, window, run);
        }
    };
    onKeys(tvChannels, {Qt::Key_Return, Qt::Key_Enter}, [&pane] { pane.list()->setFocus(Qt::OtherFocusReason); });
    onKeys(pane.list(), {Qt::Key_Return, Qt::Key_Enter}, [&pane] {
        ContentView& page = pane.content();
        // Without a current row or a started engine, Enter leaves the focus in the list.
        if (pane.list()->currentIndex().isValid() && page.engineStarted())
            page.browser()->setFocus(Qt::OtherFocusReason);
    });
    onKeys(pane.list(), {Qt::Key_Space}, [&pane, &actions] {
        // A negative position means no current row. The row then stays null, and although a mark
        // action is still picked, the test below keeps it from being triggered.
        const int current = pane.headers().currentPosition();
        const HeaderRow* row = current >= 0 ? &pane.headers().row(current) : nullptr;
        QAction* mark = row && row->unread ? actions.acMarkAsRead : actions.acMarkAsUnread;
        if (row && mark->isEnabled())
            mark->trigger();
    });
    // In widget context the action answers F2 only in widgets it was added to, which is why it is
    // added to the tree below.
    actions.acRename->setShortcut(QKeySequence(Qt::Key_F2));
    actions.acRename->setShortcutContext(Qt::WidgetShortcut);
    tvChannels->addAction(actions.acRename);

    // The zoom works from anywhere in the window and is kept for the next start.
    const auto zoomBy = [&pane, &folders](int direction) {
        ContentView& page = pane.content();
        // Direction is 1 for larger, -1 for smaller and 0 for Ctrl+0. When step() returns the
        // present percentage, nothing is set or written.
        const int percent = zoom::step(page.zoomPercent(), direction);
        if (percent == page.zoomPercent())
            return;
        page.setZoomPercent(percent);
        try {
            IniFile ini(folders.dataFile(QStringLiteral("config.ini")));
            settings::writeInt(ini, settings::key::seZoom, percent);
        } catch (const std::exception&) {
            // The zoom still applies; only the next start will not have it.
        }
    };
    // Ctrl with the equals key also enlarges, because on many keyboards plus shares that key and
    // would need Shift.
    const std::initializer_list<std::pair<QKeyCombination, int>> zoomKeys{{Qt::CTRL | Qt::Key_Plus, 1},
                                                                          {Qt::CTRL | Qt::Key_Equal, 1},
                                                                          {Qt::CTRL | Qt::Key_Minus, -1},
                                                                          {Qt::CTRL | Qt::Key_0, 0}};
    for (const auto& [keys, direction] : zoomKeys) {
        auto* shortcut = new QShortcut(QKeySequence(keys), window);
        // The direction is copied into each handler, since the loop's variables are gone when the
        // key is pressed.
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [zoomBy, direction = direction] { zoomBy(direction); });
    }
}
