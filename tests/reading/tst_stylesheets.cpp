#include "TestFolders.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <utility>

// The shipped item-page templates, applied with libxslt (the engine behind the content view) to
// item stores as the program writes them. The working copy is built here as the program builds
// it, so these tests do not depend on the program's code.

namespace {

struct XmlDocDeleter
{
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct StylesheetDeleter
{
    void operator()(xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};
struct TransformContextDeleter
{
    void operator()(xsltTransformContext* context) const { xsltFreeTransformContext(context); }
};
struct SecurityPrefsDeleter
{
    void operator()(xsltSecurityPrefs* prefs) const { xsltFreeSecurityPrefs(prefs); }
};
struct XmlCharDeleter
{
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;
using StylesheetPtr = std::unique_ptr<xsltStylesheet, StylesheetDeleter>;

QString shipped(const QString& name)
{
    return QStringLiteral(FEEDWATCH_SHIPPED_DATA "/") + name;
}

QString fixture(const QString& name)
{
    return QStringLiteral(FEEDWATCH_TEST_DATA "/reading/stylesheets/") + name;
}

// The template's text, read by its byte-order mark (UTF-8 without one); the mark is dropped.
QString templateText(const QByteArray& bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    return QStringDecoder(encoding).decode(bytes);
}

// The working copy as the program writes it: the GUID put in for every placeholder, the item's
// resolved link and its content's base as XML text (empty when not known), the text written as
// UTF-16LE with a byte-order mark.
QByteArray workingCopy(const QByteArray& templateBytes, const QString& guid, const QString& link = {},
                       const QString& base = {})
{
    QString text = templateText(templateBytes);
    text.replace(QLatin1String("{{GUID}}"), guid);
    text.replace(QLatin1String("{{LINK}}"), link.toHtmlEscaped());
    text.replace(QLatin1String("{{BASE}}"), base.toHtmlEscaped());
    return QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom).encode(text);
}

StylesheetPtr compile(const QByteArray& sheetBytes)
{
    XmlDocPtr doc(
        xmlReadMemory(sheetBytes.constData(), int(sheetBytes.size()), "rss_xslt.xsl", nullptr, XML_PARSE_NONET));
    if (!doc)
        return nullptr;
    StylesheetPtr sheet(xsltParseStylesheetDoc(doc.get()));
    if (sheet)
        doc.release(); // the style sheet owns its document now
    return sheet;
}

// The HTML page that the template gives for the item guid of the store, or an error text. The
// transformation may read and write nothing, neither files nor the network.
bool renderPage(const QString& templateName, const QString& storeName, const QString& guid, QString* html,
                QString* error, const QString& link = {}, const QString& base = {})
{
    const QByteArray templateBytes = TestFolders::readFile(shipped(templateName));
    if (templateBytes.isEmpty()) {
        *error = QStringLiteral("cannot read ") + templateName;
        return false;
    }
    const StylesheetPtr sheet = compile(workingCopy(templateBytes, guid, link, base));
    if (!sheet) {
        *error = QStringLiteral("the working copy is no style sheet");
        return false;
    }
    const XmlDocPtr store(xmlReadFile(QFile::encodeName(fixture(storeName)).constData(), nullptr, XML_PARSE_NONET));
    if (!store) {
        *error = QStringLiteral("cannot parse ") + storeName;
        return false;
    }

    std::unique_ptr<xsltSecurityPrefs, SecurityPrefsDeleter> prefs(xsltNewSecurityPrefs());
    for (const xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
          XSLT_SECPREF_WRITE_NETWORK})
        xsltSetSecurityPrefs(prefs.get(), option, xsltSecurityForbid);
    std::unique_ptr<xsltTransformContext, TransformContextDeleter> context(
        xsltNewTransformContext(sheet.get(), store.get()));
    xsltSetCtxtSecurityPrefs(prefs.get(), context.get());

    const XmlDocPtr result(xsltApplyStylesheetUser(sheet.get(), store.get(), nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state != XSLT_STATE_OK) {
        *error = QStringLiteral("the transformation failed");
        return false;
    }
    xmlChar* output = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&output, &length, result.get(), sheet.get()) != 0) {
        *error = QStringLiteral("cannot serialise the page");
        return false;
    }
    const std::unique_ptr<xmlChar, XmlCharDeleter> owned(output);
    *html = QString::fromUtf8(reinterpret_cast<const char*>(output), length);
    return true;
}

// The page's text as a reader sees it, entities left as written.
QString visibleText(const QString& html)
{
    static const QRegularExpression styleBlock(QStringLiteral("<style>.*</style>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(html).remove(styleBlock).remove(tag);
}

QString firstMatch(const QString& html, const QString& pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::DotMatchesEverythingOption);
    return expression.match(html).captured(1);
}

} // namespace

class TestStylesheets : public QObject
{
    Q_OBJECT

private slots:
    void templatesAreStyleSheetsWithThePlaceholder_data();
    void templatesAreStyleSheetsWithThePlaceholder();
    void rendersTheChosenItem_data();
    void rendersTheChosenItem();
    void showsNoItemForAnUnknownGuid_data();
    void showsNoItemForAnUnknownGuid();
    void linksResolveWhereTheProgramSays_data();
    void linksResolveWhereTheProgramSays();
    void listsEnclosures_data();
    void listsEnclosures();
};

void TestStylesheets::templatesAreStyleSheetsWithThePlaceholder_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::newRow("rdf-template") << "rss1.xsl";
    QTest::newRow("rss-template") << "rss2.xsl";
}

