/*
 * Checks jsonFeedToRss(), which turns a JSON Feed into RSS text, and looksLikeJson(), which judges
 * the first bytes of a document. Accepted rows compare the items as exact text and parse the whole
 * RSS again; refused rows expect no RSS and a certain phrase in the error. Since the reader takes
 * members and items one at a time, one group of rows checks that duplicates, late members and
 * syntax errors still count as they would for the document as a whole. Another group sits exactly
 * at and just past the limits on values, depth and string length.
 */
#include "FeedLimits.h"
#include "FeedRecognition.h"
#include "JsonFeed.h"
#include "XmlDocument.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString FeedAddress = QStringLiteral("https://example.org/blog/feed.json");
const QByteArray Version10 = "https://jsonfeed.org/version/1";
const QByteArray Version11 = "https://jsonfeed.org/version/1.1";

// items goes in as raw JSON between the brackets, so one row can pass several objects separated by
// commas, or values that are no objects at all.
QByteArray feedOf(const QByteArray& version, const QByteArray& items)
{
    return "{\"version\": \"" + version + "\", \"title\": \"Blog\", \"items\": [" + items + "]}";
}

// The produced items as written, from the first <item> to the last </item>.
QString itemsText(const QByteArray& rss)
{
    // Cuts out the items so that rows need not repeat the channel head. An "<item>" within an
    // item's text would be escaped and cannot be mistaken for the tag.
    const qsizetype first = rss.indexOf("<item>");
    const qsizetype last = rss.lastIndexOf("</item>");
    if (first < 0 || last < 0)
        return {};
    // last is where the final closing tag begins, so its 7 characters are added: sizeof counts the
    // terminating zero as well and gives 8. Without items the function returns an empty text.
    return QString::fromUtf8(rss.mid(first, last + qsizetype(sizeof("</item>") - 1) - first));
}

} // namespace

class TestJsonFeed : public QObject
{
    Q_OBJECT

private slots:
    void writesItems_data();
    void writesItems();
    void writesChannelTheFeedReaderAccepts();
    void refusesWhatIsNoJsonFeed_data();
    void refusesWhatIsNoJsonFeed();
    void readsTheDocumentAsAWhole_data();
    void readsTheDocumentAsAWhole();
    void limits_data();
    void limits();
    void tellsJsonFromXml_data();
    void tellsJsonFromXml();
};

