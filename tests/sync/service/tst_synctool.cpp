/*
 * Runs the feedwatch-sync program on a base folder prepared by the test and checks its exit code,
 * its output, the requests that reached the HTTP server and the files left behind. The folder and
 * m_server are set up once in initTestCase() and shared by the tests in slot order, so many checks
 * compare hit counts with an earlier reading, and tests remove files that would affect later ones.
 * The exit codes seen here are 0 for success, 1 when a channel failed, 2 for bad usage or an
 * unreadable tree file, 3 for a folder in use and 4 for a lock file that cannot be made.
 */
#include "BaseFolderLock.h"
#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "HttpValidators.h"
#include "PasswordVault.h"
#include "RetryAfter.h"
#include "SyncReport.h"
#include "SyncToolRun.h"
#include "TestFolders.h"
#include "TreeFile.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Two items with nothing but a title. The same bytes stand behind all the working endpoints, so
// channels differ by address and GUID, not by content.
const QByteArray kFeed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n"
                         "<item><title>Pierwsza</title></item>\n<item><title>Druga</title></item>\n"
                         "</channel></rss>\n";

// The channel at position i of a test's list gets kGuids[i], and its store is then
// data/<GUID>.xml. There are four, so a list given to writeTree() must not be longer.
const char* const kGuids[] = {"{11111111-1111-1111-1111-111111111111}", "{22222222-2222-2222-2222-222222222222}",
                              "{33333333-3333-3333-3333-333333333333}", "{44444444-4444-4444-4444-444444444444}"};

} // namespace

// feedwatch-sync end to end: the real program against a server of this process.
class TestSyncTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void synchronisesEnabledChannelsInTreeOrder();
    void downloadsAtOnceComeFromTheSettings_data();
    void downloadsAtOnceComeFromTheSettings();
    void keepsToTheServersWaitAndAsksConditionally();
    void hostileServerCostsOnlyItsOwnChannel();
    void dueTakesOnlyChannelsWhoseIntervalHasPassed();
    void usage_data();
    void usage();
    void refusesBaseFolderInUse();
    void lockThatCannotBeWrittenIsNoBusyFolder();
    void lockPathThatIsAFolderIsSaidSo();
    void unreadableTreeFile_data();
    void unreadableTreeFile();

private:
    // Ends with a slash, so callers append names to it directly.
    QString base() const { return m_folders->root() + "base/"; }
    // A channel's path is one of m_server's, or a whole address.
    void writeTree(const QList<std::pair<QString, QString>>& channels, bool disableLast = false);
    // The default of -1 sets no limit on file size; a limit of 0 is what makes writing the lock
    // file fail.
    SyncToolRun runTool(const QStringList& arguments, qint64 fileSizeLimit = -1);

    // Filled in initTestCase(), so base() must not be called before that.
    std::unique_ptr<TestFolders> m_folders;
    HttpTestServer m_server;
};

// QTest calls this once, before the first test. The endpoints stay in place for all the tests, and
// /b.xml is the one that fails.
void TestSyncTool::initTestCase()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_server.isListening());
    m_server.setEndpoint("/a.xml", HttpTestServer::ok(kFeed));
    m_server.setEndpoint("/b.xml", HttpTestServer::status(404, "Not Found"));
    m_server.setEndpoint("/c.xml", HttpTestServer::ok(kFeed));
    m_server.setEndpoint("/d.xml", HttpTestServer::ok(kFeed));
}

// Replaces the tree file with freshly made records, so a lastupdate saved by an earlier run is
// gone. The first channel goes straight into the root and the rest into one group, which makes the
// tool walk both levels.
void TestSyncTool::writeTree(const QList<std::pair<QString, QString>>& channels, bool disableLast)
{
    QDir().mkpath(base() + "data");
    QDir().mkpath(base() + "temp");
    const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
    ChannelTree tree;
    ChannelNode* group = nullptr; // made after the first channel, so tree order is list order
    int i = 0;
    for (const auto& [name, path] : channels) {
        auto record = std::make_unique<TtvChannel>();
        // Whole addresses let a test put a channel on a server other than m_server.
        record->url = path.startsWith(QLatin1String("http")) ? path : m_server.url(path);
        // After this line i is the channel's number counted from 1. With four channels and
        // disableLast set, i reaches 4 on the last pass, which equals channels.size(), so the
        // fourth alone is disabled; i == 1 below marks the first.
        record->GUID = kGuids[i++];
        record->enabled = !(disableLast && i == channels.size());
        tree.addChannel(i == 1 ? tree.root() : group, name, std::move(record));
        if (!group)
            group = tree.addGroup(tree.root(), "Grupa");
    }
    QVERIFY(TreeFile(vault).save(base() + "data/tvChannels.xml", tree));
}