void TestStylesheets::templatesAreStyleSheetsWithThePlaceholder()
{
    QFETCH(QString, templateName);
    const QByteArray bytes = TestFolders::readFile(shipped(templateName));
    QVERIFY2(!bytes.isEmpty(), qPrintable(templateName));
    const QString text = templateText(bytes);

    // Inside an XPath string literal, where any GUID put in stays a plain string.
    QVERIFY(text.contains(QLatin1String("'{{GUID}}'")));
    // The addresses once each, as the whole text of their variable: never in an expression, nor
    // in a comment, which a "--" in an address would end.
    for (const auto& [name, placeholder] : {std::pair{"resolvedLink", "{{LINK}}"}, std::pair{"base", "{{BASE}}"}}) {
        QCOMPARE(text.count(QLatin1String(placeholder)), 1);
        QVERIFY(text.contains(QStringLiteral("<xsl:variable name=\"%1\">%2</xsl:variable>")
                                  .arg(QLatin1String(name), QLatin1String(placeholder))));
    }
    QVERIFY(!text.contains(QLatin1String("<script"), Qt::CaseInsensitive));

    // The working copy is UTF-16: a declaration may name no other encoding.
    if (text.startsWith(QLatin1String("<?xml"))) {
        const QString declaration = text.left(text.indexOf(QLatin1String("?>")));
        const QString encoding = firstMatch(declaration, QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)"));
        QVERIFY2(encoding.isEmpty() || encoding.compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0,
                 qPrintable(declaration));
    }

    // Well-formed and a style sheet as shipped, and again as the UTF-16 working copy.
    QVERIFY(compile(bytes));
    const StylesheetPtr sheet = compile(workingCopy(bytes, QStringLiteral("{0B9E5D31-7C2A-4F60-8D14-A3B2C1D0E901}")));
    QVERIFY(sheet);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sheet->method)), QByteArray("html"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(sheet->encoding)), QByteArray("UTF-8"));
}

