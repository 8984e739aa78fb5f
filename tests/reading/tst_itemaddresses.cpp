/*
 * Checks which addresses come out of a feed item: the link the page shows, the base its content is
 * resolved against, and the link the copy and open commands take. Each case wraps an item in a
 * small RSS channel, parses it and hands the item node and the feed address to itemAddresses() and
 * itemLink(). The cases together show the order for the base: a usable xml:base, then the item's
 * link, then the feed.
 */
#include "ItemAddresses.h"
#include "XmlDocument.h"

#include <QTest>

namespace {

const QString kFeed = QStringLiteral("http://127.0.0.1:8080/kanal/rss.xml");

// The one item of an RSS 2.0 channel; channelAttributes go on the channel element.
QByteArray rssWith(const QByteArray& item, const QByteArray& channelAttributes = {})
{
    // channelAttributes is joined straight onto the tag name, so it must begin with a space. The
    // channel's title comes before the item, so the item is not the first child.
    return "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel" + channelAttributes +
           "><title>K</title>" + item + "</channel></rss>";
}

xmlNode* firstItem(const XmlDocument& doc)
{
    // Needs a channel element under the root, which rssWith() always writes. The node found
    // belongs to doc's tree, so doc must outlive it.
    for (xmlNode* node = xml::childElement(doc.root(), "channel")->children; node; node = node->next) {
        if (xml::hasLocalName(node, "item"))
            return node;
    }
    return nullptr;
}

} // namespace

// An item's link and the base of its content, resolved as a browser resolves them in the feed's
// own page: the store keeps them as the feed sent them.
class TestItemAddresses : public QObject
{
    Q_OBJECT

private slots:
    void resolves_data();
    void resolves();
};

void TestItemAddresses::resolves_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QString>("feed");
    QTest::addColumn<QString>("link");    // the page's
    QTest::addColumn<QString>("base");    // the content's
    QTest::addColumn<QString>("command"); // what copy and open take

    const QByteArray description = "<description>&lt;img src=\"a.png\"&gt;</description>";
    // The spaces around the link text are dropped, and a leading slash replaces the feed's whole
    // path, /kanal/rss.xml. The content's base is then the resolved link, not the feed.
    QTest::newRow("path-from-the-root-against-the-feed")
        << rssWith("<item><link> /artykul/10.html </link>" + description + "</item>") << kFeed
        << "http://127.0.0.1:8080/artykul/10.html"
        << "http://127.0.0.1:8080/artykul/10.html"
        << "http://127.0.0.1:8080/artykul/10.html";
    // Without a leading slash only the last part, rss.xml, is replaced, so /kanal/ stays. The
    // parser has already turned &amp; into &.
    QTest::newRow("relative-path-query-and-other-host") << rssWith("<item><link>10.html?id=1&amp;b=2</link></item>")
                                                        << kFeed << "http://127.0.0.1:8080/kanal/10.html?id=1&b=2"
                                                        << "http://127.0.0.1:8080/kanal/10.html?id=1&b=2"
                                                        << "http://127.0.0.1:8080/kanal/10.html?id=1&b=2";
    QTest::newRow("scheme-relative") << rssWith("<item><link>//cdn.example.com/a</link></item>") << kFeed
                                     << "http://cdn.example.com/a"
                                     << "http://cdn.example.com/a"
                                     << "http://cdn.example.com/a";
    QTest::newRow("absolute-link-as-it-stands")
        << rssWith("<item><link>https://example.com/a%20b</link></item>") << kFeed << "https://example.com/a%20b"
        << "https://example.com/a%20b"
        << "https://example.com/a%20b";
    // The page's link and the base are percent-encoded, ż becoming its UTF-8 bytes %C5%BC, while
    // the commands get the text unchanged. A relative link, as above, reaches the commands
    // resolved.
    QTest::newRow("whole-address-goes-to-the-commands-as-written")
        << rssWith("<item><link>http://127.0.0.1/art?x=1&amp;y=ż#f</link></item>") << kFeed
        << "http://127.0.0.1/art?x=1&y=%C5%BC#f"
        << "http://127.0.0.1/art?x=1&y=%C5%BC#f"
        << "http://127.0.0.1/art?x=1&y=ż#f";
    QTest::newRow("no-link-content-against-the-feed")
        << rssWith("<item><title>T</title>" + description + "</item>") << kFeed << "" << kFeed << "";
    // An Atom link with its href comes first; the page takes the link element with text.
    QTest::newRow("first-link-with-text")
        << rssWith("<item><atom:link rel=\"self\" href=\"/x\"/><link/><link>b.html</link></item>") << kFeed
        << "http://127.0.0.1:8080/kanal/b.html"
        << "http://127.0.0.1:8080/kanal/b.html"
        << "http://127.0.0.1:8080/kanal/b.html";
    QTest::newRow("xml-base-chain-before-the-link")
        << rssWith("<item xml:base=\"wpisy/\"><link>1.html</link>" + description + "</item>",
                   " xml:base=\"http://blog.example.com/pl/\"")
        << kFeed << "http://blog.example.com/pl/wpisy/1.html"
        << "http://blog.example.com/pl/wpisy/"
        << "http://blog.example.com/pl/wpisy/1.html";
    // As the Atom reader writes it: its content's own base on the description.
    QTest::newRow("description-with-its-own-base")
        << rssWith("<item><link>https://example.com/post</link><description "
                   "xml:base=\"https://example.com/media/2024/\">x</description></item>")
        << kFeed << "https://example.com/post"
        << "https://example.com/media/2024/"
        << "https://example.com/post";
    QTest::newRow("javascript-link-is-no-address-content-against-the-feed")
        << rssWith("<item><link>javascript:alert(1)</link>" + description + "</item>") << kFeed << "" << kFeed
        << "javascript:alert(1)";
    QTest::newRow("file-base-is-none-the-feed-takes-over")
        << rssWith("<item><link>/a</link>" + description + "</item>", " xml:base=\"file:///etc/\"") << kFeed
        << "http://127.0.0.1:8080/a"
        << "http://127.0.0.1:8080/a"
        << "http://127.0.0.1:8080/a";
    // With nothing to resolve against, link and base stay empty instead of holding a relative
    // address, but the commands still get the text as written.
    QTest::newRow("no-feed-address-relative-link-stays") << rssWith("<item><link>/artykul/10.html</link></item>") << ""
                                                         << ""
                                                         << ""
                                                         << "/artykul/10.html";
    QTest::newRow("feed-on-disk-is-no-base") << rssWith("<item><link>/a</link></item>") << "file:///home/u/rss.xml"
                                             << ""
                                             << ""
                                             << "/a";
}

void TestItemAddresses::resolves()
{
    QFETCH(QByteArray, store);
    QFETCH(QString, feed);
    QFETCH(QString, link);
    QFETCH(QString, base);
    QFETCH(QString, command);

    const XmlDocument doc = XmlDocument::fromBuffer(store);
    // Both checks leave the test on failure, so a store that does not parse is reported with its
    // error and the calls below never see a null item.
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    const xmlNode* item = firstItem(doc);
    QVERIFY(item);

    const ItemAddresses addresses = itemAddresses(item, feed);
    QCOMPARE(addresses.link, link);
    QCOMPARE(addresses.base, base);
    QCOMPARE(itemLink(item, feed), command);
}

QTEST_GUILESS_MAIN(TestItemAddresses)
#include "tst_itemaddresses.moc"
