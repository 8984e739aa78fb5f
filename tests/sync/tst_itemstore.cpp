/*
 * Tests how a downloaded feed becomes a channel's store: the read marks of the old store are
 * loaded, the download is merged with them into the temp file, and that file then replaces the
 * store. The Channel helper runs these steps in this order, and storedItems() reads the result
 * back as a list to compare. The merge has two routes, one streamed pass and a prepare step
 * followed by a whole-document merge. Several tests run both on the same bytes and expect the same
 * outcome, so a change to one route has to be made in the other too. Further tests cover marks,
 * kept items, encodings, size limits and how often idle is called.
 */
#include "ChannelTree.h"
#include "FeedLimits.h"
#include "FeedRecognition.h"
#include "ItemStore.h"
#include "PasswordVault.h"
#include "TestFolders.h"
#include "TreeFile.h"
#include "XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

// The instruction that goes right behind the XML declaration. Expected texts are put together with
// it byte for byte, so a change of one blank here fails many rows.
const QByteArray kStylesheet = "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>";

// FEEDWATCH_TEST_DATA must be a string literal given by the build, because the compiler joins it
// with the text behind it.
QString fixture(const QString& name)
{
    return QStringLiteral(FEEDWATCH_TEST_DATA "/sync/") + name;
}

// An RSS 2.0 feed; titles are XML text as a server would send it.
QByteArray rssFeed(const QStringList& titles)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
                      "<title>Kanał</title>\n<link>http://example.com/</link>\n";
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // Each link follows its title, so that items match by title as far as links go.
        feed += "<item>\n<title>" + titles.at(i).toUtf8() + "</title>\n<link>http://example.com/" +
                QUrl::toPercentEncoding(titles.at(i)) + "</link>\n</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}

// The fields go into the feed as XML text, without escaping.
struct FeedItem
{
    QByteArray guid; // none when empty
    QByteArray link; // none when empty
    QByteArray title;
};

QByteArray rssFeed(const QList<FeedItem>& items)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>K</title>\n";
    for (const FeedItem& item : items) {
        feed += "<item><title>" + item.title + "</title>";
        if (!item.link.isEmpty())
            feed += "<link>" + item.link + "</link>";
        // Without isPermaLink="false" RSS 2.0 takes a guid for the item's address. Here it is to
        // be a bare identifier, apart from the link.
        if (!item.guid.isEmpty())
            feed += "<guid isPermaLink=\"false\">" + item.guid + "</guid>";
        feed += "</item>\n";
    }
    return feed + "</channel></rss>\n";
}

// A feed declared in encoding whose title "\x93Cytat\x94" (curly quotes of the Windows code page
// that extends it) stands in an item that starts at about offset.
QByteArray quotesAt(const QByteArray& encoding, qsizetype offset)
{
    // The head is a little under 90 bytes and a filler item about 260. An offset of 0 thus writes
    // no filler, and 300 writes one, which puts the quotes into the second item.
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<rss version=\"2.0\"><channel><title>K</title>\n";
    for (int i = 0; feed.size() < offset; ++i)
        feed += "<item><title>Item " + QByteArray::number(i) + "</title><description>" + QByteArray(200, 'x') +
                "</description></item>\n";
    // The literal is split because a hex escape takes in all hex digits that follow, and the C of
    // Cytat is one.
    feed += "<item><title>\x93"
            "Cytat\x94</title></item>\n";
    // Items behind the quotes, so that the parser still has work to do after it has met them.
    for (int i = 0; i < 20; ++i)
        feed += "<item><title>Po " + QByteArray::number(i) + "</title></item>\n";
    return feed + "</channel></rss>\n";
}

// Writes no byte order mark. Rows that want one put U+FEFF in front of the text themselves, and
// the rows without a mark rely on its absence.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// node points into the XmlDocument the list was read from and is good only as long as that
// document is. left is invalid for an item that the latest download held.
struct StoredItem
{
    QString title;
    QString unread;
    QString guid;
    QString pubDate;
    xmlNode* node = nullptr;
    QDateTime left;
};

// The items of a store as the headers list reads them.
QList<StoredItem> storedItems(XmlDocument& doc, const QString& path)
{
    QList<StoredItem> items;
    xmlNode* firstItem = nullptr;
    QString version;
    // A store that is missing, broken or no feed gives an empty list and not a failure, so callers
    // have to compare the size or the contents.
    if (doc.isNull() || !RecognizeFeed(doc, path, firstItem, version))
        return items;
    // The items are siblings from the first one on. Other elements, text and comments between them
    // are passed over, and a prefixed item counts because only its local name is compared.
    for (xmlNode* node = firstItem; node; node = node->next) {
        if (!xml::hasLocalName(node, "item"))
            continue;
        xmlNode* pubDate = xml::childElement(node, "pubDate");
        // GUID is the attribute the merge gives an item, not the guid element of the feed. An item
        // without pubDate gives a null string, which compares equal to an empty one.
        items.append({xml::textContent(xml::childElementByAnyName(node, "title")),
                      xml::textContent(xml::childElement(node, "unread")), xml::attribute(node, "GUID"),
                      pubDate ? xml::textContent(pubDate) : QString(), node, leftMoment(node)});
    }
    return items;
}

// Takes one field of all items through a member pointer, so that a single comparison with a
// QStringList checks number, order and values at once. It works for the QString fields only.
QStringList column(const QList<StoredItem>& items, QString StoredItem::*field)
{
    QStringList values;
    for (const StoredItem& item : items)
        values.append(item.*field);
    return values;
}

// A channel's data and temp folders, synchronised from feed texts as the program does it.
class Channel
{
public:
    // The download and the store have the same file name in two folders of one temporary
    // directory.
    Channel()
        : storePath(m_dir.filePath(QStringLiteral("data/{6F9619FF-8B86-D011-B42D-00C04FC964FF}.xml")))
        , tempPath(m_dir.filePath(QStringLiteral("temp/{6F9619FF-8B86-D011-B42D-00C04FC964FF}.xml")))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
    }

    // The route a synchronisation takes: the raw download merged in one streamed pass.
    MergeResult sync(const QByteArray& download, bool alerts = false, const std::function<void()>& idle = {},
                     const QString& address = QStringLiteral("http://example.com/feed"),
                     const Retention& retention = {})
    {
        // Has to come first, since replaceStore() below overwrites the file the marks are read
        // from. The last argument also asks for the old items themselves, which are needed only
        // when the retention keeps some.
        const ReadMarks marks = readOldMarks(storePath, {}, retention.keeps());
        if (!TestFolders::writeFile(tempPath, download))
            return {};
        // The merge leaves its result in the temp file itself. That file takes the store's place
        // only after success, so a refused download leaves the old store as it was.
        MergeResult result = mergeDownloadedFile(tempPath, marks, alerts, idle, address, retention);
        if (result.ok && !replaceStore(tempPath, storePath))
            result.ok = false;
        return result;
    }

    QList<StoredItem> items()
    {
        // Loads the file anew on each call, and m_doc then holds another document. Nodes from an
        // earlier call must not be used after the next one, while copied strings may.
        m_doc = XmlDocument::fromFile(storePath);
        return storedItems(m_doc, storePath);
    }

    // What reading an item does to the store: its unread mark becomes "0".
    bool markRead(const QList<int>& positions)
    {
        // The nodes belong to m_doc, which items() has just loaded. Changing their text and saving
        // m_doc therefore changes the store.
        const QList<StoredItem> stored = items();
        for (int position : positions) {
            // A position past the end gives up before anything is saved, so the store keeps its
            // bytes.
            if (position >= stored.size())
                return false;
            xml::setTextContent(xml::childElement(stored.at(position).node, "unread"), QStringLiteral("0"));
        }
        return m_doc.saveToFile(storePath);
    }

private:
    // Members are initialised in the order they are declared. The directory has to stand before
    // the two paths, which are built from it.
    QTemporaryDir m_dir;
    XmlDocument m_doc;

public:
    const QString storePath;
    const QString tempPath;
};

// The text with every GUID attribute made the same: they are new on every merge.
QByteArray withoutGuids(const QByteArray& text)
{
    // In 8-bit text or in the code units of UTF-16 and UTF-32.
    static const QRegularExpression guid(
        QStringLiteral("G\\x00*U\\x00*I\\x00*D\\x00*=\\x00*\"\\x00*\\{[-0-9A-F\\x00]{36,200}\\}"));
    // Latin-1 maps each byte to one character and back, so text in any encoding comes through
    // unharmed. Between its braces a GUID takes 36 bytes in 8-bit text, 73 with the zeros of
    // UTF-16 and 147 with those of UTF-32, all within the 36 to 200 of the pattern.
    return QString::fromLatin1(text).replace(guid, QStringLiteral("GUID")).toLatin1();
}

// head, a comment, then tail starting at offset.
QByteArray paddedTo(const QByteArray& head, qsizetype offset, const QByteArray& tail)
{
    // With a head of 100 bytes and an offset of 1,000, 104 bytes stand before 893 letters and the
    // three of the comment's end, so tail starts at exactly 1,000. If the head leaves no room, the
    // comment is empty and tail starts later.
    QByteArray text = head + "<!--";
    text += QByteArray(std::max<qsizetype>(0, offset - text.size() - 3), 'x') + "-->";
    return text + tail;
}

// Where the process stands in its open files in the folder of path: in path itself (reading) and in
// the others (a save writes beside it, into an unnamed file). -1 when no such file is open.
struct OpenOffsets
{
    qint64 reading = -1;
    qint64 writing = -1;
};

// Asks the kernel through /proc, so it works on Linux only. The offsets are those of the
// descriptors: bytes fetched into a buffer count as read even before they are parsed.
OpenOffsets openOffsets(const QString& path)
{
    OpenOffsets offsets;
    const QFileInfo file(path);
    // The links in /proc show resolved paths, so the path has to be canonical before the two can
    // be compared.
    const QByteArray target = QFile::encodeName(file.canonicalFilePath());
    const QByteArray folder = QFile::encodeName(file.canonicalPath()) + '/';
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // System is needed because an unnamed file's link points to a name that does not exist, and
    // QDir lists broken links only with this filter.
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System)) {
        char link[4096];
        const ssize_t length = ::readlink(QFile::encodeName(descriptors.filePath(fd)).constData(), link, sizeof link);
        // readlink() writes no closing zero, so the length it returns has to be used. A failure
        // gives -1 and here an empty text, which the next test skips.
        const QByteArray linked(link, length > 0 ? length : 0);
        if (!linked.startsWith(folder))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = info.readLine();
        // The line reads "pos:", a tab and the offset. The first four bytes are cut off and the
        // white space is trimmed before the number is read.
        if (line.startsWith("pos:"))
            (linked == target ? offsets.reading : offsets.writing) = line.mid(4).trimmed().toLongLong();
    }
    return offsets;
}

// An Atom 1.0 feed of entries of about 1 KB with titles "Wpis n".
QByteArray atomFeed(int entries)
{
    // The entry links are relative, so they depend on the xml:base given here to become full
    // addresses.
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" "
                      "xml:base=\"http://example.com/\">\n<title>Kanał</title>\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        feed += "<entry><title>Wpis " + n + "</title><link href=\"wpis/" + n + "\"/><id>urn:" + n +
                "</id><updated>2026-12-01T10:00:00Z</updated><content type=\"html\">" + QByteArray(900, 'x') +
                "</content></entry>\n";
    }
    return feed + "</feed>\n";
}