void TestStylesheets::rendersTheChosenItem_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("guid");
    // Expected texts as they stand in the HTML: "&" written as "&amp;", and so on.
    QTest::addColumn<QString>("title"); // the heading's text
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("link");        // empty: no link anywhere on the page
    QTest::addColumn<QString>("date");        // empty: no "Data:" label
    QTest::addColumn<QString>("author");      // empty: no "Autor:" label
    QTest::addColumn<QString>("description"); // markup inside the content block; empty: no block
    QTest::addColumn<QStringList>("absent");  // other items' titles and fields

    const QStringList otherRdf{"Park Źródliska otwarty po remoncie", "Most zamknięty do piątku", "Szukaj w serwisie"};
    QTest::newRow("rdf-item-with-dc-date-creator-and-escaped-html")
        << "rss1.xsl"
        << "rdf_dc.xml"
        << "{6A1D2C4E-0B7F-4E21-9C35-1F2E3D4C5B01}"
        << "Nowe tramwaje na Piotrkowskiej"
        << "Wiadomości z Łodzi"
        << "http://wiadomosci.example.com/tramwaje?id=1&amp;src=rss"
        << "10 czerwca 2003"
        << "Żaneta Gęślicka"
        << "<p>Miasto kupiło <strong>dwanaście</strong> wagonów.</p>" << otherRdf;
    QTest::newRow("rdf-item-with-date-only")
        << "rss1.xsl"
        << "rdf_dc.xml"
        << "{6A1D2C4E-0B7F-4E21-9C35-1F2E3D4C5B02}"
        << "Park Źródliska otwarty po remoncie"
        << "Wiadomości z Łodzi"
        << "http://wiadomosci.example.com/park"
        << "1 grudnia 2003"
        << ""
        << "" << QStringList{"Nowe tramwaje na Piotrkowskiej", "Most zamknięty do piątku", "Redakcja"};
    QTest::newRow("rdf-item-without-link-date-or-description")
        << "rss1.xsl"
        << "rdf_dc.xml"
        << "{6A1D2C4E-0B7F-4E21-9C35-1F2E3D4C5B03}"
        << "Most zamknięty do piątku"
        << "Wiadomości z Łodzi"
        << ""
        << ""
        << "Redakcja"
        << "" << QStringList{"Nowe tramwaje na Piotrkowskiej", "Park Źródliska otwarty po remoncie"};
    QTest::newRow("rdf-in-the-rss-0.90-namespace") << "rss1.xsl"
                                                   << "rdf_rss090.xml"
                                                   << "{0B9E5D31-7C2A-4F60-8D14-A3B2C1D0E902}"
                                                   << "Drugi w historii"
                                                   << "Stary kanał RDF"
                                                   << "http://stary.example.com/2"
                                                   << ""
                                                   << ""
                                                   << "" << QStringList{"Pierwszy w historii"};
    QTest::newRow("rss2-pubdate-before-dc-date-creator-before-author")
        << "rss2.xsl"
        << "rss20_dc.xml"
        << "{C3F0A9B8-1D2E-4F3A-8B7C-6D5E4F3A2B01}"
        << "Pierogi ruskie krok po kroku"
        << "Blog kulinarny"
        << "https://www.kuchnia.example.com/pierogi"
        << "2 lipca 2003"
        << "Anna Nowak"
        << "Ciasto, farsz i lepienie."
        << QStringList{"Barszcz czerwony", "Sernik", "Kompot", "Kucharz", "1 lipca 2003", "#atom"};
    QTest::newRow("rss2-dc-date-and-author-element") << "rss2.xsl"
                                                     << "rss20_dc.xml"
                                                     << "{C3F0A9B8-1D2E-4F3A-8B7C-6D5E4F3A2B02}"
                                                     << "Barszcz czerwony na zakwasie"
                                                     << "Blog kulinarny"
                                                     << "https://www.kuchnia.example.com/barszcz"
                                                     << "24 grudnia 2003"
                                                     << "kucharz@example.com (Kucharz)"
                                                     << "" << QStringList{"Pierogi", "Sernik", "Kompot", "Anna Nowak"};
    QTest::newRow("rss2-prefixed-item-with-a-date-left-as-sent") << "rss2.xsl"
                                                                 << "rss20_dc.xml"
                                                                 << "{C3F0A9B8-1D2E-4F3A-8B7C-6D5E4F3A2B03}"
                                                                 << "Sernik z przedrostkiem"
                                                                 << "Blog kulinarny"
                                                                 << "https://www.kuchnia.example.com/sernik"
                                                                 << "2003-Foo-31"
                                                                 << ""
                                                                 << "" << QStringList{"Pierogi", "Barszcz", "Kompot"};
    QTest::newRow("rss2-pubdate-without-digits-is-no-date") << "rss2.xsl"
                                                            << "rss20_dc.xml"
                                                            << "{C3F0A9B8-1D2E-4F3A-8B7C-6D5E4F3A2B04}"
                                                            << "Kompot bez daty"
                                                            << "Blog kulinarny"
                                                            << ""
                                                            << ""
                                                            << ""
                                                            << "" << QStringList{"Pierogi", "Barszcz", "Sernik", "--"};
    QTest::newRow("rss-0.91-item-with-title-only") << "rss2.xsl"
                                                   << "rss091_minimal.xml"
                                                   << "{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B01}"
                                                   << "Just a title"
                                                   << "Minimal Channel"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << QStringList{"(bez tytułu)", "minimal.example.com/untitled"};
    QTest::newRow("rss-0.91-item-with-empty-title") << "rss2.xsl"
                                                    << "rss091_minimal.xml"
                                                    << "{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B02}"
                                                    << "(bez tytułu)"
                                                    << "Minimal Channel"
                                                    << "http://minimal.example.com/untitled"
                                                    << ""
                                                    << ""
                                                    << "" << QStringList{"Just a title"};
    QTest::newRow("rss2-title-markup-stays-text-escaped-description-becomes-markup")
        << "rss2.xsl"
        << "rss20_escaped_html.xml"
        << "{1E2D3C4B-5A69-4788-97A6-B5C4D3E2F101}"
        << "Tytuł z &lt;b&gt;&amp;amp; w środku"
        << "Technika &amp; Nauka"
        << "http://technika.example.com/a?x=1&amp;y=2"
        << "10 czerwca 2003"
        << "redakcja@technika.example.com"
        << "<p>Akapit z <a href=\"http://technika.example.com/zrodlo\">odnośnikiem</a>.</p>"
           "<p><img src=\"http://technika.example.com/foto.jpg\" alt=\"Zdjęcie\" width=\"1600\" height=\"900\"></p>"
        << QStringList{"Tytuł z <b>", "Zwykły tytuł obok", "&lt;p&gt;"};
    QTest::newRow("rss2-plain-text-description") << "rss2.xsl"
                                                 << "rss20_escaped_html.xml"
                                                 << "{1E2D3C4B-5A69-4788-97A6-B5C4D3E2F102}"
                                                 << "Zwykły tytuł obok"
                                                 << "Technika &amp; Nauka"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "Tekst bez znaczników." << QStringList{"Tytuł z", "Akapit"};
    QTest::newRow("rss2-cdata-description-becomes-markup-every-creator-shows")
        << "rss2.xsl"
        << "rss20_cdata_html.xml"
        << "{7D6C5B4A-3928-4170-A6B5-C4D3E2F1A001}"
        << "Lista zakupów w CDATA"
        << "Kanał z CDATA"
        << "http://cdata.example.com/lista"
        << "5 lutego 2003"
        << "Piotr, Paweł"
        << "<ul><li>Chleb</li><li>Masło &amp; ser</li></ul><blockquote>Cytat</blockquote>"
        << QStringList{"Pusty opis", "&lt;ul&gt;"};
    QTest::newRow("rss2-author-element-without-date-blank-description") << "rss2.xsl"
                                                                        << "rss20_cdata_html.xml"
                                                                        << "{7D6C5B4A-3928-4170-A6B5-C4D3E2F1A002}"
                                                                        << "Pusty opis w CDATA"
                                                                        << "Kanał z CDATA"
                                                                        << "http://cdata.example.com/pusty"
                                                                        << ""
                                                                        << "listy@cdata.example.com"
                                                                        << "" << QStringList{"Lista zakupów", "Chleb"};
}

