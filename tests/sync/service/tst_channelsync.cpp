/*
 * Runs ChannelSynchronizer::SyncChannel against a local HTTP server and checks what a sync leaves
 * behind: the item store, the temp file, the record's lastupdate, the report lines and the lists
 * of new items. init() builds folders, server, report, downloader and synchroniser afresh for each
 * test function and data row, so counts and lines start from nothing. A test sets the answer for
 * /feed.xml, calls SyncChannel and compares the result, which is the number of new items or -1 for
 * a failure. Several tests sync once to get a store and then change the answer, because a sync
 * with a store behaves differently from a first one.
 */
#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "ItemStore.h"
#include "SyncReport.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

// Names the store and the temp file, both kGuid + ".xml" in their own folders.
const QString kGuid = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}");

// The title is all an item has here, no link, guid or date, so items can be told apart by title
// alone. Titles go in unescaped and must not hold & or <. An empty list gives a well-formed
// channel without items.
QByteArray feedOf(const QStringList& titles)
{
    QByteArray feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>K</title>\n";
    for (const QString& title : titles)
        feed += "<item><title>" + title.toUtf8() + "</title></item>\n";
    return feed + "</channel></rss>\n";
}

// Leaves out the kind of each line; a test that cares whether a line is an error looks at
// report.lines() itself.
QStringList reportTexts(const SyncReport& report)
{
    QStringList texts;
    for (const ReportLine& line : report.lines())
        texts << line.text;
    return texts;
}

} // namespace

// SyncChannel against a real server: the merge's file handling, report lines, flags and lists.
class TestChannelSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstSyncCountsButAnnouncesNothing();
    void failuresLeaveStoreAndLastUpdate_data();
    void failuresLeaveStoreAndLastUpdate();
    void viewedStoreIsSavedClosedAndReopened();
    void neverTwoSynchronisationsAtOnce();
    void longResponseWarnsOnce();
    void guidThatIsNoGuidNamesNoFile();
    void storeThatCannotBeReplacedIsAFailure();
    void missingTempFolderIsMadeAgain();
    void retentionOfTheChannelOrTheSettings_data();
    void retentionOfTheChannelOrTheSettings();

private:
    QString storePath() const { return m_base->dataFile(kGuid + ".xml"); }

    // Order matters: the synchroniser is built on the base folder, the downloader and the report,
    // and members are destroyed from the last to the first.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<BaseFolder> m_base;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<Downloader> m_downloader;
    std::unique_ptr<ChannelSynchronizer> m_sync;
    // SyncChannel writes lastupdate into this record, so one call's result is the next call's
    // starting state within a test.
    TtvChannel m_record;
};

void TestChannelSync::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_base = std::make_unique<BaseFolder>(m_folders->root() + "base");
    QDir().mkpath(m_base->data());
    QDir().mkpath(m_base->temp());
    m_server = std::make_unique<HttpTestServer>();
    m_report = std::make_unique<SyncReport>();
    m_downloader = std::make_unique<Downloader>(m_report.get());
    m_sync = std::make_unique<ChannelSynchronizer>(*m_base, *m_downloader, *m_report);
    // The test object lives through all test functions, so without this reset a changed GUID,
    // keepDays or lastupdate would carry over into the next test.
    m_record = TtvChannel();
    m_record.GUID = kGuid;
    m_record.url = m_server->url("/feed.xml");
    m_record.alerts = true;
}

// init() replaces the report and the downloader before the synchroniser. Without this, the old
// synchroniser would still exist while the objects it was built on are destroyed.
void TestChannelSync::cleanup()
{
    m_sync.reset();
    m_downloader.reset();
}

void TestChannelSync::firstSyncCountsButAnnouncesNothing()
{
    QStringList titles;
    for (int i = 1; i <= 12; ++i)
        titles << QStringLiteral("Wiadomość %1").arg(i);
    // The first six of twelve titles; the whole list is served later, so that six are known by
    // then and six are new.
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf(titles.mid(0, 6))));

    // No store before: the items are the channel's start, nothing is announced.
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 6);

    QCOMPARE(m_sync->newItemCount(), 6);
    QVERIFY(m_sync->newItemTitles().isEmpty());
    QVERIFY(m_sync->newItemChannels().isEmpty());
    QVERIFY(m_record.lastupdate.isValid());
    QVERIFY(QFile::exists(storePath()));
    // The temp file is gone after a success; some failures leave it, as the tempLeft column shows.
    QVERIFY(!QFile::exists(m_base->tempFile(kGuid + ".xml")));
    QVERIFY(m_report->lines().isEmpty());

    // Six more with the store there: news, three of them announced.
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf(titles)));
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 6);
    // The return value counts this call's new items, the counter adds up over calls: 6 + 6 = 12.
    QCOMPARE(m_sync->newItemCount(), 12);
    // Index 6 is "Wiadomość 7", so 7, 8 and 9 are listed while 10 to 12 are merely counted.
    QCOMPARE(m_sync->newItemTitles(), titles.mid(6, 3));
    // Runs parallel to the titles: one channel name for each announced item, repeated when they
    // share a channel.
    QCOMPARE(m_sync->newItemChannels(), (QStringList{"Kanał", "Kanał", "Kanał"}));

    // The same items again: nothing new, the counts add up over the run, no more notices.
    m_record.alerts = false;
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 0);
    QCOMPARE(m_sync->newItemCount(), 12);
    QCOMPARE(m_sync->newItemTitles().size(), 3);
}

