/*
 * Checks the export of one feed item into an XML file with its own style sheet beside it.
 * exportNames() turns the chosen path into the file names, exportChannelItem() cuts a channel
 * store down to one item, exportArchivePage() rewrites a page that already holds one, and
 * copyExportStyleSheet() puts the style sheet in place. The tests write into temporary folders,
 * which are removed when each test ends, and read the results back as bytes or parsed XML.
 */
#include "ItemExport.h"
#include "TestFolders.h"
#include "XmlDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString fixture(const char* name)
{
    // FEEDWATCH_TEST_DATA has to be defined as a quoted string by the build, since the compiler
    // joins it to the literal next to it.
    return QStringLiteral(FEEDWATCH_TEST_DATA "/reading/") + QLatin1String(name);
}

QStringList childNames(const xmlNode* parent)
{
    QStringList names;
    // A null parent gives an empty list, and nodes that are not elements, such as the white space
    // between tags, are skipped. An element with a GUID is listed as name=GUID, one without as its
    // bare name, so the expected lists show which item was kept.
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next) {
        if (xml::isElement(node))
            names.append(xml::qualifiedName(node) + (xml::attribute(node, "GUID").isEmpty()
                                                         ? QString()
                                                         : QLatin1Char('=') + xml::attribute(node, "GUID")));
    }
    return names;
}

} // namespace

// Export of one item to a file that opens on its own: the names, the channel branch on a copy of
// the store, the archive branch and the style sheet beside the file.
class TestItemExport : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void channelItem_data();
    void channelItem();
    void storeItselfIsNotTouched();
    void failuresAreReported();
    void archivePage();
    void styleSheetCopy();
};

void TestItemExport::names_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("exportName");
    QTest::addColumn<QString>("styleName");
    QTest::addColumn<QString>("styleRef");

    // The style sheet's name is the export name with .xsl added, never a replaced extension, and
    // the reference is that name without its folder, so the two files can be moved together.
    QTest::newRow("bare-name-gets-xml") << "/tmp/x/news"
                                        << "/tmp/x/news.xml"
                                        << "/tmp/x/news.xml.xsl"
                                        << "news.xml.xsl";
    // The search for .xml is case-sensitive, so news.XML counts as having no extension and gets a
    // second one.
    QTest::newRow("upper-case-extension-is-not-xml") << "/tmp/x/news.XML"
                                                     << "/tmp/x/news.XML.xml"
                                                     << "/tmp/x/news.XML.xml.xsl"
                                                     << "news.XML.xml.xsl";
    QTest::newRow("xml-anywhere-keeps-the-name") << "/tmp/x/a.xml.txt"
                                                 << "/tmp/x/a.xml.txt"
                                                 << "/tmp/x/a.xml.txt.xsl"
                                                 << "a.xml.txt.xsl";
    QTest::newRow("xml-extension-stays") << "/tmp/x/b.xml"
                                         << "/tmp/x/b.xml"
                                         << "/tmp/x/b.xml.xsl"
                                         << "b.xml.xsl";
    // The whole path is searched, not just the file name: the .xml in the folder x.xml is enough
    // for c to be left without an extension.
    QTest::newRow("folder-with-xml-counts") << "/tmp/x.xml/c"
                                            << "/tmp/x.xml/c"
                                            << "/tmp/x.xml/c.xsl"
                                            << "c.xsl";
}

void TestItemExport::names()
{
    QFETCH(QString, chosen);
    const ExportNames names = exportNames(chosen);
    QTEST(names.exportName, "exportName");
    QTEST(names.styleName, "styleName");
    QTEST(names.styleRef, "styleRef");
}

void TestItemExport::channelItem_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QStringList>("parentChildren");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("title");

    // RSS 2.0: the channel's first child (its title) goes, and every sibling from the first item on
    // except the selected item (the category between items included).
    QTest::newRow("rss20-middle-item") << fixture("rss20_dc.xml") << "{10000000-0000-0000-0000-00000000000B}"
                                       << QStringList{"link", "description",
                                                      "item={10000000-0000-0000-0000-00000000000B}"}
                                       << "windows-1250"
                                       << "Pogoda";
    QTest::newRow("rss20-first-item") << fixture("rss20_dc.xml") << "{10000000-0000-0000-0000-00000000000A}"
                                      << QStringList{"link", "description",
                                                     "item={10000000-0000-0000-0000-00000000000A}"}
                                      << "windows-1250" << QString::fromUtf8("Żółw w ogrodzie");
    // RSS 1.0: the channel element goes, the image stays, the textinput after the items goes.
    QTest::newRow("rss10-image-stays") << fixture("rdf_with_image.xml") << "{20000000-0000-0000-0000-00000000000B}"
                                       << QStringList{"image", "item={20000000-0000-0000-0000-00000000000B}"}
                                       << "windows-1250"
                                       << "Druga news.xml.xsl";
    QTest::newRow("rss10-without-image") << fixture("rdf_dc_textinput.xml") << "{20000000-0000-0000-0000-00000000000A}"
                                         << QStringList{"item={20000000-0000-0000-0000-00000000000A}"} << "UTF-8"
                                         << QString::fromUtf8("Łódź nocą");
    // A missing GUID must not count as equal to an empty one; otherwise nodes without a GUID from
    // the first item on would be kept. The empty title tells the test that there is no item to
    // look into.
    QTest::newRow("empty-guid-keeps-no-node-without-guid")
        << fixture("rss20_dc.xml") << "" << QStringList{"link", "description"} << "windows-1250" << QString();
    // An unknown GUID is not a failure: the export succeeds and writes a document whose root has
    // no child elements left.
    QTest::newRow("unknown-guid-leaves-no-item")
        << fixture("rdf_dc_textinput.xml") << "{AAAAAAAA-0000-0000-0000-0000000000AA}" << QStringList{} << "UTF-8"
        << QString();
}

