/*
 * Runs a SyncSession against an in-process HTTP server and checks the exact sequence of signals it
 * sends. Before each test, init() builds the servers, folders and tree, then turns the session's
 * signals into text lines that the tests compare with expected lists. To act in the middle of a
 * run, a test hooks a callback to a request reaching the server or to a finished node, so the
 * callback executes while syncAll() is still on the stack. Requests that have to wait are checked
 * twice: nothing may have happened when syncAll() returns, and the follow-up must appear once the
 * event loop turns.
 */
#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "ReportTexts.h"
#include "SyncReport.h"
#include "SyncSession.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Items are numbered from 1 and carry nothing but a title, so a longer feed for the same channel
// repeats the earlier items: going from 2 to 3 items for Alfa adds just "Alfa 3".
QByteArray feedOf(const QString& channel, int items)
{
    QByteArray feed =
        "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>" + channel.toUtf8() + "</title>\n";
    for (int i = 1; i <= items; ++i)
        feed += "<item><title>" + channel.toUtf8() + " " + QByteArray::number(i) + "</title></item>\n";
    return feed + "</channel></rss>\n";
}

// The number is padded with zeros to the twelve digits of the last group, so guidOf(3) ends in
// 000000000003; listen() reads it back from there.
QString guidOf(int i)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0'));
}

} // namespace

// The session that owns whether a synchronisation runs: what it tells its listeners, in which
// order, and what it does with what it is asked while a sync-all runs.
class TestSyncSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void syncAllTellsItsSteps_data();
    void syncAllTellsItsSteps();
    void cancelStopsBeforeTheNextChannel();
    void secondSyncAllStartsAfresh();
    void requestsDuringASyncAll_data();
    void requestsDuringASyncAll();
    void channelByHandBetweenTwoChannelsOfASyncAll();

private:
    // Under the root (node 1): Alfa (2 items), a group, in it Beta disabled and Gamma (404), then
    // Delta (3 items, answered late); notices on for all.
    void buildTree();
    // Every signal of the session as a line of m_events.
    void listen();
    // Runs meanwhile once, at the first request whose path starts with the given one; set it up
    // before starting the run it should interrupt.
    void whenRequested(const QString& path, const std::function<void()>& meanwhile);

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<BaseFolder> m_base;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<Downloader> m_downloader;
    std::unique_ptr<ChannelSynchronizer> m_sync;
    std::unique_ptr<ChannelTree> m_tree;
    std::unique_ptr<SyncSession> m_session;
    // Tests compare whole stretches of this list, so an extra, lacking or misplaced signal fails
    // them.
    QStringList m_events;
};

// Qt Test calls this before every test function and every data row, so no store, hit count or
// pending request carries over. The order matters: each object is built from references or
// pointers to the ones before it.
void TestSyncSession::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_server = std::make_unique<HttpTestServer>();
    QVERIFY(m_server->isListening());
    m_base = std::make_unique<BaseFolder>(m_folders->root() + "base");
    QDir().mkpath(m_base->data());
    QDir().mkpath(m_base->temp());
    m_report = std::make_unique<SyncReport>();
    m_downloader = std::make_unique<Downloader>(m_report.get());
    m_sync = std::make_unique<ChannelSynchronizer>(*m_base, *m_downloader, *m_report);
    m_tree = std::make_unique<ChannelTree>();
    m_session = std::make_unique<SyncSession>(*m_tree, *m_sync, *m_report);
    // The test object itself lives through all tests, so events of the previous one would
    // otherwise still be here.
    m_events.clear();
    buildTree();
    listen();
}

// Users go before what they use: the session refers to the tree, the synchronizer and the report,
// the synchronizer to the downloader, and the downloader to the report. Resetting the session and
// the server also ends the connections the tests made to them, whose lambdas may refer to locals
// of a finished test.
void TestSyncSession::cleanup()
{
    m_session.reset();
    m_tree.reset();
    m_sync.reset();
    m_downloader.reset();
    m_report.reset();
    m_server.reset();
    m_folders.reset();
}