// status and body make up the second answer, after a good first sync. An HTTP error leaves no temp
// file; a 200 whose body is refused leaves the download there, hence tempLeft.
void TestChannelSync::failuresLeaveStoreAndLastUpdate_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("tempLeft");
    QTest::newRow("download-fails-with-500")
        << 500 << QByteArray() << QStringList{"Nie można pobrać nowych nagłówków z Kanał"} << false;
    // Qt Test calls the data function before init(), when this test's server does not exist yet.
    // "@url" holds the place of the address until the test itself fills it in. A 404 adds a line
    // about the address that a 500 does not.
    QTest::newRow("download-fails-with-404")
        << 404 << QByteArray()
        << QStringList{"Niepoprawny adres URL (@url)", "Nie można pobrać nowych nagłówków z Kanał"} << false;
    QTest::newRow("body-is-no-xml") << 200 << QByteArray("To nie jest XML <<<")
                                    << QStringList{"Zły format kanału Kanał"} << true;
    QTest::newRow("html-page-is-no-feed")
        << 200 << QByteArray("<html><head><title>Zaloguj</title></head><body><p>Hotspot</p></body></html>")
        << QStringList{"Zły format kanału Kanał"} << true;
    // Well-formed XML, so parsing alone does not turn it away; the root element is not a feed's,
    // and an attribute value "item" must not count as an item.
    QTest::newRow("xhtml-login-page-is-no-feed")
        << 200
        << QByteArray("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                      "<form><input name=\"item\"/></form></body></html>")
        << QStringList{"Zły format kanału Kanał"} << true;
    // The item sits directly under rss; without a channel element around it the feed is refused.
    QTest::newRow("rss-without-channel") << 200 << QByteArray("<rss version=\"2.0\"><item/></rss>")
                                         << QStringList{"Zły format kanału Kanał"} << true;
    // The elements are those of an ordinary feed; what sets this body apart is its declared
    // encoding.
    QTest::newRow("feed-in-utf-7") << 200
                                   << QByteArray(
                                          "<?xml version=\"1.0\" encoding=\"utf-7\"?><rss version=\"2.0\"><channel>"
                                          "<item><title>+AXsA8wFC-w</title></item></channel></rss>")
                                   << QStringList{"Zły format kanału Kanał"} << true;
    QByteArray crowded = "<rss version=\"2.0\"><channel><title>T</title>";
    // The <= is deliberate: counting from 0 up to and including MaxFeedItems gives one item more
    // than the limit.
    for (int i = 0; i <= MaxFeedItems; ++i)
        crowded += "<item><title>" + QByteArray::number(i) + "</title></item>";
    // The expected text has a no-break space between the digit groups; an ordinary space would not
    // compare equal.
    QTest::newRow("more-items-than-the-limit")
        << 200 << crowded + "</channel></rss>"
        << QStringList{QStringLiteral("Kanał Kanał zawiera ponad 50\u00A0000 wiadomości; nie został uaktualniony")}
        << true;
}

void TestChannelSync::failuresLeaveStoreAndLastUpdate()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    QFETCH(bool, tempLeft);
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A", "B"})));
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 2);
    // Kept as raw bytes, so that even a rewrite of the store with the same items would show up.
    const QByteArray store = TestFolders::readFile(storePath());
    const QDateTime lastUpdate = m_record.lastupdate;

    // ok() fills in a normal answer around the body; just the status and reason are then changed,
    // so the 200 rows differ from a good sync by their body alone.
    HttpTestServer::Endpoint failing = HttpTestServer::ok(body);
    failing.status = status;
    failing.reason = status == 200 ? "OK" : "Error";
    m_server->setEndpoint("/feed.xml", failing);

    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), -1);

    // Changes the fetched list in place; rows without the placeholder stay as they are.
    lines.replaceInStrings("@url", m_record.url);
    QCOMPARE(reportTexts(*m_report), lines);
    QCOMPARE(TestFolders::readFile(storePath()), store);
    QCOMPARE(m_record.lastupdate, lastUpdate);
    // Still the 2 from the first sync: a failed one adds nothing to the run's count.
    QCOMPARE(m_sync->newItemCount(), 2);
    QCOMPARE(QFile::exists(m_base->tempFile(kGuid + ".xml")), tempLeft);
    // The early exits must clear the flag and stop the timer too. A flag left on would have later
    // calls refused as nested, with -1.
    QVERIFY(!m_sync->isSyncing());
    QVERIFY(!m_sync->longResponseTimer().isArmed());
}

