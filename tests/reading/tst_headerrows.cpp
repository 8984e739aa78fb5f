/*
 * Opens small RSS and RDF stores as a ChannelDocument, fills header rows from them and compares
 * those rows with the expected list. Filling can also write: a child that is looked up and missing
 * is added empty and the store is saved, so several tests read the file back from disk. A row's id
 * is its position among the element siblings, counted from the first item. GetItemNode turns the
 * id back into a node, and setItemUnread changes the mark on that node. The tests share only the
 * temporary folder, which init() replaces before each row, and they work on copies so that the
 * fixtures stay unchanged.
 */
#include "ChannelDocument.h"
#include "HeaderRows.h"
#include "ItemMarks.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The guid and the name are handed to each fill rather than read from the store, and hiddenColumns
// expects them back in each row.
const QString kChannelGuid = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
const QString kChannelName = QStringLiteral("Przyroda");

// FEEDWATCH_TEST_DATA has to expand to a string literal, because it is joined to "/reading/" at
// compile time.
QString fixture(const QString& name)
{
    return QStringLiteral(FEEDWATCH_TEST_DATA "/reading/") + name;
}

// Packs a row into one line, such as 3|Bez daty|b.d.|b.d.|3, so that whole lists can be compared
// and a failure prints readable text. The last number is the icon: 3 for unread, 4 for read.
QString describe(const HeaderRow& row)
{
    return QStringLiteral("%1|%2|%3|%4|%5").arg(row.id).arg(row.title, row.date, row.author).arg(row.icon());
}

QStringList describe(const QList<HeaderRow>& rows)
{
    QStringList lines;
    for (const HeaderRow& row : rows)
        lines << describe(row);
    return lines;
}

// Walks the items from firstItem() and returns the first whose GUID attribute matches, or null
// when none does. The node is part of doc's tree, so use it only while that document stays open.
xmlNode* itemWithGuid(const ChannelDocument& doc, const QString& guid)
{
    for (xmlNode* node = doc.firstItem(); node; node = nextItemSibling(node)) {
        if (xml::attribute(node, "GUID") == guid)
            return node;
    }
    return nullptr;
}

// Counts direct children only, by qualified name, so a prefixed x:unread is not counted as unread.
// The parent is dereferenced at once and must not be null.
int childCount(const xmlNode* parent, const char* name)
{
    int count = 0;
    for (const xmlNode* child = parent->children; child; child = child->next)
        count += xml::hasQualifiedName(child, name) ? 1 : 0;
    return count;
}

// The rows of a store of one item with the children given, the root carrying rootAttributes.
FillResult fillOneItem(const QString& path, const QByteArray& rootAttributes, const QByteArray& children)
{
    // rootAttributes follows "<rss" directly, so a non-empty value has to begin with a space. The
    // item already has a title, pubDate and unread, which leaves the children given as the only
    // difference between rows.
    const QByteArray store = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss" + rootAttributes +
                             "><channel><title>K</title><item GUID=\"{1}\"><title>T</title>" + children +
                             "<pubDate>2024-05-17</pubDate><unread>1</unread></item></channel></rss>\n";
    QFile file(path);
    // QVERIFY returns without a value and cannot be used in a function that returns one. A failure
    // here yields a default result without rows, which the callers' count of one row then catches.
    if (!file.open(QIODevice::WriteOnly) || file.write(store) != store.size())
        return {};
    // Closing flushes the bytes to disk before the document opens the same path.
    file.close();
    ChannelDocument doc;
    if (!doc.open(path))
        return {};
    return fillHeaderRows(doc, QString(), kChannelGuid, kChannelName);
}

} // namespace

// Tests on child names, authors and enclosures write their store in code, where the order and the
// prefixes of the children can be seen beside the expected result. Most others copy a fixture
// file.
class TestHeaderRows : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a store
    // rewritten by one row is not seen by the next.
    void init();

    void rows_data();
    void rows();
    void hiddenColumns();
    void childrenFoundByName_data();
    void childrenFoundByName();
    void authorColumn_data();
    void authorColumn();
    void enclosureFlag_data();
    void enclosureFlag();
    void dcDateInListForm_data();
    void dcDateInListForm();
    void unreadableStore_data();
    void unreadableStore();
    void reopeningCloses();
    void saveAddsLookedUpChildren_data();
    void saveAddsLookedUpChildren();
    void walkThatAddsNothingLeavesTheFile();
    void itemNode_data();
    void itemNode();
    void setItemUnread_data();
    void setItemUnread();

