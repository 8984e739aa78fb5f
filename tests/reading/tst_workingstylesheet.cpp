/*
 * The tests follow a style sheet template on its way to the working copy that
 * writeWorkingStyleSheet() makes: placeholders for the item's GUID, link and base address are
 * filled in, and the result is written as UTF-16 with a byte-order mark. Most tests read the
 * written bytes back and compare them. The selection test goes further and lets libxslt apply the
 * written sheet to a stored feed. Where a refusal is expected, an old working copy is put in place
 * first, to see that it survives.
 */
#include "WorkingStyleSheet.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

namespace {

// The final B is upper case on purpose: one row below asks for the same GUID with a lower-case b
// and must find nothing.
const QString kGuid = QStringLiteral("{10000000-0000-0000-0000-00000000000B}");

// The encoders write no byte-order mark by default, so it is put in front by hand. Any form not
// named here, such as "utf8", gives plain UTF-8 without a mark.
QByteArray encoded(const QString& text, const QString& form)
{
    if (form == QLatin1String("utf16le-bom"))
        return QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringConverter::Utf16LE).encode(text);
    if (form == QLatin1String("utf16be-bom"))
        return QByteArray("\xFE\xFF", 2) + QStringEncoder(QStringConverter::Utf16BE).encode(text);
    if (form == QLatin1String("utf8-bom"))
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    return text.toUtf8();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure, so a test does not go on with half a file.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lets a unique_ptr release what libxslt allocated; it is not called for a null pointer, so a
// failed parse needs no special case.
struct StyleSheetFree
{
    void operator()(xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};
struct DocFree
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// What libxslt, the engine Chromium embeds, makes of the store with the working style sheet.
QString transform(const QString& sheetPath, const QString& storePath)
{
    // The style sheet owns its document from here on.
    std::unique_ptr<xsltStylesheet, StyleSheetFree> sheet(
        xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(QFile::encodeName(sheetPath).constData())));
    // The temporary array from encodeName() lives until the end of the statement, long enough for
    // the parser to read the path. XML_PARSE_NONET keeps the parser from fetching anything over
    // the network.
    std::unique_ptr<xmlDoc, DocFree> store(
        xmlReadFile(QFile::encodeName(storePath).constData(), nullptr, XML_PARSE_NONET));
    // Failures give a marker text and not an empty string, because an empty result is a valid
    // answer: it means that no item matched.
    if (!sheet || !store)
        return QStringLiteral("<unreadable>");
    // Locals are destroyed in reverse order, so the result goes before the store and the sheet it
    // was made from.
    std::unique_ptr<xmlDoc, DocFree> result(xsltApplyStylesheet(sheet.get(), store.get(), nullptr));
    // The library allocates the buffer and the caller has to release it with xmlFree(). For a
    // result without content the pointer stays null and the length 0, which gives an empty string.
    xmlChar* text = nullptr;
    int length = 0;
    if (!result || xsltSaveResultToString(&text, &length, result.get(), sheet.get()) != 0)
        return QStringLiteral("<failed>");
    // The bytes are taken as UTF-8, so a sheet used here has to write its output in that encoding.
    const QString out = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
    xmlFree(text);
    return out;
}

} // namespace

class TestWorkingStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void replacesAndWritesUtf16_data();
    void replacesAndWritesUtf16();
    void putsInTheAddresses_data();
    void putsInTheAddresses();
    void refusesAndKeepsOldCopy_data();
    void refusesAndKeepsOldCopy();
    void writeFailure();
    void selectsTheItem_data();
    void selectsTheItem();
    void templateName_data();
    void templateName();

private:
    // Held by pointer so that it can be replaced for each run: a QTemporaryDir makes its directory
    // when constructed and removes it with its content when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before every test function and again before every data row, so no row sees
// files left by another.
void TestWorkingStyleSheet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWorkingStyleSheet::replacesAndWritesUtf16_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString g = kGuid;
    QTest::newRow("placeholder-in-several-places-each-replaced") << "utf8"
                                                                 << "a='{{GUID}}' b={{GUID}}{{GUID}}"
                                                                 << "a='" + g + "' b=" + g + g;
    QTest::newRow("no-placeholder-copied-unchanged") << "utf8"
                                                     << "Zażółć gęślą jaźń"
                                                     << "Zażółć gęślą jaźń";
    // The first part lacks a closing brace and the second an opening one. Neither is a whole
    // placeholder, so the text passes through as it is.
    QTest::newRow("incomplete-placeholders-left-alone") << "utf8"
                                                        << "{{GUID} {GUID}}"
                                                        << "{{GUID} {GUID}}";
    QTest::newRow("utf16le-bom-template") << "utf16le-bom"
                                          << "Łódź {{GUID}}"
                                          << "Łódź " + g;
    QTest::newRow("utf16be-bom-template") << "utf16be-bom"
                                          << "Łódź {{GUID}}"
                                          << "Łódź " + g;
    QTest::newRow("utf8-bom-template") << "utf8-bom"
                                       << "Łódź {{GUID}}"
                                       << "Łódź " + g;
    // An empty template is not an error: the copy is written and holds only the two bytes of the
    // mark.
    QTest::newRow("empty-template-gives-bom-only") << "utf8"
                                                   << ""
                                                   << "";
}