SyncToolRun TestSyncTool::runTool(const QStringList& arguments, qint64 fileSizeLimit)
{
    return runSyncTool(QStringLiteral(FEEDWATCH_SYNC_TOOL), *m_folders, arguments, fileSizeLimit);
}

// One working channel, one answering 404, one more working and one disabled. The failure must
// neither stop the channels after it nor touch their files.
void TestSyncTool::synchronisesEnabledChannelsInTreeOrder()
{
    writeTree({{"Alfa", "/a.xml"}, {"Beta", "/b.xml"}, {"Gamma", "/c.xml"}, {"Delta", "/d.xml"}}, true);

    const SyncToolRun run = runTool({"--base", base()});

    // A single failed channel is enough for 1, although Alfa and Gamma were updated.
    QCOMPARE(run.exitCode, 1);
    const QStringList expected{"Uaktualniono Alfa", "Niepoprawny adres URL (" + m_server.url("/b.xml") + ")",
                               "Nie można pobrać nowych nagłówków z Beta", "Uaktualniono Gamma"};
    QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts), expected);
    // Comparing with zero works because this is the first test to run; later ones do request
    // /d.xml.
    QCOMPARE(m_server.hits("/d.xml"), 0); // disabled

    QVERIFY(QFile::exists(base() + "data/" + kGuids[0] + ".xml"));
    // Beta's failed download must not leave an empty store behind.
    QVERIFY(!QFile::exists(base() + "data/" + kGuids[1] + ".xml"));
    QVERIFY(QFile::exists(base() + "data/" + kGuids[2] + ".xml"));
    QVERIFY(!QFile::exists(base() + "data/" + kGuids[3] + ".xml"));
    const QByteArray store = TestFolders::readFile(base() + "data/" + kGuids[0] + ".xml");
    QVERIFY(store.contains("<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>"));
    QVERIFY(store.contains("<unread>1</unread>"));

    // The tree file now carries lastupdate for the two channels that worked, and only for them.
    const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
    ChannelTree saved;
    QVERIFY(TreeFile(vault).load(base() + "data/tvChannels.xml", saved).ok);
    // The tool rewrites the tree file after its run, and the failed and disabled channels must
    // still be in it.
    QCOMPARE(saved.records().size(), size_t(4));
    QVERIFY(saved.recordByGuid(kGuids[0])->lastupdate.isValid());
    QVERIFY(!saved.recordByGuid(kGuids[1])->lastupdate.isValid());
    QVERIFY(saved.recordByGuid(kGuids[2])->lastupdate.isValid());
    QVERIFY(!saved.recordByGuid(kGuids[3])->lastupdate.isValid());

    // A second run with every channel working exits 0.
    writeTree({{"Alfa", "/a.xml"}, {"Gamma", "/c.xml"}});
    const SyncToolRun again = runTool({"--base", base()});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out.split('\n', Qt::SkipEmptyParts), (QStringList{"Uaktualniono Alfa", "Uaktualniono Gamma"}));
}

void TestSyncTool::downloadsAtOnceComeFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: no settings file
    QTest::addColumn<int>("atOnce");

    QTest::newRow("no-settings-file-downloads-all-four-at-once") << QByteArray() << 4;
    QTest::newRow("one-downloads-one-at-a-time") << QByteArray("[config]\r\nseDownloadsAhead=1\r\n") << 1;
    QTest::newRow("three") << QByteArray("[config]\r\nseDownloadsAhead=3\r\n") << 3;
    QTest::newRow("zero-is-taken-as-one") << QByteArray("[config]\r\nseDownloadsAhead=0\r\n") << 1;
}