void TestSyncSession::buildTree()
{
    m_server->setEndpoint("/alfa", HttpTestServer::ok(feedOf("Alfa", 2)));
    // A sync-all passes over the disabled Beta; this feed is there for the test that synchronises
    // it by hand.
    m_server->setEndpoint("/beta", HttpTestServer::ok(feedOf("Beta", 1)));
    HttpTestServer::Endpoint late = HttpTestServer::ok(feedOf("Delta", 3));
    // The delay keeps the run waiting after the request for Delta has come in. Delta is also the
    // last channel, so what a test asks for at that moment can be followed only by the end of the
    // run.
    late.latencyMs = 200;
    m_server->setEndpoint("/delta", late);
    const auto channel = [this](ChannelNode* parent, int n, const QString& name, const QString& path, bool enabled) {
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guidOf(n);
        record->url = m_server->url(path);
        record->enabled = enabled;
        record->alerts = true;
        m_tree->addChannel(parent, name, std::move(record));
    };
    channel(m_tree->root(), 1, "Alfa", "/alfa", true);
    ChannelNode* group = m_tree->addGroup(m_tree->root(), "Grupa");
    channel(group, 2, "Beta", "/beta", false);
    channel(group, 3, "Gamma", "/missing", true);
    channel(m_tree->root(), 4, "Delta", "/delta", true);
}

void TestSyncSession::listen()
{
    connect(m_session.get(), &SyncSession::busyChanged, this,
            [this](bool busy) { m_events << QStringLiteral("busy %1").arg(busy); });
    connect(m_session.get(), &SyncSession::started, this, [this](int nodes, bool timed) {
        m_events << QStringLiteral("started %1 %2").arg(nodes).arg(timed ? "timed" : "user");
    });
    connect(m_session.get(), &SyncSession::channelDone, this, [this](const QString& guid, int newItems) {
        // The twelve digits start at index 25, after the opening brace, 20 hex digits and four
        // hyphens, so the GUID of Gamma becomes "channel 3 ...".
        m_events << QStringLiteral("channel %1 %2").arg(guid.mid(25, 12).toInt()).arg(newItems);
    });
    connect(m_session.get(), &SyncSession::nodeDone, this,
            [this](int position) { m_events << QStringLiteral("node %1").arg(position); });
    connect(m_session.get(), &SyncSession::finished, this, [this](const SyncAllResult& result, bool timed) {
        m_events << QStringLiteral("finished %1 synchronised %2 failed %3%4")
                        .arg(timed ? "timed" : "user")
                        .arg(result.synchronised)
                        .arg(result.failed)
                        .arg(result.cancelled ? " cancelled" : "");
    });
    connect(m_session.get(), &SyncSession::exitDue, this, [this] { m_events << QStringLiteral("exit"); });
    connect(m_session.get(), &SyncSession::showDue, this,
            [this](const QString& guid) { m_events << QStringLiteral("show %1").arg(guid.mid(25, 12).toInt()); });
}

void TestSyncSession::whenRequested(const QString& path, const std::function<void()>& meanwhile)
{
    // Shared because the flag has to outlive this call and be writable from a lambda that holds
    // its captures as const.
    auto done = std::make_shared<bool>(false);
    connect(m_server.get(), &HttpTestServer::requestReceived, this,
            [path, meanwhile, done](const HttpTestServer::Request& request) {
                // A later run requests the same path again. Without the flag, the timed run that
                // follows in requestsDuringASyncAll() would ask for yet another timed run when it
                // reaches Delta, and so on.
                if (*done || !request.path.startsWith(path))
                    return;
                *done = true;
                // The flag is set before this call, so a request that arrives while the callback
                // is working cannot start it a second time.
                meanwhile();
            });
}

// Busy first, then the run's size, each channel that took its turn before its node, the end,
// and free again; a timed run says so at both ends.
void TestSyncSession::syncAllTellsItsSteps_data()
{
    QTest::addColumn<bool>("timed");
    QTest::newRow("user") << false;
    QTest::newRow("timed") << true;
}

