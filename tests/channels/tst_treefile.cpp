#include "ChannelTree.h"
#include "DateTimeText.h"
#include "PasswordVault.h"
#include "TestFolders.h"
#include "TreeEscapes.h"
#include "TreeFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

const QString testData = QStringLiteral(FEEDWATCH_TEST_DATA "/channels/");
const QString shippedData = QStringLiteral(FEEDWATCH_SHIPPED_DATA "/");

// Builds the form on disk: the mark FF FE, then two bytes per UTF-16 unit, low byte first. The
// text "a" becomes FF FE 61 00. qToLittleEndian fixes the order, so it is the same on a big-endian
// machine.
QByteArray utf16Le(const QString& text)
{
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = char(0xFF);
    bytes[1] = char(0xFE);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

// Decodes a tree file, checking its byte-order mark.
QString fromUtf16Le(const QByteArray& bytes)
{
    // A wrong mark or half a unit gives a marker text and not a test failure, because QVERIFY
    // returns without a value and cannot stand in a function that returns a string. The caller's
    // comparison then fails with a readable reason.
    if (!bytes.startsWith("\xFF\xFE") || bytes.size() % 2 != 0)
        return QStringLiteral("<not UTF-16LE with BOM>");
    // Half the bytes is the number of units, and one of those is the mark: 6 bytes give 2
    // characters. The check above ensures at least the mark, so the size is never negative.
    QString text(bytes.size() / 2 - 1, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.constData() + 2, text.size(), text.data());
    return text;
}

// A tree file around the given node elements, or the text itself when it is a whole document.
QByteArray treeFile(const QString& nodes)
{
    // Rows that need a DOCTYPE have to supply the whole document, since it must come before the
    // root element.
    if (nodes.startsWith(QLatin1String("<?xml")))
        return utf16Le(nodes);
    return utf16Le(QStringLiteral("<?xml version=\"1.0\"?>\r\n<tree>\r\n<treenodes name=\"tvChannels\">\r\n") + nodes +
                   QStringLiteral("</treenodes>\r\n</tree>\r\n"));
}

// "G:name@parent" per node in tree order; the root has no parent.
// Nodes of a file with groups nested depth - 1 deep and a channel at the bottom.
QString chainOf(int depth)
{
    // Every node goes into the one before it. For a depth of 3 the parents are 0, 1 and 2 and the
    // types 0, 0 and 1: two groups, and a channel at tree position 3.
    QString nodes;
    nodes.reserve(depth * 64);
    for (int i = 0; i < depth; ++i) {
        nodes += QStringLiteral("<node><name>g</name><type>%1</type><parent>%2</parent></node>\r\n")
                     .arg(i + 1 < depth ? 0 : 1)
                     .arg(i);
    }
    return nodes;
}

// Lists type, name and parent position of each node in tree order. A channel C in a group A that
// is the root's first child gives "G:Moje kanały; G:A@0; C:C@1", so order and nesting are compared
// at once.
QString shape(const ChannelTree& tree)
{
    QStringList parts;
    for (const ChannelNode* node : tree.treeOrder()) {
        QString part = (node->isChannel() ? QStringLiteral("C:") : QStringLiteral("G:")) + node->name;
        if (node->parent())
            part += u'@' + QString::number(tree.treeIndex(node->parent()));
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

QString field(const TtvChannel& r, const QString& name)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    if (name == u"url")
        return r.url;
    if (name == u"link")
        return r.link;
    if (name == u"image")
        return r.image;
    if (name == u"description")
        return r.description;
    if (name == u"username")
        return r.username;
    if (name == u"password")
        return r.password;
    if (name == u"copyright")
        return r.copyright;
    if (name == u"lastbuild")
        return r.lastbuild;
    if (name == u"GUID")
        return r.GUID;
    if (name == u"alerts")
        return flag(r.alerts);
    if (name == u"enabled")
        return flag(r.enabled);
    const auto optional = [](const std::optional<int>& value) {
        return value ? QString::number(*value) : QStringLiteral("absent");
    };
    if (name == u"keepDays")
        return optional(r.keepDays);
    if (name == u"keepCap")
        return optional(r.keepCap);
    if (name == u"lastupdate")
        return r.lastupdate.isValid() ? r.lastupdate.toString(Qt::ISODate) : QStringLiteral("invalid");
    if (name == u"updateinterval")
        return QString::number(r.updateInterval);
    return QStringLiteral("<unknown field %1>").arg(name);
}

std::unique_ptr<TtvChannel> record(const TtvChannel& values)
{
    return std::make_unique<TtvChannel>(values);
}

} // namespace

class TstTreeFile : public QObject
{
    Q_OBJECT

private:
    // Declared before the vault and therefore destroyed after it, so the folder with the key
    // outlives the object that uses it.
    QTemporaryDir m_dir;
    std::unique_ptr<PasswordVault> m_vault;
    // A fixed locale keeps the date texts independent of the machine's settings.
    const QLocale m_polish{QLocale::Polish, QLocale::Poland};

    // The root renamed, nested groups, channels below the root, in a group and below a channel;
    // values with the characters the file escapes, the literal markers and Polish letters.
    static void buildFullTree(ChannelTree& tree)
    {
        // Tree order is the root 0, Grupa & <nowa> 1, Zagnieżdżona 2, Kanał w grupie 3, Kanał ? z
        // |amp| 4, Pod kanałem 5, Pod korzeniem 6 and Pusta grupa 7. Other tests count on these
        // eight nodes and on the channels at 3 to 6 standing in the order in which their records
        // are added.
        ChannelNode* root = tree.root();
        root->name = QStringLiteral("Wiadomości <R&D> i „więcej”");
        ChannelNode* group = tree.addGroup(root, QStringLiteral("Grupa & <nowa>"));
        ChannelNode* nested = tree.addGroup(group, QStringLiteral("Zagnieżdżona"));

        TtvChannel inGroup;
        inGroup.url = QStringLiteral("http://example.com/p?a=1&b=2");
        inGroup.link = QStringLiteral("http://example.com/");
        inGroup.image = QStringLiteral("archive.jpg");
        inGroup.enabled = true;
        inGroup.description = QStringLiteral("A&B&C");
        inGroup.username = QStringLiteral("jan&kowalski");
        // Passwords are sealed before writing, so the literal |amp| in this one comes back
        // unchanged, unlike the same marker in an address or a description.
        inGroup.password = QStringLiteral("tajne&<hasło>?|amp|");
        inGroup.lastupdate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        inGroup.copyright = QStringLiteral("© Żółw & syn");
        inGroup.lastbuild = QStringLiteral("Tue, 05 Mar 2024 14:07:09 +0100 & <x>");
        inGroup.alerts = true;
        inGroup.GUID = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
        tree.addChannel(nested, QStringLiteral("Kanał w grupie"), record(inGroup));

        TtvChannel withMarker;
        // In the file this marker looks just like an escaped ampersand, so the address reads back
        // with & in its place.
        withMarker.url = QStringLiteral("http://example.com/a|amp|b");
        withMarker.link = QStringLiteral("http://example.com/?q=<tag>");
        withMarker.enabled = true;
        withMarker.description = QStringLiteral("<p>opis</p> ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
        withMarker.lastupdate = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
        withMarker.GUID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
        ChannelNode* parentChannel = tree.addChannel(group, QStringLiteral("Kanał ? z |amp|"), record(withMarker));

        tree.addChannel(parentChannel, QStringLiteral("Pod kanałem"), record(TtvChannel()));

        TtvChannel belowRoot;
        belowRoot.url = QStringLiteral("https://example.org/feed.xml");
        belowRoot.description = QStringLiteral("|amp| dosłownie");
        belowRoot.username = QStringLiteral("ala");
        belowRoot.password = QStringLiteral("p|amp|q");
        belowRoot.alerts = true;
        belowRoot.lastupdate = QDateTime(QDate(2023, 12, 24), QTime(23, 59, 58));
        belowRoot.GUID = QStringLiteral("{ABCDEF01-2345-6789-ABCD-EF0123456789}");
        tree.addChannel(root, QStringLiteral("Pod korzeniem"), record(belowRoot));

        tree.addGroup(root, QStringLiteral("Pusta grupa"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Qt Test calls this slot before the other tests. The vault is made here and not along
        // with the object, because the folder has to be known to exist first.
        m_vault = std::make_unique<PasswordVault>(m_dir.filePath(QStringLiteral("key/password.key")));
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address-escape-amp-then-quest") << "addressEscape"
                                                       << "p?a=1&b=2&c"
                                                       << "p|quest|a=1|amp|b=2|amp|c";
        QTest::newRow("address-unescape-amp-then-quest") << "addressUnescape"
                                                         << "p|quest|a=1|amp|b=2"
                                                         << "p?a=1&b=2";
        // The first |amp| uses up its closing bar. What is left, quest|, has no opening bar and
        // stays as text. Replacing |quest| before |amp| would give a|amp? here.
        QTest::newRow("address-unescape-does-not-rescan-inserted-text") << "addressUnescape"
                                                                        << "a|amp|quest|"
                                                                        << "a&quest|";
        QTest::newRow("text-escape-leaves-question-mark") << "textEscape"
                                                          << "a?b&c"
                                                          << "a?b|amp|c";
        // After the first |amp| the search goes on with amp||amp|: the leading amp| is kept as
        // text and the last five characters form the next marker.
        QTest::newRow("text-unescape-continues-after-each-replacement") << "textUnescape"
                                                                        << "|amp|amp||amp|"
                                                                        << "&amp|&";
        QTest::newRow("text-unescape-leaves-quest-marker") << "textUnescape"
                                                           << "|quest|"
                                                           << "|quest|";
        QTest::newRow("xml-text-references") << "xmlText"
                                             << "R&D <x> \"q\" 'a'"
                                             << "R&amp;D &lt;x&gt; \"q\" 'a'";
        // An XML parser turns a plain CR LF into LF, so a carriage return survives loading only as
        // a character reference. The line feed needs no such help.
        QTest::newRow("xml-text-keeps-carriage-return-as-reference") << "xmlText"
                                                                     << "a\r\nb"
                                                                     << "a&#13;\nb";
        // Dropped are the control character 1, U+FFFE and a lone surrogate; the tab is allowed in
        // XML and stays. The literal is split after \x01 because b is a hexadecimal digit and
        // would be taken into the escape.
        QTest::newRow("xml-text-drops-what-xml-cannot-carry") << "xmlText"
                                                              << QStringLiteral("a\x01"
                                                                                "b\tc") +
                                                                     QChar(0xFFFE) + QChar(0xD800) + "d"
                                                              << "ab\tcd";
        // This character takes two surrogate units, which are valid together, so the filter has to
        // look at pairs and not at single units.
        QTest::newRow("xml-text-keeps-surrogate-pairs") << "xmlText"
                                                        << "x\U0001F600y"
                                                        << "x\U0001F600y";
    }

    void escapes()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        if (function == u"addressEscape")
            actual = escapes::addressEscape(input);
        else if (function == u"addressUnescape")
            actual = escapes::addressUnescape(input);
        else if (function == u"textEscape")
            actual = escapes::textEscape(input);
        else if (function == u"textUnescape")
            actual = escapes::textUnescape(input);
        else if (function == u"xmlText")
            actual = escapes::xmlText(input);
        else
            QFAIL("unknown function");
        QCOMPARE(actual, expected);
    }

    void dateTimeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        const QLocale polish(QLocale::Polish, QLocale::Poland);
        QTest::newRow("polish-short-date-and-long-time-without-zone")
            << polish << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "5.03.2024 14:07:09";
        // Nothing is lost by leaving the time out, because a date alone reads back as midnight.
        QTest::newRow("midnight-leaves-the-time-out")
            << polish << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "5.03.2024";
        QTest::newRow("one-second-past-midnight-keeps-the-time")
            << polish << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << "5.03.2024 00:00:01";
        // The year 24 has to read back as 2024 here, while 99 in the German row has to read back
        // as 1999.
        QTest::newRow("twelve-hour-clock-and-two-digit-year-of-this-century")
            << QLocale(QLocale::English, QLocale::UnitedStates) << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))
            << "3/5/24 2:07:09 PM";
        QTest::newRow("two-digit-year-of-the-last-century")
            << QLocale(QLocale::German, QLocale::Germany) << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))
            << "31.12.99 23:59:59";
        QTest::newRow("c-locale-month-name")
            << QLocale::c() << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "5 Mar 2024 14:07:09";
        // An invalid date means never: it is written as empty text, and empty text reads back as
        // invalid.
        QTest::newRow("never-is-empty-text") << polish << QDateTime() << "";
    }

    void dateTimeText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        const DateTimeText dateTimeText(locale);
        QCOMPARE(dateTimeText.toText(value), text);
        QCOMPARE(dateTimeText.fromText(text), value);
    }

    void dateTimeTextUnreadable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("iso-month-out-of-range") << "2024-13-05T14:07:09";
        QTest::newRow("time-without-seconds") << "5.03.2024 14:07";
        QTest::newRow("day-zero-written-by-older-files") << "30.12.1899";
        QTest::newRow("garbage") << "wczoraj";
    }

    void dateTimeTextUnreadable()
    {
        QFETCH(QString, text);
        QVERIFY(!DateTimeText(m_polish).fromText(text).isValid());
    }

    // A file written under other regional settings (or by hand, in ISO 8601) still gives its date;
    // it is written back in the settings of the day.
    void dateTimeTextOfOtherRegionalSettings_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value");
        const QLocale polish(QLocale::Polish, QLocale::Poland);
        const QDateTime march(QDate(2024, 3, 5), QTime(14, 7, 9));
        QTest::newRow("c-locale-text-under-polish") << polish << "5 Mar 2024 14:07:09" << march;
        QTest::newRow("iso-under-polish") << polish << "2024-03-05T14:07:09" << march;
        QTest::newRow("iso-with-a-space") << polish << "2024-03-05 14:07:09" << march;
        QTest::newRow("iso-date-alone-is-midnight")
            << polish << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("polish-text-under-c") << QLocale::c() << "5.03.2024 14:07:09" << march;
        QTest::newRow("polish-date-alone-under-c")
            << QLocale::c() << "5.03.2024" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
        QTest::newRow("us-text-under-c") << QLocale::c() << "3/5/24 2:07:09 PM" << march;
        QTest::newRow("british-text-under-c") << QLocale::c() << "05/03/2024 14:07:09" << march;
        QTest::newRow("german-two-digit-year-under-c")
            << QLocale::c() << "31.12.99 23:59:59" << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
        QTest::newRow("polish-text-under-us")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "5.03.2024 14:07:09" << march;
    }

    void dateTimeTextOfOtherRegionalSettings()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        const DateTimeText dateTimeText(locale);
        QCOMPARE(dateTimeText.fromText(text), value);
        // Written again as the regional settings of the day write it.
        QCOMPARE(dateTimeText.fromText(dateTimeText.toText(value)), value);
    }

    void withoutZoneField_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The space next to the zone field goes with it, so no blank is left at the end or the
        // start of the format.
        QTest::newRow("zone-at-the-end") << "HH:mm:ss t"
                                         << "HH:mm:ss";
        QTest::newRow("long-zone-after-am-pm") << "h:mm:ss AP tttt"
                                               << "h:mm:ss AP";
        QTest::newRow("zone-at-the-start") << "t HH:mm:ss"
                                           << "HH:mm:ss";
        QTest::newRow("quoted-t-is-literal-text") << "HH 'to' mm"
                                                  << "HH 'to' mm";
        QTest::newRow("no-zone") << "HH:mm:ss"
                                 << "HH:mm:ss";
    }

    void withoutZoneField()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DateTimeText::withoutZoneField(format), expected);
    }

    // The written bytes, password values masked: their nonce is random, so each is checked by
    // opening it instead.
    void fullTreeMatchesFixture()
    {
        ChannelTree tree;
        buildFullTree(tree);
        const QByteArray bytes = TreeFile(*m_vault, m_polish).serialize(tree);
        QString text = fromUtf16Le(bytes);

        // At least one character is required, so a channel without a password gives no match and
        // two sealed values remain.
        static const QRegularExpression password(QStringLiteral("<password>([^<]+)</password>"));
        QStringList opened;
        for (const auto& match : password.globalMatch(text)) {
            QVERIFY2(PasswordVault::isProtected(match.captured(1)), qPrintable(match.captured(1)));
            opened << m_vault->unprotect(match.captured(1));
        }
        QCOMPARE(opened, QStringList({"tajne&<hasło>?|amp|", "p|amp|q"}));
        text.replace(password, QStringLiteral("<password>*</password>"));

        const QByteArray expected = TestFolders::readFile(testData + QStringLiteral("tree_full.xml"));
        const QByteArray actual = utf16Le(text);
        // On a mismatch the masked bytes go to the system's temporary folder, which is not removed
        // with the test's own folder.
        if (actual != expected) {
            const QString dump = QDir::temp().filePath(QStringLiteral("tree_full.actual.xml"));
            TestFolders::writeFile(dump, actual);
            qWarning("written bytes (passwords masked) are in %s", qPrintable(dump));
        }
        // Comparing line by line first makes the failure point to the first line that differs. The
        // byte comparison after it is the strict one.
        QCOMPARE(text.split(QStringLiteral("\r\n")), fromUtf16Le(expected).split(QStringLiteral("\r\n")));
        QCOMPARE(actual, expected);
    }

    void fullTreeLoadsBack()
    {
        ChannelTree written;
        buildFullTree(written);
        const TreeFile treeFile(*m_vault, m_polish);
        const QString path = m_dir.filePath(QStringLiteral("full.xml"));
        QVERIFY(treeFile.save(path, written));

        ChannelTree loaded;
        int perNode = 0;
        const TreeLoadResult result = treeFile.load(path, loaded, [&perNode] { ++perNode; });
        QVERIFY2(result.ok, qPrintable(result.errorText));
        QCOMPARE(perNode, 8);
        QCOMPARE(shape(loaded), shape(written));
        QCOMPARE(shape(loaded), QStringLiteral("G:Wiadomości <R&D> i „więcej”; G:Grupa & <nowa>@0; G:Zagnieżdżona@1; "
                                               "C:Kanał w grupie@2; C:Kanał ? z |amp|@1; C:Pod kanałem@4; "
                                               "C:Pod korzeniem@0; G:Pusta grupa@0"));

        // The literal markers in escaped fields are the one thing that does not survive.
        written.records()[1]->url = QStringLiteral("http://example.com/a&b");
        written.records()[3]->description = QStringLiteral("& dosłownie");
        QCOMPARE(loaded.records().size(), written.records().size());
        const auto order = loaded.treeOrder();
        for (size_t i = 0; i < written.records().size(); ++i) {
            QCOMPARE(*loaded.records()[i], *written.records()[i]);
            // Channels fill the tree positions 3 to 6, so record i belongs to node i + 3.
            // Comparing pointers shows that the node refers to the very record the tree owns.
            QCOMPARE(order[i + 3]->record(), loaded.records()[i].get());
        }
    }

    void rootAloneIsWrittenExactly()
    {
        // The root is written without a parent element, which is how reading tells it from the
        // other nodes.
        const QByteArray expected = utf16Le(QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                                                           "<tree>\r\n"
                                                           "<treenodes name=\"tvChannels\">\r\n"
                                                           "<node>\r\n"
                                                           "  <name>Moje kanały</name>\r\n"
                                                           "  <type>0</type>\r\n"
                                                           "</node>\r\n"
                                                           "\r\n"
                                                           "</treenodes>\r\n"
                                                           "</tree>\r\n"));
        QCOMPARE(TreeFile(*m_vault, m_polish).serialize(ChannelTree()), expected);
        // Both shipped files have to match the output for an empty tree byte for byte, so a change
        // to the written layout has to be made in them as well.
        QCOMPARE(TestFolders::readFile(shippedData + QStringLiteral("tvChannels.xml")), expected);
        QCOMPARE(TestFolders::readFile(shippedData + QStringLiteral("tvChannels_e.xml")), expected);

        ChannelTree tree;
        tree.addGroup(tree.root(), QStringLiteral("stale"));
        QVERIFY(TreeFile(*m_vault, m_polish).load(shippedData + QStringLiteral("tvChannels_e.xml"), tree).ok);
        QCOMPARE(shape(tree), QStringLiteral("G:Moje kanały"));
    }

    void saveReplacesTheFileWhole()
    {
        ChannelTree tree;
        tree.addGroup(tree.root(), QStringLiteral("G"));
        const TreeFile treeFile(*m_vault, m_polish);
        const QString path = m_dir.filePath(QStringLiteral("saved.xml"));
        // The old content is 10000 bytes, longer than the new file, so a leftover tail would show
        // in the comparison.
        QVERIFY(TestFolders::writeFile(path, QByteArray(10000, 'x')));
        QVERIFY(treeFile.save(path, tree));
        QCOMPARE(TestFolders::readFile(path), treeFile.serialize(tree));

        const QString noFolder = m_dir.filePath(QStringLiteral("missing/saved.xml"));
        QVERIFY(!treeFile.save(noFolder, tree));
        QVERIFY(!QFile::exists(noFolder));
    }

    // The size known before writing is the size written, also with nodes about to be added in
    // the middle of the tree (their tree indices push the later nodes' parents up).
    void sizeIsKnownBeforeWriting()
    {
        const TreeFile treeFile(*m_vault, m_polish);
        ChannelTree tree;
        buildFullTree(tree);
        QCOMPARE(treeFile.serializedSize(tree), qint64(treeFile.serialize(tree).size()));

        ChannelTree added;
        ChannelNode* group = added.addGroup(added.root(), QStringLiteral("Nowa <grupa>"));
        TtvChannel values;
        values.url = QStringLiteral("http://example.com/&nowy");
        values.password = QStringLiteral("hasło");
        values.description = QString(20, u'>');
        added.addChannel(group, QStringLiteral("Nowy"), record(values));
        added.addChannel(added.root(), QStringLiteral("Drugi"), record(TtvChannel()));
        ChannelNode* into = tree.root()->child(0); // the first group, with nodes after it
        const qint64 predicted = treeFile.serializedSize(tree, {into, added.root()});
        QVERIFY(predicted > treeFile.serializedSize(tree));
        QCOMPARE(tree.graftChildren(into, std::move(added)), 2);
        QCOMPARE(predicted, qint64(treeFile.serialize(tree).size()));
    }

    // A tree whose file the load would refuse is never written: the old file stays.
    void saveRefusesWhatLoadWouldRefuse()
    {
        const TreeFile treeFile(*m_vault, m_polish);
        const QString path = m_dir.filePath(QStringLiteral("too-large.xml"));
        ChannelTree small;
        small.addGroup(small.root(), QStringLiteral("G"));
        QVERIFY(treeFile.save(path, small));
        const QByteArray before = TestFolders::readFile(path);

        // A '>' costs 8 bytes in the file: three such channels pass 64 MB.
        ChannelTree large;
        for (int i = 0; i < 3; ++i) {
            TtvChannel values;
            values.description = QString(3000000, u'>');
            large.addChannel(large.root(), QStringLiteral("K"), record(values));
        }
        QVERIFY(treeFile.serializedSize(large) > TreeFile::MaxFileSize);
        QVERIFY(!treeFile.fits(large));
        QVERIFY(!treeFile.save(path, large));
        QCOMPARE(TestFolders::readFile(path), before);
        ChannelTree loaded;
        QVERIFY(treeFile.load(path, loaded).ok);

        large.removeSubtree(large.root()->child(0));
        QVERIFY(treeFile.fits(large));
        QVERIFY(treeFile.save(path, large));
        QVERIFY(treeFile.load(path, loaded).ok);
        QCOMPARE(loaded.records().size(), size_t(2));
    }

    // An address with a password in it (written by hand, or by an older version) gives the
    // password to its own, protected element; the file never holds it in an address again.
    void passwordInAddressMovesToItsField()
    {
        const TreeFile treeFile(*m_vault, m_polish);
        ChannelTree tree;
        const QByteArray file =
            ::treeFile(QStringLiteral("<node>\r\n  <name>K</name>\r\n  <type>1</type>\r\n  <parent>0</parent>\r\n"
                                      "  <url>http://jan:tajne%21@example.com/feed|quest|a=1</url>\r\n"
                                      "  <username>stary</username>\r\n  <password>stare</password>\r\n</node>\r\n"));
        QVERIFY(treeFile.read(file, tree).ok);
        const TtvChannel& loaded = *tree.records().at(0);
        QCOMPARE(loaded.url, QStringLiteral("http://example.com/feed?a=1"));
        QCOMPARE(loaded.username, QStringLiteral("jan"));
        QCOMPARE(loaded.password, QStringLiteral("tajne!"));

        TtvChannel typed;
        typed.url = QStringLiteral("http://ala:sekret@example.org/rss");
        typed.link = QStringLiteral("http://ala:sekret@example.org/");
        tree.addChannel(tree.root(), QStringLiteral("L"), record(typed));
        const QString written = fromUtf16Le(treeFile.serialize(tree));
        QVERIFY(!written.contains(QLatin1String("tajne")));
        QVERIFY(!written.contains(QLatin1String("sekret")));
        QVERIFY(written.contains(QLatin1String("<url>http://example.org/rss</url>")));
        QVERIFY(written.contains(QLatin1String("<link>http://example.org/</link>")));
    }

    void loadEdgeCases_data()
    {
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<QString>("expectedShape");
        QTest::addColumn<QStringList>("firstRecord"); // "field=value" of the first channel record

        const QString group0 =
            QStringLiteral("<node>\r\n  <name>G</name>\r\n  <type>0</type>\r\n  <parent>0</parent>\r\n</node>\r\n");
        const auto channel = [](const QString& children) {
            return QStringLiteral("<node><name>C</name><type>1</type><parent>0</parent>") + children +
                   QStringLiteral("</node>\r\n");
        };

        QTest::newRow("treenodes-without-nodes-keeps-the-default-root") << ""
                                                                        << "G:Moje kanały" << QStringList();
        QTest::newRow("nodes-without-parent-rename-the-root-last-wins")
            << "<node><name>A</name><type>0</type></node><node><name>B</name><type>x</type></node>" + group0
            << "G:B; G:G@0" << QStringList();
        QTest::newRow("type-5-makes-no-node-and-a-later-parent-takes-the-index-as-it-is")
            << "<node><name>A</name><type>0</type><parent>0</parent></node>"
               "<node><name>X</name><type>5</type><parent>0</parent></node>"
               "<node><name>B</name><type>0</type><parent>0</parent></node>"
               "<node><name>C</name><type>1</type><parent>2</parent></node>"
            << "G:Moje kanały; G:A@0; G:B@0; C:C@2" << QStringList();
        QTest::newRow("parent-counts-current-tree-order-not-file-order")
            << "<node><name>A</name><type>0</type><parent>0</parent></node>"
               "<node><name>B</name><type>0</type><parent>0</parent></node>"
               "<node><name>C</name><type>1</type><parent>1</parent></node>"
               "<node><name>D</name><type>0</type><parent>3</parent></node>"
            << "G:Moje kanały; G:A@0; C:C@1; G:B@0; G:D@3" << QStringList();
        QTest::newRow("elements-other-than-node-are-skipped")
            << "<comment>x</comment>" + group0 + "<other><parent>7</parent></other>"
            << "G:Moje kanały; G:G@0" << QStringList();
        QTest::newRow("character-references-give-back-the-text")
            << "<node><name>R&amp;D &lt;nowe&gt; &#x105;</name><type>0</type><parent>0</parent></node>"
            << "G:Moje kanały; G:R&D <nowe> ą@0" << QStringList();
        QTest::newRow("external-entity-is-not-loaded")
            << "<?xml version=\"1.0\"?><!DOCTYPE tree [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]>"
               "<tree><treenodes><node><name>&ext;</name><type>0</type><parent>0</parent></node></treenodes></tree>"
            << "G:Moje kanały; G:@0" << QStringList();
        QTest::newRow("internal-entity-is-not-expanded")
            << "<?xml version=\"1.0\"?><!DOCTYPE tree [<!ENTITY x \"AAAAAAAA\"><!ENTITY y \"&x;&x;&x;&x;\">]>"
               "<tree><treenodes><node><name>a&y;b</name><type>1</type><parent>0</parent>"
               "<description>&x;&amp;</description></node></treenodes></tree>"
            << "G:Moje kanały; C:ab@0" << QStringList({"description=&"});
        QTest::newRow("node-out-of-order-then-in-order-again")
            << "<node><name>A</name><type>0</type><parent>0</parent></node>"
               "<node><name>B</name><type>0</type><parent>1</parent></node>"
               "<node><name>C</name><type>0</type><parent>0</parent></node>"
               "<node><name>D</name><type>0</type><parent>1</parent></node>"
               "<node><name>E</name><type>0</type><parent>3</parent></node>"
               "<node><name>F</name><type>0</type><parent>5</parent></node>"
            << "G:Moje kanały; G:A@0; G:B@1; G:D@1; G:E@3; G:C@0; G:F@5" << QStringList();
        QTest::newRow("alerts-YES-reads-true") << channel("<alerts>YES</alerts>") << "G:Moje kanały; C:C@0"
                                               << QStringList({"alerts=true", "enabled=false"});
        QTest::newRow("alerts-2-reads-false")
            << channel("<alerts>2</alerts><enabled>1</enabled>") << "G:Moje kanały; C:C@0"
            << QStringList({"alerts=false", "enabled=true"});
        QTest::newRow("unreadable-lastupdate-gives-zero-and-enabled-is-still-read")
            << channel("<lastupdate>wczoraj o 14:07</lastupdate><enabled>True</enabled>") << "G:Moje kanały; C:C@0"
            << QStringList({"lastupdate=invalid", "enabled=true"});
        QTest::newRow("lastupdate-of-other-regional-settings-reads-back")
            << channel("<lastupdate>5 Mar 2024 14:07:09</lastupdate>") << "G:Moje kanały; C:C@0"
            << QStringList({"lastupdate=2024-03-05T14:07:09"});
        QTest::newRow("lastupdate-without-time-reads-midnight")
            << channel("<lastupdate>5.03.2024</lastupdate>") << "G:Moje kanały; C:C@0"
            << QStringList({"lastupdate=2024-03-05T00:00:00"});
        QTest::newRow("guid-of-40-characters-is-cut-to-38")
            << channel("<GUID>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}XY</GUID>") << "G:Moje kanały; C:C@0"
            << QStringList({"GUID={0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"});
        QTest::newRow("address-fields-are-address-unescaped")
            << channel("<url>http://x/p|quest|a=1|amp|b=2</url><link>a|amp|quest|</link><image>i|quest|</image>")
            << "G:Moje kanały; C:C@0" << QStringList({"url=http://x/p?a=1&b=2", "link=a&quest|", "image=i?"});
        QTest::newRow("text-fields-are-text-unescaped-others-unchanged")
            << channel("<description>A|amp|B|quest|</description><copyright>|amp|</copyright>"
                       "<username>u|amp|</username><lastbuild>A|amp|B</lastbuild><GUID>|amp|</GUID>")
            << "G:Moje kanały; C:C@0"
            << QStringList({"description=A&B|quest|", "copyright=&", "username=u&", "lastbuild=A|amp|B", "GUID=|amp|"});
        QTest::newRow("plain-password-of-older-files-is-text-unescaped")
            << channel("<password>ab|amp|c</password>") << "G:Moje kanały; C:C@0" << QStringList({"password=ab&c"});
        QTest::newRow("carriage-return-reference-reads-back")
            << channel("<description>a&#13;\nb</description>") << "G:Moje kanały; C:C@0"
            << QStringList({"description=a\r\nb"});
        QTest::newRow("retention-out-of-range-or-not-a-number-reads-as-in-the-settings")
            << channel("<keepDays>-2</keepDays><keepCap>0</keepCap>") << "G:Moje kanały; C:C@0"
            << QStringList({"keepDays=absent", "keepCap=absent"});
        QTest::newRow("retention-of-its-own-reads-beside-the-other-fields")
            << channel("<keepDays>36500</keepDays><keepCap>x</keepCap><enabled>True</enabled>")
            << "G:Moje kanały; C:C@0" << QStringList({"keepDays=36500", "keepCap=absent", "enabled=true"});
        QTest::newRow("update-interval-reads-back")
            << channel("<updateinterval>1440</updateinterval><enabled>True</enabled>") << "G:Moje kanały; C:C@0"
            << QStringList({"updateinterval=1440", "enabled=true"});
        QTest::newRow("update-interval-not-a-number-is-as-the-settings-say")
            << channel("<updateinterval>co godzinę</updateinterval>") << "G:Moje kanały; C:C@0"
            << QStringList({"updateinterval=0"});
        QTest::newRow("update-interval-below-the-minimum-is-raised-to-it")
            << channel("<updateinterval>1</updateinterval>") << "G:Moje kanały; C:C@0"
            << QStringList({"updateinterval=5"});
        QTest::newRow("missing-update-interval-is-as-the-settings-say")
            << channel("<lastupdate>5.03.2024</lastupdate>") << "G:Moje kanały; C:C@0"
            << QStringList({"updateinterval=0"});
        QTest::newRow("missing-children-read-as-empty")
            << "<node><type>1</type><parent>0</parent></node>"
            << "G:Moje kanały; C:@0"
            << QStringList({"url=", "password=", "GUID=", "alerts=false", "enabled=false", "lastupdate=invalid",
                            "keepDays=absent", "keepCap=absent"});
    }

    // A channel's own retention is written after the other fields only when it has one, and reads
    // back; without it the channel's bytes are those of a file from before.
    void retentionRoundTrip_data()
    {
        QTest::addColumn<std::optional<int>>("keepDays");
        QTest::addColumn<std::optional<int>>("keepCap");
        QTest::addColumn<QString>("written"); // the lines after lastupdate

        QTest::newRow("as-in-the-settings") << std::optional<int>() << std::optional<int>() << "";
        QTest::newRow("days-and-cap") << std::optional<int>(7) << std::optional<int>(250)
                                      << "  <keepDays>7</keepDays>\r\n  <keepCap>250</keepCap>\r\n";
        QTest::newRow("always") << std::optional<int>(TtvChannel::KeepAlways) << std::optional<int>()
                                << "  <keepDays>-1</keepDays>\r\n";
        QTest::newRow("not-at-all") << std::optional<int>(TtvChannel::KeepNever) << std::optional<int>()
                                    << "  <keepDays>0</keepDays>\r\n";
        QTest::newRow("cap-alone") << std::optional<int>() << std::optional<int>(1) << "  <keepCap>1</keepCap>\r\n";
    }

    void retentionRoundTrip()
    {
        QFETCH(std::optional<int>, keepDays);
        QFETCH(std::optional<int>, keepCap);
        QFETCH(QString, written);

        const auto treeOf = [](const std::optional<int>& days, const std::optional<int>& cap) {
            auto tree = std::make_unique<ChannelTree>();
            TtvChannel values;
            values.url = QStringLiteral("http://example.com/feed");
            values.GUID = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
            values.lastupdate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
            values.keepDays = days;
            values.keepCap = cap;
            tree->addChannel(tree->root(), QStringLiteral("K"), record(values));
            return tree;
        };
        const TreeFile treeFile(*m_vault, m_polish);
        const QByteArray bytes = treeFile.serialize(*treeOf(keepDays, keepCap));
        const QString before = fromUtf16Le(treeFile.serialize(*treeOf({}, {})));
        const QString lastupdate = QStringLiteral("</lastupdate>\r\n");
        QString expected = before;
        expected.insert(before.indexOf(lastupdate) + lastupdate.size(), written);
        QCOMPARE(fromUtf16Le(bytes), expected);

        ChannelTree loaded;
        const TreeLoadResult result = treeFile.read(bytes, loaded);
        QVERIFY2(result.ok, qPrintable(result.errorText));
        QCOMPARE(loaded.records().size(), size_t(1));
        QCOMPARE(loaded.records().front()->keepDays, keepDays);
        QCOMPARE(loaded.records().front()->keepCap, keepCap);
        QCOMPARE(treeFile.serialize(loaded), bytes);
    }

    void loadEdgeCases()
    {
        QFETCH(QString, nodes);
        QFETCH(QString, expectedShape);
        QFETCH(QStringList, firstRecord);

        ChannelTree tree;
        tree.addGroup(tree.root(), QStringLiteral("stale"));
        const TreeLoadResult result = TreeFile(*m_vault, m_polish).read(treeFile(nodes), tree);
        QVERIFY2(result.ok, qPrintable(result.errorText));
        QCOMPARE(shape(tree), expectedShape);
        for (const QString& expectation : firstRecord) {
            QVERIFY(!tree.records().empty());
            // Just the first = separates name and value, so a value such as an address with a=1
            // may contain more. The whole expectation is compared in the next line.
            const QString name = expectation.section(u'=', 0, 0);
            QCOMPARE(name + u'=' + field(*tree.records().front(), name), expectation);
        }
    }

    // A file from before channels had their own interval loads and is written again byte for
    // byte; a channel given an interval gets one line more, after lastupdate, and nothing else moves.
    void updateIntervalLineAndOldFiles_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("line");
        QTest::newRow("as-the-settings-say-writes-no-element") << 0 << QString();
        QTest::newRow("ninety-minutes") << 90 << "  <updateinterval>90</updateinterval>";
        QTest::newRow("a-week") << 7 * 24 * 60 << "  <updateinterval>10080</updateinterval>";
    }

    void updateIntervalLineAndOldFiles()
    {
        QFETCH(int, interval);
        QFETCH(QString, line);
        const QString channelBlock = QStringLiteral("<node>\r\n  <name>Kanał</name>\r\n  <type>1</type>\r\n"
                                                    "  <parent>0</parent>\r\n  <url>http://127.0.0.1/a.xml</url>\r\n"
                                                    "  <link></link>\r\n  <image>archive.jpg</image>\r\n"
                                                    "  <copyright></copyright>\r\n  <description>opis</description>\r\n"
                                                    "  <username></username>\r\n"
                                                    "  <GUID>{11111111-2222-3333-4444-555555555555}</GUID>\r\n"
                                                    "  <password></password>\r\n  <alerts>True</alerts>\r\n"
                                                    "  <enabled>True</enabled>\r\n  <lastbuild></lastbuild>\r\n"
                                                    "  <lastupdate></lastupdate>\r\n");
        const QString oldText =
            QStringLiteral("<?xml version=\"1.0\"?>\r\n<tree>\r\n<treenodes name=\"tvChannels\">\r\n"
                           "<node>\r\n  <name>Moje kanały</name>\r\n  <type>0</type>\r\n</node>\r\n\r\n") +
            channelBlock + QStringLiteral("</node>\r\n</treenodes>\r\n</tree>\r\n");
        const TreeFile treeFile(*m_vault, m_polish);
        ChannelTree tree;
        const TreeLoadResult result = treeFile.read(utf16Le(oldText), tree);
        QVERIFY2(result.ok, qPrintable(result.errorText));
        QCOMPARE(tree.records().size(), size_t(1));
        QCOMPARE(tree.records().front()->updateInterval, 0);
        QCOMPARE(treeFile.serialize(tree), utf16Le(oldText));

        tree.records().front()->updateInterval = interval;
        QString expected = oldText;
        if (!line.isEmpty())
            expected.replace(QStringLiteral("</lastupdate>\r\n"), QStringLiteral("</lastupdate>\r\n") + line + "\r\n");
        const QByteArray written = treeFile.serialize(tree);
        QCOMPARE(fromUtf16Le(written).split(QStringLiteral("\r\n")), expected.split(QStringLiteral("\r\n")));
        QCOMPARE(treeFile.serializedSize(tree), qint64(written.size()));

        ChannelTree loaded;
        QVERIFY(treeFile.read(written, loaded).ok);
        QCOMPARE(*loaded.records().front(), *tree.records().front());
    }

    // A hundred thousand levels in memory must neither exhaust the stack (tree order, save,
    // freeing) nor take time growing with the square of the depth; loading refuses them.
    void deepTreeIsSavedAndFreedWithoutRecursion()
    {
        constexpr int depth = 120000;
        auto tree = std::make_unique<ChannelTree>();
        ChannelNode* parent = tree->root();
        for (int i = 0; i < depth; ++i)
            parent = tree->addGroup(parent, QStringLiteral("g"));
        tree->addChannel(parent, QStringLiteral("ostatni"), std::make_unique<TtvChannel>());
        QCOMPARE(tree->treeOrder().size(), size_t(depth + 2));

        const TreeFile treeFile(*m_vault, m_polish);
        const QByteArray saved = treeFile.serialize(*tree);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(saved.constData() + 2), (saved.size() - 2) / 2)
                     .count(QStringLiteral("<node>")),
                 depth + 2);
        ChannelTree again;
        const TreeLoadResult result = treeFile.read(saved, again);
        // The depth limit holds for reading, not for serialize. A refusal names the limit in
        // limitText and leaves the target with its root alone.
        QVERIFY(!result.ok);
        QVERIFY(result.limitText.contains(QString::number(TreeFile::MaxDepth)));
        QCOMPARE(again.nodeCount(), 1);
        tree.reset();
    }

    void limitsRefuseTheFile_data()
    {
        QTest::addColumn<int>("depth");      // groups on one path; the last level holds a channel
        QTest::addColumn<qint64>("padding"); // bytes of filler after the nodes
        QTest::addColumn<QString>("refusal"); // what the limit text names; empty: the file loads
        // The expected texts are made from the constants, so the rows follow when a limit is
        // changed.
        const QString depthRefusal = QString::number(TreeFile::MaxDepth);
        const QString sizeRefusal = QStringLiteral("%1 MB").arg(TreeFile::MaxFileSize / (1024 * 1024));
        QTest::newRow("deepest-allowed") << TreeFile::MaxDepth << qint64(0) << QString();
        QTest::newRow("one-level-too-deep") << TreeFile::MaxDepth + 1 << qint64(0) << depthRefusal;
        QTest::newRow("far-too-deep") << 120000 << qint64(0) << depthRefusal;
        // This is the size of the file without filler. Filled up to exactly MaxFileSize it has to
        // load, and with one byte more it has to be refused.
        const qint64 shallow = ::treeFile(chainOf(3)).size();
        QTest::newRow("largest-allowed") << 3 << TreeFile::MaxFileSize - shallow << QString();
        QTest::newRow("one-byte-too-large") << 3 << TreeFile::MaxFileSize - shallow + 1 << sizeRefusal;
    }

    void limitsRefuseTheFile()
    {
        QFETCH(int, depth);
        QFETCH(qint64, padding);
        QFETCH(QString, refusal);
        // Nodes of a type that makes no node: libxml2 refuses long runs of white space or comments.
        const QString emptyPiece = QStringLiteral("<node><type>5</type><name></name></node>\r\n");
        QString filler;
        // A piece without a name has 42 characters, and with at most 1000 letters it has 1042. A
        // rest of fewer than 42 is filled with spaces. As left goes down by exactly what is added,
        // the filler gets the wanted length, counted in characters of two bytes.
        for (qint64 left = padding / 2; left > 0;) {
            if (left < emptyPiece.size()) {
                filler += QString(left, u' ');
                break;
            }
            const qint64 name = std::min<qint64>(1000, left - emptyPiece.size());
            filler += QStringLiteral("<node><type>5</type><name>%1</name></node>\r\n").arg(QString(name, u'n'));
            left -= emptyPiece.size() + name;
        }
        QByteArray bytes = ::treeFile(chainOf(depth) + filler);
        // An odd padding leaves one byte over, which is half a character; the limit counts bytes.
        bytes.append(padding % 2, ' ');
        QCOMPARE(bytes.size(), ::treeFile(chainOf(depth)).size() + padding);

        const TreeFile treeFile(*m_vault, m_polish);
        ChannelTree read;
        const TreeLoadResult fromBytes = treeFile.read(bytes, read);
        const QString path = m_dir.filePath(QStringLiteral("limit.xml"));
        QVERIFY(TestFolders::writeFile(path, bytes));
        ChannelTree loaded;
        const TreeLoadResult fromFile = treeFile.load(path, loaded);
        for (const auto& [result, tree] : {std::pair{&fromBytes, &read}, {&fromFile, &loaded}}) {
            QVERIFY2(result->ok == refusal.isEmpty(), qPrintable(result->errorText));
            if (refusal.isEmpty()) {
                // The filler makes no tree nodes, so the count is the chain plus the root, and the
                // channel at the bottom has position depth.
                QCOMPARE(int(tree->nodeCount()), depth + 1);
                QVERIFY(tree->nodeAt(depth)->isChannel());
            } else {
                QVERIFY2(result->limitText.contains(refusal), qPrintable(result->limitText));
                QCOMPARE(tree->nodeCount(), 1);
            }
        }
    }

    void passwordOfAnotherKeyReadsEmpty()
    {
        // This vault has a key file of its own, so m_vault can recognise the sealed value but not
        // open it.
        const PasswordVault otherVault(m_dir.filePath(QStringLiteral("other.key")));
        const QString sealed = otherVault.protect(QStringLiteral("sekret"));
        QVERIFY(PasswordVault::isProtected(sealed));
        ChannelTree tree;
        const QString nodes = QStringLiteral("<node><name>C</name><type>1</type><parent>0</parent><password>") +
                              sealed + QStringLiteral("</password><enabled>1</enabled></node>");
        QVERIFY(TreeFile(*m_vault, m_polish).read(treeFile(nodes), tree).ok);
        QCOMPARE(tree.records().size(), size_t(1));
        // The password alone comes out empty: the file still loads, and the element after it is
        // read too.
        QCOMPARE(tree.records().front()->password, QString());
        QVERIFY(tree.records().front()->enabled);
    }

    // A password this user's key cannot open is never lost by a save: the stored text stays
    // until a new password is typed.
    void unreadablePasswordKeptUntilReplaced_data()
    {
        QTest::addColumn<QString>("typed"); // the new password; empty: none typed
        QTest::newRow("saved-again-unchanged") << QString();
        QTest::newRow("replaced-by-a-typed-one") << QStringLiteral("nowe");
    }

    void unreadablePasswordKeptUntilReplaced()
    {
        QFETCH(QString, typed);
        const PasswordVault otherVault(m_dir.filePath(QStringLiteral("other.key")));
        const QString sealed = otherVault.protect(QStringLiteral("sekret"));
        ChannelTree tree;
        const QString nodes = QStringLiteral("<node><name>C</name><type>1</type><parent>0</parent><password>") +
                              sealed + QStringLiteral("</password><enabled>1</enabled></node>");
        // Not called treeFile as in other tests, because that name would hide the helper function
        // used in the next line.
        const TreeFile file(*m_vault, m_polish);
        QVERIFY(file.read(treeFile(nodes), tree).ok);
        QVERIFY(tree.records().front()->password.isEmpty()); // what the user sees: no password
        tree.records().front()->password = typed;

        const QString saved = fromUtf16Le(file.serialize(tree));
        const QRegularExpression element(QStringLiteral("<password>([^<]*)</password>"));
        const QString stored = element.match(saved).captured(1);
        if (typed.isEmpty()) {
            // The stored text has to be the old one, unchanged. Writing the empty password that
            // the record shows would lose it for the user whose key can open it.
            QCOMPARE(stored, sealed);
            QCOMPARE(otherVault.unprotect(stored), QStringLiteral("sekret"));
        } else {
            QVERIFY(stored != sealed);
            QCOMPARE(m_vault->unprotect(stored), typed);
        }
    }

    void brokenFileLeavesTreeCleared_data()
    {
        QTest::addColumn<QString>("kind"); // "missing", "folder" or "file"
        QTest::addColumn<QByteArray>("bytes");
        // Put before the faulty node in several rows, so that a group has already been added when
        // the error comes.
        const QString group = QStringLiteral("<node><name>G</name><type>0</type><parent>0</parent></node>");
        QTest::newRow("missing-file") << "missing" << QByteArray();
        QTest::newRow("path-is-a-folder") << "folder" << QByteArray();
        QTest::newRow("empty-file") << "file" << QByteArray();
        // 20 bytes are 10 characters: the closing tree tag, its line end and the line feed before
        // it. An even number keeps whole UTF-16 units, so it is the XML that fails.
        QTest::newRow("not-well-formed") << "file" << treeFile(group).chopped(20);
        // A declared entity reads as empty text in loadEdgeCases_data; one that is not declared
        // makes the load fail.
        QTest::newRow("undeclared-entity")
            << "file" << treeFile("<node><name>&foo;</name><type>0</type><parent>0</parent></node>");
        // A leading digit is not enough: the whole text has to be an integer, which also rules out
        // 1.0 in the next row.
        QTest::newRow("parent-not-a-number")
            << "file" << treeFile(group + "<node><name>C</name><type>1</type><parent>1a</parent></node>");
        QTest::newRow("parent-with-fraction")
            << "file" << treeFile(group + "<node><name>C</name><type>1</type><parent>1.0</parent></node>");
        QTest::newRow("type-not-a-number-for-a-node-with-parent")
            << "file" << treeFile(group + "<node><name>C</name><type>one</type><parent>1</parent></node>");
        QTest::newRow("missing-type-for-a-node-with-parent")
            << "file" << treeFile(group + "<node><name>C</name><parent>1</parent></node>");
        // At this point there are the root 0 and G 1. The group that follows would become 2, but a
        // parent has to exist when its child is read.
        QTest::newRow("parent-names-no-node-made-so-far")
            << "file" << treeFile(group + "<node><name>C</name><type>1</type><parent>2</parent></node>" + group);
        // X makes no node and uses up no number, so 1 names nothing.
        QTest::newRow("parent-counted-on-a-skipped-type")
            << "file"
            << treeFile("<node><name>X</name><type>5</type><parent>0</parent></node>"
                        "<node><name>C</name><type>1</type><parent>1</parent></node>");
        QTest::newRow("negative-parent") << "file"
                                         << treeFile(group +
                                                     "<node><name>C</name><type>1</type><parent>-1</parent></node>");
    }

    void brokenFileLeavesTreeCleared()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        // Each row uses a path named after its tag, so the missing-file row cannot find what
        // another row left behind.
        const QString path = m_dir.filePath(QStringLiteral("broken/") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("broken"))));
        if (kind == u"folder")
            QVERIFY(QDir().mkpath(path));
        else if (kind == u"file")
            QVERIFY(TestFolders::writeFile(path, bytes));

        ChannelTree tree;
        // The root's name is changed as well, to show that a failed load brings back the default
        // name besides dropping the children.
        tree.root()->name = QStringLiteral("stale");
        tree.addChannel(tree.root(), QStringLiteral("stale"), std::make_unique<TtvChannel>());
        const TreeLoadResult result = TreeFile(*m_vault, m_polish).load(path, tree);
        QVERIFY(!result.ok);
        QVERIFY(!result.errorText.isEmpty());
        QCOMPARE(shape(tree), QStringLiteral("G:Moje kanały"));
        QVERIFY(tree.records().empty());
    }

    void recovery_data()
    {
        QTest::addColumn<QByteArray>("tree");       // empty: no tree file
        QTest::addColumn<QByteArray>("olderAside"); // empty: no older .broken file
        QTest::addColumn<bool>("asideBlocked");     // a folder with content stands at the .broken path
        QTest::addColumn<bool>("emptyTreeShipped");
        QTest::addColumn<QByteArray>("expectedTree");
        QTest::addColumn<QByteArray>("expectedAside");
        QTest::addColumn<bool>("expectedResult");
        // BROKEN, OLDER and EMPTY show which file ended up where; the contents need not be XML for
        // the recovery to work.
        QTest::newRow("broken-file-goes-aside-and-the-empty-tree-comes-in")
            << QByteArray("BROKEN") << QByteArray() << false << true << QByteArray("EMPTY") << QByteArray("BROKEN")
            << true;
        QTest::newRow("older-broken-file-is-replaced") << QByteArray("BROKEN") << QByteArray("OLDER") << false << true
                                                       << QByteArray("EMPTY") << QByteArray("BROKEN") << true;
        QTest::newRow("missing-tree-file-gets-the-empty-tree-and-keeps-the-older-aside")
            << QByteArray() << QByteArray("OLDER") << false << true << QByteArray("EMPTY") << QByteArray("OLDER")
            << true;
        // A folder with something in it cannot be replaced by a file. The move aside fails, and
        // the empty tree must not then be copied over the user's tree.
        QTest::newRow("tree-file-that-cannot-go-aside-is-not-overwritten")
            << QByteArray("BROKEN") << QByteArray() << true << true << QByteArray("BROKEN") << QByteArray() << false;
        // The broken file goes aside all the same, so afterwards there is no tree file and the
        // result is false.
        QTest::newRow("missing-empty-tree-file-is-ignored")
            << QByteArray("BROKEN") << QByteArray() << false << false << QByteArray() << QByteArray("BROKEN") << false;
    }

    void recovery()
    {
        QFETCH(QByteArray, tree);
        QFETCH(QByteArray, olderAside);
        QFETCH(bool, asideBlocked);
        QFETCH(bool, emptyTreeShipped);
        QFETCH(QByteArray, expectedTree);
        QFETCH(QByteArray, expectedAside);
        QFETCH(bool, expectedResult);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString treePath = dir.filePath(QStringLiteral("tvChannels.xml"));
        // moveBrokenTreeAside is not given this path, so it has to form the same name from
        // treePath.
        const QString asidePath = treePath + QStringLiteral(".broken");
        const QString emptyPath = dir.filePath(QStringLiteral("tvChannels_e.xml"));
        if (!tree.isEmpty())
            QVERIFY(TestFolders::writeFile(treePath, tree));
        if (!olderAside.isEmpty())
            QVERIFY(TestFolders::writeFile(asidePath, olderAside));
        if (asideBlocked) {
            QVERIFY(QDir().mkpath(asidePath));
            QVERIFY(TestFolders::writeFile(asidePath + QStringLiteral("/inside"), "x"));
        }
        if (emptyTreeShipped)
            QVERIFY(TestFolders::writeFile(emptyPath, "EMPTY"));

        QCOMPARE(TreeRecovery::moveBrokenTreeAside(treePath, emptyPath), expectedResult);
        // Checked apart from the content, because an absent file and an empty one both compare as
        // empty bytes below.
        QCOMPARE(QFile::exists(treePath), !expectedTree.isEmpty());
        QCOMPARE(TestFolders::readFile(treePath), expectedTree);
        if (!asideBlocked)
            QCOMPARE(TestFolders::readFile(asidePath), expectedAside);
        // The shipped empty tree has to be copied and not moved, so that it is there for the next
        // recovery.
        QCOMPARE(TestFolders::readFile(emptyPath), emptyTreeShipped ? QByteArray("EMPTY") : QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstTreeFile)
#include "tst_treefile.moc"
