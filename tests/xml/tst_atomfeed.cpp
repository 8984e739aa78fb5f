/*
 * Checks the conversion of Atom 1.0 and Atom 0.3 feeds to RSS 2.0 by comparing the resulting XML
 * as exact text. Entry rows go through AtomToRss::itemFromEntry() alone. Document rows go through
 * atomToRssDocument() and, in a second test, through StreamedConversion, which feeds the same
 * converter from parser callbacks; both routes must give the same bytes. The last test checks how
 * atomVersionOf() tells an Atom root from others, and that the conversion gives a null document
 * for those others.
 */
#include "AtomFeed.h"
#include "XmlDocument.h"

#include <QTest>

#include <cstring>
#include <optional>

namespace {

const QString FeedAddress = QStringLiteral("https://example.org/blog/feed.atom");
const QByteArray Atom10 = "http://www.w3.org/2005/Atom";
const QByteArray Atom03 = "http://purl.org/atom/ns#";

// A feed around body. The DTD declares one entity, for the row that reads one through.
QByteArray feedOf(const QByteArray& ns, const QByteArray& body, const QByteArray& feedAttributes = {})
{
    // feedAttributes follows the closing quote of xmlns directly, so it has to begin with a space.
    // The &amp; inside the entity is resolved when the entity is used, which makes &who; read as
    // "Ann & Bob".
    return "<!DOCTYPE feed [<!ENTITY who \"Ann &amp; Bob\">]>\n<feed xmlns=\"" + ns + "\"" + feedAttributes + ">" +
           body + "</feed>";
}

// The description element as libxml2 writes it: the HTML is text, its & < > escaped.
// base: the xml:base it carries, the one in force for the HTML's references.
QString description(QString html, const QString& base = {})
{
    // The ampersand has to go first. After the others it would escape their results again, turning
    // "<" into "&amp;lt;" instead of "&lt;". Quotes stay as they are, since this is element text
    // and not an attribute.
    html.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    html.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    html.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    const QString open =
        base.isEmpty() ? QStringLiteral("<description>") : QStringLiteral("<description xml:base=\"%1\">").arg(base);
    // The HTML is joined on after arg() has run, so a "%1" inside it would stay as written.
    return open + html + QStringLiteral("</description>");
}

// Gives the node and all below it as text, without an XML declaration. Level 0 and format 0 keep
// libxml2 from adding indentation, so the text can be compared exactly. The buffer's content is
// copied into the QString before the buffer is freed.
QString dumped(xmlDoc* doc, xmlNode* node)
{
    xmlBuffer* buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc, node, 0, 0);
    const QString text = QString::fromUtf8(xml::chars(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// A failure is logged and whatever bytes holds is returned, so the caller's comparison shows the
// failure and the log its reason.
QByteArray serialized(const XmlDocument& doc)
{
    QByteArray bytes;
    QString error;
    if (!doc.serialize(bytes, &error))
        qWarning("serialize: %s", qPrintable(error));
    return bytes;
}

// Serves a byte array through the XmlInput interface, so that the streamed route can be run
// without a file. It keeps its own QByteArray, and the caller's may go away.
class BufferInput : public XmlInput
{
public:
    explicit BufferInput(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    bool rewind() override
    {
        m_position = 0;
        return true;
    }
    qint64 read(char* buffer, qint64 length) override
    {
        // Clipped to what is left, so 0 marks the end. With 10 bytes and a length of 8, the calls
        // give 8, 2 and then 0.
        const qint64 count = std::min(length, m_bytes.size() - m_position);
        std::memcpy(buffer, m_bytes.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 sizeHint() const override { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

// Converts as the streamed route does: each child of the feed as soon as it is complete, the
// channel head at the first entry, and every earlier entry freed before the next one is read.
class StreamedConversion : public ParseObserver
{
public:
    // Sets everything up afresh, so a second start on the same object keeps nothing of the first.
    // Resetting m_target frees the previous document together with the channel m_channel pointed
    // to, which is why m_channel is assigned again here.
    void parseStarted() override
    {
        m_target.reset(xmlNewDoc(xml::chars("1.0")));
        // The document frees its encoding along with itself, so it needs a copy of its own and not
        // a literal. It also puts encoding="UTF-8" into the declaration, which the expected bytes
        // contain.
        m_target->encoding = xmlStrdup(xml::chars("UTF-8"));
        xmlNode* rss = xmlNewDocNode(m_target.get(), nullptr, xml::chars("rss"), nullptr);
        xmlDocSetRootElement(m_target.get(), rss);
        xml::setAttribute(rss, "version", QStringLiteral("2.0"));
        m_channel = xml::appendElement(rss, "channel");
        m_converter.reset();
        m_headWritten = false;
    }

    // Handles one finished element. Children of the feed other than entries are noted for the
    // channel head until that is written; an entry writes the head if it is still due, is turned
    // into an item, and lets the entries before it be freed.
    void elementEnded(xmlParserCtxt* context, xmlNode* element) override
    {
        xmlNode* feed = xmlDocGetRootElement(context->myDoc);
        // Passes over elements nested deeper, such as an entry's own title, and the feed itself,
        // whose parent is the document.
        if (element->parent != feed)
            return;
        // The version depends on the root element, which exists only once parsing has begun. The
        // first finished child of the feed is the earliest point here at which it is known.
        if (!m_converter)
            m_converter.emplace(atomVersionOf(feed), FeedAddress);
        // Once the head is written, further children are of no use to it: a title after the first
        // entry is ignored, as in the whole-document route.
        if (!m_converter->isEntry(element)) {
            if (!m_headWritten)
                m_converter->noteFeedChild(element);
            return;
        }
        writeHead();
        // The item arrives without a parent but already belongs to the target document; linking it
        // hands it over to the channel.
        xmlAddChild(m_channel, m_converter->itemFromEntry(element, m_target.get()));
        // Starts at the previous sibling, so the entry that has just ended stays in the tree until
        // a later one ends. Children that are not entries are left alone. This keeps at most one
        // finished entry in memory, however long the feed is.
        for (xmlNode* earlier = element->prev; earlier;) {
            // Read before the node is freed, since its links go with it.
            xmlNode* before = earlier->prev;
            if (m_converter->isEntry(earlier)) {
                xmlUnlinkNode(earlier);
                xmlFreeNode(earlier);
            }
            earlier = before;
        }
    }

    // To be called once, after parsing. A feed without entries has not had its head written yet,
    // so that happens here. If no child of the feed ever ended there is no converter, and the
    // channel stays empty. The document then moves to the caller, leaving m_target null.
    XmlDocument finish()
    {
        if (m_converter)
            writeHead();
        return XmlDocument::adopt(std::move(m_target));
    }

private:
    // Can be called for each entry: the flag lets only the first call write. The head has to come
    // before the first item, because items are appended to the same channel element.
    void writeHead()
    {
        if (!m_headWritten)
            m_converter->writeChannelHead(m_channel);
        m_headWritten = true;
    }

    xml::DocPtr m_target;
    // Points into m_target and owns nothing.
    xmlNode* m_channel = nullptr;
    // Empty until the first child of the feed has ended, since the version must be known to
    // construct it.
    std::optional<AtomToRss> m_converter;
    bool m_headWritten = false;
};

} // namespace

class TestAtomFeed : public QObject
{
    Q_OBJECT

private slots:
    void convertsEntry_data();
    void convertsEntry();
    void convertsDocument_data();
    void convertsDocument();
    void streamedEntriesGiveTheSameDocument_data();
    void streamedEntriesGiveTheSameDocument();
    void tellsAtomFromOtherRoots_data();
    void tellsAtomFromOtherRoots();
};

// Each row is a feed with one entry and the exact item expected from it. description() does the
// escaping of the HTML, so the rows can show it in readable form.
void TestAtomFeed::convertsEntry_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("item");

    // The entry's children stand in nearly the reverse of the expected order, which shows that the
    // order comes from the converter and not from the source. The second enclosure has no length
    // or type, and gets no empty attributes in their place.
    QTest::newRow("every-field-in-rss-order")
        << feedOf(Atom10, R"A(<entry>
            <link rel="enclosure" href="https://cdn.example.org/a.mp3" length="1234" type="audio/mpeg"/>
            <link rel="enclosure" href="https://cdn.example.org/b.ogg"/>
            <category term="news"/>
            <author><name>Ann</name></author>
            <updated>2020-01-02T03:04:05Z</updated>
            <content>Body</content>
            <id>urn:a</id>
            <link href="https://example.org/a"/>
            <title>First</title></entry>)A")
        << "<item><title>First</title><link>https://example.org/a</link><guid isPermaLink=\"false\">urn:a</guid>" +
               description("Body") +
               "<pubDate>Thu, 02 Jan 2020 03:04:05 GMT</pubDate><author>Ann</author><category>news</category>"
               "<enclosure url=\"https://cdn.example.org/a.mp3\" length=\"1234\" type=\"audio/mpeg\"/>"
               "<enclosure url=\"https://cdn.example.org/b.ogg\"/></item>";
    // The media:title comes first and has the same local name, so a search that disregards
    // namespaces would pick it. In a text title "<b>" is just characters and stays. The content "a
    // < b" becomes HTML first, "a &lt; b" with <br/> before the kept line break, and is then
    // escaped once more as XML.
    QTest::newRow("text-title-as-it-stands-text-content-line-breaks-kept")
        << feedOf(Atom10, "<entry><media:title xmlns:media=\"http://search.yahoo.com/mrss/\">Not this</media:title>"
                          "<title type=\"text\">Tom &amp; Jerry &lt;b&gt;</title><id> urn:b </id>"
                          "<content type=\"text\">a &lt; b\nsecond</content></entry>")
        << "<item><title>Tom &amp; Jerry &lt;b&gt;</title><guid isPermaLink=\"false\">urn:b</guid>" +
               description("a &lt; b<br/>\nsecond") + "</item>";
    // Two layers come off the title. XML parsing gives "<b>Bold</b>  &amp; more", reading that as
    // HTML gives "Bold & more" with the double space reduced to one, and writing it out escapes
    // the ampersand again.
    QTest::newRow("html-title-is-its-text-html-content-kept-as-data")
        << feedOf(Atom10, R"A(<entry><title type="html">&lt;b&gt;Bold&lt;/b&gt;  &amp;amp; more</title><id>urn:c</id>
            <content type="html">&lt;p onclick="x()"&gt;Hi&lt;/p&gt;&lt;script&gt;alert(1)&lt;/script&gt;</content></entry>)A")
        << "<item><title>Bold &amp; more</title><guid isPermaLink=\"false\">urn:c</guid>" +
               description("<p onclick=\"x()\">Hi</p><script>alert(1)</script>") + "</item>";
    // The outer div is only a wrapper and is dropped, as are the namespace prefixes and the
    // comment. An empty span is written with a closing tag, because HTML would take "<span/>" for
    // an opening one, while br and the circle within svg keep the short form. CDATA is text, so
    // its "<" comes out escaped.
    QTest::newRow("xhtml-title-is-its-text-xhtml-content-written-as-plain-html")
        << feedOf(Atom10, R"A(<entry><id>urn:d</id>
            <title type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"> A <b>bold</b>
               title </div></title>
            <content type="xhtml"><h:div xmlns:h="http://www.w3.org/1999/xhtml"><h:p class="x">Hi <h:b>you</h:b> &amp; &#60;me&#62;<h:br/><h:span/></h:p><![CDATA[a<b]]><!-- note --><svg xmlns="http://www.w3.org/2000/svg"><circle r="1"/></svg></h:div></content></entry>)A")
        << "<item><title>A bold title</title><guid isPermaLink=\"false\">urn:d</guid>" +
               description("<p class=\"x\">Hi <b>you</b> &amp; &lt;me&gt;<br/><span></span></p>a&lt;b"
                           "<svg><circle r=\"1\"/></svg>") +
               "</item>";
    QTest::newRow("entity-of-the-feed-read-through-in-text-and-attributes")
        << feedOf(Atom10, "<entry><title>&who;</title><id>urn:e</id><content type=\"xhtml\">"
                          "<div xmlns=\"http://www.w3.org/1999/xhtml\"><abbr title=\"&who;!\">&who;</abbr></div>"
                          "</content></entry>")
        << "<item><title>Ann &amp; Bob</title><guid isPermaLink=\"false\">urn:e</guid>" +
               description("<abbr title=\"Ann &amp; Bob!\">Ann &amp; Bob</abbr>") + "</item>";
    // Content of white space alone counts as empty, so the summary is used instead.
    QTest::newRow("summary-when-content-is-empty")
        << feedOf(Atom10, R"A(<entry><title>S</title><id>urn:f</id><content type="html">  </content>
            <summary type="html">&lt;i&gt;Short&lt;/i&gt;</summary></entry>)A")
        << "<item><title>S</title><guid isPermaLink=\"false\">urn:f</guid>" + description("<i>Short</i>") + "</item>";
    // The link stands in for the missing id, and isPermaLink stays false even though the guid is
    // then an address.
    QTest::newRow("no-id-guid-is-the-link-no-dates-no-pubDate")
        << feedOf(Atom10, R"A(<entry><title>T</title><link href="https://example.org/posts/1"/>
            <author><name> Bo </name></author></entry>)A")
        << "<item><title>T</title><link>https://example.org/posts/1</link>"
           "<guid isPermaLink=\"false\">https://example.org/posts/1</guid><author>Bo</author></item>";
    QTest::newRow("relative-links-resolved-against-nested-xml-base")
        << feedOf(Atom10, R"A(<entry xml:base="sub/"><title>R</title>
            <link href="post?a=1&amp;b=2"/>
            <link rel="enclosure" xml:base="../media/" href="a%20b.mp3"/>
            <content src="../full.html" type="text/html"/></entry>)A",
                  " xml:base=\"/base/\"")
        << "<item><title>R</title><link>https://example.org/base/sub/post?a=1&amp;b=2</link>"
           "<guid isPermaLink=\"false\">https://example.org/base/sub/post?a=1&amp;b=2</guid>" +
               description("<a href=\"https://example.org/base/full.html\">https://example.org/base/full.html</a>") +
               "<enclosure url=\"https://example.org/base/media/a%20b.mp3\"/></item>";
    QTest::newRow("content-keeps-the-xml-base-in-force-for-its-relative-references")
        << feedOf(Atom10, R"A(<entry xml:base="2024/"><title>B</title><id>urn:base</id>
            <link href="https://other.example.net/post"/>
            <content type="html" xml:base="../img/">&lt;img src="a.png"&gt; &lt;a href="/o"&gt;o&lt;/a&gt;</content></entry>)A",
                  " xml:base=\"/blog/\"")
        << "<item><title>B</title><link>https://other.example.net/post</link><guid "
           "isPermaLink=\"false\">urn:base</guid>" +
               description("<img src=\"a.png\"> <a href=\"/o\">o</a>", "https://example.org/blog/img/") + "</item>";
    // The base resolves to a file: address, so no xml:base is written, while the HTML itself is
    // kept.
    QTest::newRow("summary-under-an-xml-base-that-is-no-web-address-keeps-none")
        << feedOf(Atom10, R"A(<entry xml:base="file:///etc/"><title>F</title><id>urn:file</id>
            <summary type="html">&lt;img src="passwd"&gt;</summary></entry>)A")
        << "<item><title>F</title><guid isPermaLink=\"false\">urn:file</guid>" + description("<img src=\"passwd\">") +
               "</item>";
    // A link without rel counts as alternate, and the first alternate decides: once its
    // javascript: address is dropped, the second one is not taken in its place. Content whose src
    // cannot be used gives way to the summary.
    QTest::newRow("javascript-and-data-links-dropped")
        << feedOf(Atom10, R"A(<entry><title>J</title><id>urn:j</id>
            <link href="javascript:alert(1)"/><link rel="alternate" href="https://example.org/second"/>
            <link rel="enclosure" href="data:audio/mpeg;base64,AAAA"/>
            <content src="javascript:alert(2)"/><summary>Safe</summary></entry>)A")
        << "<item><title>J</title><guid isPermaLink=\"false\">urn:j</guid>" + description("Safe") + "</item>";
    QTest::newRow("no-alternate-link-no-link")
        << feedOf(Atom10, R"A(<entry><title>N</title><id>urn:n</id>
            <link rel="self" href="https://example.org/self"/><link rel="related" href="https://example.org/rel"/></entry>)A")
        << "<item><title>N</title><guid isPermaLink=\"false\">urn:n</guid></item>";
    // published is preferred although updated comes first. The fraction of a second is cut off,
    // and the time keeps its own offset, +05:30 written as +0530, instead of being converted to
    // GMT.
    QTest::newRow("published-with-offset-before-updated")
        << feedOf(Atom10, R"A(<entry><title>D</title><id>urn:d1</id><updated>2021-06-30T23:00:00Z</updated>
            <published>2021-06-30T23:59:59.123+05:30</published></entry>)A")
        << "<item><title>D</title><guid isPermaLink=\"false\">urn:d1</guid>"
           "<pubDate>Wed, 30 Jun 2021 23:59:59 +0530</pubDate></item>";
    QTest::newRow("unreadable-published-gives-way-to-updated")
        << feedOf(Atom10, R"A(<entry><title>D</title><id>urn:d2</id><published>yesterday</published>
            <updated>2003-12-13T18:30:02-08:00</updated></entry>)A")
        << "<item><title>D</title><guid isPermaLink=\"false\">urn:d2</guid>"
           "<pubDate>Sat, 13 Dec 2003 18:30:02 -0800</pubDate></item>";
    QTest::newRow("unreadable-date-alone-left-out")
        << feedOf(Atom10, "<entry><title>D</title><id>urn:d3</id><updated>soon</updated></entry>")
        << "<item><title>D</title><guid isPermaLink=\"false\">urn:d3</guid></item>";
    // An empty label counts as missing, so the last category falls back to its term "t3". The
    // blank term has nothing to offer and gives no element.
    QTest::newRow("category-label-else-term-empty-skipped")
        << feedOf(Atom10, R"A(<entry><title>C</title><id>urn:k</id><category term="t1" label="Label One"/>
            <category term="t2"/><category term=" "/><category term="t3" label=""/></entry>)A")
        << "<item><title>C</title><guid isPermaLink=\"false\">urn:k</guid>"
           "<category>Label One</category><category>t2</category><category>t3</category></item>";
    // With an email the author is written as "address (name)", white space trimmed; further
    // authors are left out.
    QTest::newRow("first-author-with-email")
        << feedOf(Atom10, "<entry><title>A</title><id>urn:m</id><author><name>Ann</name>"
                          "<email> ann@example.org </email></author><author><name>Second</name></author></entry>")
        << "<item><title>A</title><guid isPermaLink=\"false\">urn:m</guid>"
           "<author>ann@example.org (Ann)</author></item>";
    // Atom 0.3 says with mode, not type, that markup is escaped. issued is used for the date
    // although modified stands before it, and the category is passed over in this version.
    QTest::newRow("atom03-escaped-title-and-content-issued-before-modified-no-categories")
        << feedOf(Atom03, R"A(<entry>
            <title mode="escaped" type="text/html">&lt;b&gt;Old&lt;/b&gt; news</title>
            <link rel="alternate" type="text/html" href="http://example.org/old"/><id>tag:old</id>
            <modified>2004-01-02T00:00:00Z</modified><issued>2003-12-13T18:30:02-05:00</issued>
            <content type="text/html" mode="escaped">&lt;p&gt;Old&lt;/p&gt;</content><category term="x"/></entry>)A")
        << "<item><title>Old news</title><link>http://example.org/old</link>"
           "<guid isPermaLink=\"false\">tag:old</guid>" +
               description("<p>Old</p>") + "<pubDate>Sat, 13 Dec 2003 18:30:02 -0500</pubDate></item>";
    // The title's base64 is broken by a space and a line break, which decoding has to skip.
    // created supplies the date when neither issued nor modified is there. Without an id there is
    // no guid, unlike Atom 1.0, where the link takes its place.
    QTest::newRow("atom03-base64-title-and-content-no-id-no-guid")
        << feedOf(Atom03, "<entry><title mode=\"base64\">UGxhaW4g\n JiBzaW1wbGUB</title>"
                          "<link href=\"http://example.org/b64\"/><created>2003-12-13T18:30:02Z</created>"
                          "<content type=\"text/html\" mode=\"base64\">PHA+WmHFvMOzxYLEhyBnxJnFm2zEhTwvcD4=</content>"
                          "</entry>")
        << "<item><title>Plain &amp; simple</title><link>http://example.org/b64</link>" +
               description(QStringLiteral("<p>Zażółć gęślą</p>")) +
               "<pubDate>Sat, 13 Dec 2003 18:30:02 GMT</pubDate></item>";
    // Here the outer div is part of the content and stays, unlike the wrapper of an Atom 1.0 xhtml
    // construct. Its namespace declaration is still left out.
    QTest::newRow("atom03-xml-content-markup-written-out")
        << feedOf(Atom03, R"A(<entry><title>X</title><id>tag:x</id>
            <content type="application/xhtml+xml"><div xmlns="http://www.w3.org/1999/xhtml">Hi <em>there</em></div></content></entry>)A")
        << "<item><title>X</title><guid isPermaLink=\"false\">tag:x</guid>" +
               description("<div>Hi <em>there</em></div>") + "</item>";
}

// Converts the first entry alone, without a channel around it, so a failing row points to the item
// and not to the head.
void TestAtomFeed::convertsEntry()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, item);

    const XmlDocument atom = XmlDocument::fromBuffer(feed);
    QVERIFY2(!atom.isNull(), qPrintable(atom.errorString()));
    const AtomVersion version = atomVersionOf(atom.root());
    QVERIFY(version != AtomVersion::None);
    const AtomToRss converter(version, FeedAddress);
    const xmlNode* entry = xml::childElement(atom.root(), "entry");
    QVERIFY(entry);

    const xml::DocPtr target(xmlNewDoc(xml::chars("1.0")));
    xmlNode* converted = converter.itemFromEntry(entry, target.get());
    // itemFromEntry() must return a node that is not linked anywhere yet; whoever calls it has to
    // put it into a tree or free it.
    QVERIFY(converted && !converted->parent);
    QCOMPARE(converted->doc, target.get());
    xmlDocSetRootElement(target.get(), converted); // freed with the document
    QCOMPARE(dumped(target.get(), converted), item);
}

// Each row is a feed and the complete RSS expected from it, including the declaration and the
// final line break. The streamed test uses the same rows, so a new row has to hold for both
// routes.
void TestAtomFeed::convertsDocument_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QByteArray>("rss");

    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("atom10-head-from-children-before-the-first-entry-items-in-order")
        << feedOf(Atom10, R"A(
            <title type="html">News &amp;amp; views</title>
            <link rel="self" href="https://example.org/feed.atom"/>
            <link href="home/"/>
            <subtitle>All the news</subtitle>
            <icon>/favicon.ico</icon>
            <logo>logo.png</logo>
            <entry xml:base="/posts/"><title>One</title><link href="1"/></entry>
            <title>Late title, ignored</title>
            <entry><title>Two</title><id>urn:2</id><content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"><p>Two</p></div></content></entry>
            <entry><title>Three</title><id>urn:3</id></entry>)A",
                  " xml:base=\"https://example.org/site/\"")
        << declaration +
               "<rss version=\"2.0\"><channel><title>News &amp; views</title>"
               "<link>https://example.org/site/home/</link>"
               "<description>All the news</description><image><url>https://example.org/site/logo.png</url>"
               "<title>News &amp; views</title><link>https://example.org/site/home/</link></image>"
               "<item><title>One</title><link>https://example.org/posts/1</link>"
               "<guid isPermaLink=\"false\">https://example.org/posts/1</guid></item>"
               "<item><title>Two</title><guid isPermaLink=\"false\">urn:2</guid>"
               // its HTML is relative to the feed's xml:base, which it keeps
               "<description xml:base=\"https://example.org/site/\">&lt;p&gt;Two&lt;/p&gt;</description></item>"
               "<item><title>Three</title><guid isPermaLink=\"false\">urn:3</guid></item></channel></rss>\n";
    // The icon steps in for the dropped logo. The image has no link because the channel has none:
    // the first was dropped, and the usable one comes after the first entry, too late for the
    // head.
    QTest::newRow("atom10-icon-without-logo-javascript-logo-and-link-dropped")
        << feedOf(Atom10, R"A(<title>Icons</title><link href="javascript:void(0)"/><logo>javascript:x()</logo>
            <icon>/favicon.ico</icon><entry><id>urn:i</id></entry>
            <subtitle>After the first entry</subtitle><link href="https://example.org/late"/>)A")
        << declaration +
               "<rss version=\"2.0\"><channel><title>Icons</title><image><url>https://example.org/favicon.ico</url>"
               "<title>Icons</title></image><item><guid isPermaLink=\"false\">urn:i</guid></item></channel></rss>\n";
    // tagline plays the part of subtitle, and the logo is ignored in this version. The title
    // "&amp;lt;3" is "&lt;3" after XML parsing and "<3" as HTML text, and is escaped once on
    // output.
    QTest::newRow("atom03-tagline-no-image")
        << feedOf(Atom03, R"A(<title mode="escaped">Old &amp;lt;3</title><tagline>Since 2003</tagline>
            <link rel="alternate" href="http://example.org/"/><logo>https://example.org/logo.png</logo>
            <entry><title>E</title><id>tag:e</id></entry>)A")
        << declaration +
               "<rss version=\"2.0\"><channel><title>Old &lt;3</title><link>http://example.org/</link>"
               "<description>Since 2003</description><item><title>E</title><guid isPermaLink=\"false\">tag:e</guid>"
               "</item></channel></rss>\n";
    // With no entry to end the head, it still has to be written. Markup in the subtitle is reduced
    // to its text.
    QTest::newRow("atom10-without-entries-head-alone")
        << feedOf(Atom10, "<title>Quiet</title><subtitle type=\"html\">&lt;i&gt;Nothing&lt;/i&gt; yet</subtitle>")
        << declaration + "<rss version=\"2.0\"><channel><title>Quiet</title><description>Nothing yet</description>"
                         "</channel></rss>\n";
}

void TestAtomFeed::convertsDocument()
{
    QFETCH(QByteArray, feed);
    QFETCH(QByteArray, rss);

    const XmlDocument atom = XmlDocument::fromBuffer(feed);
    QVERIFY2(!atom.isNull(), qPrintable(atom.errorString()));
    const XmlDocument converted = atomToRssDocument(atom, FeedAddress);
    QVERIFY(!converted.isNull());
    QCOMPARE(converted.encoding(), QStringLiteral("UTF-8"));
    QCOMPARE(serialized(converted), rss);
}

// Borrows the rows of convertsDocument(), columns included, so the two routes cannot drift apart
// in what they are tested with.
void TestAtomFeed::streamedEntriesGiveTheSameDocument_data()
{
    convertsDocument_data();
}

// Parses each feed with the conversion attached as observer, then compares its result with the
// expected RSS and does the same for the whole-document route.
void TestAtomFeed::streamedEntriesGiveTheSameDocument()
{
    QFETCH(QByteArray, feed);
    QFETCH(QByteArray, rss);

    BufferInput input(feed);
    StreamedConversion streamed;
    const XmlDocument atom =
        XmlDocument::fromInput(input, QStringLiteral("/tmp/feed.xml"), {}, XmlDocument::Use::ReadOnly, &streamed);
    QVERIFY2(!atom.isNull(), qPrintable(atom.errorString()));
    // The others were freed as the parse went on: only the last entry is left.
    int entriesLeft = 0;
    // Counts the entries still in the parsed tree. More than one would mean that
    // StreamedConversion leaves earlier entries in memory; a feed without items must have none.
    for (const xmlNode* child = atom.root()->children; child; child = child->next)
        entriesLeft += xml::hasLocalName(child, "entry") ? 1 : 0;
    QCOMPARE(entriesLeft, rss.contains("<item>") ? 1 : 0);
    QCOMPARE(serialized(streamed.finish()), rss);
    QCOMPARE(serialized(atomToRssDocument(XmlDocument::fromBuffer(feed), FeedAddress)), rss);
}

// Both the local name and the namespace of the root have to match. The prefix does not matter, and
// neither does the version attribute, which only the 0.3 row has.
void TestAtomFeed::tellsAtomFromOtherRoots_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<AtomVersion>("version");