// Each row holds the feed and its expected items as serialized XML. HTML in a description
// therefore appears escaped, and an ampersand that was already escaped in the HTML shows up as
// "&amp;amp;".
void TestJsonFeed::writesItems_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("items");

    // The members are listed nearly backwards, so the expected order can only come from the
    // writer.
    QTest::newRow("1.0-every-field-in-order")
        << feedOf(
               Version10,
               R"J({"attachments": [{"url": "https://cdn.example.org/a.mp3", "mime_type": "audio/mpeg", "size_in_bytes": 1234}],
                     "tags": ["news"], "author": {"name": "Ann"}, "date_published": "2020-01-02T03:04:05Z",
                     "content_html": "<p>Hi &amp; bye</p>", "id": "a1", "url": "https://example.org/a1", "title": "First"})J")
        << "<item><title>First</title><link>https://example.org/a1</link><guid isPermaLink=\"false\">a1</guid>"
           "<description>&lt;p&gt;Hi &amp;amp; bye&lt;/p&gt;</description><pubDate>Thu, 02 Jan 2020 03:04:05 "
           "GMT</pubDate>"
           "<author>Ann</author><category>news</category>"
           "<enclosure url=\"https://cdn.example.org/a.mp3\" length=\"1234\" type=\"audio/mpeg\"/></item>";
    // authors takes precedence over the older author member, and only its first name is used.
    // date_modified serves as the date because date_published is missing, with its offset kept as
    // +0200.
    QTest::newRow("1.1-first-of-authors-wins-over-old-author")
        << feedOf(Version11,
                  R"J({"id": "b", "title": "T", "authors": [{"name": "Bo"}, {"name": "Cy"}], "author": {"name": "Old"},
                     "date_modified": "2021-06-30T23:00:00+02:00"})J")
        << "<item><title>T</title><guid isPermaLink=\"false\">b</guid><pubDate>Wed, 30 Jun 2021 23:00:00 "
           "+0200</pubDate>"
           "<author>Bo</author></item>";
    QTest::newRow("unreadable-date-left-out")
        << feedOf(Version11, R"J({"id": "c", "title": "T", "date_published": "yesterday"})J")
        << "<item><title>T</title><guid isPermaLink=\"false\">c</guid></item>";
    // Plain text is turned into HTML and then escaped for XML, so "<" goes through "&lt;" to
    // "&amp;lt;". The line break becomes <br/> and is also kept itself. The summary is unused,
    // since there is content.
    QTest::newRow("content-text-escaped-line-breaks-kept")
        << feedOf(Version11,
                  R"J({"id": "d", "title": "T", "content_text": "a < b & c\nsecond", "summary": "ignored"})J")
        << "<item><title>T</title><guid isPermaLink=\"false\">d</guid>"
           "<description>a &amp;lt; b &amp;amp; c&lt;br/&gt;\nsecond</description></item>";
    // The line break becomes a space in the title, so "Breaking: " takes 10 of the 80 characters
    // and 70 of the 90 letters fit. The description keeps the text whole.
    QTest::newRow("no-title-first-80-characters-of-content-text")
        << feedOf(Version11, "{\"id\": \"e\", \"content_text\": \"Breaking:\\n" + QByteArray(90, 'a') + "\"}")
        << "<item><title>Breaking: " + QString(70, QLatin1Char('a')) +
               "</title><guid isPermaLink=\"false\">e</guid>"
               "<description>Breaking:&lt;br/&gt;\n" +
               QString(90, QLatin1Char('a')) + "</description></item>";
    // An empty title counts as none. The text of the HTML, without its tags, is preferred to the
    // summary for the title, and the summary does not reach the description either.
    QTest::newRow("no-title-text-of-content-html-before-summary")
        << feedOf(Version11,
                  R"J({"id": "f", "title": "", "content_html": "<p>Hello <b>world</b></p>", "summary": "Sum"})J")
        << "<item><title>Hello world</title><guid isPermaLink=\"false\">f</guid>"
           "<description>&lt;p&gt;Hello &lt;b&gt;world&lt;/b&gt;&lt;/p&gt;</description></item>";
    // With no content at all, the summary serves as both title and description.
    QTest::newRow("no-title-summary-alone") << feedOf(Version11, R"J({"id": "g", "summary": "Only a summary"})J")
                                            << "<item><title>Only a summary</title><guid isPermaLink=\"false\">g</guid>"
                                               "<description>Only a summary</description></item>";
    // An attachment whose address is dropped disappears completely, its type and size included.
    // One without type and size keeps its address and gets no empty attributes.
    QTest::newRow("attachments-relative-resolved-unsafe-dropped")
        << feedOf(Version11, R"J({"id": "h", "title": "T", "attachments": [
                     {"url": "media/a.ogg", "mime_type": "audio/ogg", "size_in_bytes": 10},
                     {"url": "javascript:alert(1)", "mime_type": "audio/ogg", "size_in_bytes": 20},
                     {"url": "https://example.org/b.pdf"}]})J")
        << "<item><title>T</title><guid isPermaLink=\"false\">h</guid>"
           "<enclosure url=\"https://example.org/blog/media/a.ogg\" length=\"10\" type=\"audio/ogg\"/>"
           "<enclosure url=\"https://example.org/b.pdf\"/></item>";
    QTest::newRow("tags-in-order-non-strings-skipped")
        << feedOf(Version11, R"J({"id": "i", "title": "T", "tags": ["x & y", 5, "z"]})J")
        << "<item><title>T</title><guid isPermaLink=\"false\">i</guid><category>x &amp; "
           "y</category><category>z</category></item>";
    // A whole number is written without a decimal point, and a large one in full digits rather
    // than with an exponent, so the guid keeps the form the feed gave it.
    QTest::newRow("numeric-ids-written-as-text")
        << feedOf(Version11,
                  R"J({"id": 42, "title": "A"}, {"id": 1.5, "title": "B"}, {"id": 90071992547409, "title": "C"})J")
        << "<item><title>A</title><guid isPermaLink=\"false\">42</guid></item>"
           "<item><title>B</title><guid isPermaLink=\"false\">1.5</guid></item>"
           "<item><title>C</title><guid isPermaLink=\"false\">90071992547409</guid></item>";
    // external_url is the fallback when url cannot be used. The second item has no such fallback
    // and ends up without a link, but is still written.
    QTest::newRow("javascript-url-dropped-external-url-taken")
        << feedOf(
               Version11,
               R"J({"id": "j", "title": "A", "url": "javascript:alert(1)", "external_url": "https://other.example/x"},
                                {"id": "k", "title": "B", "url": "data:text/html,<b>x</b>"})J")
        << "<item><title>A</title><link>https://other.example/x</link><guid isPermaLink=\"false\">j</guid></item>"
           "<item><title>B</title><guid isPermaLink=\"false\">k</guid></item>";
    QTest::newRow("relative-url-resolved-against-feed-address")
        << feedOf(Version11, R"J({"id": "l", "title": "A", "url": "posts/1"})J")
        << "<item><title>A</title><link>https://example.org/blog/posts/1</link><guid "
           "isPermaLink=\"false\">l</guid></item>";
    QTest::newRow("items-that-are-not-objects-skipped")
        << feedOf(Version11, R"J(1, "text", null, [], {"id": "m", "title": "Kept"})J")
        << "<item><title>Kept</title><guid isPermaLink=\"false\">m</guid></item>";
    // XML 1.0 has no place for these control characters or for a lone half of a surrogate pair,
    // not even as references. They are removed singly: the zero does not cut the title short, and
    // "A", "B" and "C" join up. The complete pair at the end is a valid character and stays.
    QTest::newRow("characters-xml-cannot-hold-dropped")
        << feedOf(
               Version11,
               R"J({"id": "n\u0001", "title": "A\u0000B\u001fC\ud800", "content_text": "Za\u017c\u00f3\u0142\u0107 \ud83d\ude00"})J")
        << QString::fromUtf8("<item><title>ABC</title><guid isPermaLink=\"false\">n</guid>"
                             "<description>Zażółć 😀</description></item>");
}

