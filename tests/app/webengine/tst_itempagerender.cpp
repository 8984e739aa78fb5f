/*
 * Checks that an item cut out of its store and written as a page of its own renders to the same
 * markup as the store opened at that item. The helpers build RSS 2.0 and RSS 1.0 stores as text,
 * and the data rows vary them with size, entities, relative links and a repeated GUID. For each
 * item asked for, the working style sheet is written first, then the item's page, and two views
 * load the store and the page side by side. The parsed document stays open throughout, because the
 * item nodes belong to it.
 */
#include "BaseFolder.h"
#include "ChannelDocument.h"
#include "ContentUrls.h"
#include "ContentView.h"
#include "ItemAddresses.h"
#include "ItemPage.h"
#include "PageText.h"
#include "SaveFileCommit.h"
#include "TestFolders.h"
#include "WorkingStyleSheet.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <libxml/xpath.h>

#include <utility>

namespace {

const QString kChannel = QStringLiteral("{00000000-0000-4000-8000-000000000001}");

QByteArray itemGuid(int n)
{
    // The number is padded to the twelve digits of the last group, so 3 gives
    // {10000000-0000-4000-8000-000000000003}. An int has at most ten digits and so fits.
    return "{10000000-0000-4000-8000-" + QByteArray::number(n).rightJustified(12, '0') + "}";
}

// An RSS 2.0 store of count items; item n carries extra inside it.
QByteArray rss2Store(int count, const QByteArray& prolog = {}, const QByteArray& extra = {})
{
    // The prolog goes between the style sheet instruction and the root element, the place where
    // XML allows a DOCTYPE. Both prolog and extra are inserted as they stand and must be
    // well-formed.
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" "
                      "href=\"rss_xslt.xsl\"?>\n" +
                      prolog +
                      "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel>"
                      "<title>Kanał &amp; spółka</title><link>http://127.0.0.1/kanal</link>\n";
    for (int n = 1; n <= count; ++n) {
        // The item that gets extra is number count / 2 + 1: for 3 items that is 1 + 1 = 2, the one
        // the rows call middle. The other items stay plain.
        body += "<item GUID=\"" + itemGuid(n) + "\"><title>Wiadomość " + QByteArray::number(n) +
                "</title><link>http://127.0.0.1/" + QByteArray::number(n) +
                "</link><description>&lt;p&gt;Treść &lt;b&gt;numer&lt;/b&gt; " + QByteArray::number(n) +
                "&lt;/p&gt;</description><pubDate>2024-05-17</pubDate><dc:creator>Anna</dc:creator>" +
                (n == count / 2 + 1 ? extra : QByteArray()) + "<unread>1</unread></item>\n";
    }
    // The channel's picture follows the items and has a title and a url of its own.
    return body + "<image><url>http://127.0.0.1/logo.png</url><title>Logo</title></image></channel></rss>\n";
}

// RSS 1.0: items beside the channel, in the default namespace, with Dublin Core dates.
QByteArray rdfStore(int count)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" "
                      "href=\"rss_xslt.xsl\"?>\n"
                      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                      "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                      "<channel rdf:about=\"http://127.0.0.1/\"><title>Kanał RDF</title>"
                      "<link>http://127.0.0.1/</link></channel>\n";
    for (int n = 1; n <= count; ++n) {
        // Taking n % 10 keeps the day to two digits, from 10 to 19, so the date stays valid for
        // any count.
        body += "<item rdf:about=\"http://127.0.0.1/" + QByteArray::number(n) + "\" GUID=\"" + itemGuid(n) +
                "\"><title>Wpis " + QByteArray::number(n) + "</title><link>http://127.0.0.1/" + QByteArray::number(n) +
                "</link><dc:date>2024-05-1" + QByteArray::number(n % 10) +
                "T10:00:00Z</dc:date><dc:creator>Jan</dc:creator><unread>1</unread></item>\n";
    }
    return body + "</rdf:RDF>\n";
}

