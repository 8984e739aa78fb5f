#include "OpmlImport.h"
#include "OpmlReader.h"
#include "OpmlWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

const QString opmlData = QStringLiteral(FEEDWATCH_TEST_DATA "/channels/opml/");

// The tree below node as one line: groups as name{...}, channels as name<url>, with their
// children in braces when they have any.
QString dump(const ChannelNode& node)
{
    QString text = node.name;
    if (const TtvChannel* record = node.record())
        text += QLatin1Char('<') + record->url + QLatin1Char('>');
    // A group gets braces even when empty, so Pusta grupa{} cannot be taken for a channel, while a
    // childless channel ends at its address.
    if (node.childCount() > 0 || !node.isChannel()) {
        QStringList children;
        for (const auto& child : node.children())
            children.append(dump(*child));
        text += QLatin1Char('{') + children.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    return text;
}

// What an import adds into its group, in the same form.
QString dumpAdded(const ChannelTree& staged)
{
    QStringList children;
    for (const auto& child : staged.root()->children())
        children.append(dump(*child));
    return children.join(QLatin1Char(','));
}

OpmlImport importFile(const QString& name, const ChannelTree& existing)
{
    const OpmlDocument document = opml::readFile(opmlData + name);
    if (!document.ok)
        qWarning() << document.error;
    return opml::planImport(document, existing);
}

// The host is in lower case here while nested.opml spells it with a capital K, so the import test
// finds the repeat only if addresses are compared by more than their exact text.
ChannelTree treeWithKnownChannel()
{
    ChannelTree tree;
    auto record = std::make_unique<TtvChannel>();
    record->url = QStringLiteral("http://known.example.net/rss");
    tree.addChannel(tree.root(), QStringLiteral("Znany"), std::move(record));
    return tree;
}

} // namespace

class TestOpml : public QObject
{
    Q_OBJECT
private slots:
    void import_data();
    void import();
    void importedRecords();
    void passwordInAddressGoesToTheRecord();
    void importTarget_data();
    void importTarget();
    void refused_data();
    void refused();
    void encodings_data();
    void encodings();
    void addressKey_data();
    void addressKey();
    void graftKeepsRecordsAndOrder();
    void exportWritesTreeWithoutCredentials();
    void exportOfStoreSite();
    void roundTrip();
};

void TestOpml::import_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QStringList>("skipped");

    QTest::newRow("nested groups, names, duplicates and other schemes")
        << "nested.opml"
        << "Technika{Linux & Open Source<http://example.com/linux.xml>,"
           "Bazy danych{Tylko tytuł<https://db.example.org/feed>,"
           "http://db.example.org/bez-nazwy.rss<http://db.example.org/bez-nazwy.rss>},"
           "Kanał z dziećmi<http://example.com/parent.xml>{Dziecko<http://example.com/child.xml>}},"
           "Pusta grupa{},Nazwa z tabulatorem i kontrolnym<http://example.com/clean.xml>"
        << 6 << 3
        << QStringList{"HTTP://Example.COM:80/linux.xml", "http://Known.example.net/rss", "javascript:alert(1)",
                       "file:///etc/passwd", "ftp://example.com/feed.xml"};
    QTest::newRow("OPML 1.0") << "opml10.opml"
                              << "Stare wiadomości<http://old.example.com/rss.xml>,Grupa{W "
                                 "grupie<http://old.example.com/in-group.xml>}"
                              << 2 << 1 << QStringList{};
    // The password of a skipped address is not shown either.
    QTest::newRow("feed: addresses and a password in an address")
        << "addresses.opml"
        << "Z przeglądarki<http://example.com/a.xml>,Feed https<https://example.com/b.xml>,"
           "Feed http<http://example.com/c.xml>,Z hasłem<http://example.com/d.xml?a=1>"
        << 4 << 0 << QStringList{"http://known.example.net/rss", "feed:ftp://example.com/e.xml"};
}

void TestOpml::import()
{
    QFETCH(QString, file);
    QFETCH(QString, tree);
    QFETCH(int, channels);
    QFETCH(int, groups);
    QFETCH(QStringList, skipped);

    const ChannelTree existing = treeWithKnownChannel();
    const OpmlImport result = importFile(file, existing);
    QCOMPARE(dumpAdded(result.staged), tree);
    QCOMPARE(result.channels, channels);
    QCOMPARE(result.groups, groups);
    QStringList skippedAddresses;
    for (const OpmlSkip& skip : result.skipped) {
        skippedAddresses.append(skip.address);
        QVERIFY2(!skip.reason.isEmpty(), qPrintable(skip.address));
        QVERIFY(result.skippedDetails().contains(skip.address + QStringLiteral(" — ") + skip.reason));
    }
    QCOMPARE(skippedAddresses, skipped);
    QCOMPARE(result.summaryText(), QStringLiteral("Zaimportowano kanałów: %1, grup: %2. Pominięto: %3.")
                                       .arg(channels)
                                       .arg(groups)
                                       .arg(skipped.size()));
    QCOMPARE(static_cast<int>(result.staged.records().size()), channels);
}