private:
    // A copy in a fresh folder: a fill saves the store and may rewrite it.
    QString copyOf(const QString& name);

    // Held by pointer because a QTemporaryDir cannot be assigned to. Replacing the object deletes
    // the former folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHeaderRows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestHeaderRows::copyOf(const QString& name)
{
    const QString path = m_dir->filePath(name);
    // QFile::copy does not overwrite, so an earlier copy of the same name has to go first.
    QFile::remove(path);
    // The empty path makes the open in the calling test fail, which is how a missing fixture shows
    // up.
    if (!QFile::copy(fixture(name), path))
        return {};
    // The copy takes over the permissions of the fixture. From a read-only source tree it would be
    // read-only too, and the save after a fill would fail.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void TestHeaderRows::rows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected"); // ID|title|date|author|icon

    // The ids skip 2 because a category element stands at that position: it takes a number but
    // gets no row. The text b.d. is what the list shows for a missing date or author.
    const QStringList rss20 = {
        QStringLiteral("0|Żółw w ogrodzie|2024-03-01|Jan|3"), QStringLiteral("1|Pogoda|2024-03-05|Anna Nowak|4"),
        QStringLiteral("3|Bez daty|b.d.|b.d.|3"), QStringLiteral("4|Bez znacznika|2024-02-28|b.d.|4"),
        QStringLiteral("5|Znacznik tak|b.d.|b.d.|4")};
    QTest::newRow("rss20-pubdate-dc-after-it-wins-author-shows-its-name-gap-after-non-item")
        << "rss20_dc.xml" << QString() << rss20;
    // The textinput that follows the items holds position 3, as itemNode_data shows, but it must
    // not appear as a fourth row.
    QTest::newRow("rdf-reads-dc-date-and-creator-later-creator-wins-textinput-gets-no-row")
        << "rdf_dc_textinput.xml" << QString()
        << QStringList{QStringLiteral("0|Łódź nocą|2024-01-10|Jan Kowalski|3"),
                       QStringLiteral("1|Lublin|b.d.|Drugi|4"), QStringLiteral("2|Maków|b.d.|b.d.|4")};
    QTest::newRow("rss-0.91-never-reads-dc-even-when-declared")
        << "rss091_dc.xml" << QString() << QStringList{QStringLiteral("0|Wersja 0.91|b.d.|b.d.|3")};
    QTest::newRow("rss20-without-dc-on-the-root-reads-no-date-or-creator")
        << "rss20_dc_undeclared.xml" << QString()
        << QStringList{QStringLiteral("0|Nazwy bez przedrostka|b.d.|b.d.|3"),
                       QStringLiteral("1|Przedrostek tylko w elemencie|b.d.|b.d.|4")};

    // The first row matches by its title. Pogoda does not contain the keyword, so it can only
    // match through its description.
    QTest::newRow("keyword-in-capitals-finds-polish-small-letters-in-title-and-description")
        << "rss20_dc.xml" << QStringLiteral("ŻÓŁW") << rss20.mid(0, 2);
    QTest::newRow("keyword-in-small-letters-finds-the-same")
        << "rss20_dc.xml" << QStringLiteral("żółw") << rss20.mid(0, 2);
    // The single row keeps id 1 although it is now first in the list. Filtering must not renumber
    // the rows, or GetItemNode would lead to another item.
    QTest::newRow("keyword-found-only-in-description-lists-the-item")
        << "rss20_dc.xml" << QStringLiteral("MORZEM") << rss20.mid(1, 1);
    QTest::newRow("keyword-in-rdf-description")
        << "rdf_dc_textinput.xml" << QStringLiteral("miasto")
        << QStringList{QStringLiteral("0|Łódź nocą|2024-01-10|Jan Kowalski|3")};
    // Finding nothing is not a failure: rows() still requires ok and saved to be true, with an
    // empty list.
    QTest::newRow("keyword-found-nowhere-gives-no-rows")
        << "rss20_dc.xml" << QStringLiteral("nic takiego") << QStringList();
}

