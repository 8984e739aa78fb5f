/*
 * Checks keyboard focus order with one data row per dialog state: a factory for the dialog, the
 * object names of its controls in expected order, and text to type first. For each row the test
 * builds and activates the dialog, focuses the first control, types, then compares walks made with
 * real key presses, forward and back, with the list. The settings and wizard factories use the
 * shared parts, so these must be created before the first row runs.
 */
#include "Downloader.h"
#include "PasswordVault.h"
#include "SyncReport.h"
#include "TestFolders.h"
#include "TfmAboutFrm.h"
#include "TfmConfigFrm.h"
#include "TfmEditChannelFrm.h"
#include "TfmNewChannelFrm.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

// Tab and Shift+Tab through each dialog as a keyboard user does: the focus visits every control
// in reading order and comes back to where it started.
class TestTabOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tabVisitsEveryControlInOrder_data();
    void tabVisitsEveryControlInOrder();
};

namespace {

using DialogMaker = std::function<std::unique_ptr<QWidget>(TestFolders&)>;

// What the dialogs work with, alive for the whole run and gone before the application.
struct Parts
{
    // Declared before the downloader, which takes its address; members are destroyed in reverse
    // order, so the report outlives it.
    SyncReport report;
    Downloader http{&report};
    ChannelTree tree;
    std::unique_ptr<PasswordVault> vault;
};
std::unique_ptr<Parts> parts;

std::unique_ptr<QWidget> settingsDialog(TestFolders& folders)
{
    // Assigning a new vault destroys the one from an earlier call, so a dialog built on that one
    // must be gone by then.
    parts->vault = std::make_unique<PasswordVault>(folders.configFolder() + QStringLiteral("password.key"));
    return std::make_unique<TfmConfigFrm>(folders.root() + QStringLiteral("config.ini"), *parts->vault);
}

std::unique_ptr<QWidget> wizard(TestFolders& folders)
{
    auto form =
        std::make_unique<TfmNewChannelFrm>(parts->http, MakeTreeSink(parts->tree), folders.root(), folders.root());
    // Jumps straight to the page under test instead of pressing buttons to get there.
    form->findChild<QTabWidget*>(QStringLiteral("pgMain"))->setCurrentIndex(TfmNewChannelFrm::tsEnterName);
    return form;
}

// Where the focus goes on each of count presses of key, as object names (a tab widget's bar by
// its class: it has no name of its own).
QStringList walk(QWidget& form, Qt::Key key, int count)
{
    QStringList visited;
    for (int i = 0; i < count; ++i) {
        // Each press goes to whichever widget has the focus now, so the walk follows the dialog's
        // own moves. Qt reports Shift+Tab as Key_Backtab with Shift held.
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        const QWidget* focus = QApplication::focusWidget();
        // A widget is not its own ancestor, so focus on the form itself counts as outside too.
        if (!focus || !form.isAncestorOf(focus))
            visited << QStringLiteral("<outside>");
        else
            visited << (focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                                      : focus->objectName());
    }
    return visited;
}

} // namespace

void TestTabOrder::initTestCase()
{
    parts = std::make_unique<Parts>();
}

void TestTabOrder::cleanupTestCase()
{
    // Left to static destruction, the parts would outlive the application object.
    parts.reset();
}

void TestTabOrder::tabVisitsEveryControlInOrder_data()
{
    QTest::addColumn<DialogMaker>("make");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("typed"); // into the first control once the dialog is up

    // The explicit DialogMaker matters: the type streamed in must match the column's type, and a
    // bare function or lambda would not.
    QTest::newRow("settings") << DialogMaker(settingsDialog)
                              << QStringList{"seInterval",    "cbUpdates",   "cbBalloon",       "cbSyncAtStart",
                                             "edProxyServer", "edProxyUser", "edProxyPassword", "cbEnableProxy",
                                             "edProxyPort",   "cbKeepItems", "seKeepDays",      "seKeepCap",
                                             "cbAutorun",     "cbCloseAction", "btCancel",      "btOK"}
                              << QString();
    QTest::newRow("wizard, no address yet")
        << DialogMaker(wizard) << QStringList{"edURL", "edUserName", "edPassword", "cbBalloonAlerts", "btCancel", "QTabBar"}
        << QString();
    QTest::newRow("wizard with an address")
        << DialogMaker(wizard)
        << QStringList{"edURL", "edUserName", "edPassword", "cbBalloonAlerts", "btNext", "btCancel", "QTabBar"}
        << QStringLiteral("http://127.0.0.1:9/kanal.xml");
    // Its buttons are reached by Enter, Escape and their mnemonics.
    QTest::newRow("properties") << DialogMaker([](TestFolders&) {
        return std::make_unique<TfmEditChannelFrm>(nullptr, QLocale::c());
    }) << QStringList{"edName",    "edURL",         "cbEnabled",  "cbBalloonAlerts", "rbIntervalDefault", "cbKeepItems",
                      "seKeepCap", "mmDescription", "edUserName", "edPassword",      "lbCopyRight"}
                                << QString();
    QTest::newRow("about")
        << DialogMaker([](TestFolders&) { return std::make_unique<TfmAboutFrm>(QStringLiteral("Firma")); })
        << QStringList{"reLicense", "meEdition", "btClose"} << QString();
}

void TestTabOrder::tabVisitsEveryControlInOrder()
{
    QFETCH(DialogMaker, make);
    QFETCH(QStringList, order);
    QFETCH(QString, typed);
    // Declared before the form, so the folders are destroyed after the dialog that was given paths
    // in them.
    TestFolders folders;
    std::unique_ptr<QWidget> form = make(folders);
    form->show();
    QApplication::setActiveWindow(form.get());
    // QApplication::focusWidget() reports a widget only in the active window, so the focus checks
    // below must wait for this.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QWidget* first = form->findChild<QWidget*>(order.constFirst());
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), first);
    // An empty text presses no keys.
    QTest::keyClicks(first, typed);

    QStringList forward = order;
    // Focus already sits on the first control: for a, b, c three Tabs visit b, c, a. Ending on a
    // also gives the backward walk its starting point.
    forward.append(forward.takeFirst()); // round to the start
    QCOMPARE(walk(*form, Qt::Key_Tab, int(order.size())), forward);
    QStringList backward = order;
    // From a, three steps back visit c, b, a, which is the plain reverse with no rotation.
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(walk(*form, Qt::Key_Backtab, int(order.size())), backward);
}

QTEST_MAIN(TestTabOrder)
#include "tst_taborder.moc"