void TestStylesheets::rendersTheChosenItem()
{
    QFETCH(QString, templateName);
    QFETCH(QString, store);
    QFETCH(QString, guid);
    QFETCH(QString, title);
    QFETCH(QString, channel);
    QFETCH(QString, link);
    QFETCH(QString, date);
    QFETCH(QString, author);
    QFETCH(QString, description);
    QFETCH(QStringList, absent);

    QString html;
    QString error;
    QVERIFY2(renderPage(templateName, store, guid, &html, &error), qPrintable(error));
    const QString text = visibleText(html);

    // The body carries the item's GUID, the fragment of the page address.
    QVERIFY(html.contains(QStringLiteral("<body id=\"%1\">").arg(guid)));
    QVERIFY2(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive), qPrintable(html));

    const QString heading = firstMatch(html, QStringLiteral("<h1>(.*?)</h1>"));
    QCOMPARE(visibleText(heading), title);
    QVERIFY2(text.contains(channel), qPrintable(text));

    const QString more = QStringLiteral("Czytaj całość w serwisie");
    if (link.isEmpty()) {
        QVERIFY2(!heading.contains(QLatin1String("<a")), qPrintable(heading));
        QVERIFY(!text.contains(more));
    } else {
        QVERIFY2(heading.contains(QStringLiteral("<a href=\"%1\">").arg(link)), qPrintable(heading));
        QVERIFY2(html.contains(QStringLiteral("<a href=\"%1\">%2").arg(link, more)), qPrintable(html));
    }

    if (date.isEmpty())
        QVERIFY2(!text.contains(QLatin1String("Data:")), qPrintable(text));
    else
        QVERIFY2(text.contains(QLatin1String("Data: ") + date), qPrintable(text));
    if (author.isEmpty())
        QVERIFY2(!text.contains(QLatin1String("Autor:")), qPrintable(text));
    else
        QVERIFY2(text.contains(QLatin1String("Autor: ") + author), qPrintable(text));

    if (description.isEmpty())
        QVERIFY2(!html.contains(QLatin1String("class=\"content\"")), qPrintable(html));
    else
        QVERIFY2(html.contains(QStringLiteral("<div class=\"content\">%1</div>").arg(description)), qPrintable(html));

    for (const QString& other : absent)
        QVERIFY2(!html.contains(other), qPrintable(other));
}

