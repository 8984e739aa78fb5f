/*
 * Turns small feeds in several formats into channel stores and checks, in a running web engine,
 * where the links, pictures and enclosures of the item pages lead. A data row gives a feed and the
 * absolute addresses expected from it. The test puts the feed through the merge, lists its one
 * item through ChannelStoreSource and opens the address the source returns in a ContentView.
 * Scripts run in the page then read back the resolved addresses. This is done twice in one data
 * folder, first with the item's own page and then with that page blocked, and both renderings must
 * match.
 */
#include "BaseFolder.h"
#include "ChannelStoreSource.h"
#include "ContentView.h"
#include "HttpTestServer.h"
#include "ItemPage.h"
#include "ItemStore.h"
#include "PageText.h"
#include "TestFolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <optional>

namespace {

const QString kChannel = QStringLiteral("{00000000-0000-4000-8000-0000000000A1}");
// The feed lies one folder deep, so "img/b.png" and "/img/b.png" lead to different places. The
// address serves as the base for resolving; the feed's bytes come from the data row, not from the
// server.
const QString kFeedPath = QStringLiteral("/kanal/feed.xml");

// The width of 3 pixels matters: the test reads it back as naturalWidth to tell a loaded picture
// from a failed one.
QByteArray png()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A script in the program's own world: the page's own scripts stay off.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    // The optional tells "not answered yet" from an answer that is itself an invalid QVariant, as
    // a script that throws or returns undefined gives.
    std::optional<QVariant> result;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) { result = value; });
    // The answer arrives through the event loop, so the wait has to keep it running. After 20
    // seconds a text comes back that equals none of the expected values, and the caller's
    // comparison fails with it on show.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
        return QStringLiteral("(no answer)");
    return *result;
}

} // namespace

// Item pages lie in the data folder, but what a feed sends relative to its site resolves there:
// pictures load from the feed's server and links lead to it, from both routes of the page (the
// item alone, and the store where that cannot be written). Each enclosure is listed as a link.
class TestItemPageLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolvesWhereTheFeedMeant_data();
    void resolvesWhereTheFeedMeant();

private:
    // One server lives through the data rows, so its address stays the same from initTestCase()
    // on.
    HttpTestServer m_server;
};

void TestItemPageLinks::initTestCase()
{
    QVERIFY(m_server.isListening());
    // These are the paths named in the image column. The same picture is served at each, so its
    // width proves that it loaded and the hit count proves from which path.
    for (const QString path : {"/img/a.png", "/kanal/img/b.png", "/blog/img/c.png"})
        m_server.setEndpoint(path, HttpTestServer::ok(png(), "image/png"));
}