// A big RSS 2.0 feed: items of about 1 KB with titles "Wiadomość n".
QByteArray bigFeed(int items, const QByteArray& lineBreak = "\r\n")
{
    // The description of 900 bytes brings an item to about 1 KB, so the item count tells the size:
    // 4,000 items are about 4 MB.
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lineBreak + "<rss version=\"2.0\"><channel>" +
                      lineBreak + "<title>Kanał</title>" + lineBreak;
    const QByteArray description(900, 'x');
    for (int i = 0; i < items; ++i) {
        feed += "<item><title>Wiadomość " + QByteArray::number(i) + "</title>" + lineBreak + "<description>" +
                description + "</description><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>" + lineBreak;
    }
    return feed + "</channel></rss>" + lineBreak;
}

// Groups of 8, three times 4 and 12 hex digits, upper case only and in braces. withoutGuids()
// expects the same letters.
const QRegularExpression kGuidShape(QStringLiteral("^\\{[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}\\}$"));

} // namespace

// Lets lists of FeedItem stand in a data column. It specialises a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(FeedItem)

class TestItemStore : public QObject
{
    Q_OBJECT

private slots:
    void prepareDownloadedText_data();
    void prepareDownloadedText();
    void firstSyncAnnouncesFirstThreeTitles_data();
    void firstSyncAnnouncesFirstThreeTitles();
    void secondSyncKeepsMarksAndRenewsGuids();
    void mergeCarriesMarksByTitle_data();
    void mergeCarriesMarksByTitle();
    void marksFollowIdentity_data();
    void marksFollowIdentity();
    void itemsThatLeftTheFeedStay_data();
    void itemsThatLeftTheFeedStay();
    void keptItemKeepsWhatItHad();
    void windowsCodePageWhereverItsBytesStand_data();
    void windowsCodePageWhereverItsBytesStand();
    void otherFormatsAreStoredAsRss20_data();
    void otherFormatsAreStoredAsRss20();
    void atomMarksSurviveAChangedFeed();
    void storeKeepsTheFeedAndNormalisesItems();
    void pubDatesInEitherFormAreStoredAsDates();
    void storeIsWrittenInTheDeclaredEncoding_data();
    void storeIsWrittenInTheDeclaredEncoding();
    void readOldMarks_data();
    void readOldMarks();
    void badFeedLeavesTheOldStore_data();
    void badFeedLeavesTheOldStore();
    void xmlErrorsStayOffStandardError_data();
    void xmlErrorsStayOffStandardError();
    void replaceStore_data();
    void replaceStore();
    void itemLimit_data();
    void itemLimit();
    void nodeLimit_data();
    void nodeLimit();
    void onePassMergeWritesWhatPrepareAndMergeWrite_data();
    void onePassMergeWritesWhatPrepareAndMergeWrite();
    void onePassMergeIdlesEveryFewPieces();
    void readOldMarksInPieces();
};

void TestItemStore::prepareDownloadedText_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<QByteArray>("prepared");

    // The added declaration names no encoding, so by the rules of XML the text goes on being read
    // as UTF-8.
    QTest::newRow("no-declaration-gets-one-in-front")
        << QByteArray("<rss version=\"2.0\"><channel/></rss>")
        << "<?xml version=\"1.0\"?>" + kStylesheet + "<rss version=\"2.0\"><channel/></rss>";
    // The instruction goes onto the declaration's own line and takes none of its own, so what
    // follows keeps its line numbers.
    QTest::newRow("declaration-on-first-line-keeps-the-instruction-on-it")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss/>\n")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kStylesheet + "\r\n<rss/>\r\n";
    // A lone CR, a lone LF and a CRLF each count as one break. The input has four of them after
    // the declaration's line: CR, LF, CRLF and LF, and four CRLF come out.
    QTest::newRow("every-line-break-becomes-crlf")
        << QByteArray("<?xml version=\"1.0\"?>\r\n<a>\r1\n2\r\n\n</a>")
        << "<?xml version=\"1.0\"?>" + kStylesheet + "\r\n<a>\r\n1\r\n2\r\n\r\n</a>";
    // The mark has to stay the very first three bytes, so the new declaration goes behind it.
    QTest::newRow("utf-8-byte-order-mark-without-declaration-gets-it-after-the-mark")
        << QByteArray("\xEF\xBB\xBF<rss/>\n") << "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + kStylesheet + "<rss/>\r\n";
    QTest::newRow("utf-8-byte-order-mark-kept") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<rss/>")
                                                << "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + kStylesheet + "\r\n<rss/>";

    const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    const QString stylesheet = QString::fromLatin1(kStylesheet);
    // Mixes LF and CRLF. The expected texts below take it over unchanged: in 16-bit and 32-bit
    // text the line breaks stay as sent, and only the instruction and a missing declaration are
    // put in.
    const QString body = QStringLiteral("\n<rss>\r\n<title>Żółw</title></rss>\n");
    QTest::newRow("utf-16le-keeps-its-bytes")
        << encoded(u'\uFEFF' + declaration + body, QStringConverter::Utf16LE)
        << encoded(u'\uFEFF' + declaration + stylesheet + body, QStringConverter::Utf16LE);
    // Nothing but the place of the zero bytes tells the byte order here, and no mark is added to
    // the result.
    QTest::newRow("utf-16be-without-byte-order-mark")
        << encoded(declaration + body, QStringConverter::Utf16BE)
        << encoded(declaration + stylesheet + body, QStringConverter::Utf16BE);
    QTest::newRow("utf-16-without-declaration-gets-one")
        << encoded(u'\uFEFF' + body, QStringConverter::Utf16LE)
        << encoded(u'\uFEFF' + QStringLiteral("<?xml version=\"1.0\"?>") + stylesheet + body,
                   QStringConverter::Utf16LE);
    const QString declaration32 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32\"?>");
    QTest::newRow("utf-32le-keeps-its-bytes")
        << encoded(u'\uFEFF' + declaration32 + body, QStringConverter::Utf32LE)
        << encoded(u'\uFEFF' + declaration32 + stylesheet + body, QStringConverter::Utf32LE);
}

void TestItemStore::prepareDownloadedText()
{
    QFETCH(QByteArray, download);
    QFETCH(QByteArray, prepared);
    // The colons are needed because the slot has the same name as the function it tests and would
    // hide it.
    QCOMPARE(::prepareDownloadedText(download), prepared);
}

void TestItemStore::firstSyncAnnouncesFirstThreeTitles_data()
{
    QTest::addColumn<bool>("alerts");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("alerts-on") << true << QStringList{"Wiadomość 1", "Wiadomość 2", "Wiadomość 3"};
    QTest::newRow("alerts-off") << false << QStringList{};
}

void TestItemStore::firstSyncAnnouncesFirstThreeTitles()
{
    QFETCH(bool, alerts);
    QFETCH(QStringList, announced);

    Channel channel;
    int nodesVisited = 0;
    // There is no old store yet, so there are no marks and each of the twelve items is new. With
    // alerts on, only the first three titles are handed over, while newItems still says 12.
    const MergeResult result = channel.sync(TestFolders::readFile(fixture(QStringLiteral("rss20_12_items.xml"))),
                                            alerts, [&] { ++nodesVisited; });
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.newItems, 12);
    QCOMPARE(result.newTitles, announced);
    // idle is called at least as often as there are items. A merge that gave time back only once
    // at its end would fail here.
    QVERIFY(nodesVisited >= 12);
    // The temp file has become the store, so nothing may be left under its old name.
    QVERIFY(!QFile::exists(channel.tempPath));

    const QList<StoredItem> items = channel.items();
    QCOMPARE(items.size(), 12);
    QCOMPARE(column(items, &StoredItem::unread), QStringList(12, QStringLiteral("1")));
    QCOMPARE(items.first().title, QStringLiteral("Wiadomość 1"));
    QCOMPARE(items.last().title, QStringLiteral("Wiadomość 12"));
}

void TestItemStore::secondSyncKeepsMarksAndRenewsGuids()
{
    Channel channel;
    const QByteArray feed = TestFolders::readFile(fixture(QStringLiteral("rss20_12_items.xml")));
    QVERIFY(channel.sync(feed, true).ok);
    // Copied strings, which stay good when the next synchronisation writes a new store.
    const QStringList firstGuids = column(channel.items(), &StoredItem::guid);
    QVERIFY(channel.markRead({2, 7}));

    // The same bytes once more: nothing is new, so nothing is announced although alerts are on.
    const MergeResult result = channel.sync(feed, true);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.newItems, 0);
    QVERIFY(result.newTitles.isEmpty());

    const QList<StoredItem> items = channel.items();
    QStringList expected(12, QStringLiteral("1"));
    expected[2] = expected[7] = QStringLiteral("0");
    QCOMPARE(column(items, &StoredItem::unread), expected);

    const QStringList secondGuids = column(items, &StoredItem::guid);
    // A set drops duplicates, so a size of 12 shows that no two items share a GUID.
    QCOMPARE(QSet<QString>(secondGuids.begin(), secondGuids.end()).size(), 12);
    for (const QString& guid : secondGuids) {
        QVERIFY2(kGuidShape.match(guid).hasMatch(), qPrintable(guid));
        // A GUID names an item in one version of the store. The marks have to be carried by other
        // means, since none of the old GUIDs comes back.
        QVERIFY2(!firstGuids.contains(guid), qPrintable(guid));
    }
}

void TestItemStore::mergeCarriesMarksByTitle_data()
{
    QTest::addColumn<QStringList>("first");  // synchronised first, unless empty
    QTest::addColumn<QList<int>>("read");    // items of the first sync then marked read
    QTest::addColumn<QStringList>("middle"); // synchronised after marking, unless empty
    QTest::addColumn<QStringList>("last");
    QTest::addColumn<QStringList>("titles"); // stored titles after the last sync
    QTest::addColumn<QStringList>("unread"); // stored marks after the last sync
    QTest::addColumn<int>("newItems");

    // An empty first or middle column leaves that synchronisation out.
    const QStringList none;
    QTest::newRow("first-sync-every-item-new") << none << QList<int>{} << none << QStringList{"A", "B", "C"}
                                               << QStringList{"A", "B", "C"} << QStringList{"1", "1", "1"} << 3;
    QTest::newRow("read-marks-follow-titles")
        << QStringList{"A", "B", "C", "D"} << QList<int>{1, 3} << none << QStringList{"A", "B", "C", "D"}
        << QStringList{"A", "B", "C", "D"} << QStringList{"1", "0", "1", "0"} << 0;
    QTest::newRow("only-unknown-title-is-new")
        << QStringList{"A", "B"} << QList<int>{0} << none << QStringList{"C", "A", "B"} << QStringList{"C", "A", "B"}
        << QStringList{"1", "0", "1"} << 1;
    // rssFeed() builds the link from the title, so another case gives another link as well, and
    // only the comparison of titles can find the item.
    QTest::newRow("title-changed-only-in-case-is-the-same-item")
        << QStringList{"Hello World", "Other"} << QList<int>{0} << none << QStringList{"HELLO WORLD", "other"}
        << QStringList{"HELLO WORLD", "other"} << QStringList{"0", "1"} << 0;
    QTest::newRow("polish-title-changed-only-in-case-is-the-same-item")
        << QStringList{"Żółw", "Gęś"} << QList<int>{0} << none << QStringList{"ŻÓŁW", "GĘŚ"}
        << QStringList{"ŻÓŁW", "GĘŚ"} << QStringList{"0", "1"} << 0;
    // Nothing is kept in this test, so the middle download without B removes B together with its
    // mark. When B comes back it counts as new, although it had been read.
    QTest::newRow("read-item-dropped-and-back-is-new-and-unread")
        << QStringList{"A", "B"} << QList<int>{1} << QStringList{"A"} << QStringList{"A", "B"} << QStringList{"A", "B"}
        << QStringList{"1", "1"} << 1;
    QTest::newRow("items-gone-from-the-feed-leave-the-store")
        << QStringList{"A", "B", "C"} << QList<int>{2} << none << QStringList{"D"} << QStringList{"D"}
        << QStringList{"1"} << 1;
    // Both X have the same title, the same link and no guid, so nothing tells them apart. Item 1
    // being read is enough to make both read, wherever they stand later.
    QTest::newRow("one-read-item-makes-its-repeated-title-read")
        << QStringList{"X", "X", "Y"} << QList<int>{1} << none << QStringList{"X", "Y", "X"}
        << QStringList{"X", "Y", "X"} << QStringList{"0", "1", "0"} << 0;
    // The second N is looked up in the old marks and not among the items just merged, so both
    // count.
    QTest::newRow("repeated-new-title-counts-each-item")
        << none << QList<int>{} << none << QStringList{"N", "N"} << QStringList{"N", "N"} << QStringList{"1", "1"} << 2;
    // Parsing turns the first title into "Tom &#38; Jerry", and a second decoding into "Tom &
    // Jerry". The other title is "TOM & JERRY" after parsing alone, and the two match without
    // regard to case.
    QTest::newRow("titles-compare-after-decoding")
        << QStringList{"Tom &amp;#38; Jerry"} << QList<int>{0} << none << QStringList{"TOM &amp; JERRY"}
        << QStringList{"TOM & JERRY"} << QStringList{"0"} << 0;
}