void TestOpml::importedRecords()
{
    // With an empty tree the address known to the import test is no longer a repeat: six channels
    // become seven and five skips become four.
    const OpmlImport result = importFile(QStringLiteral("nested.opml"), ChannelTree());
    QCOMPARE(result.skipped.size(), size_t(4)); // the repeat in the file and the three other schemes
    QCOMPARE(result.skipped.at(0).reason, QStringLiteral("ten adres występuje w pliku wcześniej"));

    QSet<QString> guids;
    for (const auto& record : result.staged.records()) {
        QVERIFY(record->enabled);
        QVERIFY(record->alerts);
        QVERIFY(record->username.isEmpty() && record->password.isEmpty());
        QCOMPARE(record->image, QStringLiteral("archive.jpg"));
        QVERIFY(!record->lastupdate.isValid()); // never synchronised: the next sync-all fetches it
        // Two braces around 36 upper-case hexadecimal digits and hyphens make 38 characters, the
        // length at which the tree file cuts a GUID.
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(record->GUID).hasMatch());
        guids.insert(record->GUID);
    }
    QCOMPARE(guids.size(), 7);
    QCOMPARE(result.staged.records().front()->link, QStringLiteral("http://example.com/"));
    QCOMPARE(result.staged.records().front()->url, QStringLiteral("http://example.com/linux.xml"));
}

void TestOpml::passwordInAddressGoesToTheRecord()
{
    const OpmlImport result = importFile(QStringLiteral("addresses.opml"), treeWithKnownChannel());
    const TtvChannel* withPassword = nullptr;
    for (const auto& record : result.staged.records()) {
        if (record->url.endsWith(QLatin1String("/d.xml?a=1")))
            withPassword = record.get();
        else
            QVERIFY(record->username.isEmpty() && record->password.isEmpty());
    }
    QVERIFY(withPassword);
    QCOMPARE(withPassword->url, QStringLiteral("http://example.com/d.xml?a=1"));
    QCOMPARE(withPassword->username, QStringLiteral("jan"));
    QCOMPARE(withPassword->password, QStringLiteral("tajne@hasło"));
}

void TestOpml::importTarget_data()
{
    QTest::addColumn<int>("selected"); // tree index; -1 nothing
    QTest::addColumn<int>("target");
    // Moje kanały(0) { Grupa(1) { Kanał(2) }, Poza(3) }
    QTest::newRow("nothing selected: the root") << -1 << 0;
    QTest::newRow("a group: that group") << 1 << 1;
    QTest::newRow("a channel: its group") << 2 << 1;
    QTest::newRow("a channel below the root: the root") << 3 << 0;
    QTest::newRow("the root itself") << 0 << 0;
}

void TestOpml::importTarget()
{
    QFETCH(int, selected);
    QFETCH(int, target);
    ChannelTree tree;
    ChannelNode* group = tree.addGroup(tree.root(), QStringLiteral("Grupa"));
    tree.addChannel(group, QStringLiteral("Kanał"), std::make_unique<TtvChannel>());
    tree.addChannel(tree.root(), QStringLiteral("Poza"), std::make_unique<TtvChannel>());
    QCOMPARE(tree.treeIndex(opml::importTarget(tree, selected < 0 ? nullptr : tree.nodeAt(selected))), target);

    // A node of another tree (gone from this one) counts as nothing selected.
    ChannelTree other;
    QCOMPARE(opml::importTarget(tree, other.addGroup(other.root(), QStringLiteral("x"))), tree.root());
}

void TestOpml::refused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not OPML") << "not-opml.xml"
                              << "to nie jest plik OPML";
    QTest::newRow("cut short names the line") << "cut-short.opml"
                                              << "błąd w wierszu 6";
    QTest::newRow("nested too deep") << "too-deep.opml"
                                     << "głębiej niż na 200 poziomów";
    QTest::newRow("entities that expand without end") << "entity-bomb.opml"
                                                      << "błąd w wierszu";
    QTest::newRow("missing file") << "no-such-file.opml"
                                  << "nie można otworzyć pliku";
}

