/*
 * Sends key presses to the main window and checks where the focus lands and what the keys change:
 * read marks, names, removed channels, the rows on view and the page zoom. Some tests use Window,
 * which opens the form over one channel with a store; those that need another tree build their own
 * fixture and form. Either way the window is made active first, because the keys go to the widget
 * that has the focus. The web engine starts late, so tests that need a page wait for it with a
 * long timeout.
 */
#include "ContentView.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "TfmMainFrm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

// The main window with the keyboard alone.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void f6MovesBetweenThePanes_data();
    void f6MovesBetweenThePanes();
    void enterGoesOnFromChannelToRowsToPage();
    void spaceTurnsTheReadMarkOver();
    void f2RenamesAndDelRemovesATreeNode();
    void focusStaysInTheTreeWhileAChannelSynchronises_data();
    void focusStaysInTheTreeWhileAChannelSynchronises();
    void ctrlPlusMinusAndZeroZoomThePagesAndTheZoomIsKept();

private:
    // A window over one channel with its store, active so that its keys reach it.
    struct Window
    {
        // Declared before form, so the form is destroyed first and the fixture's files outlast it.
        MainWindowFixture fixture;
        std::unique_ptr<TfmMainFrm> form;

        // Saves the files before making the form from them. On false the form may still be null,
        // so callers check the result before they use child().
        bool open()
        {
            if (!fixture.saveOneChannelWithStore())
                return false;
            form = std::make_unique<TfmMainFrm>(fixture.options());
            form->show();
            QApplication::setActiveWindow(form.get());
            return form->created() && QTest::qWaitForWindowActive(form.get());
        }
        template <typename T = QWidget> T* child(const char* name) const
        {
            return form->findChild<T*>(QLatin1String(name));
        }
    };

    // No wait for the event loop to idle: the enable rules follow the choice at once, as a key
    // pressed right after an arrow key needs.
    static bool enabled(Window& window, const char* command) { return window.child<QAction>(command)->isEnabled(); }

    static QString paneWithFocus(TfmMainFrm& form)
    {
        const QWidget* focus = QApplication::focusWidget();
        // The focus may sit on a widget inside a pane, as with an editor in the tree, so a pane
        // that contains it counts too. Any other widget is returned by its object name in angle
        // brackets, which lets a failed comparison show where the focus went.
        for (const char* name : {"tvChannels", "lvArchiveCategories", "lvHeaders", "wbContent"}) {
            const QWidget* pane = form.findChild<QWidget*>(QLatin1String(name));
            if (pane && focus && (pane == focus || pane->isAncestorOf(focus)))
                return QLatin1String(name);
        }
        return focus ? QStringLiteral("<%1>").arg(focus->objectName()) : QStringLiteral("<none>");
    }

    static QStringList press(TfmMainFrm& form, Qt::KeyboardModifiers modifiers, int count)
    {
        QStringList visited;
        for (int i = 0; i < count; ++i) {
            // The focused widget is looked up anew for each press because the press before has
            // moved the focus. Some widget must have it, as keyClick needs a receiver.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
            visited << paneWithFocus(form);
        }
        return visited;
    }
};

void TestKeyboard::f6MovesBetweenThePanes_data()
{
    QTest::addColumn<bool>("archiveTab");
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<QStringList>("round"); // from where the focus starts, in F6's order

    // The page joins the round once the engine shows one; before, there is nothing to focus.
    QTest::newRow("no page yet") << false << false << QStringList{"tvChannels", "lvHeaders"};
    QTest::newRow("a page on view") << false << true << QStringList{"tvChannels", "lvHeaders", "wbContent"};
    // On this tab the archive categories take the place of the channel tree as the first pane.
    QTest::newRow("archive tab") << true << false << QStringList{"lvArchiveCategories", "lvHeaders"};
}

void TestKeyboard::f6MovesBetweenThePanes()
{
    QFETCH(bool, archiveTab);
    QFETCH(bool, withStore);
    QFETCH(QStringList, round);

    MainWindowFixture fixture;
    ChannelTree tree;
    tree.addChannel(tree.root(), QStringLiteral("Kanał"), MainWindowFixture::record(1));
    QVERIFY(fixture.saveTree(tree));
    if (withStore)
        QVERIFY(TestFolders::writeFile(fixture.storePath(1), MainWindowFixture::rssStore(1)));
    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* left = form.findChild<QTabWidget*>(QStringLiteral("pcLeftPanel"));
    QVERIFY(left);
    left->setCurrentIndex(archiveTab ? 1 : 0);
    auto* content = form.findChild<ContentView*>(QStringLiteral("pnContent"));
    QVERIFY(content);
    // With a store, the page has to be visible before F6 is pressed, or the round would be one
    // pane short. Without one, the engine must not have started, as a page would add a pane.
    if (withStore)
        QTRY_VERIFY_WITH_TIMEOUT(content->engineStarted() && content->browser()->isVisible(), 20000);
    else
        QVERIFY(!content->engineStarted());

    form.findChild<QWidget*>(round.constFirst())->setFocus(Qt::OtherFocusReason);
    QCOMPARE(paneWithFocus(form), round.constFirst());
    // press notes the pane after each key, so the starting pane comes last. The round tvChannels,
    // lvHeaders, wbContent is expected as lvHeaders, wbContent, tvChannels.
    QStringList forward = round;
    forward.append(forward.takeFirst());
    QCOMPARE(press(form, Qt::NoModifier, int(round.size())), forward);
    // Shift+F6 walks the same round backwards.
    QStringList backward = round;
    // The forward round has ended where it began, so going back from tvChannels visits wbContent,
    // lvHeaders, tvChannels: the plain reverse, with no rotation.
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(press(form, Qt::ShiftModifier, int(round.size())), backward);
}