void TestItemStore::mergeCarriesMarksByTitle()
{
    QFETCH(QStringList, first);
    QFETCH(QList<int>, read);
    QFETCH(QStringList, middle);
    QFETCH(QStringList, last);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, unread);
    QFETCH(int, newItems);

    Channel channel;
    // Without this step there is no store, and the last synchronisation starts from nothing.
    if (!first.isEmpty()) {
        QVERIFY(channel.sync(rssFeed(first)).ok);
        QVERIFY(channel.markRead(read));
    }
    if (!middle.isEmpty())
        QVERIFY(channel.sync(rssFeed(middle)).ok);

    const MergeResult result = channel.sync(rssFeed(last), true);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.newItems, newItems);
    const QList<StoredItem> items = channel.items();
    QCOMPARE(column(items, &StoredItem::title), titles);
    QCOMPARE(column(items, &StoredItem::unread), unread);
    // The number of unread items the merge reports has to agree with the marks found in the stored
    // file.
    QCOMPARE(result.unreadItems, unread.count(QStringLiteral("1")));
}

void TestItemStore::marksFollowIdentity_data()
{
    QTest::addColumn<QList<FeedItem>>("first");
    QTest::addColumn<QList<int>>("read"); // items of the first sync then marked read
    QTest::addColumn<QList<FeedItem>>("second");
    QTest::addColumn<QStringList>("unread");
    QTest::addColumn<QStringList>("announced");

    // The guid finds the item although its title changed. It keeps its mark and is not taken for a
    // new one.
    QTest::newRow("edited-title-keeps-its-mark-and-is-not-announced")
        << QList<FeedItem>{{"g1", "http://e.com/1", "Stary tytuł"}, {"g2", "http://e.com/2", "B"}} << QList<int>{0}
        << QList<FeedItem>{{"g1", "http://e.com/1", "Nowy tytuł"}, {"g2", "http://e.com/2", "B"}}
        << QStringList{"0", "1"} << QStringList{};
    QTest::newRow("unread-item-with-edited-title-stays-unread-and-is-not-announced")
        << QList<FeedItem>{{"g1", "", "Stary"}} << QList<int>{} << QList<FeedItem>{{"g1", "", "Nowy"}}
        << QStringList{"1"} << QStringList{};
    // The counterpart to the repeated title without guids: here the guid tells the two apart, and
    // the shared title must not make both read.
    QTest::newRow("two-items-of-one-title-keep-their-own-marks")
        << QList<FeedItem>{{"g1", "http://e.com/1", "Ten sam"}, {"g2", "http://e.com/2", "Ten sam"}}
        << QList<int>{1} << QList<FeedItem>{{"g1", "http://e.com/1", "Ten sam"}, {"g2", "http://e.com/2", "Ten sam"}}
        << QStringList{"1", "0"} << QStringList{};
    // No guid of the second feed is known and there are no links, so the title decides: A was read
    // and stays read.
    QTest::newRow("guids-new-on-every-fetch-fall-back-to-the-title")
        << QList<FeedItem>{{"r1", "", "A"}, {"r2", "", "B"}} << QList<int>{0}
        << QList<FeedItem>{{"r3", "", "A"}, {"r4", "", "B"}} << QStringList{"0", "1"} << QStringList{};
    QTest::newRow("item-without-guid-matched-by-link")
        << QList<FeedItem>{{"", "http://e.com/a", "A"}} << QList<int>{0}
        << QList<FeedItem>{{"", "http://e.com/a", "A, poprawione"}} << QStringList{"0"} << QStringList{};
    // The item carries the guid of B, which was unread, and the link of A, which was read. The
    // guid is asked first, so the mark is B's "1" and not A's "0".
    QTest::newRow("guid-wins-over-a-link-another-item-had")
        << QList<FeedItem>{{"g1", "http://e.com/x", "A"}, {"g2", "http://e.com/y", "B"}} << QList<int>{0}
        << QList<FeedItem>{{"g2", "http://e.com/x", "B"}} << QStringList{"1"} << QStringList{};
    // The second item has a guid and a link not seen before, but the title A is known. That is
    // enough for it to take over A's read mark and not be announced.
    QTest::newRow("only-an-item-nothing-matches-is-new")
        << QList<FeedItem>{{"g1", "http://e.com/1", "A"}} << QList<int>{0}
        << QList<FeedItem>{{"g1", "http://e.com/1", "A"}, {"g2", "http://e.com/2", "A"}} << QStringList{"0", "0"}
        << QStringList{};
    // Neither guid, link nor title is known, so this one is new, unread and announced.
    QTest::newRow("new-guid-new-link-new-title")
        << QList<FeedItem>{{"g1", "http://e.com/1", "A"}} << QList<int>{0}
        << QList<FeedItem>{{"g2", "http://e.com/2", "Nowa"}, {"g1", "http://e.com/1", "A"}}
        << QStringList{"1", "0"} << QStringList{"Nowa"};
}

void TestItemStore::marksFollowIdentity()
{
    QFETCH(QList<FeedItem>, first);
    QFETCH(QList<int>, read);
    QFETCH(QList<FeedItem>, second);
    QFETCH(QStringList, unread);
    QFETCH(QStringList, announced);

    Channel channel;
    QVERIFY(channel.sync(rssFeed(first)).ok);
    QVERIFY(channel.markRead(read));
    const MergeResult result = channel.sync(rssFeed(second), true);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(column(channel.items(), &StoredItem::unread), unread);
    QCOMPARE(result.unreadItems, unread.count(QStringLiteral("1")));
    QCOMPARE(result.newTitles, announced);
    // Holds as long as a row has at most three new items, since no more titles than that are
    // announced.
    QCOMPARE(result.newItems, announced.size());
}

// Each step syncs the feed "day:titles" that day; the titles read after the first step are marked
// read. Every step keeps items for 30 days up to 1,000 of them, the last one as the row says.
void TestItemStore::itemsThatLeftTheFeedStay_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("expected"); // title:unread:day it left (- for the feed's items)
    QTest::addColumn<int>("newItems");

    // Kept items stand behind the feed's own. B and C were missing first on day 1, and that day is
    // written as the moment they left.
    QTest::newRow("left-items-stay-after-the-feeds-with-their-marks")
        << QStringList{"0:A B C", "1:A"} << QStringList{"B"} << 30 << 1000 << "A:1:- B:0:1 C:1:1" << 0;
    // On day 5 B and C are missing again, but the day they left stays 1. Otherwise each
    // synchronisation would start their time anew.
    QTest::newRow("the-moment-an-item-left-stays-what-it-was")
        << QStringList{"0:A B C", "1:A", "5:D A"} << QStringList{} << 30 << 1000 << "D:1:- A:1:- B:1:1 C:1:1" << 1;
    // B takes the place the feed gives it and loses its moment, but its read mark stays. Having
    // been kept, it does not count as new.
    QTest::newRow("an-item-back-in-the-feed-is-the-feeds-again-read-as-it-was")
        << QStringList{"0:A B C", "1:A", "2:B A C"} << QStringList{"B"} << 30 << 1000 << "B:0:- A:1:- C:1:-" << 0;
    // The items left on day 1, so on day 30 only 29 days have passed and the read ones may stay.
    QTest::newRow("read-items-stay-until-the-days-are-over")
        << QStringList{"0:A B C D", "1:", "30:"} << QStringList{"A", "C"} << 30 << 1000 << "A:0:1 B:1:1 C:0:1 D:1:1"
        << 0;
    // One day more makes it 30 days. The read items A and C go, while the days do not apply to the
    // unread B and D.
    QTest::newRow("read-items-go-after-the-days-unread-ones-stay")
        << QStringList{"0:A B C D", "1:", "31:"} << QStringList{"A", "C"} << 30 << 1000 << "B:1:1 D:1:1" << 0;
    QTest::newRow("unread-items-stay-for-years")
        << QStringList{"0:A B", "1:B", "2000:B"} << QStringList{} << 30 << 1000 << "B:1:- A:1:1" << 0;
    QTest::newRow("always-keeps-read-items-too")
        << QStringList{"0:A B", "1:", "400:"} << QStringList{"A"} << Retention::Always << 1000 << "A:0:1 B:1:1" << 0;
    // The first two steps keep 30 days as in every row, so A and B are in the store until the last
    // step, with 0 days, drops them, read or not.
    QTest::newRow("not-at-all-holds-the-latest-download-alone")
        << QStringList{"0:A B C", "1:C", "2:C"} << QStringList{"A"} << 0 << 1000 << "C:1:-" << 0;
    // A, B, C and D leave on days 1 to 4. A cap of 2 holds the two that left last, D and C,
    // although C is read and A and B are not. The latest to leave stands first.
    QTest::newRow("beyond-the-cap-those-that-left-first-go-read-or-not")
        << QStringList{"0:A B C D", "1:B C D", "2:C D", "3:D", "4:"} << QStringList{"C"} << 30 << 2 << "D:1:4 C:0:3"
        << 0;
    // newItems speaks of the last step alone, in which only C is new. A and B come from the old
    // store and are not counted.
    QTest::newRow("a-kept-item-is-never-new")
        << QStringList{"0:A", "1:B", "2:C"} << QStringList{} << 30 << 1000 << "C:1:- B:1:2 A:1:1" << 1;
}