// The three signals let a viewer of the store save its changes before the merge reads the file,
// let go of it before the replacement and load it again afterwards. The handlers run directly in
// the emitting call, as sender and receiver share a thread, so the file checks see the disk as it
// is at that moment.
void TestChannelSync::viewedStoreIsSavedClosedAndReopened()
{
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A"})));
    QStringList calls;
    connect(m_sync.get(), &ChannelSynchronizer::storeAboutToBeRead, this, [&](const QString& path) {
        if (path == storePath())
            calls << "save";
    });
    connect(m_sync.get(), &ChannelSynchronizer::storeAboutToBeReplaced, this, [&](const QString& path) {
        // The temp file must still be there when the viewer is told to close: the new store waits
        // in it. "close-late" would mean it had already been moved away.
        if (path == storePath())
            calls << (QFile::exists(m_base->tempFile(kGuid + ".xml")) ? "close" : "close-late");
    });
    connect(m_sync.get(), &ChannelSynchronizer::storeReplaced, this, [&](const QString& path) {
        if (path == storePath())
            calls << (QFile::exists(storePath()) ? "reopen" : "reopen-without-store");
    });

    // There is no store before this sync, and yet all three signals come, once each.
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 1);

    QCOMPARE(calls, (QStringList{"save", "close", "reopen"}));
}

void TestChannelSync::neverTwoSynchronisationsAtOnce()
{
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A", "B"})));
    QList<bool> flags;
    connect(m_sync.get(), &ChannelSynchronizer::syncingChanged, this, [&](bool on) { flags << on; });
    // Starts at 0 so that the -1 checked below proves two things: the idle function did run, and
    // its call was refused.
    int nested = 0;
    // The synchroniser calls this while it waits for the download, which is how a second sync can
    // be asked for within the first.
    m_sync->setIdle([&] {
        // A copy, so that the inner call cannot write into the record the outer sync is using.
        TtvChannel other = m_record;
        nested = m_sync->SyncChannel(other, "Inny");
    });

    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 2);

    QCOMPARE(nested, -1);
    // One pair only: the refused call must not signal a start or an end of its own.
    QCOMPARE(flags, (QList<bool>{true, false}));
    QVERIFY(!m_sync->isSyncing());
}

void TestChannelSync::longResponseWarnsOnce()
{
    HttpTestServer::Endpoint slow = HttpTestServer::ok(feedOf({"A"}));
    // The answer stalls for 400 ms against a warning interval of 50 ms, so a repeating timer would
    // have time to fire several times; the report must still hold a single line.
    slow.stallMs = 400;
    m_server->setEndpoint("/feed.xml", slow);
    m_sync->longResponseTimer().setInterval(50);

    QCOMPARE(m_sync->SyncChannel(m_record, "Wolny"), 1);

    QCOMPARE(reportTexts(*m_report), QStringList{ChannelSynchronizer::longResponseText("Wolny")});
    // The warning is of the error kind even though the sync itself succeeds and returns 1.
    QCOMPARE(m_report->lines().constFirst().kind, ReportKind::Error);
    QVERIFY(!m_sync->longResponseTimer().isArmed());
}

void TestChannelSync::guidThatIsNoGuidNamesNoFile()
{
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A"})));
    // Joined to a folder directly below "base", these two steps up would name escape.xml in the
    // test's root, the path checked at the end.
    m_record.GUID = "../../escape";

    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), -1);

    QCOMPARE(reportTexts(*m_report), QStringList{"Zły format kanału Kanał"});
    // Refused before any request goes out, not after the download.
    QCOMPARE(m_server->hits("/feed.xml"), 0);
    QVERIFY(!QFile::exists(m_folders->root() + "escape.xml"));
}

void TestChannelSync::storeThatCannotBeReplacedIsAFailure()
{
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A"})));
    // A folder in the store's place: neither a rename nor a copy can replace it.
    QVERIFY(QDir().mkpath(storePath() + "/blocked"));

    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), -1);

    // The feed was fine: the report says the store could not be written.
    QCOMPARE(reportTexts(*m_report), QStringList{ChannelSynchronizer::storeNotWrittenText("Kanał")});
    // The record was fresh, so an invalid time shows that the sync did not set it before the store
    // was in place.
    QVERIFY(!m_record.lastupdate.isValid());
    // The item was downloaded but is not counted, since it never reached the store.
    QCOMPARE(m_sync->newItemCount(), 0);
    QVERIFY(QFileInfo(storePath()).isDir());
}