void TestJsonFeed::writesItems()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, items);

    const JsonFeedResult result = jsonFeedToRss(json, FeedAddress);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(itemsText(result.rss), items);
    // The comparison above looks at the items alone; parsing everything shows that the head and
    // the closing tags are well-formed too.
    QVERIFY2(!XmlDocument::fromBuffer(result.rss).isNull(), result.rss.constData());
}

// Follows one feed through to RecognizeFeed(), then reads the channel head back from the parsed
// document instead of comparing text.
void TestJsonFeed::writesChannelTheFeedReaderAccepts()
{
    // A byte-order mark and white space before the object, as some servers send it.
    const QByteArray json = "\xEF\xBB\xBF \n" + QByteArray(R"J({
        "version": "https://jsonfeed.org/version/1.1",
        "title": "News \u0007& views", "home_page_url": "/blog/", "description": "All <the> news",
        "icon": "javascript:alert(1)", "favicon": "https://example.org/favicon.ico",
        "items": [{"id": "1", "title": "One"}, {"id": "2", "title": "Two"}]})J");

    const JsonFeedResult result = jsonFeedToRss(json, FeedAddress);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    QVERIFY2(result.rss.startsWith(R"J(<?xml version="1.0" encoding="UTF-8"?>)J"), result.rss.constData());
    QVERIFY(result.rss.contains(R"J(<rss version="2.0"><channel>)J"));

    XmlDocument doc = XmlDocument::fromBuffer(result.rss);
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    QTemporaryDir dir;
    xmlNode* firstItem = nullptr;
    QString version;
    QString error;
    QVERIFY2(RecognizeFeed(doc, dir.filePath(QStringLiteral("feed.xml")), firstItem, version, &error),
             qPrintable(error));
    // This is the version of the RSS that was written, not the 1.1 of the JSON Feed it came from.
    QCOMPARE(version, QStringLiteral("2.0"));
    QVERIFY(firstItem);
    QCOMPARE(xml::textContent(xml::childElement(firstItem, "title")), QStringLiteral("One"));

    xmlNode* channel = xml::childElement(doc.root(), "channel");
    // The control character is gone, and the ampersand has survived being escaped and parsed
    // again.
    QCOMPARE(xml::textContent(xml::childElement(channel, "title")), QStringLiteral("News & views"));
    QCOMPARE(xml::textContent(xml::childElement(channel, "link")), QStringLiteral("https://example.org/blog/"));
    QCOMPARE(xml::textContent(xml::childElement(channel, "description")), QStringLiteral("All <the> news"));
    xmlNode* image = xml::childElement(channel, "image");
    QVERIFY(image);
    // The javascript: icon was passed over and the favicon taken instead.
    QCOMPARE(xml::textContent(xml::childElement(image, "url")), QStringLiteral("https://example.org/favicon.ico"));
    QCOMPARE(xml::textContent(xml::childElement(image, "title")), QStringLiteral("News & views"));
    QCOMPARE(xml::textContent(xml::childElement(image, "link")), QStringLiteral("https://example.org/blog/"));
}

