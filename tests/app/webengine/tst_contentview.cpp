#include "ContentView.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "ItemStore.h"
#include "LocalFileGuard.h"
#include "MainWindowFixture.h"
#include "PageText.h"
#include "ReadingPane.h"
#include "TfmMainFrm.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// An item whose description tries to run a script and to read a local file.
QByteArray hostileStore(const QString& secretPath)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
           "<rss version=\"2.0\"><channel><title>Kanał</title>\n"
           "<item GUID=\"{10000000-0000-4000-8000-000000000001}\"><title>Zwykła wiadomość</title>"
           "<description>&lt;p&gt;Treść pierwsza&lt;/p&gt;</description><unread>1</unread></item>\n"
           "<item GUID=\"{20000000-0000-4000-8000-000000000002}\"><title>Wrogi wpis</title>"
           "<description>&lt;p id=\"tresc\"&gt;Treść&lt;/p&gt;"
           "&lt;script&gt;document.title='pwned';document.getElementById('tresc').textContent='SKRYPT';"
           "&lt;/script&gt;&lt;img src=\"file://" +
           secretPath.toUtf8() +
           "\"&gt;</description><unread>1</unread></item>\n"
           "</channel></rss>\n";
}

// An Atom feed whose entry carries XHTML content with a script and a javascript: link.
const QByteArray kAtomFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">"
    "<title>Kanał Atom</title><id>urn:kanal</id><updated>2026-12-01T10:00:00Z</updated>"
    "<entry><title type=\"html\">Wpis &lt;i&gt;z Atomu&lt;/i&gt;</title><id>urn:wpis:1</id>"
    "<link href=\"javascript:alert(1)\"/><updated>2026-12-01T10:00:00Z</updated>"
    "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p id=\"tresc\">Treść z <b>Atomu</b></p>"
    "<script>document.title='pwned';document.getElementById('tresc').textContent='SKRYPT';</script></div>"
    "</content></entry></feed>\n";

} // namespace

// The content view with the real engine: the selected row's item rendered from its store through
// the shipped style sheet, Back/Forward rules, and a hostile item kept in its place.
class TestContentView : public QObject
{
    Q_OBJECT

private slots:
    void rendersSelectedItemSafely();
    void rendersAnAtomBornItem();
};

void TestContentView::rendersSelectedItemSafely()
{
    MainWindowFixture fixture;
    const QString secret = fixture.folders.root() + "secret.png";
    QVERIFY(TestFolders::writeFile(secret, "not for feeds"));
    ChannelTree tree;
    tree.addChannel(tree.root(), "Kanał", MainWindowFixture::record(1));
    QVERIFY(fixture.saveTree(tree));
    QVERIFY(TestFolders::writeFile(fixture.storePath(1), hostileStore(secret)));

    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWebEngineView* view = form.readingPane().content().browser();

    // The first show puts the only channel on view with its first row (by title: "Wrogi wpis").
    auto* rows = form.findChild<QTreeView*>("lvHeaders");
    QCOMPARE(rowCount(rows), 2);
    QTRY_VERIFY_WITH_TIMEOUT(pageText(view->page()).contains("Wrogi wpis"), 20000);
    QVERIFY(!form.readingPane().content().backButton()->isEnabled());
    QVERIFY(!form.readingPane().content().forwardButton()->isEnabled());

    const QString text = pageText(view->page());
    QVERIFY(text.contains("Treść"));
    QVERIFY(!text.contains("Zwykła wiadomość"));
    QVERIFY(!text.contains("SKRYPT"));
    QVERIFY(view->page()->title() != QLatin1String("pwned"));
    QTRY_VERIFY_WITH_TIMEOUT(!form.readingPane().content().fileGuard()->blocked().isEmpty(), 5000);
    QVERIFY(form.readingPane().content().fileGuard()->blocked().constFirst().endsWith("secret.png"));

    // Another row renders the other item.
    selectRow(rows, 1);
    QTRY_VERIFY_WITH_TIMEOUT(pageText(view->page()).contains("Treść pierwsza"), 20000);

    // Leaving the item pages for the web brings Back and Forward to life; the next item kills them.
    HttpTestServer server;
    server.setEndpoint("/strona.html", HttpTestServer::ok("<html><body>Strona w sieci</body></html>", "text/html"));
    view->load(QUrl(server.url("/strona.html")));
    QTRY_VERIFY_WITH_TIMEOUT(pageText(view->page()).contains("Strona w sieci"), 20000);
    QVERIFY(form.readingPane().content().backButton()->isEnabled());
    QVERIFY(form.readingPane().content().forwardButton()->isEnabled());
    selectRow(rows, 0);
    QTRY_VERIFY_WITH_TIMEOUT(pageText(view->page()).contains("Wrogi wpis"), 20000);
    QVERIFY(!form.readingPane().content().backButton()->isEnabled());
}

void TestContentView::rendersAnAtomBornItem()
{
    MainWindowFixture fixture;
    ChannelTree tree;
    tree.addChannel(tree.root(), "Kanał Atom", MainWindowFixture::record(1));
    QVERIFY(fixture.saveTree(tree));
    // Stored as a synchronisation stores it.
    const QString download = fixture.storePath(1) + QStringLiteral(".download");
    QVERIFY(TestFolders::writeFile(download, kAtomFeed));
    const MergeResult merge = mergeDownloadedFile(download, {}, false, {}, QStringLiteral("http://atom.example/feed"));
    QVERIFY2(merge.ok, qPrintable(merge.error));
    QVERIFY(replaceStore(download, fixture.storePath(1)));

    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWebEngineView* view = form.readingPane().content().browser();
    auto* rows = form.findChild<QTreeView*>("lvHeaders");
    QCOMPARE(rowCount(rows), 1);
    QCOMPARE(rows->model()->index(0, 0).data().toString(), QStringLiteral("Wpis z Atomu"));
    QTRY_VERIFY_WITH_TIMEOUT(pageText(view->page()).contains("Treść z Atomu"), 20000);
    QVERIFY(!pageText(view->page()).contains("SKRYPT"));
    QVERIFY(view->page()->title() != QLatin1String("pwned"));
}

QTEST_MAIN(TestContentView)
#include "tst_contentview.moc"