void TestItemStore::itemsThatLeftTheFeedStay()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, read);
    QFETCH(int, days);
    QFETCH(int, cap);
    QFETCH(QString, expected);
    QFETCH(int, newItems);

    // Fixed in UTC, so that each step's moment and the days counted back from it do not depend on
    // the clock or the time zone.
    const QDateTime start(QDate(2027, 1, 5), QTime(6, 0), Qt::UTC);
    Channel channel;
    MergeResult result;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const int day = steps.at(i).section(u':', 0, 0).toInt();
        // "1:" has nothing behind the colon. Without SkipEmptyParts that would give one item with
        // an empty title and not a feed without items.
        const QStringList titles = steps.at(i).section(u':', 1).split(u' ', Qt::SkipEmptyParts);
        const bool last = i == steps.size() - 1;
        // The three values are the days, the cap and the current moment. Only the last step takes
        // them from the row, so the store is built up in the same way each time.
        result = channel.sync(rssFeed(titles), false, {}, QStringLiteral("http://example.com/feed"),
                              {last ? days : 30, last ? cap : 1000, start.addDays(day)});
        QVERIFY2(result.ok, qPrintable(result.error));
        if (i == 0) {
            // Each title in the read column has to stand in the first step: for an unknown one
            // indexOf() gives -1, which markRead() does not turn away.
            QList<int> positions;
            for (const QString& title : read)
                positions.append(int(titles.indexOf(title)));
            QVERIFY(channel.markRead(positions));
        }
    }

    QStringList stored;
    int unread = 0;
    int left = 0;
    for (const StoredItem& item : channel.items()) {
        stored.append(item.title + u':' + item.unread + u':' +
                      (item.left.isValid() ? QString::number(start.daysTo(item.left)) : QStringLiteral("-")));
        unread += item.unread == u"1" ? 1 : 0;
        left += item.left.isValid() ? 1 : 0;
    }
    QCOMPARE(stored.join(u' '), expected);
    QCOMPARE(result.newItems, newItems);
    QCOMPARE(result.unreadItems, unread);
    // keptItems counts the items that are in the store but not in the download, which are those
    // with a moment in left.
    QCOMPARE(result.keptItems, left);
}

// A kept item is the old store's item with all it had (its namespaced children, its GUID), with
// the mark in our namespace, and the store stays a feed that every reader of stores reads.
void TestItemStore::keptItemKeepsWhatItHad()
{
    Channel channel;
    const QDateTime now(QDate(2027, 1, 5), QTime(6, 0), Qt::UTC);
    // 30 days, at most 1,000 items, and the moment this synchronisation takes for now.
    const Retention keeping{30, 1000, now};
    // An entity of the feed's own document type, which the next download does not declare.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE rss [<!ENTITY firma \"Przykład &amp; syn\">]>\n<rss version=\"2.0\" "
                            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>K</title>\n";
    QVERIFY(channel
                .sync(head + "<item><title>Stara &#261;</title><dc:creator>&firma;</dc:creator><guid>g1</guid>"
                             "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n"
                             "<item><title>Nowa</title></item>\n</channel></rss>\n",
                      false, {}, QStringLiteral("http://example.com/feed"), keeping)
                .ok);
    // Taken before the next synchronisation. The feed's own items get new GUIDs, but a kept item
    // has to come out with this one.
    const QString guid = channel.items().at(0).guid;
    // The feed now declares no dc namespace at all.
    const MergeResult result =
        channel.sync("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>K</title>\n"
                     "<item><title>Nowa</title></item>\n</channel></rss>\n",
                     false, {}, QStringLiteral("http://example.com/feed"), {30, 1000, now.addDays(1)});
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.keptItems, 1);

    const QList<StoredItem> items = channel.items();
    QCOMPARE(column(items, &StoredItem::title), QStringList({"Nowa", "Stara ą"}));
    const StoredItem& kept = items.at(1);
    QCOMPARE(kept.guid, guid);
    QCOMPARE(kept.pubDate, QStringLiteral("2003-06-10"));
    // The moment is that of the download that first lacked the item, not of the one that last held
    // it.
    QCOMPARE(kept.left, now.addDays(1));
    // The entity was declared in a document type the new download does not have, so the text
    // itself has to be stored. The dc prefix likewise needs its namespace declared again with the
    // item.
    QCOMPARE(xml::textContent(xml::childElement(kept.node, "dc:creator")), QStringLiteral("Przykład & syn"));
    // identityOf() reads the feed's guid element, which the item needs to be recognised should it
    // come back.
    QCOMPARE(identityOf(kept.node).guid, QStringLiteral("g1"));
    const QByteArray bytes = TestFolders::readFile(channel.storePath);
    // The mark stands last in the item and declares its namespace by itself, so it does not depend
    // on what the feed declares at its root.
    QVERIFY2(bytes.contains("<nl:left xmlns:nl=\"urn:newsling:store\">2027-01-06T06:00:00Z</nl:left></item>"),
             bytes.constData());

    // Read back as the next synchronisation reads it: the kept item's mark and its moment.
    QVERIFY(channel
                .sync("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>K</title>\n"
                      "</channel></rss>\n",
                      false, {}, QStringLiteral("http://example.com/feed"), {30, 1000, now.addDays(2)})
                .ok);
    const QList<StoredItem> again = channel.items();
    // Nowa left on day 2 and Stara on day 1, so the later one stands first, ahead of an item that
    // was already kept.
    QCOMPARE(column(again, &StoredItem::title), QStringList({"Nowa", "Stara ą"}));
    QCOMPARE(again.at(0).left, now.addDays(2));
    QCOMPARE(again.at(1).left, now.addDays(1));
}

void TestItemStore::windowsCodePageWhereverItsBytesStand_data()
{
    QTest::addColumn<QByteArray>("download");

    // Bytes 93 and 94 are control characters in ISO-8859-1 and undefined in TIS-620, but curly
    // quotes in windows-1252 and windows-874, which extend the two.
    for (const QByteArray encoding : {"ISO-8859-1", "TIS-620"}) {
        QTest::newRow(encoding + "-in-the-first-item") << quotesAt(encoding, 0);
        QTest::newRow(encoding + "-after-the-first-item") << quotesAt(encoding, 300);
        QTest::newRow(encoding + "-after-several-kilobytes") << quotesAt(encoding, 8 * 1024);
        // The read goes in pieces of 64 KB and IdleBytes: the first quote ends one.
        for (const qsizetype piece : {qsizetype(64 * 1024), qsizetype(XmlDocument::IdleBytes)}) {
            const QByteArray head = "<?xml version=\"1.0\" encoding=\"" + encoding +
                                    "\"?>\n<rss version=\"2.0\"><channel><title>K</title>\n";
            const QByteArray item = "<item><title>";
            // The item's start is 13 bytes long, so with this offset the byte 93 is the last one
            // of a piece. A reader that judges the encoding piece by piece has to take it back or
            // carry it over.
            QTest::newRow(encoding + "-across-a-piece-end-" + QByteArray::number(piece / 1024) + "k")
                << paddedTo(head, piece - 1 - item.size(), item + "\x93" "Cytat\x94</title></item></channel></rss>\n");
        }
    }
}

void TestItemStore::windowsCodePageWhereverItsBytesStand()
{
    QFETCH(QByteArray, download);

    Channel channel;
    const MergeResult result = channel.sync(download);
    QVERIFY2(result.ok, qPrintable(result.error));
    // Looks for the title anywhere in the list, because the number of filler items in front of it
    // differs from row to row.
    QVERIFY(column(channel.items(), &StoredItem::title).contains(QStringLiteral("\u201CCytat\u201D")));
}

void TestItemStore::otherFormatsAreStoredAsRss20_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("pubDates");

    // An empty string in links or pubDates stands for an entry that has none. The lists go by
    // position, so such an entry still needs its place.
    QTest::newRow("atom-1.0") << "atom10.xml"
                              << QStringList{"Pierwszy & najlepszy", "Drugi wpis", "Bez identyfikatora"}
                              << QStringList{"http://blog.example/wpisy/pierwszy.html", "", "http://inny.example/3"}
                              << QStringList{"2026-12-09", "2026-12-08", ""};
    QTest::newRow("atom-0.3") << "atom03.xml" << QStringList{"Wpis 0.3", "Wpis base64"}
                              << QStringList{"http://stary.example/1", "http://stary.example/2"}
                              << QStringList{"2004-01-01", "2004-01-02"};
    QTest::newRow("json-feed") << "jsonfeed.json"
                               << QStringList{"Pierwszy",
                                              "Wpis bez tytułu, którego tekst jest długi i ciągnie się dalej niż "
                                              "osiemdziesiąt",
                                              "Z załącznikiem"}
                               << QStringList{"http://json.example/1", "", "http://inny.example/3"}
                               << QStringList{"2026-12-01", "", ""};
}

void TestItemStore::otherFormatsAreStoredAsRss20()
{
    QFETCH(QString, file);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);
    QFETCH(QStringList, pubDates);

    Channel channel;
    const MergeResult result = channel.sync(TestFolders::readFile(fixture(file)), true);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.newItems, titles.size());
    // mid() cuts the expected list to the three titles that are announced, and gives a shorter
    // list whole.
    QCOMPARE(result.newTitles, titles.mid(0, 3));

    const QByteArray bytes = TestFolders::readFile(channel.storePath);
    // Whatever the format of the download, the store is an RSS 2.0 document in UTF-8 with the
    // stylesheet instruction in its usual place.
    QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kStylesheet + "\n<rss version=\"2.0\"><channel>"),
             bytes.left(160).constData());
    // Searches the whole store and not just the links, so such an address may not survive in a
    // description either.
    QVERIFY(!bytes.contains("javascript:"));
    const QList<StoredItem> items = channel.items();
    QCOMPARE(column(items, &StoredItem::title), titles);
    QCOMPARE(column(items, &StoredItem::pubDate), pubDates);
    QCOMPARE(column(items, &StoredItem::unread), QStringList(titles.size(), QStringLiteral("1")));
    QStringList storedLinks;
    for (const StoredItem& item : items)
        storedLinks.append(xml::textContent(xml::childElement(item.node, "link")));
    QCOMPARE(storedLinks, links);
}

void TestItemStore::atomMarksSurviveAChangedFeed()
{
    // The link is made from the id too, so an entry keeps both when its title changes or it moves.
    const auto entry = [](const QByteArray& id, const QByteArray& title) {
        return "<entry><id>" + id + "</id><title>" + title + "</title><link href=\"http://e.com/" + id + "\"/></entry>";
    };
    const auto feed = [](const QByteArray& entries) {
        return "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>K</title>" + entries + "</feed>";
    };
    Channel channel;
    QVERIFY(channel.sync(feed(entry("a", "Alfa") + entry("b", "Beta") + entry("c", "Gamma"))).ok);
    // Positions 0 and 2 are the entries a and c.
    QVERIFY(channel.markRead({0, 2}));

    // Titles edited, entries moved, one new: the marks follow the ids, only the new entry is announced.
    const MergeResult result = channel.sync(
        feed(entry("n", "Nowy") + entry("c", "Gamma, poprawiona") + entry("b", "Beta") + entry("a", "ALFA!")), true);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.newItems, 1);
    QCOMPARE(result.newTitles, QStringList{"Nowy"});
    const QList<StoredItem> items = channel.items();
    QCOMPARE(column(items, &StoredItem::title), (QStringList{"Nowy", "Gamma, poprawiona", "Beta", "ALFA!"}));
    // In the new order n, c, b, a the marks are new, read, unread and read. Had they gone by
    // position, the first entry would be read.
    QCOMPARE(column(items, &StoredItem::unread), (QStringList{"1", "0", "1", "0"}));

    // And once more: a third synchronisation reads the marks the second one stored.
    QVERIFY(channel.sync(feed(entry("c", "Gamma") + entry("a", "Alfa"))).ok);
    // The titles are back to what they were two feeds ago, and both entries are still read, since
    // the second synchronisation stored their marks anew.
    QCOMPARE(column(channel.items(), &StoredItem::unread), (QStringList{"0", "0"}));
}