// Every answer is held back 300 ms, so downloads started together overlap at the server, and its
// peak of open connections equals the number running at once. With the setting at 3, three overlap
// and the fourth starts when one has ended, so the peak stays 3.
void TestSyncTool::downloadsAtOnceComeFromTheSettings()
{
    QFETCH(QByteArray, config);
    QFETCH(int, atOnce);

    for (const char* path : {"/late1.xml", "/late2.xml", "/late3.xml", "/late4.xml"}) {
        HttpTestServer::Endpoint late = HttpTestServer::ok(kFeed);
        late.latencyMs = 300;
        m_server.setEndpoint(QString::fromLatin1(path), late);
    }
    writeTree({{"Alfa", "/late1.xml"}, {"Beta", "/late2.xml"}, {"Gamma", "/late3.xml"}, {"Delta", "/late4.xml"}});
    const QString configPath = base() + "data/config.ini";
    // A settings file from the row before would otherwise decide the result, above all in the row
    // that expects none.
    QFile::remove(configPath);
    if (!config.isEmpty())
        QVERIFY(TestFolders::writeFile(configPath, config));
    // The peak only grows until it is reset: the 4 reached in the first row would hide the 1
    // expected in the second.
    m_server.resetPeakConnections();

    const SyncToolRun run = runTool({"--base", base()});

    QCOMPARE(run.exitCode, 0);
    // The lines come in tree order whatever the number of downloads at once.
    QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts),
             (QStringList{"Uaktualniono Alfa", "Uaktualniono Beta", "Uaktualniono Gamma", "Uaktualniono Delta"}));
    QCOMPARE(m_server.peakConnections(), atOnce);
    QFile::remove(configPath);
}

// Covers what is remembered between runs. Alfa's wait is recorded by a synchronizer in this
// process and must be kept by the tool; Beta's ETag is recorded by the tool's first run and must
// be sent by its second.
void TestSyncTool::keepsToTheServersWaitAndAsksConditionally()
{
    HttpTestServer::Endpoint busy = HttpTestServer::status(429, "Too Many Requests");
    busy.headers.append({QByteArray("Retry-After"), QByteArray("3600")});
    m_server.setEndpoint("/busy.xml", busy);
    HttpTestServer::Endpoint guarded = HttpTestServer::ok(kFeed);
    guarded.etag = "\"g1\"";
    guarded.refuseUserAgent = "Indy Library"; // as server block lists answer the old client name
    m_server.setEndpoint("/guarded.xml", guarded);
    writeTree({{"Alfa", "/busy.xml"}, {"Beta", "/guarded.xml"}});

    // The window synchronised Alfa by hand and its server asked to come back in an hour.
    {
        // These objects are gone before the tool starts, so it can learn of the wait only from
        // what was written to the data folder.
        SyncReport report;
        Downloader downloader(&report);
        ChannelSynchronizer window(BaseFolder(base()), downloader, report);
        TtvChannel record;
        record.url = m_server.url("/busy.xml");
        // The wait is filed under the GUID, so this must be the one writeTree() gave to Alfa.
        record.GUID = kGuids[0];
        QCOMPARE(window.SyncChannel(record, "Alfa"), -1);
    }
    const QDateTime notBefore = HttpValidators(base() + "data").entry(kGuids[0]).notBefore;
    QVERIFY(notBefore.isValid());
    const QStringList expected{"Pominięto Alfa do " + retryafter::localText(notBefore) + " na prośbę serwera",
                               "Uaktualniono Beta"};
    // Forgets the request just made to /busy.xml; the checks below expect no hit there and one
    // request in all.
    m_server.clearRequests();

    const SyncToolRun first = runTool({"--base", base()});

    // A channel skipped at its server's request does not count as a failure.
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.out.split('\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(m_server.hits("/busy.xml"), 0);
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(m_server.requests().constFirst().header("User-Agent"), Downloader::defaultUserAgent().toUtf8());
    // No ETag is known for Beta yet, so the first request has to be unconditional.
    QVERIFY(!m_server.requests().constFirst().hasHeader("If-None-Match"));
    const QString store = base() + "data/" + kGuids[1] + ".xml";
    const QByteArray stored = TestFolders::readFile(store);

    // The next run asks Beta's server whether anything changed, under the name the settings give.
    const QString configPath = base() + "data/config.ini";
    QVERIFY(TestFolders::writeFile(configPath, "[config]\r\nseUserAgent=Czytnik-testowy/1.0\r\n"));
    // Read beforehand because the server's count of 304 answers is compared by its growth.
    const int notModified = m_server.notModifiedAnswers();

    const SyncToolRun second = runTool({"--base", base()});

    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.out.split('\n', Qt::SkipEmptyParts), (QStringList{expected.constFirst(), "Bez zmian: Beta"}));
    // Both since clearRequests(), one from each run, and both for Beta.
    QCOMPARE(m_server.requests().size(), 2);
    QCOMPARE(m_server.requests().constLast().header("User-Agent"), QByteArray("Czytnik-testowy/1.0"));
    QCOMPARE(m_server.requests().constLast().header("If-None-Match"), QByteArray("\"g1\""));
    QCOMPARE(m_server.notModifiedAnswers(), notModified + 1);
    // A 304 answer leaves the store as it was, byte for byte.
    QCOMPARE(TestFolders::readFile(store), stored);
    QFile::remove(configPath);
    // The file still holds an hour's wait under kGuids[0], the GUID later tests give to their
    // first channel.
    QFile::remove(base() + "data/validators.ini");
}