void TestWorkingStyleSheet::replacesAndWritesUtf16()
{
    QFETCH(QString, form);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const QString templatePath = m_dir->filePath(QStringLiteral("rss2.xsl"));
    const QString outPath = m_dir->filePath(QStringLiteral("rss_xslt.xsl"));
    QVERIFY(writeAll(templatePath, encoded(text, form)));
    // With a file already at the output path, the write has to replace it and not merely create
    // one.
    QVERIFY(writeAll(outPath, "old working copy"));

    QCOMPARE(writeWorkingStyleSheet(templatePath, kGuid, outPath), StyleSheetResult::Written);
    const QByteArray bytes = readAll(outPath);
    // The mark is checked as bytes and then cut off. The decoder below is told to keep a further
    // mark as a character, so a doubled one would make the comparison fail.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(bytes.size() % 2, 0);
    // One byte-order mark, not the template's carried over as a character.
    QCOMPARE(
        QString(
            QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom).decode(bytes.mid(2))),
        expected);
    // The old copy was replaced whole, with nothing left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"rss2.xsl", "rss_xslt.xsl"}));
}

void TestWorkingStyleSheet::putsInTheAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    // The values end up inside XML, so they are escaped: y=<2>" in the link becomes
    // y=&lt;2&gt;&quot; in the sheet.
    QTest::newRow("as-xml-text") << "<v>{{LINK}}</v><w>{{BASE}}</w>"
                                 << "http://h/a?x=1&y=<2>\""
                                 << "http://h/"
                                 << "<v>http://h/a?x=1&amp;y=&lt;2&gt;&quot;</v><w>http://h/</w>";
    // The link itself looks like two placeholders and must come out literally. Replacing one name
    // after the other over the whole text would turn it into "b" followed by the GUID.
    QTest::newRow("a-value-is-not-read-again") << "{{LINK}}|{{BASE}}|{{GUID}}"
                                               << "{{BASE}}{{GUID}}"
                                               << "b"
                                               << "{{BASE}}{{GUID}}|b|" + kGuid;
    // An empty address still replaces its placeholder, so no braces are left in the sheet.
    QTest::newRow("none-known-left-empty") << "[{{LINK}}][{{BASE}}]"
                                           << ""
                                           << ""
                                           << "[][]";
    // The first brace does not begin a placeholder and is copied. The match starts one character
    // later, giving "{", "x", "}". The trailing {{BASE} is incomplete and stays.
    QTest::newRow("brace-before-a-placeholder") << "{{{LINK}}}{{BASE}"
                                                << "x"
                                                << "y"
                                                << "{x}{{BASE}";
}

void TestWorkingStyleSheet::putsInTheAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, link);
    QFETCH(QString, base);
    QFETCH(QString, expected);

    const QString templatePath = m_dir->filePath(QStringLiteral("rss2.xsl"));
    const QString outPath = m_dir->filePath(QStringLiteral("rss_xslt.xsl"));
    QVERIFY(writeAll(templatePath, text.toUtf8()));
    QCOMPARE(writeWorkingStyleSheet(templatePath, kGuid, outPath, ItemAddresses{link, base}),
             StyleSheetResult::Written);
    const QByteArray bytes = readAll(outPath);
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QCOMPARE(QString(QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2))), expected);
}