void TestKeyboard::enterGoesOnFromChannelToRowsToPage()
{
    Window window;
    QVERIFY(window.open());
    auto* channels = window.child<QTreeView>("tvChannels");
    auto* rows = window.child<QTreeView>("lvHeaders");
    channels->setFocus(Qt::OtherFocusReason);
    // The channel is the first child of the first top-level row, hence the nested index.
    channels->setCurrentIndex(channels->model()->index(0, 0, channels->model()->index(0, 0)));
    QTRY_COMPARE(rows->model()->rowCount(), 3);

    QTest::keyClick(channels, Qt::Key_Return);
    QCOMPARE(paneWithFocus(*window.form), QStringLiteral("lvHeaders"));
    rows->setCurrentIndex(rows->model()->index(1, 0));
    auto* content = window.child<ContentView>("pnContent");
    // The page can take the focus only once its view is visible, so the key has to wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(content->engineStarted() && content->browser()->isVisible(), 20000);
    // Key_Enter is the keypad's key and Key_Return the main one, so the two steps cover both.
    QTest::keyClick(rows, Qt::Key_Enter);
    QCOMPARE(paneWithFocus(*window.form), QStringLiteral("wbContent"));
}

void TestKeyboard::spaceTurnsTheReadMarkOver()
{
    Window window;
    QVERIFY(window.open());
    auto* channels = window.child<QTreeView>("tvChannels");
    auto* rows = window.child<QTreeView>("lvHeaders");
    channels->setCurrentIndex(channels->model()->index(0, 0, channels->model()->index(0, 0)));
    QTRY_COMPARE(rows->model()->rowCount(), 3);
    rows->setFocus(Qt::OtherFocusReason);
    rows->setCurrentIndex(rows->model()->index(2, 0)); // Gamma 1, unread
    // Looks the row up in the model at each call, so it gives the present mark and not a copy from
    // before the key press.
    const auto unread = [&] {
        return qobject_cast<const HeaderListModel*>(rows->model())->row(rows->currentIndex().row()).unread;
    };
    QVERIFY(unread());
    QVERIFY(enabled(window, "acMarkAsRead"));
    QTest::keyClick(rows, Qt::Key_Space);
    QVERIFY(!unread());
    // The enabled command has changed along with the mark, with no wait in between.
    QVERIFY(enabled(window, "acMarkAsUnread"));
    QTest::keyClick(rows, Qt::Key_Space);
    QVERIFY(unread());
}

void TestKeyboard::f2RenamesAndDelRemovesATreeNode()
{
    Window window;
    QVERIFY(window.open());
    auto* channels = window.child<QTreeView>("tvChannels");
    // A plain QModelIndex is not kept up to date when rows change. Renaming leaves the row in
    // place, and the index is not used after the removal.
    const QModelIndex channel = channels->model()->index(0, 0, channels->model()->index(0, 0));
    channels->setFocus(Qt::OtherFocusReason);
    channels->setCurrentIndex(channel);

    QVERIFY(enabled(window, "acRename"));
    QTest::keyClick(channels, Qt::Key_F2);
    // The editor is found through the focus; the ancestor check makes sure it belongs to the tree
    // and is not another line edit of the window.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(editor && channels->isAncestorOf(editor), "no name editor in the tree");
    // The typed text has to replace the old name, not join it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Nowa nazwa"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(channels->model()->data(channel, Qt::EditRole).toString(), QStringLiteral("Nowa nazwa"));

    // Set before the key is sent, because the question comes up while the key is being handled.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QVERIFY(enabled(window, "acRemoveTreeItem"));
    QTest::keyClick(channels, Qt::Key_Delete);
    QTRY_COMPARE(channels->model()->rowCount(channels->model()->index(0, 0)), 0);
    // Removing the channel deletes its store from the disk as well.
    QVERIFY(!QFile::exists(window.fixture.storePath(1)));
}

// A channel synchronised from the tree (chosen without a store, or by "Synchronizuj kanał")
// leaves the focus in the tree: arrows and Del still act on the channels.
void TestKeyboard::focusStaysInTheTreeWhileAChannelSynchronises_data()
{
    QTest::addColumn<bool>("byCommand"); // else the arrow key reaches a channel without a store
    QTest::newRow("arrow-to-a-channel-without-a-store") << false;
    QTest::newRow("sync-channel-command") << true;
}