// The last item of the GUID: the page shows the first whichever row of the two was chosen.
xmlNode* itemWithGuid(const ChannelDocument& doc, const QByteArray& guid)
{
    xmlXPathContext* context = xmlXPathNewContext(doc.document().get());
    // Matching by local-name() finds the items of both formats, in no namespace for RSS 2.0 and in
    // the default one for RSS 1.0, without registering a prefix. The GUID stands between
    // apostrophes, so it must not contain one; those from itemGuid() don't.
    const QByteArray path = "//*[local-name()='item'][@GUID='" + guid + "']";
    xmlXPathObject* found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.constData()), context);
    // With one match nodeNr is 1 and index 0 is taken; with two it is index 1. A failed expression
    // or an empty result gives null, which the caller checks.
    xmlNode* node = found && found->nodesetval && found->nodesetval->nodeNr > 0
                        ? found->nodesetval->nodeTab[found->nodesetval->nodeNr - 1]
                        : nullptr;
    // Freeing the result frees the list of nodes but not the nodes, which belong to the document.
    // The returned pointer is therefore good for as long as doc is open.
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return node;
}

} // namespace

// The page of an item written alone beside its store renders, in the real engine through the
// shipped style sheets, exactly as the store itself does.
class TestItemPageRender : public QObject
{
    Q_OBJECT

private slots:
    void rendersAsTheWholeStore_data();
    void rendersAsTheWholeStore();
};

void TestItemPageRender::rendersAsTheWholeStore_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QString>("feed"); // the channel's address, which relative links resolve against

    // Item 2 of 3 is the one that rss2Store() gives the extra elements to, so the rows with extras
    // must ask for it.
    const QList<int> middle{2};
    QTest::newRow("rss2") << rss2Store(3) << QStringLiteral("2.0") << QList<int>{1, 3} << QString();
    // A store of this size runs to hundreds of kilobytes, which gives the limit on the page's size
    // in the test its meaning.
    QTest::newRow("rss2-deep-in-a-big-store")
        << rss2Store(3000) << QStringLiteral("2.0") << QList<int>{2999} << QString();
    QTest::newRow("rdf") << rdfStore(3) << QStringLiteral("1.0") << middle << QString();
    // The entity is declared in the DOCTYPE, outside the item, yet the item's own page must show
    // the same text for it.
    QTest::newRow("entities-declared-in-the-store")
        << rss2Store(3, "<!DOCTYPE rss [<!ENTITY firma \"Kowalski i synowie\">]>\n",
                     "<comments>Pytania do: &firma;</comments><author>&firma;</author>")
        << QStringLiteral("2.0") << middle << QString();
    // No feed address is given here, so the row checks just that both routes agree, not where the
    // links lead.
    QTest::newRow("cdata-and-relative-links")
        << rss2Store(3, {},
                     "<content><![CDATA[<p><a href=\"wpis.html\">dalej</a> <img src=\"obraz.png\"></p>]]></content>")
        << QStringLiteral("2.0") << middle << QString();
    QByteArray relative = rss2Store(3, {},
                                    "<description>&lt;a href=\"wpis.html\"&gt;dalej&lt;/a&gt; &lt;img "
                                    "src=\"/obraz.png\"&gt;</description><link>/artykul/2.html</link>"
                                    "<enclosure url=\"/media/a%20b.mp3\" type=\"audio/mpeg\" length=\"1572864\"/>"
                                    "<enclosure url=\"http://127.0.0.1:9/b.ogg\" length=\"10\"/>");
    // The extra elements bring a link and a description of their own, so the standard ones of item
    // 2 are taken out and the relative ones are left alone in the item. Both patterns contain the
    // number 2 and so match no other item.
    relative.replace("<link>http://127.0.0.1/2</link>", "");
    relative.replace("<description>&lt;p&gt;Treść &lt;b&gt;numer&lt;/b&gt; 2&lt;/p&gt;</description>", "");
    QTest::newRow("relative-links-and-enclosures")
        << relative << QStringLiteral("2.0") << middle << QStringLiteral("http://127.0.0.1:9/kanal/rss.xml");
    QByteArray twice = rss2Store(3);
    // Items 2 and 3 now share a GUID but keep their own titles and texts, so a page that showed
    // the wrong one would differ.
    twice.replace(itemGuid(3), itemGuid(2)); // the style sheet takes the first of the two
    QTest::newRow("two-items-of-one-guid") << twice << QStringLiteral("2.0") << QList<int>{2} << QString();
}