void TestItemStore::storeKeepsTheFeedAndNormalisesItems()
{
    Channel channel;
    const MergeResult result = channel.sync(TestFolders::readFile(fixture(QStringLiteral("store_shapes.xml"))));
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.newItems, 3);

    const QByteArray bytes = TestFolders::readFile(channel.storePath);
    QVERIFY2(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kStylesheet + "\n<rss"),
             bytes.left(160).constData());
    // One and not more, so the merge may not put in a second one.
    QCOMPARE(bytes.count(kStylesheet), 1);
    // Everything else as sent: channel, CDATA, namespaced children, attributes.
    QVERIFY(bytes.contains("<title>Kształty</title>"));
    QVERIFY(bytes.contains("<description><![CDATA[<p>Treść <b>pogrubiona</b></p>]]></description>"));
    QVERIFY(bytes.contains("<dc:creator>Jan Kowalski</dc:creator>"));
    QVERIFY(bytes.contains("<link>http://example.com/3</link>"));

    const QList<StoredItem> items = channel.items();
    // The decimal reference in an earlier test was decoded a second time. A hexadecimal one is
    // left as text, and a missing title reads as empty.
    QCOMPARE(column(items, &StoredItem::title), (QStringList{"A && B", "", "Hex &#x26; stays"}));
    QCOMPARE(column(items, &StoredItem::pubDate), (QStringList{"2003-06-10", "2003-07-02", ""}));
    QCOMPARE(column(items, &StoredItem::unread), (QStringList{"1", "1", "1"}));
    for (const StoredItem& item : items)
        QVERIFY2(kGuidShape.match(item.guid).hasMatch(), qPrintable(item.guid));
    // Only GUID is the store's own attribute. The others an item brings along stay.
    QCOMPARE(xml::attribute(items[0].node, "id"), QStringLiteral("7"));

    // unread is appended as the last child; an existing one is reused where it stands.
    QVERIFY(xml::hasQualifiedName(xmlLastElementChild(items[0].node), "unread"));
    QVERIFY(xml::hasQualifiedName(xmlLastElementChild(items[1].node), "unread"));
    // The third item brought its own unread, so its last child is still link.
    QVERIFY(xml::hasQualifiedName(xmlLastElementChild(items[2].node), "link"));
    // Three children in all. A second unread beside the one sent would make a fourth.
    QCOMPARE(xmlChildElementCount(items[2].node), 3ul);
    // The item without a title gets an empty one.
    QVERIFY(xml::childElement(items[1].node, "title"));
}

// The list shows and sorts what the store holds: RFC 822 and ISO 8601 dates alike become YYYY-MM-DD.
void TestItemStore::pubDatesInEitherFormAreStoredAsDates()
{
    Channel channel;
    const QByteArray feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title>"
                            "<item><title>A</title><pubDate>Thu, 29 May 2025 14:00:00 GMT</pubDate></item>"
                            "<item><title>B</title><pubDate>2025-05-29T14:00:00Z</pubDate></item>"
                            "<item><title>C</title><pubDate>2025-05-30T01:30:00.250+02:00</pubDate></item>"
                            "</channel></rss>";
    const MergeResult result = channel.sync(feed);
    QVERIFY2(result.ok, qPrintable(result.error));
    // The third date is 23:30 of the day before in UTC, yet the 30th is stored: the day is taken
    // as written, without converting the time zone.
    QCOMPARE(column(channel.items(), &StoredItem::pubDate), (QStringList{"2025-05-29", "2025-05-29", "2025-05-30"}));
}

void TestItemStore::storeIsWrittenInTheDeclaredEncoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("encodedTitle");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("windows-1250") << "windows-1250.xml"
                                  << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + kStylesheet)
                                  << QByteArray("<title>\xAF\xF3\xB3w</title>") << QStringList{"Żółw", "Euro € i ąę"};
    // In windows-1250 the letters ą, ś and ź have the codes B9, 9C and 9F, in ISO-8859-2 they have
    // B1, B6 and BC. The name in the declaration and the bytes have to change together.
    QTest::newRow("iso-8859-2-becomes-windows-1250")
        << "iso-8859-2.xml" << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + kStylesheet)
        << QByteArray("<title>Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1</title>")
        << QStringList{"Zażółć gęślą jaźń"};
    // The expected start is the declaration itself: the byte order mark of the download is not
    // carried into the store. Without a named encoding the text stays UTF-8.
    QTest::newRow("utf-8-byte-order-mark-without-declaration")
        << "utf8_bom_no_declaration.xml" << QByteArray("<?xml version=\"1.0\"?>" + kStylesheet)
        << QByteArray("<title>\xC5\xBB\xC3\xB3\xC5\x82w z BOM</title>") << QStringList{"Żółw z BOM"};
    // The feed declares ISO-8859-1 but is read as windows-1252, so the store has to name the
    // latter for the quotes and the euro sign to be read back.
    QTest::newRow("iso-8859-1-with-windows-1252-quotes")
        << "iso-8859-1_windows-1252.xml"
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + kStylesheet)
        << QByteArray("<title>\x93"
                      "Cytat\x94 \x80 caf\xE9</title>")
        << QStringList{"“Cytat” € café"};
    QTest::newRow("tis-620-with-windows-874-quotes")
        << "tis-620_windows-874.xml" << QByteArray("<?xml version=\"1.0\" encoding=\"windows-874\"?>" + kStylesheet)
        << QByteArray("<title>\x93\xA1\xA2\x94 \x85</title>") << QStringList{"“กข” …"};
    // A 16-bit store keeps its byte order mark, and the instruction is written in 16-bit units
    // like the rest.
    QTest::newRow("utf-16") << "utf16le.xml"
                            << encoded(QStringLiteral("\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>") +
                                           QString::fromLatin1(kStylesheet),
                                       QStringConverter::Utf16LE)
                            << encoded(QStringLiteral("<title>Żółw szesnastkowy</title>"), QStringConverter::Utf16LE)
                            << QStringList{"Żółw szesnastkowy"};
}

void TestItemStore::storeIsWrittenInTheDeclaredEncoding()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, encodedTitle);
    QFETCH(QStringList, titles);

    Channel channel;
    const MergeResult result = channel.sync(TestFolders::readFile(fixture(file)));
    QVERIFY2(result.ok, qPrintable(result.error));
    const QByteArray bytes = TestFolders::readFile(channel.storePath);
    // Checks the raw bytes, since a parser would show the same title whichever encoding was
    // written. On a failure the first 120 bytes are shown in hex, because they may not be
    // printable.
    QVERIFY2(bytes.startsWith(start), bytes.left(120).toHex().constData());
    QVERIFY(bytes.contains(encodedTitle));
    QCOMPARE(column(channel.items(), &StoredItem::title), titles);
}

void TestItemStore::readOldMarks_data()
{
    QTest::addColumn<QString>("store"); // fixture copied as the old store; empty: no store
    QTest::addColumn<bool>("empty");

    // The rows with true in empty all mean the same to the caller: a store that gives no marks,
    // whether it is missing or cannot be used.
    QTest::newRow("no-store") << "" << true;
    QTest::newRow("store-that-is-not-xml") << "not_xml.txt" << true;
    QTest::newRow("store-rss-without-channel") << "rss_without_channel.xml" << true;
    QTest::newRow("store-with-entity-bomb") << "billion_laughs.xml" << true;
    QTest::newRow("readable-store") << "rss20.xml" << false;
}

void TestItemStore::readOldMarks()
{
    QFETCH(QString, store);
    QFETCH(bool, empty);

    Channel channel;
    if (!store.isEmpty())
        QVERIFY(QFile::copy(fixture(store), channel.storePath));
    // The colons reach the function of the same name that the slot hides.
    const ReadMarks marks = ::readOldMarks(channel.storePath);
    QCOMPARE(marks.isEmpty(), empty);
    if (!empty) {
        QCOMPARE(marks.unreadCount(), 3);
        QCOMPARE(marks.mark(QStringLiteral("second")), ReadMarks::Mark::Unread);
    }

    // The synchronisation goes on: with no marks every item is new.
    const MergeResult result = channel.sync(TestFolders::readFile(fixture(QStringLiteral("rss20.xml"))));
    QVERIFY2(result.ok, qPrintable(result.error));
    // The same feed is in the readable store, so nothing is new then. Without marks all three
    // items are.
    QCOMPARE(result.newItems, empty ? 3 : 0);
}

void TestItemStore::badFeedLeavesTheOldStore_data()
{
    QTest::addColumn<QString>("download");
    QTest::newRow("not-well-formed") << "not_xml.txt";
    QTest::newRow("rss-without-channel") << "rss_without_channel.xml";
    QTest::newRow("entity-bomb") << "billion_laughs.xml";
    QTest::newRow("utf-7-cannot-be-read-back") << "utf7.xml";
    QTest::newRow("ebcdic-cannot-be-read-back") << "ebcdic_ibm037.xml";
}

void TestItemStore::badFeedLeavesTheOldStore()
{
    QFETCH(QString, download);

    Channel channel;
    QVERIFY(channel.sync(TestFolders::readFile(fixture(QStringLiteral("rss20.xml")))).ok);
    QVERIFY(channel.markRead({1}));
    // Taken after marking, so the later comparison would also notice a lost read mark.
    const QByteArray oldStore = TestFolders::readFile(channel.storePath);

    const MergeResult result = channel.sync(TestFolders::readFile(fixture(download)), true);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.newItems, 0);
    QCOMPARE(TestFolders::readFile(channel.storePath), oldStore);
    // A refused download stays where it was, and only a merge that succeeded moves it.
    QVERIFY(QFile::exists(channel.tempPath));

    // A file that is not there has to end in an error message like any other failure.
    const MergeResult missing = mergeDownload(channel.tempPath + QStringLiteral(".missing"), {}, false);
    QVERIFY(!missing.ok);
    QVERIFY(!missing.error.isEmpty());
}

void TestItemStore::xmlErrorsStayOffStandardError_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("treeFile");
    QTest::newRow("bytes-the-declared-encoding-cannot-read")
        << QByteArray("<?xml version=\"1.0\" encoding=\"TIS-620\"?><rss version=\"2.0\"><channel><item><title>"
                      "\xA1\xFF\xFE</title></item></channel></rss>")
        << false;
    // libxml2 refuses a text node of more than 10 million bytes unless its "huge" option is set,
    // and 11 MiB is past that.
    QTest::newRow("huge-text-node") << "<?xml version=\"1.0\"?><rss><channel><item><title>" +
                                           QByteArray(11 * 1024 * 1024, 'a') + "</title></item></channel></rss>"
                                    << false;
    QTest::newRow("tree-file-with-bytes-its-encoding-cannot-read")
        << QByteArray("<?xml version=\"1.0\" encoding=\"TIS-620\"?><tree><treenodes><node><name>\xA1\xFF\xFE</name>"
                      "</node></treenodes></tree>")
        << true;
}