void TestHeaderRows::rows()
{
    QFETCH(QString, file);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);

    ChannelDocument doc;
    QString error;
    QVERIFY2(doc.open(copyOf(file), &error), qPrintable(error));
    const FillResult result = fillHeaderRows(doc, keyword, kChannelGuid, kChannelName);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY2(result.saved, qPrintable(result.saveError));
    QCOMPARE(describe(result.rows), expected);

    // Every row leads back to its own item, gaps and comments between items included.
    for (const HeaderRow& row : result.rows) {
        xmlNode* node = GetItemNode(doc, row.id);
        QVERIFY(node);
        QCOMPARE(xml::attribute(node, "GUID"), row.guid);
    }
}

void TestHeaderRows::hiddenColumns()
{
    ChannelDocument doc;
    QVERIFY(doc.open(copyOf(QStringLiteral("rss20_dc.xml"))));
    const FillResult result = fillHeaderRows(doc, QString(), kChannelGuid, kChannelName);
    QCOMPARE(result.rows.size(), 5);
    QStringList guids;
    for (const HeaderRow& row : result.rows) {
        guids << row.guid;
        QCOMPARE(row.chGuid, kChannelGuid);
        QCOMPARE(row.version, QStringLiteral("2.0"));
        QCOMPARE(row.channelName, kChannelName);
        // Column 3 gives the id as text and column 7 the channel's name, so these numbers must
        // keep matching the order of columns in HeaderRow.
        QCOMPARE(row.text(3), QString::number(row.id));
        QCOMPARE(row.text(7), kChannelName);
    }
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments. The guids also fix the order of the rows, which is that of the items in the file.
    QCOMPARE(guids, (QStringList{QStringLiteral("{10000000-0000-0000-0000-00000000000A}"),
                                 QStringLiteral("{10000000-0000-0000-0000-00000000000B}"),
                                 QStringLiteral("{10000000-0000-0000-0000-00000000000C}"),
                                 QStringLiteral("{10000000-0000-0000-0000-00000000000D}"),
                                 QStringLiteral("{10000000-0000-0000-0000-00000000000E}")}));
    QVERIFY(result.rows.first().text(8).isEmpty());
}

// In all three rows open() returns false, but that does not always mean the document is closed. A
// store that parses but has no channel stays open without items, and can therefore still be saved.
void TestHeaderRows::unreadableStore_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("staysOpen");

    QTest::newRow("missing-file-is-not-open") << QString() << false;
    QTest::newRow("broken-file-is-not-open") << "broken.xml" << false;
    QTest::newRow("rss-without-channel-is-open-without-items") << "rss20_without_channel.xml" << true;
}