// reason is a piece of the expected message. Text that stops too early, text that is no JSON, a
// wrong version and a wrong outermost value must stay distinguishable.
void TestJsonFeed::refusesWhatIsNoJsonFeed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    // No bytes at all count as a document that ended early, not as one with wrong syntax.
    QTest::newRow("empty") << QByteArray() << "cut short";
    QTest::newRow("not-json") << QByteArray("{ version: 1 }") << "not JSON";
    QTest::newRow("xml") << QByteArray("<rss version=\"2.0\"><channel/></rss>") << "not JSON";
    QTest::newRow("cut-short") << QByteArray(
                                      R"J({"version": "https://jsonfeed.org/version/1.1", "items": [{"id": "1", "ti)J")
                               << "cut short";
    QTest::newRow("cut-short-before-trailing-white-space")
        << QByteArray("{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": [\n\n") << "cut short";
    QTest::newRow("object-without-version") << QByteArray(R"J({"title": "Blog", "items": []})J") << "version";
    QTest::newRow("other-version") << QByteArray(R"J({"version": "https://example.org/version/1", "items": []})J")
                                   << "version";
    // The number 1.1 is not accepted for the version: it has to be the full address, as a string.
    QTest::newRow("version-not-a-string") << QByteArray(R"J({"version": 1.1, "items": []})J") << "version";
    // Well-formed JSON holding a feed, but wrapped in an array, so the message is about the
    // outermost value and not the syntax.
    QTest::newRow("array") << QByteArray(R"J([{"version": "https://jsonfeed.org/version/1.1", "items": []}])J")
                           << "not an object";
}

// A refusal must leave rss empty as well, so that a caller cannot pick up a half-written channel.
void TestJsonFeed::refusesWhatIsNoJsonFeed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);

    const JsonFeedResult result = jsonFeedToRss(json, FeedAddress);
    QVERIFY(!result.ok);
    QVERIFY(result.rss.isEmpty());
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
}

void TestJsonFeed::readsTheDocumentAsAWhole_data()
{
    // Members and items are read one at a time: the result must be that of the whole document.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("items"); // or the reason of the refusal
    QTest::addColumn<bool>("ok");

    // Put first in most rows so that the version is in order, and whatever happens is due to the
    // member after it.
    const QByteArray version = "\"version\": \"" + Version11 + "\"";
    // The second items array replaces the first, so "a" must not appear even though it was read
    // earlier. The 7 is skipped without ending the array.
    QTest::newRow("last-of-duplicate-items-wins")
        << "{" + version + R"J(, "items": [{"id": "a"}], "title": "x", "items": [{"id": "b"}, 7, {"id": "c"}]})J"
        << "<item><guid isPermaLink=\"false\">b</guid></item><item><guid isPermaLink=\"false\">c</guid></item>" << true;
    QTest::newRow("escaped-key-names-items")
        << "{" + version + R"J(, "\u0069tems": [{"\u0069d": "a"}]})J" << "<item><guid isPermaLink=\"false\">a</guid></item>"
        << true;
    // The wrong type is treated like a feed without items and is no reason to refuse it.
    QTest::newRow("items-not-an-array-none") << "{" + version + R"J(, "items": {"id": "a"}})J" << "" << true;
    // The items come before the version is known, so the decision on the version has to wait until
    // the object has been read.
    QTest::newRow("version-after-the-items")
        << QByteArray(R"J({"items": [{"id": "a"}], "version": "https://jsonfeed.org/version/1"})J")
        << "<item><guid isPermaLink=\"false\">a</guid></item>" << true;
    // JSON allows no leading zero. The member means nothing to the converter, yet its value still
    // has to be checked.
    QTest::newRow("bad-number-in-a-member-not-read") << "{" + version + R"J(, "x": [1, 2, 01], "items": []})J"
                                                     << "not JSON" << false;
    // The escape has two hex digits where four are required. The later items array replaces this
    // one, but that does not excuse the error.
    QTest::newRow("bad-escape-in-a-replaced-items-array")
        << "{" + version + R"J(, "items": [{"id": "\u12"}], "items": []})J" << "not JSON" << false;
    QTest::newRow("bad-literal-in-a-skipped-item") << "{" + version + R"J(, "items": [{"id": "a"}, tru]})J"
                                                   << "not JSON" << false;
    QTest::newRow("bad-key") << "{" + version + R"J(, "it\uZZZZems": []})J" << "not JSON" << false;
    QTest::newRow("trailing-comma") << "{" + version + R"J(, "items": [{"id": "a"},]})J" << "not JSON" << false;
    QTest::newRow("missing-colon") << "{" + version + R"J(, "items" [])J" << "not JSON" << false;
    QTest::newRow("text-after-the-object") << "{" + version + R"J(, "items": []} {})J" << "not JSON" << false;
    QTest::newRow("mismatched-brackets") << "{" + version + R"J(, "items": [}})J" << "not JSON" << false;
    // The backslash escapes the closing quote, so the string is still open when the text ends.
    QTest::newRow("cut-short-in-a-string") << "{" + version + R"J(, "items": [{"id": "a\")J" << "cut short" << false;
    // The parser drops a byte-order mark opening a string, its object lookups do not.
    QTest::newRow("byte-order-mark-opening-a-key-makes-another-key")
        << QByteArray("{\"\xEF\xBB\xBFversion\": \"" + Version11 + "\", \"items\": []}") << "version" << false;
    // The message differs from that for an array: a lone number is reported as not JSON, not as
    // something other than an object.
    QTest::newRow("bare-scalar") << QByteArray("  42") << "not JSON" << false;
}

// Reads the items column in two ways: as the expected items when ok is true, otherwise as a piece
// of the error message.
void TestJsonFeed::readsTheDocumentAsAWhole()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, items);
    QFETCH(bool, ok);

    const JsonFeedResult result = jsonFeedToRss(json, FeedAddress);
    QCOMPARE(result.ok, ok);
    if (ok) {
        QCOMPARE(itemsText(result.rss), items);
        QVERIFY2(!XmlDocument::fromBuffer(result.rss).isNull(), result.rss.constData());
    } else {
        QVERIFY2(result.error.contains(items), qPrintable(result.error));
        QVERIFY(result.rss.isEmpty());
    }
}

void TestJsonFeed::limits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("refusal"); // empty: read

    // Five values besides the numbers: the feed, its version, the items, the item, its tags.
    const auto tags = [](qint64 count) {
        // Repeats "1," and drops the last comma, so count numbers are left. With the five other
        // values the total is count + 5, and MaxJsonValues - 5 lands exactly on the limit.
        QByteArray numbers = QByteArray("1,").repeated(count);
        numbers.chop(1);
        return "{\"version\": \"" + Version11 + "\", \"items\": [{\"tags\": [" + numbers + "]}]}";
    };
    QTest::newRow("values-at-the-limit") << tags(MaxJsonValues - 5) << QString();
    // One value more than the row above. The message spells out the number, so this text has to
    // change along with MaxJsonValues; the same goes for the depth and string limits below.
    QTest::newRow("values-past-the-limit") << tags(MaxJsonValues - 4) << "more than 500000 values";
    // The feed and its items are two levels.
    const auto nested = [](int levels) {
        // The outer object is level 1 and the items array level 2. At a limit of 256, 254 further
        // brackets are the most that may be read and 255 are refused.
        return "{\"version\": \"" + Version11 + "\", \"items\": [" + QByteArray("[").repeated(levels) +
               QByteArray("]").repeated(levels) + "]}";
    };
    QTest::newRow("depth-at-the-limit") << nested(MaxJsonDepth - 2) << QString();
    QTest::newRow("depth-past-the-limit") << nested(MaxJsonDepth - 1) << "deeper than 256 levels";
    // Objects have to count like arrays: 255 of them inside the two outer levels make 257.
    QTest::newRow("objects-past-the-depth")
        << "{\"version\": \"" + Version11 + "\", \"items\": [" + QByteArray("{\"a\":").repeated(MaxJsonDepth - 1) +
               "1" + QByteArray("}").repeated(MaxJsonDepth - 1) + "]}"
        << "deeper than 256 levels";
    // Puts all the bytes into one id, so neither the number of values nor the depth comes near its
    // own limit.
    const auto text = [](qsizetype bytes) {
        return "{\"version\": \"" + Version11 + "\", \"items\": [{\"id\": \"" + QByteArray(bytes, 'x') + "\"}]}";
    };
    QTest::newRow("string-at-the-limit") << text(MaxJsonStringBytes) << QString();
    QTest::newRow("string-past-the-limit") << text(MaxJsonStringBytes + 1) << "more than 10000000 bytes";
    // An escape is two bytes of the text.
    QTest::newRow("escapes-count-as-written") << text(MaxJsonStringBytes - 1).replace("xx\"}", "\\n\"}")
                                              << QString();
}