void TestItemStore::xmlErrorsStayOffStandardError()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, treeFile);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(TestFolders::writeFile(path, document));
    QFile captured(dir.filePath(QStringLiteral("stderr.txt")));
    QVERIFY(captured.open(QIODevice::ReadWrite));

    // Empties the stream's buffer before the descriptor is changed beneath it, or earlier output
    // would land in the captured file.
    std::fflush(stderr);
    // A second descriptor for the real standard error, needed to put it back afterwards.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(captured.handle(), STDERR_FILENO);
    // The result is only remembered here and checked further down. A failing QVERIFY would leave
    // the function with standard error still going into the file.
    bool parsed = false;
    if (treeFile) {
        const PasswordVault vault(dir.filePath(QStringLiteral("key")));
        ChannelTree tree;
        parsed = TreeFile(vault).load(path, tree).ok;
    } else {
        parsed = !XmlDocument::fromFile(path).isNull();
    }
    // Flushed once more, so that what the parser printed goes into the file and not to the real
    // standard error after the switch back.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    QVERIFY(!parsed);
    // An empty file shows that nothing was printed. Only 300 bytes are compared, which keeps a
    // failure readable.
    QCOMPARE(TestFolders::readFile(captured.fileName()).left(300), QByteArray());
}

void TestItemStore::replaceStore_data()
{
    QTest::addColumn<bool>("oldStore");
    QTest::addColumn<bool>("storeIsFolder");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("replaces-the-old-store") << true << false << true;
    QTest::newRow("creates-a-missing-store") << false << false << true;
    // A folder with a file in it stands where the store should be. A rename cannot replace that,
    // which makes the failure certain.
    QTest::newRow("store-that-cannot-be-replaced-stays") << false << true << false;
}

void TestItemStore::replaceStore()
{
    QFETCH(bool, oldStore);
    QFETCH(bool, storeIsFolder);
    QFETCH(bool, replaced);

    Channel channel;
    if (oldStore)
        QVERIFY(TestFolders::writeFile(channel.storePath, "old"));
    if (storeIsFolder) {
        QVERIFY(QDir().mkpath(channel.storePath));
        QVERIFY(TestFolders::writeFile(channel.storePath + QStringLiteral("/keep"), "kept"));
    }
    QVERIFY(TestFolders::writeFile(channel.tempPath, "new"));

    QCOMPARE(::replaceStore(channel.tempPath, channel.storePath), replaced);
    // Holds for the failing row too: replaceStore() removes the new file when it cannot put it in
    // place.
    QVERIFY(!QFile::exists(channel.tempPath));
    if (replaced)
        QCOMPARE(TestFolders::readFile(channel.storePath), QByteArray("new"));
    else
        QCOMPARE(TestFolders::readFile(channel.storePath + QStringLiteral("/keep")), QByteArray("kept"));
    // The old store's extra link, which keeps freeing its blocks off this thread, goes too.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    const QFileInfo store(channel.storePath);
    // The store has to be the only entry left in its folder, so no second link and no half-written
    // file may remain.
    QCOMPARE(store.dir().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{store.fileName()});
}

void TestItemStore::itemLimit_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<bool>("ok");
    // What the whole-document route says of a refused feed: too many items, else a bad format.
    QTest::addColumn<bool>("wholeTooMany");
    const auto feed = [](int items, const QByteArray& doctype, const QByteArray& tail) {
        QByteArray text = "<?xml version=\"1.0\"?>\n" + doctype + "<rss version=\"2.0\"><channel><title>T</title>\n";
        // An item takes 28 bytes and its number, so 40 for each is enough room to append without
        // copying the text again and again.
        text.reserve(items * 40);
        for (int i = 0; i < items; ++i)
            text += "<item><title>t" + QByteArray::number(i) + "</title></item>\n";
        return text + tail;
    };
    const QByteArray end = "</channel></rss>\n";
    // An entity declaration keeps the whole tree instead of streaming the items.
    const QByteArray entities = "<!DOCTYPE rss [<!ENTITY e \"x\">]>\n";
    QTest::newRow("streamed-at-the-limit") << feed(MaxFeedItems, {}, end) << true << false;
    QTest::newRow("streamed-past-the-limit") << feed(MaxFeedItems + 1, {}, end) << false << true;
    QTest::newRow("whole-tree-at-the-limit") << feed(MaxFeedItems, entities, end) << true << false;
    QTest::newRow("whole-tree-past-the-limit") << feed(MaxFeedItems + 1, entities, end) << false << true;
    // The parse stops at the item past the limit: what follows is never read.
    QTest::newRow("stops-at-the-item-past-the-limit")
        << feed(MaxFeedItems + 1, {}, "<<< &undefined;") << false << false;
    // A JSON Feed's items are counted before they are read; the whole-document route reads them
    // and refuses a million as more values than a feed may hold.
    const auto json = [](int items, const QByteArray& tail) {
        QByteArray text = "{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": [";
        text += QByteArray("{},").repeated(items);
        // Takes off the last comma, which JSON does not allow before the bracket.
        text.chop(1);
        return text + "]" + tail;
    };
    QTest::newRow("json-at-the-limit") << json(MaxFeedItems, "}") << true << false;
    QTest::newRow("json-past-the-limit") << json(MaxFeedItems + 1, "}") << false << true;
    QTest::newRow("json-million-items") << json(1000000, "}") << false << false;
    // The tail is no JSON. The streamed route stops before it and reports too many items, while
    // the other one reads the whole text and finds it badly formed.
    QTest::newRow("json-stops-at-the-item-past-the-limit") << json(MaxFeedItems + 1, "<<<") << false << false;
}

void TestItemStore::itemLimit()
{
    QFETCH(QByteArray, download);
    QFETCH(bool, ok);
    QFETCH(bool, wholeTooMany);

    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("temp.xml"));
    QVERIFY(TestFolders::writeFile(temp, download));
    const MergeResult result = mergeDownloadedFile(temp, {}, false);
    QCOMPARE(result.ok, ok);
    // In this test the limit is the only reason for a refusal, so the flag has to be the opposite
    // of ok in every row.
    QCOMPARE(result.tooManyItems, !ok);
    if (ok) {
        QCOMPARE(result.newItems, MaxFeedItems);
        return;
    }
    QVERIFY(!result.writeFailed);
    QCOMPARE(result.newItems, 0);
    // The download is refused with its bytes unchanged, although the streamed route has by then
    // already read items from it.
    QCOMPARE(TestFolders::readFile(temp), download);

    // The whole-document route refuses it alike.
    QVERIFY(prepareDownloadedFile(temp));
    const MergeResult whole = mergeDownload(temp, {}, false);
    QVERIFY(!whole.ok);
    QCOMPARE(whole.tooManyItems, wholeTooMany);
}