void TestItemPageRender::rendersAsTheWholeStore()
{
    QFETCH(QByteArray, store);
    QFETCH(QString, version);
    QFETCH(QList<int>, items);
    QFETCH(QString, feed);

    TestFolders folders;
    folders.installShippedData();
    const BaseFolder base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
    const QString storePath = base.dataFile(kChannel + QStringLiteral(".xml"));
    QVERIFY(TestFolders::writeFile(storePath, store));
    ChannelDocument doc;
    QVERIFY(doc.open(storePath));

    // Two views, shown (a hidden page's work is held back), load the two routes side by side.
    ContentView wholeView(base.data());
    ContentView pageView(base.data());
    for (ContentView* view : {&wholeView, &pageView}) {
        view->resize(800, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    // The spies are made anew in each call and before navigating, so a completion from the
    // previous item can't be taken for this one.
    const auto render = [](ContentView& wholeView, const QUrl& whole, ContentView& pageView, const QUrl& page) {
        QSignalSpy wholeDone(&wholeView, &ContentView::pageCompleted);
        QSignalSpy pageDone(&pageView, &ContentView::pageCompleted);
        wholeView.NavigateContent(whole);
        pageView.NavigateContent(page);
        const bool done = QTest::qWaitFor(
            [&] {
                return !wholeDone.isEmpty() && !pageDone.isEmpty() && wholeView.engineStarted() &&
                       pageView.engineStarted();
            },
            30000);
        // On a timeout the two texts differ and the first has no heading, so the caller's check
        // for "<h1" fails and prints "(not completed)".
        return done ? std::pair{pageText(wholeView.browser()->page(), true), pageText(pageView.browser()->page(), true)}
                    : std::pair{QStringLiteral("(not completed)"), QString()};
    };

    for (const int n : items) {
        const QByteArray guid = itemGuid(n);
        xmlNode* item = itemWithGuid(doc, guid);
        QVERIFY(item);
        // The working style sheet is written for one GUID and set of addresses, so it must be
        // rewritten for each item before the views load anything. Both views then go through the
        // same copy.
        QCOMPARE(writeWorkingStyleSheet(base.dataFile(styleSheetTemplateName(version)), QString::fromLatin1(guid),
                                        base.dataFile(QStringLiteral("rss_xslt.xsl")), itemAddresses(item, feed)),
                 StyleSheetResult::Written);
        const QByteArray page = itempage::document(doc.document().get(), item);
        QVERIFY(page.size() < 4000); // the item alone, whatever the store's size
        const QString pagePath = base.dataFile(itempage::fileName());
        QVERIFY(SaveScratchFile(pagePath, page));
        QUrl pageUrl = QUrl::fromLocalFile(pagePath);
        pageUrl.setFragment(QString::fromLatin1(guid));

        const auto [whole, alone] =
            render(wholeView, QUrl(itemPageUrl(base.data(), kChannel, QString::fromLatin1(guid))), pageView, pageUrl);
        // Without this check two equally empty or broken renderings would count as equal.
        QVERIFY2(whole.contains(QStringLiteral("<h1")), qPrintable(whole.left(300)));
        if (!feed.isEmpty()) // resolved where the feed meant them, whichever route
            QVERIFY2(whole.contains(QStringLiteral("<a href=\"http://127.0.0.1:9/artykul/2.html\">")) &&
                         whole.contains(QStringLiteral("<base href=\"http://127.0.0.1:9/artykul/2.html\">")) &&
                         whole.contains(QStringLiteral("a b.mp3")),
                     qPrintable(whole));
        QCOMPARE(alone, whole);
    }
}

QTEST_MAIN(TestItemPageRender)
#include "tst_itempagerender.moc"
