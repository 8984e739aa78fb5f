#include "ContentView.h"
#include "MainWindowFixture.h"
#include "TfmMainFrm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QWebEngineView>

#include <algorithm>

// The main window with the keyboard alone.
class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void f6MovesBetweenThePanes_data();
    void f6MovesBetweenThePanes();

private:
    static QString paneWithFocus(TfmMainFrm& form)
    {
        const QWidget* focus = QApplication::focusWidget();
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
    if (withStore)
        QTRY_VERIFY_WITH_TIMEOUT(content->engineStarted() && content->browser()->isVisible(), 20000);
    else
        QVERIFY(!content->engineStarted());

    form.findChild<QWidget*>(round.constFirst())->setFocus(Qt::OtherFocusReason);
    QCOMPARE(paneWithFocus(form), round.constFirst());
    QStringList forward = round;
    forward.append(forward.takeFirst());
    QCOMPARE(press(form, Qt::NoModifier, int(round.size())), forward);
    // Shift+F6 walks the same round backwards.
    QStringList backward = round;
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(press(form, Qt::ShiftModifier, int(round.size())), backward);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