void TestHeaderRows::unreadableStore()
{
    QFETCH(QString, file);
    QFETCH(bool, staysOpen);

    // An empty name in the table selects a path that is never created in the fresh folder, instead
    // of a copied fixture.
    const QString path = file.isEmpty() ? m_dir->filePath(QStringLiteral("missing.xml")) : copyOf(file);
    ChannelDocument doc;
    QString error;
    QVERIFY(!doc.open(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(doc.isOpen(), staysOpen);
    // The path is kept even when opening failed.
    QCOMPARE(doc.path(), path);
    QVERIFY(!doc.firstItem());

    const FillResult result = fillHeaderRows(doc, QString(), kChannelGuid, kChannelName);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(result.rows.isEmpty());
    // Only a document that is open goes back to its file.
    QCOMPARE(result.saved, staysOpen);
    QCOMPARE(doc.save(), staysOpen);
}

void TestHeaderRows::reopeningCloses()
{
    ChannelDocument doc;
    QVERIFY(doc.open(copyOf(QStringLiteral("rss20_dc.xml"))));
    // Reaching item 0 first gives the later null its meaning: the old tree was there and the
    // failed open dropped it.
    QVERIFY(GetItemNode(doc, 0));
    QVERIFY(!doc.open(copyOf(QStringLiteral("broken.xml"))));
    // Nothing of the old document may be reached after the failed open.
    QVERIFY(!doc.isOpen());
    QVERIFY(!doc.firstItem());
    QVERIFY(!GetItemNode(doc, 0));
    QVERIFY(doc.version().isEmpty());

    // The same object must be usable again after a failed open, and its version must come from the
    // new file.
    QVERIFY(doc.open(copyOf(QStringLiteral("rdf_dc_textinput.xml"))));
    QCOMPARE(doc.version(), QStringLiteral("1.0"));
    doc.close();
    QVERIFY(!doc.isOpen());
    QVERIFY(!doc.firstItem());
    QString error;
    // After close() there is no tree to write, so save() has to refuse and give a reason instead
    // of touching the file.
    QVERIFY(!doc.save(&error));
    QVERIFY(!error.isEmpty());
}

// The rules differ by child. The title is the first of either a plain or a prefixed name. The
// marks pubDate and unread, and the description, count only when plain. For guid and link a plain
// element wins wherever it stands, and the first prefixed one serves when there is none.
void TestHeaderRows::childrenFoundByName_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("expected"); // title|date|unread|feed guid|link, or "" when filtered out
    QTest::addColumn<bool>("added");       // whether the walk added a child and saved

    // With both marks present the walk has no mark to add. Rows that also have a title therefore
    // expect the file to stay untouched.
    const QByteArray complete = "<pubDate>2024-05-17</pubDate><unread>1</unread>";
    QTest::newRow("plain-children") << "<title>T</title><guid>G</guid><link>L</link>" + complete << ""
                                    << "T|2024-05-17|1|G|L" << false;
    QTest::newRow("prefixed-title-is-the-title") << "<a:title>A</a:title>" + complete << ""
                                                 << "A|2024-05-17|1||" << false;
    QTest::newRow("first-title-of-either-name-wins") << "<a:title>A</a:title><title>T</title>" + complete << ""
                                                     << "A|2024-05-17|1||" << false;
    // The prefixed marks are passed over, so the row shows b.d. and read, and plain marks are
    // added to the item. That is why this row expects a changed file.
    QTest::newRow("prefixed-marks-are-not-the-marks")
        << QByteArray("<title>T</title><a:pubDate>2020-01-01</a:pubDate><a:unread>1</a:unread>") << ""
        << "T|b.d.|0||" << true;
    // This link is in a namespace but has no prefix, and so counts as plain.
    QTest::newRow("default-namespace-counts-as-plain")
        << "<title>T</title><link xmlns=\"urn:x\">L</link>" + complete << ""
        << "T|2024-05-17|1||L" << false;
    // The plain guid stands second and still wins. Its surrounding blanks are trimmed, so " G "
    // gives G.
    QTest::newRow("plain-identity-wins-over-an-earlier-prefixed-one")
        << "<title>T</title><a:guid>P</a:guid><guid> G </guid><a:link>PL</a:link><link>L</link>" + complete << ""
        << "T|2024-05-17|1|G|L" << false;
    QTest::newRow("prefixed-identity-when-no-plain-one")
        << "<title>T</title><a:guid>P</a:guid><b:guid>Q</b:guid><a:link>PL</a:link>" + complete << ""
        << "T|2024-05-17|1|P|PL" << false;
    QTest::newRow("first-of-two-marks-wins") << QByteArray("<title>T</title><pubDate>1</pubDate><pubDate>2</pubDate>"
                                                           "<unread>0</unread><unread>1</unread>")
                                             << ""
                                             << "T|1|0||" << false;
    // The title is looked up like the marks are. A missing one is added empty, which leaves the
    // first field blank and changes the file.
    QTest::newRow("no-title-gets-one") << complete << ""
                                       << "|2024-05-17|1||" << true;
    QTest::newRow("keyword-in-the-plain-description")
        << "<title>T</title><a:description>nic</a:description><description>żółw</description>" + complete << "ŻÓŁW"
        << "T|2024-05-17|1||" << false;
    // The keyword occurs only in the prefixed description, which is not searched, so the item is
    // filtered out and no line is expected.
    QTest::newRow("keyword-only-in-a-prefixed-description")
        << "<title>T</title><a:description>żółw</a:description><description>nic</description>" + complete << "ŻÓŁW"
        << "" << false;
}

void TestHeaderRows::childrenFoundByName()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, keyword);
    QFETCH(QString, expected);
    QFETCH(bool, added);

    const QString path = m_dir->filePath(QStringLiteral("names.xml"));
    const QByteArray store = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" xmlns:a=\"urn:a\" "
                             "xmlns:b=\"urn:b\"><channel><title>K</title><item GUID=\"{1}\">" +
                             children + "</item></channel></rss>\n";
    {
        // The block ends the life of this QFile, so the store is complete on disk before the
        // document opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(store), store.size());
    }
    ChannelDocument doc;
    QVERIFY(doc.open(path));
    const FillResult result = fillHeaderRows(doc, keyword, kChannelGuid, kChannelName);
    QVERIFY(result.ok);
    QVERIFY(result.saved);
    QStringList rows;
    for (const HeaderRow& row : result.rows)
        rows << QStringList{row.title, row.date, row.unread ? "1" : "0", row.feedGuid, row.link}.join(u'|');
    QCOMPARE(rows.join(u'\n'), expected);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Comparing bytes shows whether anything was written at all. The saved flag cannot tell,
    // because it is also true when there was nothing to write.
    QCOMPARE(file.readAll() != store, added);
}

