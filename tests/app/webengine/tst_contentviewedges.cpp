#include "ContentPage.h"
#include "ContentView.h"
#include "MainWindowFixture.h"
#include "TfmMainFrm.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

// The content view at the edges of its use: the pointer leaving a link, and the smallest window.
class TestContentViewEdges : public QObject
{
    Q_OBJECT

private slots:
    void statusClearedWhenThePointerLeaves_data();
    void statusClearedWhenThePointerLeaves();
    void pageStaysReadableAtTheMinimumWindowSize();
};

void TestContentViewEdges::statusClearedWhenThePointerLeaves_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain link") << "http://127.0.0.1/strona" << "http://127.0.0.1/strona";
    // A link with a password never reaches the status bar, and it must not leave the previous one there.
    QTest::newRow("link with a password") << "http://127.0.0.1/a?user=jan&Password=tajne" << QString();
}

void TestContentViewEdges::statusClearedWhenThePointerLeaves()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);
    TestFolders folders;
    ContentView view(folders.appDataFolder());
    QSignalSpy status(&view, &ContentView::statusTextChanged);

    emit view.page()->linkHovered(QStringLiteral("http://127.0.0.1/poprzedni"));
    emit view.page()->linkHovered(link);
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.last().at(0).toString(), shown);

    // Straight out of the view from a link: the engine sends no empty hover of its own.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.browser(), &leave);
    QCOMPARE(status.last().at(0).toString(), QString());
    const qsizetype after = status.size();
    QCoreApplication::sendEvent(view.browser(), &leave);
    QCOMPARE(status.size(), after);
}

void TestContentViewEdges::pageStaysReadableAtTheMinimumWindowSize()
{
    MainWindowFixture fixture;
    QVERIFY(fixture.saveOneChannelWithStore());
    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.resize(form.minimumSize());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* content = form.findChild<ContentView*>(QStringLiteral("pnContent"));
    QVERIFY(content);
    const int line = content->fontMetrics().lineSpacing();
    QTRY_VERIFY2(content->browser()->height() >= 8 * line,
                 qPrintable(QStringLiteral("page %1 px high").arg(content->browser()->height())));
    // The headers list gave way but still shows a few rows.
    auto* rows = form.findChild<QAbstractItemView*>(QStringLiteral("lvHeaders"));
    QVERIFY(rows);
    QVERIFY2(rows->viewport()->height() >= 3 * line,
             qPrintable(QStringLiteral("list %1 px high").arg(rows->viewport()->height())));
}

QTEST_MAIN(TestContentViewEdges)
#include "tst_contentviewedges.moc"