void TestKeyboard::focusStaysInTheTreeWhileAChannelSynchronises()
{
    QFETCH(bool, byCommand);
    HttpTestServer server;
    // Two items here against three in the first channel's store, so the row count tells which
    // channel is on view.
    server.setEndpoint("/b.xml", HttpTestServer::ok("<rss version=\"2.0\"><channel><title>B</title>"
                                                    "<item><title>B 1</title></item><item><title>B 2</title></item>"
                                                    "</channel></rss>"));
    MainWindowFixture fixture;
    ChannelTree tree;
    tree.addChannel(tree.root(), QStringLiteral("Pierwszy"), MainWindowFixture::record(1));
    // This channel gets no store file, so choosing it makes the window fetch the feed.
    tree.addChannel(tree.root(), QStringLiteral("Drugi"), MainWindowFixture::record(2, server.url("/b.xml")));
    QVERIFY(fixture.saveTree(tree));
    QVERIFY(TestFolders::writeFile(fixture.storePath(1), MainWindowFixture::rssStore(1)));
    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* channels = form.findChild<QTreeView*>(QStringLiteral("tvChannels"));
    auto* rows = form.findChild<QTreeView*>(QStringLiteral("lvHeaders"));
    // The test has chosen nothing yet: the first channel is on view from the start, and the arrow
    // key goes on from there to the second.
    QTRY_COMPARE(rows->model()->rowCount(), 3);
    channels->setFocus(Qt::MouseFocusReason);

    QTest::keyClick(channels, Qt::Key_Down);
    if (byCommand) {
        QTRY_COMPARE(rows->model()->rowCount(), 2);
        QCOMPARE(paneWithFocus(form), QStringLiteral("tvChannels"));
        QAction* sync = form.findChild<QAction*>(QStringLiteral("acSyncSelected"));
        QTRY_VERIFY(sync->isEnabled());
        sync->trigger();
        // Compared without waiting, so the request must have reached the server by the time
        // trigger returns. The first hit came from the arrow key and the second from the command.
        QCOMPARE(server.hits("/b.xml"), 2);
    }

    QTRY_COMPARE(rows->model()->rowCount(), 2);
    QCOMPARE(server.hits("/b.xml"), byCommand ? 2 : 1);
    QCOMPARE(paneWithFocus(form), QStringLiteral("tvChannels"));
}

void TestKeyboard::ctrlPlusMinusAndZeroZoomThePagesAndTheZoomIsKept()
{
    Window window;
    QVERIFY(window.open());
    auto* content = window.child<ContentView>("pnContent");
    QTRY_VERIFY_WITH_TIMEOUT(content->engineStarted(), 20000);
    // Reads the file anew at each call. -1 stands for a missing entry, which no expected
    // percentage can match.
    const auto stored = [&] {
        return IniFile(window.fixture.data() + "config.ini")
            .readInteger(QStringLiteral("config"), QStringLiteral("seZoom"), -1);
    };
    // From whichever pane has the focus.
    window.child<QWidget>("tvChannels")->setFocus(Qt::OtherFocusReason);
    // Each press goes on from the one before: up to 110 and 125, back to 110, reset to 100 and
    // down to 90. Ctrl with = zooms in just like plus. The last value is not 100, so the restart
    // below cannot pass with an unzoomed page.
    const QList<std::pair<QKeyCombination, int>> presses{{Qt::CTRL | Qt::Key_Plus, 110},
                                                         {Qt::CTRL | Qt::Key_Equal, 125},
                                                         {Qt::CTRL | Qt::Key_Minus, 110},
                                                         {Qt::CTRL | Qt::Key_0, 100},
                                                         {Qt::CTRL | Qt::Key_Minus, 90}};
    for (const auto& [keys, percent] : presses) {
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        QCOMPARE(content->zoomPercent(), percent);
        QCOMPARE(content->browser()->zoomFactor(), percent / 100.0);
        // The zoom is stored with each press and does not wait for the window to close.
        QCOMPARE(stored(), percent);
    }

    // The next start shows its pages at the kept zoom.
    window.form.reset();
    // The old form is already gone, so the new one can know the zoom only from what was stored.
    window.form = std::make_unique<TfmMainFrm>(window.fixture.options());
    QVERIFY(window.form->created());
    window.form->show();
    // The former pointer belonged to the destroyed form and has to be fetched again.
    content = window.child<ContentView>("pnContent");
    // The kept zoom is known before the engine runs; the browser's own factor is checked once it
    // has started.
    QCOMPARE(content->zoomPercent(), 90);
    QTRY_VERIFY_WITH_TIMEOUT(content->engineStarted(), 20000);
    QCOMPARE(content->browser()->zoomFactor(), 0.9);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
