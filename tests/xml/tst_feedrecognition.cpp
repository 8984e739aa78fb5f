/*
 * Checks how feed files are parsed, recognised and, for one encoding, rewritten on disk.
 * XmlDocument::fromFile comes first and yields a null document with an error text when parsing
 * fails; RecognizeFeed then takes the document and a path, and hands back the version and the
 * first item, from which walkedTitles follows the siblings. The path matters because an ISO-8859-2
 * document is saved there as windows-1250, so tests that expect a rewrite or compare the file work
 * on a copy in a temporary folder. The remaining tests cover files that must be refused and the
 * handling of entities.
 */
#include "FeedRecognition.h"
#include "TestFolders.h"
#include "XmlDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(FEEDWATCH_TEST_DATA "/sync/") + name;
}

// Titles of the items reached from firstItem by next siblings, other siblings passed over.
QStringList walkedTitles(xmlNode* firstItem)
{
    // A null firstItem gives an empty list, which is how a feed without items matches an empty
    // expectation. Matching by local name lets in prefixed items as well as plain ones.
    QStringList titles;
    for (xmlNode* node = firstItem; node; node = node->next) {
        if (xml::hasLocalName(node, "item"))
            titles.append(xml::textContent(xml::childElementByAnyName(node, "title")));
    }
    return titles;
}

} // namespace

class TestFeedRecognition : public QObject
{
    Q_OBJECT

private slots:
    void recognizesVersionAndItems_data();
    void recognizesVersionAndItems();
    void rejectsBadDocuments_data();
    void rejectsBadDocuments();
    void rewritesIso88592AsWindows1250_data();
    void rewritesIso88592AsWindows1250();
    void failsWhenTheRewriteCannotBeSaved();
    void leavesOtherEncodingsUntouched();
    void expandsInternalButNeverLoadsExternalEntities();
};

void TestFeedRecognition::recognizesVersionAndItems_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("rss-2.0-items-inside-channel") << "rss20.xml"
                                                  << "2.0" << QStringList{"First", "Second", "Third"};
    QTest::newRow("rss-without-version-items-inside-channel")
        << "rss_no_version.xml"
        << "" << QStringList{"Only version missing", "Second of two"};
    QTest::newRow("rss-with-version-1.0-has-no-items") << "rss_version_1_0.xml"
                                                       << "1.0" << QStringList{};
    QTest::newRow("rss-item-inside-channel-found-by-local-name")
        << "rss_prefixed_items.xml"
        << "2.0" << QStringList{"Prefixed first", "Plain second"};
    QTest::newRow("rss-channel-without-items") << "rss_empty_channel.xml"
                                               << "0.91" << QStringList{};
    // In RDF the items are siblings of channel rather than its children, so the walk can meet
    // textinput too.
    QTest::newRow("rdf-items-beside-channel-textinput-passed-over")
        << "rdf_with_textinput.xml"
        << "1.0" << QStringList{"RDF one", "RDF two", "RDF three"};
    QTest::newRow("root-named-feed-has-no-items") << "feed_root.xml"
                                                  << "1.0" << QStringList{};
}

void TestFeedRecognition::recognizesVersionAndItems()
{
    QFETCH(QString, file);
    QFETCH(QString, version);
    QFETCH(QStringList, titles);

    XmlDocument doc = XmlDocument::fromFile(fixture(file));
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    // Both outputs start with junk, so the test fails if RecognizeFeed leaves one unset, as it
    // might for a missing version or a feed without items.
    xmlNode* firstItem = reinterpret_cast<xmlNode*>(1);
    QString foundVersion = QStringLiteral("unset");
    QString error;
    QVERIFY2(RecognizeFeed(doc, fixture(file), firstItem, foundVersion, &error), qPrintable(error));
    QCOMPARE(foundVersion, version);
    // Must precede the walk: a pointer still holding 1 would be dereferenced there.
    QCOMPARE(firstItem == nullptr, titles.isEmpty());
    QCOMPARE(walkedTitles(firstItem), titles);
}

void TestFeedRecognition::rejectsBadDocuments_data()
{
    QTest::addColumn<QString>("file");
    // False means fromFile itself must fail; true means the file is well-formed XML that
    // RecognizeFeed has to refuse.
    QTest::addColumn<bool>("parses");

    QTest::newRow("rss-without-channel") << "rss_without_channel.xml" << true;
    QTest::newRow("not-xml") << "not_xml.txt" << false;
    // The nested bomb multiplies level by level, while a quadratic one repeats a long entity many
    // times; both must stop the parse instead of filling memory.
    QTest::newRow("billion-laughs-entity-bomb") << "billion_laughs.xml" << false;
    QTest::newRow("quadratic-entity-bomb") << "quadratic_blowup.xml" << false;
    QTest::newRow("quadratic-entity-bomb-in-attribute") << "quadratic_blowup_attribute.xml" << false;
    QTest::newRow("missing-file") << "no_such_file.xml" << false;
}

void TestFeedRecognition::rejectsBadDocuments()
{
    QFETCH(QString, file);
    QFETCH(bool, parses);

    XmlDocument doc = XmlDocument::fromFile(fixture(file));
    QCOMPARE(!doc.isNull(), parses);
    if (!parses) {
        QVERIFY(!doc.errorString().isEmpty());
        return;
    }
    xmlNode* firstItem = nullptr;
    QString version;
    QString error;
    QVERIFY(!RecognizeFeed(doc, fixture(file), firstItem, version, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!firstItem);
}

void TestFeedRecognition::rewritesIso88592AsWindows1250_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("lower-case-declaration") << "iso-8859-2.xml";
    QTest::newRow("upper-case-declaration") << "iso-8859-2_upper.xml";
}