// Whoever the item names as its author, in whichever element its format has for it.
void TestHeaderRows::authorColumn_data()
{
    // The sources are ranked: dc:creator, then author, then itunes:author, with a blank one passed
    // over. Several rows put the lower-ranked element first in the item, so that rank and not
    // document order has to decide.
    QTest::addColumn<QByteArray>("rootAttributes");
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("author");

    const QByteArray dc = " version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
    const QByteArray itunes = " version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"";
    QTest::newRow("rss-author-mail-and-name-shows-the-name")
        << QByteArray(" version=\"2.0\"") << QByteArray("<author>jan@example.com (Jan Kowalski)</author>")
        << "Jan Kowalski";
    QTest::newRow("rss-author-mail-alone")
        << QByteArray(" version=\"2.0\"") << QByteArray("<author> jan@example.com </author>") << "jan@example.com";
    // Brackets mark the name only when a mail address stands before them. Here there is none, so
    // the text is shown whole, brackets included.
    QTest::newRow("author-name-alone-as-atom-and-json-feed-are-stored")
        << QByteArray(" version=\"2.0\"") << QByteArray("<author>Anna Nowak (redakcja)</author>")
        << "Anna Nowak (redakcja)";
    QTest::newRow("dc-creator-wins-over-author")
        << dc << QByteArray("<author>a@b.pl (Autor)</author><dc:creator>Twórca</dc:creator>") << "Twórca";
    QTest::newRow("empty-dc-creator-gives-way-to-author")
        << dc << QByteArray("<dc:creator> </dc:creator><author>a@b.pl (Autor)</author>") << "Autor";
    QTest::newRow("itunes-author-last") << itunes << QByteArray("<itunes:author>Podkaster</itunes:author>")
                                        << "Podkaster";
    QTest::newRow("author-wins-over-itunes-author")
        << itunes << QByteArray("<itunes:author>Podkaster</itunes:author><author>Redaktor</author>") << "Redaktor";
    QTest::newRow("other-prefixed-author-is-not-the-author")
        << QByteArray(" version=\"2.0\" xmlns:x=\"urn:x\"") << QByteArray("<x:author>Ktoś</x:author>") << "b.d.";
    QTest::newRow("empty-author-is-none") << QByteArray(" version=\"2.0\"") << QByteArray("<author/>") << "b.d.";
    QTest::newRow("nothing-is-b.d.") << QByteArray(" version=\"2.0\"") << QByteArray() << "b.d.";
}

void TestHeaderRows::authorColumn()
{
    QFETCH(QByteArray, rootAttributes);
    QFETCH(QByteArray, children);
    QFETCH(QString, author);

    const FillResult result = fillOneItem(m_dir->filePath(QStringLiteral("author.xml")), rootAttributes, children);
    QVERIFY(result.ok);
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.rows.first().author, author);
}