void TestSyncSession::syncAllTellsItsSteps()
{
    QFETCH(bool, timed);
    const QString by = timed ? "timed" : "user";
    QVERIFY(m_session->canSyncAll());

    const SyncAllResult result = m_session->syncAll(timed);

    QVERIFY(result.ran);
    // Nodes count from 1 in tree order: root, Alfa, the group, Beta, Gamma, Delta. The root, the
    // group and the disabled Beta give a node line but no channel line. Gamma reports -1 for its
    // failed download and counts both as synchronised and as failed, hence 3 and 1.
    QCOMPARE(m_events, (QStringList{"busy 1", "started 6 " + by, "node 1", "channel 1 2", "node 2", "node 3", "node 4",
                                    "channel 3 -1", "node 5", "channel 4 3", "node 6",
                                    "finished " + by + " synchronised 3 failed 1", "busy 0"}));
    QVERIFY(!m_session->busy());
    // Two items from Alfa and three from Delta; the failed Gamma adds nothing.
    QCOMPARE(m_sync->newItemCount(), 5);
    QVERIFY(m_sync->newItemChannels().isEmpty()); // first synchronisations: nothing announced
    QVERIFY(reportTexts(*m_report).contains("Uaktualniono Delta"));
}

// The channel at its turn finishes; no later channel takes one; every node still counts; the
// next sync-all is not cancelled.
void TestSyncSession::cancelStopsBeforeTheNextChannel()
{
    // The cancel arrives while Alfa waits for its answer, so Alfa still completes with its two
    // items, while Gamma and Delta get no turn.
    whenRequested("/alfa", [this] { m_session->requestCancel(); });

    const SyncAllResult cancelled = m_session->syncAll();

    QVERIFY(cancelled.cancelled);
    QCOMPARE(m_events, (QStringList{"busy 1", "started 6 user", "node 1", "channel 1 2", "node 2", "node 3", "node 4",
                                    "node 5", "node 6", "finished user synchronised 1 failed 0 cancelled", "busy 0"}));
    QCOMPARE(m_server->hits("/delta"), 0);
    QCOMPARE(reportTexts(*m_report), QStringList{"Uaktualniono Alfa"});

    m_events.clear();
    // Alfa is requested again here, but the hook has already fired, so a cancelled result could
    // only come from the first request still being in force.
    const SyncAllResult again = m_session->syncAll();
    QVERIFY(!again.cancelled);
    QCOMPARE(again.synchronised, 3);
    QCOMPARE(m_server->hits("/delta"), 1);
}

// A second run empties the report and the new-item lists of the first and tells everything again.
void TestSyncSession::secondSyncAllStartsAfresh()
{
    m_session->syncAll();
    m_server->setEndpoint("/alfa", HttpTestServer::ok(feedOf("Alfa", 3))); // one item more
    m_events.clear();

    const SyncAllResult second = m_session->syncAll();

    QCOMPARE(second.synchronised, 3);
    // Index 1 follows "busy 1"; value() gives an empty string for a short list, so the comparison
    // fails cleanly instead of reading past the end.
    QCOMPARE(m_events.value(1), QStringLiteral("started 6 user"));
    QVERIFY(m_events.contains("channel 1 1"));
    QVERIFY(m_events.contains("channel 4 0"));
    QCOMPARE(m_sync->newItemCount(), 1);
    QCOMPARE(m_sync->newItemTitles(), QStringList{"Alfa 3"});
    // A report that kept the lines of the first run would hold this text twice.
    QCOMPARE(reportTexts(*m_report).count("Uaktualniono Alfa"), 1);
}

// While a sync-all waits for a download: what is asked is refused, or waits for the run's end
// and then runs in a fixed order (an exit before anything else).
void TestSyncSession::requestsDuringASyncAll_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("after"); // the events after the run's "busy 0"
    QTest::addColumn<int>("alfaHits");
    QTest::newRow("sync-all-refused") << QStringList{"sync-all"} << QStringList{} << 1;
    QTest::newRow("channel-refused") << QStringList{"channel"} << QStringList{} << 1;
    QTest::newRow("timed-run-follows") << QStringList{"timed"}
                                       << QStringList{"busy 1", "started 6 timed",
                                                      "node 1", "channel 1 0",
                                                      "node 2", "node 3",
                                                      "node 4", "channel 3 -1",
                                                      "node 5", "channel 4 0",
                                                      "node 6", "finished timed synchronised 3 failed 1",
                                                      "busy 0"}
                                       << 2;
    QTest::newRow("show-follows") << QStringList{"show"} << QStringList{"show 3"} << 1;
    QTest::newRow("exit-comes-first-and-drops-the-rest")
        << QStringList{"show", "timed", "exit"} << QStringList{"exit"} << 1;
}