void TestItemPageLinks::resolvesWhereTheFeedMeant_data()
{
    // Addresses on the server are written "@/path".
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("link");           // the heading's; empty: none
    QTest::addColumn<QString>("contentLink");    // the first link of the content
    QTest::addColumn<QString>("image");          // the content's picture
    QTest::addColumn<QStringList>("enclosures"); // "address text" of each

    QTest::newRow("rss2-relative-to-the-site")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Kanał</title>
            <link>/</link><item><title>Dziesiąty</title><link>/artykul/10.html</link>
            <description>&lt;p&gt;&lt;a href="11.html"&gt;dalej&lt;/a&gt; &lt;img src="/img/a.png"&gt;&lt;/p&gt;</description>
            <enclosure url="/media/odcinek-12.mp3" type="audio/mpeg" length="1572864"/>
            <enclosure url="@/media/Program%20audycji.pdf" type="application/pdf" length="640"/>
            </item></channel></rss>)")
        << "@/artykul/10.html"
        << "@/artykul/11.html"
        << "/img/a.png"
        << QStringList{"@/media/odcinek-12.mp3 odcinek-12.mp3 audio/mpeg · 1,5 MB",
                       "@/media/Program%20audycji.pdf Program audycji.pdf application/pdf · 640 B"};
    // With no link in the item or the channel, the feed's own address is the base: from
    // /kanal/feed.xml, "../o.html" gives /o.html and "img/b.png" gives /kanal/img/b.png.
    QTest::newRow("rss2-without-a-link-against-the-feed")
        << QByteArray(R"(<rss version="2.0"><channel><title>Kanał</title><item><title>Bez odnośnika</title>
            <description><![CDATA[<a href="../o.html">o</a><img src="img/b.png">]]></description>
            </item></channel></rss>)")
        << ""
        << "@/o.html"
        << "/kanal/img/b.png" << QStringList{};
    // The item's link is expected under /kanal/, so it resolves against the feed's address
    // although the channel's link is "/". The query-only "?strona=2" keeps the whole path of the
    // item's address.
    QTest::newRow("rdf-relative-link")
        << QByteArray(
               R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">
            <channel rdf:about="x"><title>RDF</title><link>/</link></channel>
            <item rdf:about="y"><title>Wpis</title><link>wpis/1.html</link>
            <description>&lt;a href="?strona=2"&gt;2&lt;/a&gt;&lt;img src="/img/a.png"&gt;</description></item></rdf:RDF>)")
        << "@/kanal/wpis/1.html"
        << "@/kanal/wpis/1.html?strona=2"
        << "/img/a.png" << QStringList{};
    // Each xml:base resolves against the one outside it: /blog/, then /blog/2024/ for the entry,
    // then /blog/img/ for the content. So "../media/a.ogg" in the entry becomes /blog/media/a.ogg,
    // and "c.png" in the content becomes /blog/img/c.png.
    QTest::newRow("atom-xml-base-chain")
        << QByteArray(R"(<feed xmlns="http://www.w3.org/2005/Atom" xml:base="@/blog/"><title>Blog</title>
            <entry xml:base="2024/"><title>Wpis</title><id>urn:1</id><link href="wpis.html"/>
            <link rel="enclosure" href="../media/a.ogg" type="audio/ogg" length="2048"/>
            <content type="html" xml:base="../img/">&lt;a href="/o.html"&gt;o&lt;/a&gt;&lt;img src="c.png"&gt;</content>
            </entry></feed>)")
        << "@/blog/2024/wpis.html"
        << "@/o.html"
        << "/blog/img/c.png" << QStringList{"@/blog/media/a.ogg a.ogg audio/ogg · 2 kB"};
    // The second attachment gives no size, so its line ends after the type, with no separator left
    // over.
    QTest::newRow("json-feed-attachments")
        << QByteArray(R"({"version": "https://jsonfeed.org/version/1.1", "title": "J", "items": [{"id": "1",
            "url": "/wpis/7", "title": "Siódmy", "content_html": "<a href=\"8\">8</a><img src=\"/img/a.png\">",
            "attachments": [{"url": "@/media/x.mp3", "mime_type": "audio/mpeg", "size_in_bytes": 2048},
                            {"url": "@/media/y.opus", "mime_type": "audio/opus"}]}]})")
        << "@/wpis/7"
        << "@/wpis/8"
        << "/img/a.png" << QStringList{"@/media/x.mp3 x.mp3 audio/mpeg · 2 kB", "@/media/y.opus y.opus audio/opus"};
}