void TestItemExport::channelItem()
{
    QFETCH(QString, store);
    QFETCH(QString, guid);
    QTemporaryDir dir;
    const QString copy = dir.filePath("store.xml");
    QVERIFY(QFile::copy(store, copy));
    // The chosen name "news" gives news.xml and the reference news.xml.xsl, which the written file
    // is searched for below.
    const ExportNames names = exportNames(dir.filePath("news"));

    QString error;
    QVERIFY2(exportChannelItem(copy, guid, names.exportName, names.styleRef, &error), qPrintable(error));

    const QByteArray written = TestFolders::readFile(names.exportName);
    QVERIFY(written.contains("<?xml-stylesheet type=\"text/xsl\" href=\"news.xml.xsl\"?>"));
    // The whole file is searched, so the working style sheet's name may not survive in the item's
    // text either.
    QVERIFY(!written.contains("rss_xslt.xsl"));
    const XmlDocument doc = XmlDocument::fromFile(names.exportName);
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    QTEST(doc.encoding(), "encoding");
    // RSS 2.0 keeps its items inside the channel element, RSS 1.0 directly under the root, so the
    // node whose children are compared depends on the format.
    xmlNode* parent = doc.root();
    if (xml::hasLocalName(parent, "rss"))
        parent = xml::childElement(parent, "channel");
    QTEST(childNames(parent), "parentChildren");
    QFETCH(QString, title);
    if (!title.isEmpty())
        QCOMPARE(xml::textContent(xml::childElement(xml::childElement(parent, "item"), "title")), title);
}

void TestItemExport::storeItselfIsNotTouched()
{
    QTemporaryDir dir;
    const QString copy = dir.filePath("store.xml");
    QVERIFY(QFile::copy(fixture("rss20_dc.xml"), copy));
    // Comparing bytes rather than parsed content also catches a store that was saved again with
    // the same meaning but other formatting.
    const QByteArray before = TestFolders::readFile(copy);
    QVERIFY(exportChannelItem(copy, "{10000000-0000-0000-0000-00000000000A}", dir.filePath("out.xml"), "out.xml.xsl"));
    QCOMPARE(TestFolders::readFile(copy), before);
}

void TestItemExport::failuresAreReported()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!exportChannelItem(dir.filePath("missing.xml"), "{X}", dir.filePath("out.xml"), "out.xml.xsl", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("out.xml")));

    // Cleared before each further call, so that a message left by the previous failure cannot pass
    // for a new one.
    error.clear();
    QVERIFY(!exportChannelItem(fixture("broken.xml"), "{X}", dir.filePath("out.xml"), "out.xml.xsl", &error));
    QVERIFY(!error.isEmpty());

    error.clear();
    // Here the store and the GUID are good and only the target folder is missing, so the error has
    // to come from writing the file.
    QVERIFY(!exportChannelItem(fixture("rss20_dc.xml"), "{10000000-0000-0000-0000-00000000000A}",
                               dir.filePath("no/such/folder/out.xml"), "out.xml.xsl", &error));
    QVERIFY(!error.isEmpty());

    error.clear();
    QVERIFY(!exportArchivePage(dir.filePath("arch_item.xml"), dir.filePath("out.xml"), "out.xml.xsl", &error));
    QVERIFY(!error.isEmpty());
}

void TestItemExport::archivePage()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("arch_item.xml");
    // The line ends are mixed on purpose: \n after the first line, \r\n after the second, none
    // after the last. The export must end all three with \r\n. The style sheet's name is replaced
    // as plain text wherever it stands, so it changes in the title as well as in the processing
    // instruction, while the UTF-8 letters stay as they are.
    QVERIFY(TestFolders::writeFile(page, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\r\n"
                                         "<rss><item><title>Zażółć rss_xslt.xsl</title></item></rss>"));
    QVERIFY(exportArchivePage(page, dir.filePath("a.xml"), "a.xml.xsl"));
    QCOMPARE(TestFolders::readFile(dir.filePath("a.xml")),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                        "<?xml-stylesheet type=\"text/xsl\" href=\"a.xml.xsl\"?>\r\n"
                        "<rss><item><title>Zażółć a.xml.xsl</title></item></rss>\r\n"));
}

void TestItemExport::styleSheetCopy()
{
    QTemporaryDir dir;
    const QString working = dir.filePath("rss_xslt.xsl");
    QVERIFY(TestFolders::writeFile(working, "new style"));
    const QString style = dir.filePath("news.xml.xsl");
    // The target exists already, and QFile::copy() does not overwrite a file, so a plain copy
    // would fail and leave "old style" behind.
    QVERIFY(TestFolders::writeFile(style, "old style"));
    QVERIFY(copyExportStyleSheet(working, style));
    QCOMPARE(TestFolders::readFile(style), QByteArray("new style"));

    // Without a working style sheet the old copy is gone and nothing takes its place.
    QVERIFY(!copyExportStyleSheet(dir.filePath("missing.xsl"), style));
    // The old copy has to go even when the new one cannot be made, so a false result means that no
    // style sheet lies beside the export.
    QVERIFY(!QFile::exists(style));
}

QTEST_GUILESS_MAIN(TestItemExport)
#include "tst_itemexport.moc"