// Every format's file is stored as an RSS enclosure (Atom's rel="enclosure", JSON Feed's
// attachments); the row tells whether its item has one.
void TestHeaderRows::enclosureFlag_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<bool>("enclosure");
    QTest::newRow("enclosure-with-an-address")
        << QByteArray("<enclosure url=\"http://127.0.0.1/a.mp3\" length=\"5\" type=\"audio/mpeg\"/>") << true;
    // The first enclosure has no url, so stopping at the first element would miss the second.
    QTest::newRow("second-of-two-enclosures-is-enough")
        << QByteArray("<enclosure/><enclosure url=\"http://127.0.0.1/b.pdf\"/>") << true;
    QTest::newRow("enclosure-without-an-address") << QByteArray("<enclosure type=\"audio/mpeg\"/>") << false;
    // An address of blanks alone counts as no address.
    QTest::newRow("blank-address") << QByteArray("<enclosure url=\" \"/>") << false;
    QTest::newRow("prefixed-element-is-no-enclosure")
        << QByteArray("<x:enclosure xmlns:x=\"urn:x\" url=\"http://127.0.0.1/c\"/>") << false;
    QTest::newRow("none") << QByteArray() << false;
}

void TestHeaderRows::enclosureFlag()
{
    QFETCH(QByteArray, children);
    QFETCH(bool, enclosure);
    const FillResult result =
        fillOneItem(m_dir->filePath(QStringLiteral("enclosure.xml")), QByteArray(" version=\"2.0\""), children);
    QVERIFY(result.ok);
    QCOMPARE(result.rows.size(), 1);
    QCOMPARE(result.rows.first().enclosure, enclosure);
}

// A child is added only when the walk actually looks it up. The rows pin down which lookups happen
// for each keyword, because each needless one would leave an empty element in the user's store.
void TestHeaderRows::saveAddsLookedUpChildren_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("child");
    QTest::addColumn<bool>("present");

    // The letters are the last of each item's guid. In the fixture c has neither pubDate nor
    // description, d has no unread, and makow is an RDF item without unread.
    const QString c = QStringLiteral("{10000000-0000-0000-0000-00000000000C}");
    const QString d = QStringLiteral("{10000000-0000-0000-0000-00000000000D}");
    const QString makow = QStringLiteral("{20000000-0000-0000-0000-00000000000C}");
    QTest::newRow("listed-item-without-pubdate-gets-an-empty-one") << "rss20_dc.xml"
                                                                   << "" << c << "pubDate" << true;
    QTest::newRow("listed-item-without-unread-gets-an-empty-one") << "rss20_dc.xml"
                                                                  << "" << d << "unread" << true;
    QTest::newRow("no-keyword-looks-up-no-description") << "rss20_dc.xml"
                                                        << "" << c << "description" << false;
    // The keyword is found in the title, so the description is never asked for and none is added.
    QTest::newRow("title-match-looks-up-no-description") << "rss20_dc.xml"
                                                         << "bez daty" << c << "description" << false;
    // Here the title misses and the description is consulted, which adds an empty one. The next
    // row is the other half of the same case: the item is then filtered out before its date is
    // looked up.
    QTest::newRow("title-miss-looks-up-the-description") << "rss20_dc.xml"
                                                         << "zzz" << c << "description" << true;
    QTest::newRow("filtered-out-item-gets-no-pubdate") << "rss20_dc.xml"
                                                       << "zzz" << c << "pubDate" << false;
    QTest::newRow("rdf-item-gets-unread-in-the-default-namespace") << "rdf_dc_textinput.xml"
                                                                   << "" << makow << "unread" << true;
}

void TestHeaderRows::saveAddsLookedUpChildren()
{
    QFETCH(QString, file);
    QFETCH(QString, keyword);
    QFETCH(QString, guid);
    QFETCH(QString, child);
    QFETCH(bool, present);

    const QString path = copyOf(file);
    QByteArray declaration;
    {
        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        declaration = original.readLine().trimmed();
    }
    QList<HeaderRow> before;
    {
        ChannelDocument doc;
        QVERIFY(doc.open(path));
        // The child has to be missing beforehand, or finding it after the save would prove
        // nothing.
        QVERIFY(!xml::childElement(itemWithGuid(doc, guid), child.toUtf8().constData()));
        const FillResult result = fillHeaderRows(doc, keyword, kChannelGuid, kChannelName);
        QVERIFY(result.saved);
        before = result.rows;
    }

    // The file itself changed: read it back from disk.
    ChannelDocument saved;
    QVERIFY(saved.open(path));
    xmlNode* element = xml::childElement(itemWithGuid(saved, guid), child.toUtf8().constData());
    QCOMPARE(element != nullptr, present);
    if (element) {
        QVERIFY(xml::textContent(element).isEmpty());
        // In the RSS store the new child may have no namespace at all. In the RDF store it takes
        // the default one, which has a namespace but no prefix. Either way it is found again by
        // its plain name.
        QVERIFY(!element->ns || !element->ns->prefix);
        QCOMPARE(element, xmlLastElementChild(element->parent));
    }
    // The declaration and stylesheet instruction stay, and the store lists as before.
    QFile reread(path);
    QVERIFY(reread.open(QIODevice::ReadOnly));
    QCOMPARE(reread.readLine().trimmed(), declaration);
    // The second fill uses the same keyword on the saved store. The empty children added by the
    // first fill must not change what is listed, so a missing date still shows as b.d.
    QCOMPARE(describe(fillHeaderRows(saved, keyword, kChannelGuid, kChannelName).rows), describe(before));
}