void TestItemStore::nodeLimit_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<bool>("ok");

    // Ten nodes besides the pieces: the stylesheet instruction the merge puts in, rss with its
    // version attribute and the attribute's text, channel, title and text, item, title and text.
    const auto item = [](const QByteArray& piece, qint64 count, const QByteArray& last = {},
                         const QByteArray& doctype = {}) {
        return "<?xml version=\"1.0\"?>" + doctype + "<rss version=\"2.0\"><channel><title>K</title><item><title>T</title>" +
               piece.repeated(count) + last + "</item></channel></rss>";
    };
    // What is left for the repeated pieces after the ten fixed nodes. The rows below divide this
    // by 2 and by 3, so they meet the limit exactly only while the rest can be divided by 6.
    // Another MaxFeedNodes may need other pieces.
    const qint64 pieces = MaxFeedNodes - 10;
    QTest::newRow("elements-at-the-limit") << item("<a/>", pieces) << true;
    QTest::newRow("elements-past-the-limit") << item("<a/>", pieces + 1) << false;
    // A piece is two nodes, the text and the element, so half as many fit. The row after it adds
    // one text and is over by one.
    QTest::newRow("texts-and-elements-at-the-limit") << item("x<a/>", pieces / 2) << true;
    QTest::newRow("texts-and-elements-past-the-limit") << item("x<a/>", pieces / 2, "x") << false;
    QTest::newRow("comments-at-the-limit") << item("<!---->", pieces) << true;
    QTest::newRow("comments-past-the-limit") << item("<!---->", pieces + 1) << false;
    // An attribute counts with its value.
    QTest::newRow("attributes-at-the-limit") << item("<a b=\"\"/>", pieces / 3) << true;
    QTest::newRow("attributes-past-the-limit") << item("<a b=\"\"/>", pieces / 3, "<a/>") << false;
    // A namespace declaration counts as one node with no value of its own, so a piece is two.
    QTest::newRow("namespaces-at-the-limit") << item("<a xmlns:n=\"u\"/>", pieces / 2) << true;
    QTest::newRow("namespaces-past-the-limit") << item("<a xmlns:n=\"u\"/>", pieces / 2, "<a/>") << false;
    // The whole tree is kept: two nodes more, the declaration and the entity's text.
    const QByteArray entity = "<!DOCTYPE rss [<!ENTITY e \"x\">]>";
    QTest::newRow("entity-references-at-the-limit") << item("&e;", pieces - 2, {}, entity) << true;
    QTest::newRow("entity-references-past-the-limit") << item("&e;", pieces - 1, {}, entity) << false;
    // Each reference of an attribute value is a node, and each in a declaration counts twice.
    QTest::newRow("entity-references-in-an-attribute-past-the-limit")
        << "<?xml version=\"1.0\"?>" + entity + "<rss version=\"2.0\"><channel><title>K</title><item><title a=\"" +
               QByteArray("&e;").repeated(MaxFeedNodes) + "\">T</title></item></channel></rss>"
        << false;
    // Half as many references as the limit, each counted twice, reach it by themselves. The nodes
    // around them take the feed past it.
    QTest::newRow("entity-references-in-a-declaration-past-the-limit")
        << "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"x\"><!ENTITY f \"" +
               QByteArray("&e;").repeated(MaxFeedNodes / 2) + "\">]><rss version=\"2.0\"><channel><title>K</title>" +
               "<item><title a=\"&f;\">T</title></item></channel></rss>"
        << false;
    // One element's attributes are counted as the bytes go into the parser, markup followed as far
    // as telling start tags from what may hold "=" and ">" too.
    const auto attributes = [](int count, const QByteArray& name, const QByteArray& value) {
        QByteArray tag = "<a";
        for (int i = 0; i < count; ++i)
            tag += " " + name + QByteArray::number(i) + "=\"" + value + "\"";
        return tag + "/>";
    };
    // The value holds an equals sign, a closing bracket and an apostrophe within double quotes.
    // None of them may count as another attribute or end the tag.
    QTest::newRow("attributes-of-an-element-at-the-limit")
        << item(attributes(MaxAttributesPerElement, "b", "=>'"), 1) << true;
    QTest::newRow("attributes-of-an-element-past-the-limit")
        << item(attributes(MaxAttributesPerElement + 1, "b", {}), 1) << false;
    // Namespace declarations count towards an element's attributes, though the parser keeps them
    // apart.
    QTest::newRow("namespaces-of-an-element-past-the-limit")
        << item(attributes(MaxAttributesPerElement + 1, "xmlns:n", "u"), 1) << false;
    // One more than an element may have. Each place below opens with what looks like a start tag,
    // so if one were taken for markup, the feed would be refused.
    const QByteArray equals = QByteArray("a=").repeated(MaxAttributesPerElement + 1);
    QTest::newRow("equals-signs-outside-start-tags")
        << item(attributes(MaxAttributesPerElement, "b", {}), 1,
                "<!-- > <b " + equals + "> --><![CDATA[> <b " + equals + ">]]><?pi > <b " + equals + "?><c>" +
                    equals + "</c>",
                "<!DOCTYPE rss [<!ENTITY e '> <b " + equals + ">'><!-- > <b " + equals + "> -->]>")
        << true;
    // Adds the little-endian mark and names the encoding. The limit has to be counted in
    // characters here, since every second byte of the ASCII text is zero.
    const auto utf16 = [](const QByteArray& text) {
        return QByteArray("\xFF\xFE") + encoded(QString::fromUtf8(text).replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), QStringConverter::Utf16LE);
    };
    QTest::newRow("utf-16-attributes-at-the-limit") << utf16(item(attributes(MaxAttributesPerElement, "b", {}), 1)) << true;
    QTest::newRow("utf-16-attributes-past-the-limit")
        << utf16(item(attributes(MaxAttributesPerElement + 1, "b", {}), 1)) << false;
    // A JSON Feed is limited by its values (five besides the tags), before it becomes RSS.
    const auto tags = [](qint64 count) {
        QByteArray numbers = QByteArray("1,").repeated(count);
        numbers.chop(1);
        return "{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": [{\"tags\": [" + numbers + "]}]}";
    };
    QTest::newRow("json-values-at-the-limit") << tags(MaxJsonValues - 5) << true;
    QTest::newRow("json-values-past-the-limit") << tags(MaxJsonValues - 4) << false;
}

void TestItemStore::nodeLimit()
{
    QFETCH(QByteArray, download);
    QFETCH(bool, ok);

    Channel channel;
    QVERIFY(channel.sync(TestFolders::readFile(fixture(QStringLiteral("rss20.xml")))).ok);
    QVERIFY(channel.markRead({1}));
    const QByteArray oldStore = TestFolders::readFile(channel.storePath);

    const MergeResult result = channel.sync(download);
    QVERIFY2(result.ok == ok, qPrintable(result.error));
    QVERIFY(!result.writeFailed);
    // There is a single item, so a refusal must not be put down to the number of items.
    QVERIFY(!result.tooManyItems);
    if (ok) {
        QCOMPARE(channel.items().size(), 1);
    } else {
        // The message has to name a limit, which tells this refusal from that of a badly formed
        // feed.
        QVERIFY2(result.error.contains(QLatin1String("more than")), qPrintable(result.error));
        QCOMPARE(TestFolders::readFile(channel.storePath), oldStore);
        QCOMPARE(TestFolders::readFile(channel.tempPath), download);
    }

    // The whole-document route decides alike.
    QVERIFY(TestFolders::writeFile(channel.tempPath, download));
    QVERIFY(prepareDownloadedFile(channel.tempPath));
    const MergeResult whole = mergeDownload(channel.tempPath, {}, false);
    QVERIFY2(whole.ok == ok, qPrintable(whole.error));
    QVERIFY(!whole.tooManyItems);
}

void TestItemStore::onePassMergeWritesWhatPrepareAndMergeWrite_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<bool>("ok");

    // One title that needs decoding twice, one that the old marks know, and one in CDATA.
    const QByteArray feed = rssFeed(
        {QStringLiteral("Pierwsza &amp;#38; druga"), QStringLiteral("Znana"), QStringLiteral("<![CDATA[Trzecia]]>")});
    QTest::newRow("8-bit-lf") << feed << true;
    QTest::newRow("8-bit-cr") << QByteArray(feed).replace('\n', '\r') << true;
    QTest::newRow("8-bit-crlf") << QByteArray(feed).replace("\n", "\r\n") << true;
    // Behind each title comes CR, CRLF, LF and CR, four breaks in a row that a scan could easily
    // join or split wrongly.
    QTest::newRow("8-bit-mixed-line-breaks") << QByteArray(feed).replace("</title>\n", "</title>\r\r\n\n\r") << true;
    // The same feed without its first line, which is the declaration.
    const QByteArray bare = feed.mid(feed.indexOf('\n') + 1);
    QTest::newRow("no-declaration") << bare << true;
    QTest::newRow("byte-order-mark-without-declaration") << "\xEF\xBB\xBF" + bare << true;
    QTest::newRow("byte-order-mark-with-declaration") << "\xEF\xBB\xBF" + feed << true;
    QTest::newRow("empty-file") << QByteArray() << false;

    const QString text16 = QString::fromUtf8(feed).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    const QString bare16 = QString::fromUtf8(bare);
    QTest::newRow("utf-16le-with-byte-order-mark") << encoded(u'\uFEFF' + text16, QStringConverter::Utf16LE) << true;
    QTest::newRow("utf-16be-with-byte-order-mark") << encoded(u'\uFEFF' + text16, QStringConverter::Utf16BE) << true;
    QTest::newRow("utf-16le-without-byte-order-mark") << encoded(text16, QStringConverter::Utf16LE) << true;
    QTest::newRow("utf-16be-without-byte-order-mark") << encoded(text16, QStringConverter::Utf16BE) << true;
    QTest::newRow("utf-16le-without-declaration") << encoded(u'\uFEFF' + bare16, QStringConverter::Utf16LE) << true;
    QTest::newRow("utf-16be-without-declaration") << encoded(u'\uFEFF' + bare16, QStringConverter::Utf16BE) << true;
    const QString text32 = QString::fromUtf8(feed).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-32"));
    // libxml2 here reads no UTF-32: both ways fail alike.
    QTest::newRow("utf-32be-with-byte-order-mark") << encoded(u'\uFEFF' + text32, QStringConverter::Utf32BE) << false;

    // Without a declaration in front, the first "?>" anywhere takes the stylesheet.
    const QByteArray rssOpen = "<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    const QByteArray later = "<item><title><![CDATA[<?xml w środku ?>]]></title></item>\n</channel></rss>\n";
    QTest::newRow("xml-only-later-in-the-text") << rssOpen + later << true;
    // XML allows a declaration only at the very start, so one line break in front makes the feed
    // badly formed.
    QTest::newRow("declaration-after-white-space") << "\n" + feed << false;
    // Pieces of the scan and of the read are IdleBytes and 64 KB long: markers across their ends.
    for (const qsizetype piece : {qsizetype(XmlDocument::IdleBytes), qsizetype(64 * 1024)}) {
        for (const qsizetype back : {1, 2, 4}) {
            const QByteArray tag = QByteArray::number(piece / 1024) + "k-" + QByteArray::number(back);
            QTest::newRow("xml-across-piece-end-" + tag) << paddedTo(rssOpen, piece - back, later) << true;
            // Moved back by the place of "?>" in the text, so that these two bytes start back
            // bytes before the end. With 1, the question mark ends one piece and the bracket
            // starts the next.
            QTest::newRow("close-across-piece-end-" + tag)
                << paddedTo(rssOpen, piece - back - later.indexOf("?>"), later) << true;
        }
    }
    QByteArray breaks = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Kanał</title>\n"
                        "<item><title>Długi</title><description>";
    // The unit is 7 bytes long, and 65,536 leaves 2 when divided by 7. The nine piece ends of 64
    // KB in this text thus fall on all seven places of the unit, between the CR and the LF as
    // well.
    while (breaks.size() < 600 * 1024)
        breaks += "ab\r\ncd\r";
    QTest::newRow("line-breaks-across-piece-ends") << breaks + "</description></item></channel></rss>\n" << true;

    const auto file = [](const char* name) { return TestFolders::readFile(fixture(QString::fromLatin1(name))); };
    QTest::newRow("iso-8859-1-read-as-windows-1252") << file("iso-8859-1_windows-1252.xml") << true;
    QTest::newRow("tis-620-read-as-windows-874") << file("tis-620_windows-874.xml") << true;
    QTest::newRow("iso-8859-1-quotes-after-several-kilobytes") << quotesAt("ISO-8859-1", 8 * 1024) << true;
    QTest::newRow("tis-620-quotes-after-several-kilobytes") << quotesAt("TIS-620", 8 * 1024) << true;
    QTest::newRow("iso-8859-2-stored-as-windows-1250") << file("iso-8859-2.xml") << true;
    QTest::newRow("utf-16le-fixture") << file("utf16le.xml") << true;
    QTest::newRow("utf-8-bom-no-declaration-fixture") << file("utf8_bom_no_declaration.xml") << true;
    QTest::newRow("rdf") << file("rdf_with_textinput.xml") << true;
    QTest::newRow("store-shapes") << file("store_shapes.xml") << true;
    QTest::newRow("prefixed-items") << file("rss_prefixed_items.xml") << true;
    QTest::newRow("entity-declarations") << file("internal_entity.xml") << true;
    QTest::newRow("rss-1.0-items-under-the-root") << file("rss_version_1_0.xml") << true;
    QTest::newRow("rss-empty-channel") << file("rss_empty_channel.xml") << true;
    QTest::newRow("atom-1.0") << file("atom10.xml") << true;
    QTest::newRow("atom-0.3") << file("atom03.xml") << true;
    QTest::newRow("json-feed") << file("jsonfeed.json") << true;
    QTest::newRow("iso-8601-pub-dates")
        << QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title>"
                      "<item><title>A</title><pubDate>2025-05-29T14:00:00Z</pubDate></item>"
                      "<item><title>B</title><pubDate>2025-05-29T14:00:00.5-05:00</pubDate></item>"
                      "<item><title>C</title><pubDate>Thu, 29 May 2025 14:00:00 GMT</pubDate></item>"
                      "</channel></rss>")
        << true;
    QTest::newRow("atom-without-entries")
        << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Pusty</title></feed>") << true;
    QTest::newRow("atom-metadata-after-the-first-entry")
        << QByteArray("<?xml version=\"1.0\"?><!-- przed --><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                      "<entry><title>A</title><id>a</id></entry><title>Za późno</title>"
                      "<entry><title>B</title><id>b</id></entry></feed>")
        << true;
    QTest::newRow("atom-entries-across-pieces") << atomFeed(400) << true;
    QTest::newRow("atom-entity-declarations")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY e \"encja\">]>"
                      "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>&e;</title>"
                      "<entry><title>Z &e;</title><id>a</id></entry></feed>")
        << true;
    // The version is not the address a JSON Feed names there, so valid JSON with a list of items
    // is still no feed.
    QTest::newRow("json-that-is-no-feed") << QByteArray("{\"version\": \"1\", \"items\": []}") << false;
    QTest::newRow("json-cut-short") << file("jsonfeed.json").left(200) << false;

    // What stands around the items is written as the whole tree would write it.
    const QByteArray around =
        "<?xml version=\"1.0\" encoding=\"%1\" standalone=\"yes\"?>\n<?pi before?>\n<!DOCTYPE rss>\n"
        "<!-- przed -->\n<rss version=\"2.0\" xmlns=\"http://example.com/default\" xmlns:a=\"http://example.com/a\">"
        "<a:x a:y=\"ą\"/><channel>\n<title>Kanał</title><a:item><title>Przed pierwszą</title></a:item>\n"
        "<item a:k=\"żółw &amp; &lt;\" b=\"\xC5\xBC\"><title>Pierwsza</title><enclosure url=\"http://x/ż\"/></item>"
        "<!-- między -->\n<a:item><title>Z przedrostkiem</title></a:item><other/>"
        "<item><title>Ostatnia</title></item>\n<empty/></channel><channel><item><title>Druga</title></item>"
        "</channel><tail/></rss>\n<!-- po -->\n<?pi after?>\n";
    QTest::newRow("around-the-items-utf-8") << QByteArray(around).replace("%1", "UTF-8") << true;
    // Each letter outside ASCII in the text above needs its pair in this list. One left out would
    // stay as two UTF-8 bytes under a declaration of ISO-8859-2.
    QByteArray iso = QByteArray(around).replace("%1", "ISO-8859-2");
    for (const auto& [utf8, latin2] :
         {std::pair{"ą", "\xB1"}, {"ż", "\xBF"}, {"ó", "\xF3"}, {"ł", "\xB3"}, {"ę", "\xEA"}})
        iso.replace(utf8, latin2);
    QTest::newRow("around-the-items-iso-8859-2") << iso << true;
    QTest::newRow("around-the-items-no-encoding") << QByteArray(around).replace(" encoding=\"%1\"", "") << true;
    QTest::newRow("rdf-prefixed-item-before-the-first")
        << QByteArray("<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                      "xmlns=\"http://purl.org/rss/1.0/\" xmlns:r=\"http://purl.org/rss/1.0/\"><channel/>"
                      "<r:item><title>Nie</title></r:item><item><title>Tak</title></item>"
                      "<r:item><title>Też</title></r:item></rdf:RDF>")
        << true;
    // Elements nest as deep as libxml2 allows without its "huge" option (257 levels, the root
    // included), and a deeper feed is a badly formed one rather than a cost without end.
    const auto nested = [](int depth) {
        return QByteArray(
                   "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title><item><title>G</title>"
                   "<description>") +
               QByteArray("<b>").repeated(depth - 4) + "x" + QByteArray("</b>").repeated(depth - 4) +
               "</description></item></channel></rss>\n";
    };
    QTest::newRow("nesting-at-the-parser-limit-is-kept") << nested(257) << true;
    QTest::newRow("nesting-beyond-the-parser-limit-is-refused") << nested(258) << false;
    // About 300 KB cut at 200,000 bytes. Many items have been merged before the end is found
    // missing, and still nothing of them may be left.
    QTest::newRow("truncated-after-items") << bigFeed(300).left(200000) << false;
    QTest::newRow("not-well-formed") << file("not_xml.txt") << false;
    QTest::newRow("not-a-feed") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>\n") << false;
    QTest::newRow("rss-without-channel") << file("rss_without_channel.xml") << false;
    QTest::newRow("entity-bomb") << file("billion_laughs.xml") << false;
    QTest::newRow("utf-7-cannot-be-stored") << file("utf7.xml") << false;
    QTest::newRow("ebcdic-cannot-be-stored") << file("ebcdic_ibm037.xml") << false;
}

