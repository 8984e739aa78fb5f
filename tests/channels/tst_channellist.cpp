/*
 * Checks how a channel list in XML is turned into entries, how the setting that names the list is
 * resolved to a URL, and whether the shipped list and configuration agree with both. The first two
 * parts are table driven: each _data() function supplies documents or settings with the expected
 * result, and the test of the same name runs once per row. The last two tests read the real files
 * from the shipped data folder, so editing those files can make them fail without any change of
 * code.
 */
#include "ChannelList.h"
#include "IniFile.h"
#include "SettingsKeys.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The macro has to be a string literal set by the build, as it is joined with "/" while compiling.
// File names are appended directly, so the slash at the end is needed.
const QString shippedData = QStringLiteral(FEEDWATCH_SHIPPED_DATA "/");

// An entry without an address is a heading. The default of true mirrors the reader, which takes a
// missing password element to mean that authentication is needed.
ChannelListEntry heading(const QString& name, bool needsAuthentication = true)
{
    return {name, QString(), needsAuthentication};
}

ChannelListEntry channel(const QString& name, const QString& url, bool needsAuthentication)
{
    return {name, url, needsAuthentication};
}

// A file that can't be opened gives empty bytes. ReadChannelList() refuses an empty document, so a
// missing list fails the test at its first check instead of passing as a list without entries.
QByteArray shippedList()
{
    QFile file(shippedData + QStringLiteral("channels.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest keeps column values by their meta type, so the list type is declared for the "expected"
// column. The macro must stand at global scope, outside the unnamed namespace, and before the
// first use of the type.
Q_DECLARE_METATYPE(QList<ChannelListEntry>)

class TstChannelList : public QObject
{
    Q_OBJECT

private slots:
    void readsEntries_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QList<ChannelListEntry>>("expected");

        // Two kinds of escape are undone here: the XML one, so "A &amp; B" reads as "A & B", and
        // the list's own, where |quest| stands for "?" and |amp| for "&". Thus p|quest|a=1|amp|b=2
        // becomes p?a=1&b=2.
        QTest::newRow("heading-then-channels-with-escaped-addresses")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><lista><kanaly>"
                          "<channel><name>Wiadomości</name><url></url><password>0</password></channel>"
                          "<channel><name>A &amp; B</name><url>http://h/p|quest|a=1|amp|b=2</url>"
                          "<password>0</password></channel>"
                          "<channel><name>Płatny</name><url>http://h/paid</url><password>1</password></channel>"
                          "</kanaly></lista>")
            << QList<ChannelListEntry>{heading(QStringLiteral("Wiadomości"), false),
                                       channel(QStringLiteral("A & B"), QStringLiteral("http://h/p?a=1&b=2"), false),
                                       channel(QStringLiteral("Płatny"), QStringLiteral("http://h/paid"), true)};
        // Each missing element has its own meaning. Without a password the entry needs
        // authentication, which is the cautious reading, and without a url it is a heading.
        QTest::newRow("missing-password-means-authentication-missing-url-a-heading")
            << QByteArray("<r><c><channel><name>Bez hasła</name><url>http://h/x</url></channel>"
                          "<channel><name>Bez adresu</name></channel></c></r>")
            << QList<ChannelListEntry>{channel(QStringLiteral("Bez hasła"), QStringLiteral("http://h/x"), true),
                                       heading(QStringLiteral("Bez adresu"))};
        // The intro element is skipped because no channel element has come yet. After the first
        // one the element name no longer matters, so item counts as an entry, while the XML
        // comment between them does not.
        QTest::newRow("entries-start-at-first-channel-and-take-every-later-element")
            << QByteArray("<r><c><intro><name>Nie</name></intro><channel><name>Pierwszy</name>"
                          "<url>http://h/1</url><password>0</password></channel><!-- uwaga -->"
                          "<item><name>Drugi</name><url>http://h/2</url><password>0</password></item></c></r>")
            << QList<ChannelListEntry>{channel(QStringLiteral("Pierwszy"), QStringLiteral("http://h/1"), false),
                                       channel(QStringLiteral("Drugi"), QStringLiteral("http://h/2"), false)};
        // The first child c is empty, so the channel inside d is not looked at. The result is
        // still ok: a well-formed document without entries is no error.
        QTest::newRow("only-the-first-child-of-the-root-is-the-container")
            << QByteArray("<r><c/><d><channel><name>X</name><url>http://h/x</url></channel></d></r>")
            << QList<ChannelListEntry>{};
        QTest::newRow("white-space-around-texts-is-dropped")
            << QByteArray("<r><c><channel>\n  <name>\n    Kanał\n  </name>\n  <url>\n    http://h/k\n  </url>\n"
                          "  <password> 0 </password>\n</channel></c></r>")
            << QList<ChannelListEntry>{channel(QStringLiteral("Kanał"), QStringLiteral("http://h/k"), false)};
        // Entity b is made of many references to a, and the name refers to b four times, so
        // expansion would multiply the text. The references yield nothing instead: X and Y are
        // left side by side, and the document is still accepted.
        QTest::newRow("declared-entities-are-not-expanded")
            << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                          "<r><c><channel><name>X&b;&b;&b;&b;Y</name><url>http://h/x</url><password>0</password>"
                          "</channel></c></r>")
            << QList<ChannelListEntry>{channel(QStringLiteral("XY"), QStringLiteral("http://h/x"), false)};
    }

    void readsEntries()
    {
        QFETCH(QByteArray, document);
        QFETCH(QList<ChannelListEntry>, expected);

        const ChannelListResult result = ReadChannelList(document);
        QVERIFY2(result.ok, qPrintable(result.error));
        // A failed comparison leaves the function, so the loop below can't index past the end of a
        // shorter result. The fields are compared one by one, so that a failure shows which of
        // them differs.
        QCOMPARE(result.entries.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(result.entries[i].name, expected[i].name);
            QCOMPARE(result.entries[i].url, expected[i].url);
            QCOMPARE(result.entries[i].needsAuthentication, expected[i].needsAuthentication);
        }
    }

    void refusesWhatIsNoXml_data()
    {
        QTest::addColumn<QByteArray>("document");
        // The br element is not closed, so the closing body tag doesn't match and the page is not
        // well-formed XML.
        QTest::newRow("html-error-page") << QByteArray("<html><body>Not found<br></body></html>");
        QTest::newRow("empty") << QByteArray();
        // The name is already complete when the text breaks off. Even so no entry may be returned,
        // as half a list could be mistaken for the whole one.
        QTest::newRow("truncated") << QByteArray("<r><c><channel><name>X</name>");
    }

    void refusesWhatIsNoXml()
    {
        QFETCH(QByteArray, document);
        const ChannelListResult result = ReadChannelList(document);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.entries.isEmpty());
    }

    void resolvesTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QUrl>("expected");

        // The folder ends with a slash, and the expected values below are formed by plain joining:
        // the folder plus "lists/pl.xml" gives /opt/newsling/data/lists/pl.xml.
        const QString data = QStringLiteral("/opt/newsling/data/");
        QTest::newRow("empty-is-no-address") << QString() << QUrl();
        QTest::newRow("blank-is-no-address") << QStringLiteral("   ") << QUrl();
        // In the setting the query is written plainly with "?" and "&" and has to come through
        // unchanged, unlike the addresses inside a list.
        QTest::newRow("http-as-it-stands") << QStringLiteral("http://127.0.0.1/lista.xml?a=1&b=2")
                                           << QUrl(QStringLiteral("http://127.0.0.1/lista.xml?a=1&b=2"));
        QTest::newRow("https-as-it-stands") << QStringLiteral("https://example.org/channels.xml")
                                            << QUrl(QStringLiteral("https://example.org/channels.xml"));
        QTest::newRow("file-url-as-it-stands") << QStringLiteral("file:///srv/lists/channels.xml")
                                               << QUrl(QStringLiteral("file:///srv/lists/channels.xml"));
        QTest::newRow("bare-name-is-in-the-data-folder")
            << QStringLiteral("channels.xml") << QUrl::fromLocalFile(data + QStringLiteral("channels.xml"));
        // The spaces around the setting are dropped before it is resolved; otherwise they would
        // become part of the path.
        QTest::newRow("relative-path-below-the-data-folder")
            << QStringLiteral(" lists/pl.xml ") << QUrl::fromLocalFile(data + QStringLiteral("lists/pl.xml"));
        // A leading slash marks a full path, so the data folder is not put in front, though the
        // text has no scheme.
        QTest::newRow("absolute-path-stays")
            << QStringLiteral("/srv/channels.xml") << QUrl::fromLocalFile(QStringLiteral("/srv/channels.xml"));
    }

    void resolvesTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QUrl, expected);
        QCOMPARE(ResolveChannelsListUrl(setting, QStringLiteral("/opt/newsling/data/")), expected);
    }

    void shippedSettingNamesTheShippedList()
    {
        const IniFile ini(shippedData + QStringLiteral("config.ini"));
        // The setting is resolved against the same folder that config.ini was read from, as a bare
        // file name in it is meant relative to the data folder.
        const QUrl url = ResolveChannelsListUrl(settings::readText(ini, settings::key::ChannelsListURL), shippedData);
        QVERIFY(url.isLocalFile());
        // Canonical paths are compared, so that a ".." or a symbolic link in the build's folder
        // name doesn't make two spellings of one file look different.
        QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(),
                 QFileInfo(shippedData + QStringLiteral("channels.xml")).canonicalFilePath());
    }

    void shippedListHasHeadingsAndManyChannels()
    {
        const QByteArray document = shippedList();
        const ChannelListResult list = ReadChannelList(document);
        QVERIFY2(list.ok, qPrintable(list.error));

        int headings = 0;
        QSet<QString> urls;
        bool hasQuery = false;
        for (const ChannelListEntry& entry : list.entries) {
            QVERIFY2(!entry.name.isEmpty(), "every entry has a name");
            // Headings have no address, so they are counted and left out of the address checks
            // below.
            if (entry.isHeading()) {
                ++headings;
                continue;
            }
            // Strict mode refuses characters that the default tolerant mode would quietly repair,
            // so a badly written address in the list shows up here.
            const QUrl url(entry.url, QUrl::StrictMode);
            QVERIFY2(url.isValid() && !url.host().isEmpty(), qPrintable(entry.url));
            QVERIFY2(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"),
                     qPrintable(entry.url));
            // The texts are compared exactly: the same page under http and https would count as
            // two addresses.
            QVERIFY2(!urls.contains(entry.url), qPrintable(QStringLiteral("listed twice: ") + entry.url));
            urls.insert(entry.url);
            QVERIFY2(!entry.needsAuthentication, qPrintable(entry.name));
            // Set once a single address holds both characters. Checked after the loop, this shows
            // that the shipped list really exercises the unescaping.
            hasQuery = hasQuery || (entry.url.contains(u'?') && entry.url.contains(u'&'));
        }
        QVERIFY(list.entries.first().isHeading()); // every channel lands in a group
        // This and the next figure are lower bounds, so channels and headings can be added to the
        // list without touching the test.
        QVERIFY(headings >= 4);
        QVERIFY(urls.size() >= 30);
        QVERIFY(hasQuery);

        // In the file itself every address is written with the escapes, never with "?" or "&".
        const QRegularExpression urlElement(QStringLiteral("<url>([^<]*)</url>"));
        // The raw text is searched here, as the entries above are already unescaped. The pattern
        // also matches an empty url element, so headings count too, and the total must equal the
        // number of entries: each of them has to write out <url></url>, since the short form
        // <url/> would not be found.
        int written = 0;
        for (auto it = urlElement.globalMatch(QString::fromUtf8(document)); it.hasNext(); ++written) {
            const QString text = it.next().captured(1);
            QVERIFY2(!text.contains(u'?') && !text.contains(u'&'), qPrintable(text));
        }
        QCOMPARE(written, int(list.entries.size()));
    }
};

// Nothing here needs fonts or windows, so a core application is enough and the test can run
// without a display.
QTEST_GUILESS_MAIN(TstChannelList)
#include "tst_channellist.moc"