void TestHeaderRows::walkThatAddsNothingLeavesTheFile()
{
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto replace = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    const QString path = copyOf(QStringLiteral("rss20_dc.xml"));
    {
        // The first fill completes the store. Without it the walks below would have marks to add
        // and would rightly write.
        ChannelDocument doc;
        QVERIFY(doc.open(path));
        QVERIFY(fillHeaderRows(doc, {}, kChannelGuid, kChannelName).saved); // adds the missing children
    }
    const QByteArray complete = bytesOf(path);

    // Every child is there now: a second walk writes nothing (the file is replaced behind the
    // open document to tell), with or without a keyword.
    for (const QString& keyword : {QString(), QStringLiteral("bez daty")}) {
        // For "bez daty" only one title matches, that of the item without a description. The
        // others miss and have their description looked up, so the fixture must already give them
        // one for this walk to add nothing.
        ChannelDocument doc;
        QVERIFY(doc.open(path));
        QVERIFY(replace(path, "not written again"));
        const FillResult result = fillHeaderRows(doc, keyword, kChannelGuid, kChannelName);
        QVERIFY(result.ok);
        // True means that no write was needed or that it succeeded, not that the file was written.
        QVERIFY(result.saved);
        QCOMPARE(bytesOf(path), QByteArray("not written again"));
        // Puts the real store back, since the next keyword opens the same path again.
        QVERIFY(replace(path, complete));
    }
}

// The ids here follow the siblings of the RSS fixture: 0 and 1 are items, 2 is a category, 3 to 5
// are items and 6 is past the end. Comments and text between them take no number.
void TestHeaderRows::itemNode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name"); // local name of the node reached; empty for none
    QTest::addColumn<QString>("guid");

    QTest::newRow("id-0-is-the-first-item") << "rss20_dc.xml" << 0 << "item"
                                            << "{10000000-0000-0000-0000-00000000000A}";
    QTest::newRow("comment-between-items-is-no-step") << "rss20_dc.xml" << 1 << "item"
                                                      << "{10000000-0000-0000-0000-00000000000B}";
    // GetItemNode returns whatever element holds the position, item or not, so a caller that needs
    // an item has to use an id taken from a row.
    QTest::newRow("non-item-element-is-a-step") << "rss20_dc.xml" << 2 << "category"
                                                << "";
    QTest::newRow("item-after-the-gap") << "rss20_dc.xml" << 3 << "item"
                                        << "{10000000-0000-0000-0000-00000000000C}";
    QTest::newRow("last-item") << "rss20_dc.xml" << 5 << "item"
                               << "{10000000-0000-0000-0000-00000000000E}";
    QTest::newRow("past-the-last-sibling-is-none") << "rss20_dc.xml" << 6 << ""
                                                   << "";
    QTest::newRow("negative-id-is-none") << "rss20_dc.xml" << -1 << ""
                                         << "";
    QTest::newRow("rdf-trailing-textinput") << "rdf_dc_textinput.xml" << 3 << "textinput"
                                            << "";
    QTest::newRow("rdf-past-the-textinput-is-none") << "rdf_dc_textinput.xml" << 4 << ""
                                                    << "";
    QTest::newRow("store-without-channel-has-no-items") << "rss20_without_channel.xml" << 0 << ""
                                                        << "";
}