void TestSyncTool::hostileServerCostsOnlyItsOwnChannel()
{
    // Header lines without end (for at most 20 s) from the first channel's server; the others
    // are on servers of their own, on other ports of 127.0.0.1.
    HttpTestServer hostile;
    HttpTestServer::Endpoint header;
    // Header data comes in 64 KB pieces that never complete the header, so the tool has to give up
    // on this answer by itself.
    header.headerChunk = 64 * 1024;
    header.streamForMs = 20000;
    hostile.setEndpoint("/feed", header);
    QList<std::pair<QString, QString>> channels{{"Alfa", hostile.url("/feed")}};
    // The servers have to live until the tool has finished, since the channels' addresses lead to
    // their ports.
    std::vector<std::unique_ptr<HttpTestServer>> healthy;
    for (const char* name : {"Beta", "Gamma", "Delta"}) {
        healthy.push_back(std::make_unique<HttpTestServer>());
        HttpTestServer::Endpoint late = HttpTestServer::ok(kFeed);
        // The server was added just above, so size() is already 1 for Beta: the delays are 300,
        // 600 and 900 ms, and the healthy answers arrive one after another.
        late.latencyMs = 300 * int(healthy.size());
        healthy.back()->setEndpoint("/feed", late);
        channels.append({QString::fromLatin1(name), healthy.back()->url("/feed")});
    }
    writeTree(channels);
    // Without this, stores from earlier tests would satisfy the checks for Beta, Gamma and Delta
    // and break the one for Alfa.
    for (const char* guid : kGuids)
        QFile::remove(base() + "data/" + guid + ".xml"); // left by the tests before

    const SyncToolRun run = runTool({"--base", base()});

    QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts),
             (QStringList{"Nie można pobrać nowych nagłówków z Alfa", "Uaktualniono Beta", "Uaktualniono Gamma",
                          "Uaktualniono Delta"}));
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!QFile::exists(base() + "data/" + kGuids[0] + ".xml"));
    for (int i = 1; i < 4; ++i)
        QVERIFY(QFile::exists(base() + "data/" + kGuids[i] + ".xml"));
}