void TestWorkingStyleSheet::refusesAndKeepsOldCopy_data()
{
    QTest::addColumn<bool>("templateExists");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<StyleSheetResult>("result");

    QTest::newRow("missing-template") << false << kGuid << StyleSheetResult::TemplateUnreadable;
    // Put into the template's //item[@GUID='{{GUID}}'], this value would close the string early
    // and add a second path, so that other elements are selected too.
    QTest::newRow("guid-with-apostrophe-would-rewrite-the-xpath")
        << true << kGuid + "'] | //*[1" << StyleSheetResult::GuidRefused;
    QTest::newRow("guid-with-quote-would-end-the-attribute")
        << true << "{1000\"0000-0000-0000-0000-00000000000B}" << StyleSheetResult::GuidRefused;
    // mid(1, 36) takes the 36 characters between the braces, so only the braces are lacking.
    QTest::newRow("guid-without-braces") << true << kGuid.mid(1, 36) << StyleSheetResult::GuidRefused;
    QTest::newRow("empty-guid") << true << "" << StyleSheetResult::GuidRefused;
}

void TestWorkingStyleSheet::refusesAndKeepsOldCopy()
{
    QFETCH(bool, templateExists);
    QFETCH(QString, guid);
    QFETCH(StyleSheetResult, result);

    const QString templatePath = m_dir->filePath(QStringLiteral("rss1.xsl"));
    const QString outPath = m_dir->filePath(QStringLiteral("rss_xslt.xsl"));
    if (templateExists)
        QVERIFY(writeAll(templatePath, "select=\"//item[@GUID='{{GUID}}']\""));
    QVERIFY(writeAll(outPath, "old working copy"));

    QCOMPARE(writeWorkingStyleSheet(templatePath, guid, outPath), result);
    // The old copy must be intact after every refusal, so the output may not be touched until the
    // template has been read and the GUID accepted.
    QCOMPARE(readAll(outPath), QByteArray("old working copy"));
}

void TestWorkingStyleSheet::writeFailure()
{
    const QString templatePath = m_dir->filePath(QStringLiteral("rss2.xsl"));
    QVERIFY(writeAll(templatePath, "{{GUID}}"));
    // The template is readable and the GUID is valid, so only the output can fail: its directory
    // does not exist and is not created for the caller.
    QCOMPARE(writeWorkingStyleSheet(templatePath, kGuid, m_dir->filePath(QStringLiteral("no/such/rss_xslt.xsl"))),
             StyleSheetResult::WriteFailed);
}

void TestWorkingStyleSheet::selectsTheItem_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("title");

    QTest::newRow("rss20-windows-1250-store") << "rss20_dc.xml" << kGuid << "Pogoda";
    // The same sheet has to find the item in an RDF store, and the title must keep its Polish
    // letters through the transformation.
    QTest::newRow("rdf-store") << "rdf_dc_textinput.xml"
                               << "{20000000-0000-0000-0000-00000000000A}"
                               << "Łódź nocą";
    // XPath compares strings with regard to case, so 0b does not match 0B. The GUID is still
    // accepted and the sheet written; only the transformation comes out empty.
    QTest::newRow("lower-case-guid-matches-nothing") << "rss20_dc.xml"
                                                     << "{10000000-0000-0000-0000-00000000000b}"
                                                     << "";
}

void TestWorkingStyleSheet::selectsTheItem()
{
    QFETCH(QString, store);
    QFETCH(QString, guid);
    QFETCH(QString, title);

    const QString outPath = m_dir->filePath(QStringLiteral("rss_xslt.xsl"));
    // FEEDWATCH_TEST_DATA has to be defined as a string literal by the build, since it is joined
    // to the path by placing the two side by side.
    QCOMPARE(writeWorkingStyleSheet(QStringLiteral(FEEDWATCH_TEST_DATA "/reading/item_title.xsl"), guid, outPath),
             StyleSheetResult::Written);
    // libxslt parses the working copy from disk, so this also shows that the parser accepts the
    // UTF-16 file as written.
    QCOMPARE(transform(outPath, QStringLiteral(FEEDWATCH_TEST_DATA "/reading/") + store), title);
}

void TestWorkingStyleSheet::templateName_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");

    QTest::newRow("rdf-1.0") << "1.0"
                             << "rss1.xsl";
    QTest::newRow("rss-2.0") << "2.0"
                             << "rss2.xsl";
    QTest::newRow("rss-0.91") << "0.91"
                              << "rss2.xsl";
    QTest::newRow("rss-without-version") << ""
                                         << "rss2.xsl";
    // The version is compared as text, not as a number: "1.00" has the same value as "1.0" but
    // gets the other template.
    QTest::newRow("only-exactly-1.0") << "1.00"
                                      << "rss2.xsl";
}

void TestWorkingStyleSheet::templateName()
{
    QFETCH(QString, version);
    QFETCH(QString, name);

    QCOMPARE(styleSheetTemplateName(version), name);
}

QTEST_GUILESS_MAIN(TestWorkingStyleSheet)
#include "tst_workingstylesheet.moc"