void TestChannelSync::missingTempFolderIsMadeAgain()
{
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A", "B"})));
    // init() made this folder; the download needs it for its temp file, so SyncChannel has to
    // create it.
    QVERIFY(QDir(m_base->temp()).removeRecursively());

    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 2);

    QVERIFY(m_report->lines().isEmpty());
    QVERIFY(QFile::exists(storePath()));
}

// Gives the tests a QCoreApplication without a GUI, which Qt's networking and event handling need.
QTEST_GUILESS_MAIN(TestChannelSync)

// Two items leave the feed on day 1, the first of them read; on a later day the store holds what
// the channel's own retention, or the settings' where it has none, lets stay. A download that
// fails after that changes nothing.
void TestChannelSync::retentionOfTheChannelOrTheSettings_data()
{
    QTest::addColumn<int>("keepDays"); // the record's; -2: none of its own
    QTest::addColumn<int>("settingsDays");
    QTest::addColumn<int>("laterDay");
    QTest::addColumn<QStringList>("stored");

    // On day 20 A has been out of the feed for 19 days. That is within 30, so it stays; with 10
    // days, as in the next row, it goes. B is unread and stays in both.
    QTest::newRow("settings-keep-read-ones-within-their-days") << -2 << 30 << 20 << QStringList{"A", "B"};
    QTest::newRow("settings-days-let-read-ones-go") << -2 << 10 << 20 << QStringList{"B"};
    QTest::newRow("the-channels-own-days-win") << 40 << 10 << 20 << QStringList{"A", "B"};
    // KeepNever takes the unread B as well, unlike a number of days that has run out.
    QTest::newRow("the-channels-not-at-all-wins") << int(TtvChannel::KeepNever) << 30 << 2 << QStringList{};
    QTest::newRow("settings-not-at-all") << -2 << int(TtvChannel::KeepNever) << 2 << QStringList{};
}

void TestChannelSync::retentionOfTheChannelOrTheSettings()
{
    QFETCH(int, keepDays);
    QFETCH(int, settingsDays);
    QFETCH(int, laterDay);
    QFETCH(QStringList, stored);

    // Time stands still until the test moves it: the clock function holds a reference to now, so
    // later assignments take effect at once.
    QDateTime now(QDate(2027, 1, 5), QTime(6, 0), Qt::UTC);
    m_sync->setClock([&now] { return now; });
    m_sync->setRetentionDefaults([settingsDays] { return ChannelSynchronizer::RetentionDefaults{settingsDays, 1000}; });
    // Leaving keepDays untouched is what makes the settings' value apply.
    if (keepDays != -2)
        m_record.keepDays = keepDays;
    const auto titles = [this] {
        QStringList found;
        // Relies on the store writing title directly after the item's start tag.
        static const QRegularExpression title(QStringLiteral("<item[^>]*><title>([^<]*)</title>"));
        for (const auto& match : title.globalMatch(QString::fromUtf8(TestFolders::readFile(storePath()))))
            found << match.captured(1);
        return found;
    };

    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({"A", "B"})));
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 2);
    QByteArray store = TestFolders::readFile(storePath());
    // Marks A as read the way a viewer's save would show in the file: the first match belongs to
    // the first item. Both texts are 18 characters long.
    store.replace(store.indexOf("<unread>1</unread>"), 18, "<unread>0</unread>");
    QVERIFY(TestFolders::writeFile(storePath(), store));

    // A feed without items is valid: the sync returns 0, not -1, and A and B now count as gone
    // from the feed.
    m_server->setEndpoint("/feed.xml", HttpTestServer::ok(feedOf({})));
    now = now.addDays(1);
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 0);
    // One day has passed already, so laterDay 20 adds 19.
    now = now.addDays(laterDay - 1);
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), 0);
    QCOMPARE(titles(), stored);

    const QByteArray kept = TestFolders::readFile(storePath());
    m_server->setEndpoint("/feed.xml", HttpTestServer::status(500, "Internal Server Error"));
    // Far beyond the longest retention in the rows, 40 days: if a failed sync applied retention,
    // the read A would vanish from the store.
    now = now.addDays(1000);
    QCOMPARE(m_sync->SyncChannel(m_record, "Kanał"), -1);
    QCOMPARE(TestFolders::readFile(storePath()), kept);
}

#include "tst_channelsync.moc"