void TestOpml::refused()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);

    const OpmlDocument document = opml::readFile(opmlData + file);
    QVERIFY(!document.ok);
    // A failed read hands over no partial result: the outlines are empty in every row, the file
    // cut short included.
    QVERIFY(document.outlines.empty());
    QVERIFY2(document.error.contains(reason), qPrintable(document.error));
}

void TestOpml::encodings_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("UTF-16 with a byte-order mark") << "utf16.opml";
    QTest::newRow("windows-1250") << "windows-1250.opml";
    QTest::newRow("ISO-8859-2") << "iso-8859-2.opml";
}

void TestOpml::encodings()
{
    QFETCH(QString, file);
    const OpmlImport result = importFile(file, ChannelTree());
    QCOMPARE(dumpAdded(result.staged), QStringLiteral("Zażółć gęślą jaźń<http://pl.example/rss>"));
}

void TestOpml::addressKey_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("scheme and host in any case") << "HTTP://Example.COM/feed"
                                                 << "http://example.com/feed" << true;
    QTest::newRow("the scheme's own port") << "https://example.com:443/feed"
                                           << "https://example.com/feed" << true;
    QTest::newRow("path keeps its case") << "http://example.com/Feed"
                                         << "http://example.com/feed" << false;
    QTest::newRow("another port") << "http://example.com:8080/feed"
                                  << "http://example.com/feed" << false;
    QTest::newRow("http and https differ") << "https://example.com/feed"
                                           << "http://example.com/feed" << false;
    QTest::newRow("a user name makes no other feed") << "http://jan@example.com/feed"
                                                     << "http://example.com/feed" << true;
}

void TestOpml::addressKey()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // The keys are compared with each other and not with a fixed text, so their form may change as
    // long as these pairs keep their answers.
    QCOMPARE(opml::addressKey(a) == opml::addressKey(b), same);
}

void TestOpml::graftKeepsRecordsAndOrder()
{
    ChannelTree tree = treeWithKnownChannel();
    ChannelTree staged;
    staged.root()->name = QStringLiteral("Import");
    ChannelNode* group = staged.addGroup(staged.root(), QStringLiteral("G"));
    auto record = std::make_unique<TtvChannel>();
    record->url = QStringLiteral("http://new.example/");
    TtvChannel* raw = record.get();
    staged.addChannel(group, QStringLiteral("Nowy"), std::move(record));

    // The staged root becomes a new group under the target, so Import keeps its name and brings
    // its children along.
    ChannelNode* top = tree.graft(tree.root(), std::move(staged));
    QVERIFY(top);
    QCOMPARE(top->parent(), tree.root());
    // Tree order counts the root as 0, Znany 1, Import 2, G 3 and Nowy 4.
    QCOMPARE(tree.treeIndex(top->child(0)->child(0)), 4);
    QCOMPARE(tree.records().size(), size_t(2));
    // The same pointer proves that the record was moved and not copied, and that it comes after
    // those already in the tree.
    QCOMPARE(tree.records().back().get(), raw);
    QCOMPARE(dump(*tree.root()),
             QStringLiteral("Moje kanały{Znany<http://known.example.net/rss>,Import{G{Nowy<http://new.example/>}}}"));
    // After the graft the moved-from tree has its root alone and no records.
    QCOMPARE(staged.nodeCount(), 1);
    QVERIFY(staged.records().empty());
}