    QTest::newRow("atom10") << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"/>") << AtomVersion::Atom10;
    QTest::newRow("atom10-prefixed") << QByteArray("<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"/>")
                                     << AtomVersion::Atom10;
    QTest::newRow("atom03") << QByteArray("<feed xmlns=\"http://purl.org/atom/ns#\" version=\"0.3\"/>")
                            << AtomVersion::Atom03;
    QTest::newRow("rss") << QByteArray("<rss version=\"2.0\"><channel/></rss>") << AtomVersion::None;
    QTest::newRow("feed-without-namespace") << QByteArray("<feed><title>x</title></feed>") << AtomVersion::None;
    QTest::newRow("feed-in-another-namespace")
        << QByteArray("<feed xmlns=\"http://example.org/atom\"/>") << AtomVersion::None;
    // The right namespace does not suffice when the root is a single entry.
    QTest::newRow("atom-entry-as-root") << QByteArray("<entry xmlns=\"http://www.w3.org/2005/Atom\"/>")
                                        << AtomVersion::None;
}

void TestAtomFeed::tellsAtomFromOtherRoots()
{
    QFETCH(QByteArray, document);
    QFETCH(AtomVersion, version);

    const XmlDocument doc = XmlDocument::fromBuffer(document);
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    QCOMPARE(atomVersionOf(doc.root()), version);
    // A null result has to go together with AtomVersion::None, in both directions: an Atom root
    // converts even when the feed is empty.
    QCOMPARE(atomToRssDocument(doc, FeedAddress).isNull(), version == AtomVersion::None);
    // A document without a root is turned down in the same way, with a null result.
    QVERIFY(atomToRssDocument(XmlDocument(), FeedAddress).isNull());
}

// Needs no windows, so the test runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestAtomFeed)
#include "tst_atomfeed.moc"