void TestStylesheets::showsNoItemForAnUnknownGuid_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("rdf-store") << "rss1.xsl"
                               << "rdf_dc.xml"
                               << "Wiadomości z Łodzi"
                               << QStringList{"Nowe tramwaje", "Park Źródliska", "Most zamknięty", "Szukaj"};
    QTest::newRow("rss-store") << "rss2.xsl"
                               << "rss091_minimal.xml"
                               << "Minimal Channel" << QStringList{"Just a title", "(bez tytułu)"};
}

void TestStylesheets::showsNoItemForAnUnknownGuid()
{
    QFETCH(QString, templateName);
    QFETCH(QString, store);
    QFETCH(QString, channel);
    QFETCH(QStringList, titles);

    QString html;
    QString error;
    QVERIFY2(renderPage(templateName, store, QStringLiteral("{00000000-0000-0000-0000-000000000000}"), &html, &error),
             qPrintable(error));
    const QString text = visibleText(html);

    QVERIFY2(text.contains(channel), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Tej wiadomości nie ma już w kanale.")));
    QVERIFY(!html.contains(QLatin1String("<h1")));
    QVERIFY(!html.contains(QLatin1String("<body id=")));
    QVERIFY(!text.contains(QLatin1String("Data:")));
    for (const QString& title : titles)
        QVERIFY2(!html.contains(title), qPrintable(title));
}

void TestStylesheets::linksResolveWhereTheProgramSays_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("link"); // what the program puts in
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("href"); // the heading's link as the HTML has it

    const QString relative = QStringLiteral("{D4E5F6A7-0000-4000-8000-000000000001}");
    QTest::newRow("rss2-relative-link-and-content-resolved")
        << "rss2.xsl"
        << "rss20_enclosures.xml" << relative << "http://127.0.0.1:8080/audycje/12.html?a=1&b=2"
        << "http://127.0.0.1:8080/audycje/"
        << "http://127.0.0.1:8080/audycje/12.html?a=1&amp;b=2";
    QTest::newRow("rss2-nothing-known-stays-as-stored") << "rss2.xsl"
                                                        << "rss20_enclosures.xml" << relative << ""
                                                        << ""
                                                        << "/audycje/12.html";
    QTest::newRow("rdf-relative-link-resolved") << "rss1.xsl"
                                                << "rdf_enclosure.xml"
                                                << "{E5F6A7B8-0000-4000-8000-000000000001}"
                                                << "http://rdf.example.com/1.html"
                                                << "http://rdf.example.com/1.html"
                                                << "http://rdf.example.com/1.html";
}

void TestStylesheets::linksResolveWhereTheProgramSays()
{
    QFETCH(QString, templateName);
    QFETCH(QString, store);
    QFETCH(QString, guid);
    QFETCH(QString, link);
    QFETCH(QString, base);
    QFETCH(QString, href);

    QString html;
    QString error;
    QVERIFY2(renderPage(templateName, store, guid, &html, &error, link, base), qPrintable(error));

    const QString heading = firstMatch(html, QStringLiteral("<h1>(.*?)</h1>"));
    QVERIFY2(heading.startsWith(QStringLiteral("<a href=\"%1\">").arg(href)), qPrintable(heading));
    QVERIFY2(html.contains(QStringLiteral("<a href=\"%1\">Czytaj całość w serwisie").arg(href)), qPrintable(html));
    // The content's references resolve against the base: it comes first in the head.
    const QString head = firstMatch(html, QStringLiteral("<head>(.*?)<title>"));
    if (base.isEmpty())
        QVERIFY2(!html.contains(QLatin1String("<base")), qPrintable(head));
    else
        QVERIFY2(head.contains(QStringLiteral("<base href=\"%1\">").arg(base.toHtmlEscaped())), qPrintable(head));
}