void TestHeaderRows::itemNode()
{
    QFETCH(QString, file);
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, guid);

    ChannelDocument doc;
    // The result is not checked, because open() returns false for the store without a channel,
    // which is one of the rows.
    doc.open(copyOf(file));
    xmlNode* first = doc.firstItem();
    xmlNode* node = GetItemNode(doc, id);
    // For the rows that expect no node both helpers are called with null, and must then give an
    // empty string.
    QCOMPARE(xml::localName(node), name);
    QCOMPARE(xml::attribute(node, "GUID"), guid);
    // Looking up an item must not move the document's own first item, from which later lookups
    // count.
    QCOMPARE(doc.firstItem(), first);
}

void TestHeaderRows::setItemUnread_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("created");

    QTest::newRow("unread-item-marked-read") << "rss20_dc.xml" << 0 << false << "0" << false;
    QTest::newRow("read-item-marked-unread") << "rss20_dc.xml" << 1 << true << "1" << false;
    // The fixture's mark on this item is neither 0 nor 1 and is listed as read. Setting it must
    // replace the text, not add a second element.
    QTest::newRow("odd-mark-replaced") << "rss20_dc.xml" << 5 << true << "1" << false;
    QTest::newRow("item-without-unread-gets-one-last") << "rss20_dc.xml" << 4 << true << "1" << true;
    QTest::newRow("rdf-item-without-unread-gets-one-last") << "rdf_dc_textinput.xml" << 2 << false << "0" << true;
}

void TestHeaderRows::setItemUnread()
{
    QFETCH(QString, file);
    QFETCH(int, id);
    QFETCH(bool, unread);
    QFETCH(QString, stored);
    QFETCH(bool, created);

    const QString path = copyOf(file);
    {
        ChannelDocument doc;
        QVERIFY(doc.open(path));
        xmlNode* item = GetItemNode(doc, id);
        // The leading :: is needed because inside this class the plain name finds the test
        // function, which takes no arguments.
        QVERIFY(::setItemUnread(item, unread));
        QCOMPARE(childCount(item, "unread"), 1);
        QVERIFY(doc.save());
    }
    ChannelDocument saved;
    QVERIFY(saved.open(path));
    // The mark is read through a second document, so the check covers what reached the file and
    // not just the tree in memory.
    xmlNode* mark = xml::childElement(GetItemNode(saved, id), "unread");
    QVERIFY(mark);
    QCOMPARE(xml::textContent(mark), stored);
    QVERIFY(!mark->ns || !mark->ns->prefix);
    if (created)
        QCOMPARE(mark, xmlLastElementChild(mark->parent));
    const FillResult result = fillHeaderRows(saved, QString(), kChannelGuid, kChannelName);
    // The row is searched by id because id and list index differ after the gap: in the RSS fixture
    // id 4 is at index 3.
    const auto row =
        std::find_if(result.rows.cbegin(), result.rows.cend(), [&](const HeaderRow& r) { return r.id == id; });
    QVERIFY(row != result.rows.cend());
    QCOMPARE(row->icon(), unread ? 3 : 4);

    // Null is what GetItemNode returns for an id without a node, so its result can be passed on
    // and is answered with false.
    QVERIFY(!::setItemUnread(nullptr, true));
}

// The text is cut to its date only when the date ends it or a time follows. 2024-05-17x begins
// with a date too, but its tail is no time, so it stays whole.
void TestHeaderRows::dcDateInListForm_data()
{
    QTest::addColumn<QString>("dcDate");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date-time-zone") << "2024-05-17T09:30:00+02:00" << "2024-05-17";
    // The date is taken as written, without conversion to local time. East of UTC this moment
    // already falls on the 18th, and the row still expects the 17th.
    QTest::newRow("date-time-utc") << "2024-05-17T23:59Z" << "2024-05-17";
    QTest::newRow("date-alone") << " 2024-05-17 " << "2024-05-17";
    QTest::newRow("month-alone-stays") << "2024-05" << "2024-05";
    QTest::newRow("no-date-stays") << "wczoraj" << "wczoraj";
    QTest::newRow("date-with-tail-stays") << "2024-05-17x" << "2024-05-17x";
}

void TestHeaderRows::dcDateInListForm()
{
    QFETCH(QString, dcDate);
    QFETCH(QString, shown);
    QCOMPARE(listDateOfDcDate(dcDate), shown);
}

QTEST_GUILESS_MAIN(TestHeaderRows)
#include "tst_headerrows.moc"