void TestFeedRecognition::rewritesIso88592AsWindows1250()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    QVERIFY(QFile::copy(fixture(file), path));

    XmlDocument doc = XmlDocument::fromFile(path);
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    xmlNode* firstItem = nullptr;
    QString version;
    QVERIFY(RecognizeFeed(doc, path, firstItem, version));
    QCOMPARE(doc.encoding(), QStringLiteral("windows-1250"));
    QCOMPARE(xml::textContent(xml::childElement(firstItem, "title")), QStringLiteral("Zażółć gęślą jaźń"));

    // The file is read raw to see the codes: ą is B9 here and B1 in ISO-8859-2, ś is 9C instead of
    // B6, ź is 9F instead of BC.
    const QByteArray bytes = TestFolders::readFile(path);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"));
    // ą, ś and ź have other codes in windows-1250 than in ISO-8859-2: the text was recoded.
    QVERIFY(bytes.contains("<title>Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1</title>"));

    // Parsing the saved file again shows that declaration and bytes agree; a wrong label would
    // turn some of these letters into others. The description holds the nine Polish accented
    // letters in both cases.
    XmlDocument reread = XmlDocument::fromFile(path);
    QVERIFY(!reread.isNull());
    QCOMPARE(reread.encoding(), QStringLiteral("windows-1250"));
    QVERIFY(RecognizeFeed(reread, path, firstItem, version));
    QCOMPARE(xml::textContent(xml::childElement(firstItem, "title")), QStringLiteral("Zażółć gęślą jaźń"));
    QCOMPARE(xml::textContent(xml::childElement(firstItem, "description")), QStringLiteral("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż"));
}

// The document is read from the fixture but saved to a folder that does not exist, so parsing
// succeeds and the failed save alone must make recognition fail.
void TestFeedRecognition::failsWhenTheRewriteCannotBeSaved()
{
    XmlDocument doc = XmlDocument::fromFile(fixture(QStringLiteral("iso-8859-2.xml")));
    QVERIFY(!doc.isNull());
    xmlNode* firstItem = nullptr;
    QString version;
    QString error;
    QVERIFY(!RecognizeFeed(doc, QStringLiteral("/nonexistent-folder/iso-8859-2.xml"), firstItem, version, &error));
    QVERIFY(!error.isEmpty());
}

void TestFeedRecognition::leavesOtherEncodingsUntouched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("windows-1250.xml"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("windows-1250.xml")), path));
    const QByteArray before = TestFolders::readFile(path);

    XmlDocument doc = XmlDocument::fromFile(path);
    xmlNode* firstItem = nullptr;
    QString version;
    QVERIFY(RecognizeFeed(doc, path, firstItem, version));
    // Whole contents are compared, so a rewrite that merely reformats the XML fails too.
    QCOMPARE(TestFolders::readFile(path), before);
    QCOMPARE(doc.encoding(), QStringLiteral("windows-1250"));
}

void TestFeedRecognition::expandsInternalButNeverLoadsExternalEntities()
{
    XmlDocument internal = XmlDocument::fromFile(fixture(QStringLiteral("internal_entity.xml")));
    QVERIFY2(!internal.isNull(), qPrintable(internal.errorString()));
    xmlNode* firstItem = nullptr;
    QString version;
    QVERIFY(RecognizeFeed(internal, fixture(QStringLiteral("internal_entity.xml")), firstItem, version));
    QCOMPARE(xml::textContent(xml::childElement(firstItem, "title")), QStringLiteral("News from Przykład sp. z o.o."));
    // Nested references, a CDATA section and markup inside the title read as libxml2 reads them.
    xmlNode* second = firstItem->next;
    // Text between items is a sibling node as well, so next alone may not reach an item.
    while (second && !xml::hasLocalName(second, "item"))
        second = second->next;
    QVERIFY(second);
    const QString expected = QStringLiteral("A <b> Przykład sp. z o.o. i Łódź&Przykład sp. z o.o. i Łódź");
    QCOMPARE(xml::textContent(xml::childElement(second, "title")), expected);
    // libxml2's own reading must match textContent. xmlNodeGetContent returns a new string that
    // the caller must free, hence the CharPtr.
    const xml::CharPtr viaLibxml(xmlNodeGetContent(xml::childElement(second, "title")));
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(viaLibxml.get())), expected);
    // Attribute values are read by other functions than element text, so they get the same double
    // check.
    const QString note = QStringLiteral("x Przykład sp. z o.o. i Łódź & Przykład sp. z o.o.");
    QCOMPARE(xml::attribute(second, "note"), note);
    const xml::CharPtr noteViaLibxml(xmlGetNoNsProp(second, xml::chars("note")));
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(noteViaLibxml.get())), note);

    XmlDocument external = XmlDocument::fromFile(fixture(QStringLiteral("external_entity.xml")));
    QVERIFY2(!external.isNull(), qPrintable(external.errorString()));
    QVERIFY(RecognizeFeed(external, fixture(QStringLiteral("external_entity.xml")), firstItem, version));
    const QString title = xml::textContent(xml::childElement(firstItem, "title"));
    // The file must still be accepted, with the external text left out. Checking the prefix first
    // shows that the right title was read, so the marker is not missing merely because the title
    // is empty.
    QVERIFY2(title.startsWith(QStringLiteral("Leak: ")), qPrintable(title));
    QVERIFY2(!title.contains(QStringLiteral("SECRET-MARKER")), qPrintable(title));
}

QTEST_GUILESS_MAIN(TestFeedRecognition)
#include "tst_feedrecognition.moc"