void TestItemStore::onePassMergeWritesWhatPrepareAndMergeWrite()
{
    QFETCH(QByteArray, download);
    QFETCH(bool, ok);

    QTemporaryDir dir;
    // The marks of the first round, made by hand and without items behind them, so nothing can be
    // kept from them.
    ReadMarks titles;
    titles.add(QStringLiteral("Znana"), true);
    // An old store with items that are in no row's feed: kept, one of them since earlier, with
    // namespaces of its own and text that not every encoding holds.
    const QString oldStore = dir.filePath(QStringLiteral("old.xml"));
    QVERIFY(TestFolders::writeFile(
        oldStore,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>K</title>\n"
        "<item GUID=\"{00000000-0000-0000-0000-000000000001}\"><title>Znana</title><unread>0</unread></item>\n"
        "<item GUID=\"{00000000-0000-0000-0000-000000000002}\"><title>Odeszła ąę 雪</title>"
        "<dc:creator>Ala</dc:creator><guid>urn:odeszla</guid><unread>1</unread></item>\n"
        "<item GUID=\"{00000000-0000-0000-0000-000000000003}\"><title>Dawniej</title><unread>0</unread>"
        "<nl:left xmlns:nl=\"urn:newsling:store\">2027-01-01T00:00:00Z</nl:left></item>\n"
        "</channel></rss>\n"));
    // The last argument loads the three items as well as their marks, as the second round needs
    // them.
    const ReadMarks history = ::readOldMarks(oldStore, {}, true);
    QCOMPARE(history.items() ? history.items()->size() : 0, 3);
    const Retention keeping{30, 1000, QDateTime(QDate(2027, 1, 5), QTime(6, 0), Qt::UTC)};

    const QString address = QStringLiteral("http://example.com/feeds/feed.xml");
    // The first round merges with marks alone, the second also keeps items of the old store. Both
    // routes have to agree in either case.
    for (const bool keeps : {false, true}) {
        const ReadMarks& old = keeps ? history : titles;
        const Retention retention = keeps ? keeping : Retention();
        const QString twoPasses = dir.filePath(QStringLiteral("two.xml"));
        const QString onePass = dir.filePath(QStringLiteral("one.xml"));
        QVERIFY(TestFolders::writeFile(twoPasses, download));
        QVERIFY(TestFolders::writeFile(onePass, download));
        // Only the two-pass route needs this step. The address is given to it and to both merges,
        // so that they work from the same base.
        QVERIFY(prepareDownloadedFile(twoPasses, nullptr, address));
        const MergeResult expected = mergeDownload(twoPasses, old, true, {}, address, retention);
        const MergeResult result = mergeDownloadedFile(onePass, old, true, {}, address, retention);
        QCOMPARE(expected.ok, ok);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.newItems, expected.newItems);
        QCOMPARE(result.unreadItems, expected.unreadItems);
        QCOMPARE(result.newTitles, expected.newTitles);
        QCOMPARE(result.keptItems, expected.keptItems);
        if (ok) {
            // Both routes make up GUIDs of their own, so these are made equal before the files are
            // compared byte for byte.
            QCOMPARE(withoutGuids(TestFolders::readFile(onePass)), withoutGuids(TestFolders::readFile(twoPasses)));
            if (keeps) {
                // Two of the old items are in no row's feed. The third, Znana, is kept too in
                // those rows that do not have it.
                QVERIFY(result.keptItems >= 2);
                // Equal files could still be broken alike. Parsing one catches a kept title
                // written in bytes the store's encoding cannot hold, such as the 雪 in a
                // windows-1250 store.
                XmlDocument store = XmlDocument::fromFile(onePass);
                QVERIFY2(!store.isNull(), qPrintable(store.errorString()));
            }
        } else {
            QVERIFY(!result.error.isEmpty());
            // The bytes have to be as downloaded, not as prepared: the one-pass route may change
            // the file only once it has succeeded.
            QCOMPARE(TestFolders::readFile(onePass), download);
        }
    }
}

void TestItemStore::onePassMergeIdlesEveryFewPieces()
{
    QTemporaryDir dir;
    const QString temp = dir.filePath(QStringLiteral("temp.xml"));
    const QByteArray download = bigFeed(4000, "\n");
    QVERIFY(TestFolders::writeFile(temp, download));

    // Progress is what has been read of the download plus what has been written of the store. The
    // store is written while the download is read; each of the two calls idle every IdleBytes,
    // give or take what sits in buffers.
    const qint64 bound = 3 * XmlDocument::IdleBytes;
    qint64 last = 0;
    qint64 lastWriting = 0;
    qint64 largestStep = 0;
    int whileReading = 0;
    int whileWriting = 0;
    int whileBoth = 0;
    bool readingDone = false;
    // Each call of idle takes a sample. The merge runs on this thread in between, so the distance
    // between two samples is the work done without giving time back.
    const MergeResult result = mergeDownloadedFile(temp, {}, false, [&] {
        const OpenOffsets offsets = openOffsets(temp);
        // Idle also runs while the written store commits on a pool thread, after its file is
        // closed, when the folder holds no file being written or one the commit opened afresh
        // (at offset 0): nothing moves then. The store's own offset only grows.
        if (whileWriting > 0 && offsets.writing < lastWriting)
            return;
        lastWriting = std::max<qint64>(lastWriting, offsets.writing);
        // No open download means two things: at the start it has not been opened yet, and after
        // some progress it has been read to its end.
        readingDone = readingDone || (offsets.reading < 0 && last > 0);
        // Once read, the download counts with its full size. Otherwise the sum would fall back
        // when the file is closed, and the next step would look too large.
        const qint64 progress = (offsets.reading >= 0 ? offsets.reading
                                 : readingDone        ? download.size()
                                                      : 0) +
                                std::max<qint64>(offsets.writing, 0);
        whileReading += offsets.reading > 0 ? 1 : 0;
        whileWriting += offsets.writing > 0 ? 1 : 0;
        whileBoth += offsets.reading > 0 && offsets.writing > 0 ? 1 : 0;
        largestStep = std::max(largestStep, progress - last);
        last = progress;
    });
    QVERIFY2(result.ok, qPrintable(result.error));
    const qint64 stored = QFileInfo(temp).size();
    // The work after the last call counts too: what is missing from that sample to the sum of both
    // sizes.
    largestStep = std::max(largestStep, download.size() + stored - last);
    QVERIFY2(largestStep <= bound, qPrintable(QString::number(largestStep)));
    // The step limit alone would say nothing about a single phase. At least one sample for each
    // stretch of bound bytes has to fall into reading, into writing, and into both at once.
    QVERIFY(whileReading >= download.size() / bound);
    QVERIFY(whileWriting >= stored / bound);
    // Items are written and freed as they are read: the whole tree is never held.
    QVERIFY(whileBoth >= download.size() / bound);
}

void TestItemStore::readOldMarksInPieces()
{
    Channel channel;
    QVERIFY(channel.sync(bigFeed(3000)).ok);
    // The first item, one near the start and the last one, so that marks at both ends of the file
    // are read.
    QVERIFY(channel.markRead({0, 7, 2999}));
    const qint64 size = QFileInfo(channel.storePath).size();

    qint64 last = 0;
    qint64 largestStep = 0;
    int calls = 0;
    // A QVERIFY in here leaves only the lambda. The test is marked as failed, but readOldMarks()
    // goes on.
    const ReadMarks marks = ::readOldMarks(channel.storePath, [&] {
        const qint64 offset = openOffsets(channel.storePath).reading;
        QVERIFY(offset >= 0);
        largestStep = std::max(largestStep, offset - last);
        last = offset;
        ++calls;
    });
    // The rest of the file after the last call is a step as well. Without it a reader that stopped
    // calling idle early would pass.
    largestStep = std::max(largestStep, size - last);
    // A piece is fetched ahead into the buffer, so up to two of them may lie between calls.
    QVERIFY2(largestStep <= 2 * XmlDocument::IdleBytes, qPrintable(QString::number(largestStep)));
    QVERIFY(calls >= size / (2 * XmlDocument::IdleBytes));

    // As the headers list reads the store.
    const QList<StoredItem> items = channel.items();
    QCOMPARE(items.size(), 3000);
    QCOMPARE(marks.readCount(), 3);
    QCOMPARE(marks.unreadCount(), 2997);
    for (const StoredItem& item : items) {
        // The store writes the mark as text. "0" is read, and whatever else stands there counts as
        // unread.
        const auto expected = item.unread == QLatin1String("0") ? ReadMarks::Mark::Read : ReadMarks::Mark::Unread;
        QCOMPARE(marks.mark(item.title), expected);
    }
    // Asked for in lower case although the store has a capital W: titles are looked up without
    // regard to case.
    QCOMPARE(marks.mark(QStringLiteral("wiadomość 7")), ReadMarks::Mark::Read);

    // A store that breaks off after its items gives no marks at all.
    QVERIFY(TestFolders::writeFile(channel.storePath, TestFolders::readFile(channel.storePath).chopped(200)));
    // By then thousands of marks had been read. They are dropped too, so the caller gets either
    // the marks of a whole store or none.
    QVERIFY(::readOldMarks(channel.storePath, [] {}).isEmpty());
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc file has to be included
// below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestItemStore)
#include "tst_itemstore.moc"