void TestOpml::exportWritesTreeWithoutCredentials()
{
    ChannelTree tree;
    tree.root()->name = QStringLiteral("Moje \"kanały\"");
    ChannelNode* group = tree.addGroup(tree.root(), QStringLiteral("R&D <nowe>"));
    auto record = std::make_unique<TtvChannel>();
    record->url = QStringLiteral("http://example.com/feed?a=1&b=2");
    record->link = QStringLiteral("http://example.com/");
    record->username = QStringLiteral("jan.kowalski");
    record->password = QStringLiteral("tajne-haslo");
    tree.addChannel(group, QStringLiteral("Łódź \"dziś\" & jutro"), std::move(record));
    tree.addGroup(tree.root(), QStringLiteral("Pusta"));
    auto inAddress = std::make_unique<TtvChannel>();
    inAddress->url = QStringLiteral("http://ala:sekret-w-adresie@example.org/rss");
    inAddress->link = QStringLiteral("http://ala:sekret-w-adresie@example.org/");
    tree.addChannel(tree.root(), QStringLiteral("W adresie"), std::move(inAddress));

    const QByteArray bytes = opml::write(*tree.root(), opml::siteFromRecordOrStore(QString()),
                                         QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    QVERIFY(!bytes.contains("jan.kowalski"));
    QVERIFY(!bytes.contains("tajne-haslo"));
    QVERIFY(!bytes.contains("sekret-w-adresie"));
    QVERIFY(!bytes.contains("ala"));
    QVERIFY(bytes.contains("xmlUrl=\"http://example.org/rss\" htmlUrl=\"http://example.org/\"/>"));
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">"));
    QVERIFY(bytes.contains("<dateCreated>Tue, 15 Dec 2026 10:00:00 GMT</dateCreated>"));
    QVERIFY(bytes.contains(
        "<outline type=\"rss\" text=\"\xC5\x81\xC3\xB3\x64\xC5\xBA &quot;dzi\xC5\x9B&quot; &amp; jutro\" "
        "title=\"\xC5\x81\xC3\xB3\x64\xC5\xBA &quot;dzi\xC5\x9B&quot; &amp; jutro\" "
        "xmlUrl=\"http://example.com/feed?a=1&amp;b=2\" htmlUrl=\"http://example.com/\"/>"));

    const OpmlDocument back = opml::read(bytes);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.title, QStringLiteral("Moje \"kanały\""));
    QCOMPARE(back.outlines.size(), size_t(3));
    QCOMPARE(back.outlines[0].text, QStringLiteral("R&D <nowe>"));
    QCOMPARE(back.outlines[0].children.at(0).xmlUrl, QStringLiteral("http://example.com/feed?a=1&b=2"));
    QCOMPARE(back.outlines[1].text, QStringLiteral("Pusta"));
    QVERIFY(back.outlines[1].children.empty());
}

void TestOpml::exportOfStoreSite()
{
    QTemporaryDir data;
    QVERIFY(data.isValid());
    ChannelTree tree;
    // The records get no link, so the lookup has to turn to the stored file named after the GUID.
    const auto add = [&tree](const QString& guid) {
        auto record = std::make_unique<TtvChannel>();
        record->url = QStringLiteral("http://example.com/") + guid;
        record->GUID = guid;
        tree.addChannel(tree.root(), guid, std::move(record));
    };
    add(QStringLiteral("{RSS}"));
    add(QStringLiteral("{RDF}"));
    add(QStringLiteral("{NOSTORE}"));
    const auto write = [&data](const QString& name, const QByteArray& text) {
        QFile file(data.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The atom:link before the channel's own link names the feed, not the site.
    write(QStringLiteral("{RSS}.xml"),
          "<?xml version=\"1.0\" encoding=\"windows-1250\"?><rss version=\"2.0\" "
          "xmlns:atom=\"http://www.w3.org/2005/Atom\"><channel><title>T</title>"
          "<atom:link href=\"http://example.com/feed\" rel=\"self\"/><link> http://site.example/ </link>"
          "<item><link>http://site.example/item</link></item></channel></rss>");
    // In RSS 1.0 the items are siblings of the channel, so a search for the first link anywhere
    // would find the item's.
    write(QStringLiteral("{RDF}.xml"),
          "<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
          "xmlns=\"http://purl.org/rss/1.0/\"><channel rdf:about=\"x\"><title>R</title><items/></channel>"
          "<item><link>http://item.example/</link></item></rdf:RDF>");

    const opml::SiteLookup site = opml::siteFromRecordOrStore(data.path());
    QCOMPARE(site(*tree.records()[0]), QStringLiteral("http://site.example/"));
    QCOMPARE(site(*tree.records()[1]), QString()); // the item's link is not the site's
    QCOMPARE(site(*tree.records()[2]), QString());
}

void TestOpml::roundTrip()
{
    OpmlImport first = importFile(QStringLiteral("nested.opml"), ChannelTree());
    const int channels = first.channels;
    ChannelTree tree;
    tree.graftChildren(tree.root(), std::move(first.staged));
    const QString before = dump(*tree.root());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.opml"));
    QVERIFY(opml::save(path, opml::write(*tree.root(), {}, QDateTime::currentDateTimeUtc())));

    const OpmlDocument document = opml::readFile(path);
    QVERIFY2(document.ok, qPrintable(document.error));
    const OpmlImport again = opml::planImport(document, ChannelTree());
    QVERIFY(again.skipped.empty());
    QCOMPARE(again.channels, channels);
    QCOMPARE(QStringLiteral("Moje kanały{") + dumpAdded(again.staged) + u'}', before);
}

// No GUI application is created, so the tests need no display. The moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOpml)
#include "tst_opml.moc"