void TestStylesheets::listsEnclosures_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("guid");
    // Each enclosure's list entry as the HTML has it, in the feed's order.
    QTest::addColumn<QStringList>("entries");

    const auto entry = [](const QString& url, const QString& name, const QString& details = {}) {
        const QString link = QStringLiteral("<a href=\"%1\" target=\"_blank\">%2</a>").arg(url, name);
        return details.isEmpty() ? link : link + QStringLiteral(" <span class=\"details\">%1</span>").arg(details);
    };
    QTest::newRow("two-with-type-and-size-names-read-from-their-escapes")
        << "rss2.xsl"
        << "rss20_enclosures.xml"
        << "{D4E5F6A7-0000-4000-8000-000000000001}"
        << QStringList{
               entry("http://media.example.com/audycje/odcinek-12.mp3", "odcinek-12.mp3", "audio/mpeg · 1,5 MB"),
               entry("http://media.example.com/pliki/Program%20audycji%20%C5%82%C3%B3dzkiej.pdf?v=2#s",
                     "Program audycji &#322;&#243;dzkiej.pdf", "application/pdf · 640 B")};
    QTest::newRow("sizes-unknown-lengths-and-odd-names")
        << "rss2.xsl"
        << "rss20_enclosures.xml"
        << "{D4E5F6A7-0000-4000-8000-000000000002}"
        << QStringList{entry("http://media.example.com/a.ogg", "a.ogg", "audio/ogg · 12,5 kB"),
                       entry("http://media.example.com/film.mkv", "film.mkv", "2 GB"),
                       entry("http://media.example.com/nieznany.bin", "nieznany.bin", "application/octet-stream"),
                       entry("http://media.example.com/opis.txt", "opis.txt"),
                       entry("http://media.example.com/katalog/", "http://media.example.com/katalog/"),
                       // no byte, a "<" kept as text, a cut UTF-8 sequence left as written
                       entry("http://media.example.com/%zz%3Cb%3E%E2%82.mp3", "%zz&lt;b&gt;%E2%82.mp3")};
    QTest::newRow("none") << "rss2.xsl"
                          << "rss20_enclosures.xml"
                          << "{D4E5F6A7-0000-4000-8000-000000000003}" << QStringList{};
    QTest::newRow("rdf-mod-enclosure") << "rss1.xsl"
                                       << "rdf_enclosure.xml"
                                       << "{E5F6A7B8-0000-4000-8000-000000000001}"
                                       << QStringList{entry("http://rdf.example.com/nagranie.ogg", "nagranie.ogg",
                                                            "audio/ogg · 2 kB")};
}

void TestStylesheets::listsEnclosures()
{
    QFETCH(QString, templateName);
    QFETCH(QString, store);
    QFETCH(QString, guid);
    QFETCH(QStringList, entries);

    QString html;
    QString error;
    QVERIFY2(renderPage(templateName, store, guid, &html, &error), qPrintable(error));

    const QString section = firstMatch(html, QStringLiteral("<section class=\"enclosures\">(.*?)</section>"));
    if (entries.isEmpty()) {
        QVERIFY2(!html.contains(QStringLiteral("Załączniki")), qPrintable(html));
        return;
    }
    QVERIFY2(section.startsWith(QStringLiteral("<h2>Załączniki</h2><ul>")), qPrintable(section));
    QStringList listed;
    static const QRegularExpression item(QStringLiteral("<li>(.*?)</li>"));
    for (auto match = item.globalMatch(section); match.hasNext();)
        listed += match.next().captured(1);
    QCOMPARE(listed, entries);
}

QTEST_GUILESS_MAIN(TestStylesheets)
#include "TestFolders.h"
#include "tst_stylesheets.moc"