// --due: the channels whose own interval, or the settings' one, has passed since lastupdate,
// and those never synchronised; periodic synchronisation being off in the window changes nothing.
void TestSyncTool::dueTakesOnlyChannelsWhoseIntervalHasPassed()
{
    QDir().mkpath(base() + "data");
    QDir().mkpath(base() + "temp");
    // The 30 is in minutes and applies to channels that have no interval of their own.
    QVERIFY(TestFolders::writeFile(base() + "data/config.ini", "[config]\r\ncbUpdates=0\r\nseInterval=30\r\n"));
    m_server.setEndpoint("/e.xml", HttpTestServer::ok(kFeed));
    const QDateTime now = QDateTime::currentDateTime();
    struct Channel
    {
        const char* name;
        const char* path;
        // Minutes; 0 means the interval from the settings.
        int interval;
        qint64 sinceLast; // seconds; -1: never synchronised
    };
    // Nowy was never synchronised, so it is due. Tygodnik has waited 2880 of its 10080 minutes and
    // Świeży 10 of the settings' 30, so neither is. Dawny has waited 120 of 30 minutes and is due.
    const Channel channels[] = {{"Nowy", "/a.xml", 0, -1},
                                {"Tygodnik", "/c.xml", 7 * 24 * 60, 2 * 86400},
                                {"Świeży", "/d.xml", 0, 10 * 60},
                                {"Dawny", "/e.xml", 0, 2 * 3600}};
    const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
    ChannelTree tree;
    int i = 0;
    for (const Channel& channel : channels) {
        auto record = std::make_unique<TtvChannel>();
        record->url = m_server.url(channel.path);
        record->GUID = kGuids[i++];
        record->enabled = true;
        record->updateInterval = channel.interval;
        if (channel.sinceLast >= 0)
            record->lastupdate = now.addSecs(-channel.sinceLast);
        tree.addChannel(tree.root(), QString::fromUtf8(channel.name), std::move(record));
    }
    QVERIFY(TreeFile(vault).save(base() + "data/tvChannels.xml", tree));
    // Earlier tests have already requested some of these addresses, so the checks use growth over
    // the counts read before the first run.
    const auto hits = [this] {
        return QList<int>{m_server.hits("/a.xml"), m_server.hits("/c.xml"), m_server.hits("/d.xml"),
                          m_server.hits("/e.xml")};
    };
    const QList<int> before = hits();

    const SyncToolRun due = runTool({"--base", base(), "--due"});

    QCOMPARE(due.exitCode, 0);
    QCOMPARE(due.out.split('\n', Qt::SkipEmptyParts), (QStringList{"Uaktualniono Nowy", "Uaktualniono Dawny"}));
    QCOMPARE(hits(), (QList<int>{before[0] + 1, before[1], before[2], before[3] + 1}));
    ChannelTree saved;
    QVERIFY(TreeFile(vault).load(base() + "data/tvChannels.xml", saved).ok);
    // Saving lastupdate for two channels must not lose the interval of a channel that was passed
    // over.
    QCOMPARE(saved.recordByGuid(kGuids[1])->updateInterval, 7 * 24 * 60);

    // Just synchronised, nothing is due: no request, no line.
    const SyncToolRun again = runTool({"--base", base(), "--due"});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, QString());
    QCOMPARE(hits(), (QList<int>{before[0] + 1, before[1], before[2], before[3] + 1}));

    // Without it, every enabled channel.
    const SyncToolRun all = runTool({"--base", base()});
    QCOMPARE(all.exitCode, 0);
    // Nowy and Dawny were fetched by the first --due run and again here, hence 2; the other two
    // are fetched for the first time.
    QCOMPARE(hits(), (QList<int>{before[0] + 2, before[1] + 1, before[2] + 1, before[3] + 2}));
}

void TestSyncTool::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("helpOn"); // "out", "err", or an option the help on standard output names
    QTest::newRow("help") << QStringList{"--help"} << 0 << "out";
    QTest::newRow("short-help") << QStringList{"-h"} << 0 << "out";
    QTest::newRow("unknown-option") << QStringList{"--bogus"} << 2 << "err";
    QTest::newRow("base-without-folder") << QStringList{"--base"} << 2 << "err";
    QTest::newRow("help-tells-of-due") << QStringList{"--help"} << 0 << "--due";
}