// An empty refusal means the row must be read. Testing both sides of each limit catches a bound
// that is off by one in either direction.
void TestJsonFeed::limits()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, refusal);

    const JsonFeedResult result = jsonFeedToRss(json, FeedAddress);
    QCOMPARE(result.ok, refusal.isEmpty());
    if (!refusal.isEmpty())
        QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
}

// What counts is the first character after an optional byte-order mark and white space: "{" or "["
// means JSON. Nothing after it is checked, so a head that breaks off in the middle of a member is
// enough.
void TestJsonFeed::tellsJsonFromXml_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("json");

    QTest::newRow("object") << QByteArray("{\"version\"") << true;
    QTest::newRow("array-after-white-space") << QByteArray(" \t\r\n[1]") << true;
    QTest::newRow("byte-order-mark-then-object") << QByteArray("\xEF\xBB\xBF{") << true;
    QTest::newRow("byte-order-mark-white-space-object") << QByteArray("\xEF\xBB\xBF\n  {") << true;
    QTest::newRow("xml-declaration") << QByteArray("<?xml version=\"1.0\"?><rss/>") << false;
    QTest::newRow("byte-order-mark-then-xml") << QByteArray("\xEF\xBB\xBF<rss/>") << false;
    QTest::newRow("brace-after-text") << QByteArray("x{") << false;
    // Two of the mark's three bytes are no mark and are not skipped, so the brace is no longer the
    // first character.
    QTest::newRow("broken-byte-order-mark") << QByteArray("\xEF\xBB{") << false;
    QTest::newRow("white-space-only") << QByteArray(" \n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestJsonFeed::tellsJsonFromXml()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, json);
    QCOMPARE(looksLikeJson(head), json);
}

// No windows are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestJsonFeed)
#include "tst_jsonfeed.moc"