void TestItemPageLinks::resolvesWhereTheFeedMeant()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, link);
    QFETCH(QString, contentLink);
    QFETCH(QString, image);
    QFETCH(QStringList, enclosures);

    // The trailing slash is cut because the rows write "@/path" with a slash of their own.
    const QString root = m_server.url(QStringLiteral("/")).chopped(1);
    const auto onServer = [&root](QString text) { return text.replace(QLatin1Char('@'), root); };
    link = onServer(link);
    contentLink = onServer(contentLink);
    for (QString& enclosure : enclosures)
        enclosure = onServer(enclosure);
    // Every @ in the feed is replaced, so a feed in the data rows may use that character for the
    // server and for nothing else.
    feed.replace('@', root.toUtf8());

    // The store as a synchronisation makes it from the download.
    TestFolders folders;
    folders.installShippedData();
    const BaseFolder base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
    const QString feedAddress = m_server.url(kFeedPath);
    // The merge reads and leaves its result under the .tmp name; the store's own name is filled
    // just by replaceStore(), once the merge has reported success.
    const QString temp = base.dataFile(kChannel + QStringLiteral(".tmp"));
    QVERIFY(TestFolders::writeFile(temp, feed));
    const MergeResult merged = mergeDownloadedFile(temp, {}, false, {}, feedAddress);
    QVERIFY2(merged.ok, qPrintable(merged.error));
    QVERIFY(replaceStore(temp, base.dataFile(kChannel + QStringLiteral(".xml"))));

    ChannelStoreSource source(base);
    // The lambda holds feedAddress by reference, which works because feedAddress is declared
    // before source and so outlives it.
    source.setFeedAddresses([&](const QString& chGuid) { return chGuid == kChannel ? feedAddress : QString(); });
    QList<HeaderRow> rows;
    QCOMPARE(source.fill(kChannel, QStringLiteral("Kanał"), {}, false, false, rows), ChannelStoreSource::Fill::Listed);
    QCOMPARE(rows.size(), 1);

    // The page from memory; then the store itself, where the item's page cannot be written.
    QStringList pages;
    for (const QString& route : {itempage::fileName(), kChannel + QStringLiteral(".xml")}) {
        if (route != itempage::fileName()) {
            // A folder is put where the page's file would go, so the file can't be written and
            // page() has to fall back to the store. The file must go first, as mkpath() can't make
            // a folder over it; that remove() succeeds also proves the first pass wrote the page.
            QVERIFY(QFile::remove(base.dataFile(itempage::fileName())));
            QVERIFY(QDir().mkpath(base.dataFile(itempage::fileName())));
        }
        const std::optional<QUrl> url = source.page(rows[0]);
        QVERIFY(url);
        QCOMPARE(url->fileName(), route);
        ContentView view(base.data());
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The spy is attached before navigating, or an early completion would be missed.
        QSignalSpy completed(&view, &ContentView::pageCompleted);
        view.NavigateContent(*url);
        QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty() && view.engineStarted(), 30000);
        QWebEnginePage* page = view.browser()->page();

        // The picture came from the feed's server.
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(page, QStringLiteral(
                               "(i => i && i.complete ? i.naturalWidth : -1)(document.querySelector('.content img'))"))
                .toInt(),
            3, 20000);
        // The href property, unlike the attribute, is the address after resolving. A heading
        // without a link gives an empty text, which is what the row without a link expects.
        QCOMPARE(evaluate(page, QStringLiteral("(a => a ? a.href : '')(document.querySelector('h1 a'))")).toString(),
                 link);
        QCOMPARE(evaluate(page, QStringLiteral("document.querySelector('.content a').href")).toString(), contentLink);
        // A line is the resolved address, a space and the visible text of the list entry. An item
        // without enclosures gives an empty text, and SkipEmptyParts turns that into the empty
        // list instead of a list of one empty string.
        QCOMPARE(evaluate(page, QStringLiteral("Array.from(document.querySelectorAll('.enclosures li'), li => "
                                               "li.querySelector('a').href + ' ' + li.innerText).join('\\n')"))
                     .toString()
                     .split(u'\n', Qt::SkipEmptyParts),
                 enclosures);
        pages += pageText(page, true);
    }
    // Two views show the picture and the second may take it from a cache, so just a lower bound is
    // checked.
    QVERIFY(m_server.hits(image) >= 1);
    QCOMPARE(pages[0], pages[1]);
}

QTEST_MAIN(TestItemPageLinks)
#include "tst_itempagelinks.moc"