void TestSyncTool::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, helpOn);

    // No row names a base folder, so help and usage errors have to be dealt with without one.
    const SyncToolRun run = runTool(arguments);

    QCOMPARE(run.exitCode, exitCode);
    // A row that names an option also looks on standard output, as only "err" selects the other
    // stream.
    QVERIFY((helpOn == "err" ? run.err : run.out).contains("Użycie: feedwatch-sync"));
    // The spaces around the name keep it from matching as part of a longer option.
    if (helpOn.startsWith("--"))
        QVERIFY(run.out.contains("  " + helpOn + " "));
}

// The lock is held by this process until the end of the test, so the tool meets a folder in use.
// It must stop before sending any request.
void TestSyncTool::refusesBaseFolderInUse()
{
    writeTree({{"Alfa", "/a.xml"}});
    BaseFolderLock feedwatch(base());
    QVERIFY(feedwatch.tryLock());
    const int hitsBefore = m_server.hits("/a.xml");

    const SyncToolRun run = runTool({"--base", base()});

    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.err.contains("Newsling"));
    QCOMPARE(m_server.hits("/a.xml"), hitsBefore);
}

void TestSyncTool::lockThatCannotBeWrittenIsNoBusyFolder()
{
    writeTree({{"Alfa", "/a.xml"}});
    const int hitsBefore = m_server.hits("/a.xml");

    // With a size limit of 0 the tool cannot write its lock file. That must give 4 and not 3, or
    // the user would look for another program holding the folder.
    const SyncToolRun run = runTool({"--base", base()}, 0);

    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains("Nie można zapisać pliku blokady"), qPrintable(run.err));
    QCOMPARE(m_server.hits("/a.xml"), hitsBefore);
}

void TestSyncTool::lockPathThatIsAFolderIsSaidSo()
{
    writeTree({{"Alfa", "/a.xml"}});
    const QString lockPath = base() + BaseFolderLock::lockFileName();
    // This succeeds only if no lock file was left at this path by an earlier run.
    QVERIFY(QDir().mkdir(lockPath));
    const int hitsBefore = m_server.hits("/a.xml");

    const SyncToolRun run = runTool({"--base", base()});

    QCOMPARE(run.exitCode, 4);
    QVERIFY2(run.err.contains("W miejscu pliku blokady " + QDir::toNativeSeparators(lockPath) + " jest folder"),
             qPrintable(run.err));
    QCOMPARE(m_server.hits("/a.xml"), hitsBefore);
    // rmdir removes an empty folder only, so this also shows that the tool put nothing inside, and
    // it frees the path for the tests that follow.
    QVERIFY(QDir().rmdir(lockPath));
}

void TestSyncTool::unreadableTreeFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason"); // after the path in the message
    QTest::newRow("not-well-formed") << QByteArray("<tree><treenodes>") << QString();
    QByteArray deep = "<tree><treenodes><node><name>R</name><type>0</type></node>";
    // Each group names the one before it as its parent: level 0 hangs on R, node 0, level 1 on the
    // first G, node 1, and so on. The loop includes MaxDepth itself, so the chain goes past the
    // limit.
    for (int level = 0; level <= TreeFile::MaxDepth; ++level)
        deep += "<node><name>G</name><type>0</type><parent>" + QByteArray::number(level) + "</parent></node>";
    QTest::newRow("groups-nested-too-deep")
        << deep + "</treenodes></tree>" << QStringLiteral(": grupy są w nim zagnieżdżone na ponad 1000 poziomach");
}

void TestSyncTool::unreadableTreeFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    // Creates the folders and a valid tree first; the next write replaces just the tree file.
    writeTree({{"Alfa", "/a.xml"}});
    const QString treePath = base() + "data/tvChannels.xml";
    QVERIFY(TestFolders::writeFile(treePath, contents));

    const SyncToolRun run = runTool({"--base", base()});

    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    // An exact match, so nothing else may appear on standard error. Passing both values in one
    // arg() call keeps a percent sign in the path from being taken as a placeholder.
    QCOMPARE(run.err, QStringLiteral("Nie można odczytać listy kanałów %1%2.\n").arg(treePath, reason));
    // The tool leaves the broken file for Feedwatch to recover.
    QCOMPARE(TestFolders::readFile(treePath), contents);
}

QTEST_GUILESS_MAIN(TestSyncTool)
#include "tst_synctool.moc"