void TestSyncSession::requestsDuringASyncAll()
{
    QFETCH(QStringList, requests);
    QFETCH(QStringList, after);
    QFETCH(int, alfaHits);
    bool refused = false;
    whenRequested("/delta", [&] {
        // A failing check inside this lambda leaves only the lambda; the test is marked as failed,
        // but the run around it goes on.
        QVERIFY(m_session->busy());
        QVERIFY(!m_session->canSyncAll());
        QVERIFY(!m_session->canSyncChannel());
        for (const QString& request : requests) {
            if (request == "sync-all") {
                refused = !m_session->syncAll().ran;
            } else if (request == "channel") {
                ChannelNode* alfa = m_tree->nodeAt(1);
                // A failed download also gives -1, but Alfa's feed is available, and the hit count
                // of 1 at the end confirms that no second request was made.
                refused = m_session->syncChannel(*alfa->record(), alfa->name) == -1;
            } else if (request == "timed") {
                m_session->requestTimedRun();
            } else if (request == "show") {
                m_session->requestShow(guidOf(3));
            } else if (request == "exit") {
                m_session->requestExit();
            }
        }
    });

    m_session->syncAll();

    // The first "busy 0" belongs to the run started here; a timed run that follows adds its own
    // further on.
    const int end = static_cast<int>(m_events.indexOf("busy 0"));
    QVERIFY(end > 0);
    QCOMPARE(m_events.count("started 6 user"), 1);
    if (requests.contains("sync-all") || requests.contains("channel"))
        QVERIFY(refused);
    // What waited runs from the event loop, once the run has returned.
    QCOMPARE(m_events.mid(end + 1), QStringList{});
    if (!after.isEmpty())
        QTRY_COMPARE(m_events.mid(end + 1), after);
    else
        QTest::qWait(50);
    // After the plain wait this is the check that nothing came: a refused request must not be
    // carried out later either.
    QCOMPARE(m_events.mid(end + 1), after);
    QCOMPARE(m_server->hits("/alfa"), alfaHits);
    QVERIFY(!m_session->busy());
    QVERIFY(!m_session->exitPending());
    QVERIFY(!m_session->timedRunPending());
    QVERIFY(m_session->pendingShow().isEmpty());
}

// Only the channel-sync flag holds a channel by hand: once a channel of a sync-all has returned,
// the user may synchronise another (here the disabled Beta) before the run goes on.
void TestSyncSession::channelByHandBetweenTwoChannelsOfASyncAll()
{
    // -2 means not tried yet, since syncChannel() itself can return -1 as well as item counts from
    // 0 up.
    int byHand = -2;
    connect(m_session.get(), &SyncSession::nodeDone, this, [&](int position) {
        // Position 1 is the root, so Beta is synchronised before Alfa takes its turn.
        if (position != 1 || byHand != -2)
            return;
        QVERIFY(m_session->busy());
        QVERIFY(m_session->canSyncChannel());
        QVERIFY(!m_session->canSyncAll());
        // nodeAt() counts from 0 while nodeDone counts from 1, so Beta, the fourth node, is at 3.
        ChannelNode* beta = m_tree->nodeAt(3);
        byHand = m_session->syncChannel(*beta->record(), beta->name);
    });

    const SyncAllResult result = m_session->syncAll();

    QCOMPARE(byHand, 1);
    QCOMPARE(m_server->hits("/beta"), 1);
    QVERIFY(QFile::exists(m_base->dataFile(guidOf(2) + ".xml")));
    QCOMPARE(result.synchronised, 3); // the run went on with its own channels
    QCOMPARE(m_server->hits("/delta"), 1);
    // The synchronisation by hand ends inside the run and must not announce the session as free;
    // that comes once, when the whole run is over.
    QCOMPARE(m_events.count("busy 0"), 1);
    QVERIFY(!m_session->busy());
}

QTEST_MAIN(TestSyncSession)
#include "tst_syncsession.moc"
