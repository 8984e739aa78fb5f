#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "SyncReport.h"
#include "TestFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

// Items are numbered from first, so raising it by one moves the window: 5 items from 0 are 0 to 4,
// and from 1 are 1 to 5. Merged one after the other, only number 5 is new.
QByteArray feedOf(const QString& channel, int items, int first = 0)
{
    QByteArray feed =
        "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>" + channel.toUtf8() + "</title>\n";
    for (int i = first; i < first + items; ++i)
        feed += "<item><title>" + channel.toUtf8() + " " + QByteArray::number(i) +
                "</title><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n";
    return feed + "</channel></rss>\n";
}

QString guidOf(int i)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0'));
}

// Each item gets a new GUID at every merge: the rest of a store must match byte for byte.
QByteArray withoutGuids(QByteArray store)
{
    // The pattern stops at the next quote, so each attribute is emptied separately and the text
    // between two of them is still compared. Being static, it is compiled once for all stores.
    static const QRegularExpression guid(QStringLiteral("GUID=\"[^\"]*\""));
    return QString::fromUtf8(store).replace(guid, QStringLiteral("GUID=\"\"")).toUtf8();
}

// What a sync-all leaves behind, for comparing two runs.
struct Outcome
{
    std::map<QString, QByteArray> stores; // by GUID, GUID attributes masked
    QStringList lines;                    // text and kind, in order
    QStringList newTitles;
    QStringList newChannels;
    int newItemCount = 0;
    QList<bool> updated; // lastupdate set, per channel in tree order
    int failed = 0;
    // Meant to differ between the two runs: it shows that one of them really did download ahead.
    // It is checked by itself, apart from the fields that must be equal.
    int requestsBeforeFirstMerged = 0;

    bool operator==(const Outcome&) const = default;
};

} // namespace

// A sync-all that keeps the next feeds downloading against one download at a time.
class TestSyncAhead : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aheadWritesWhatOneAtATimeWrites();
    void readMarksAreTakenAtTheChannelsTurn();
    void cancelDropsTheDownloadsAheadAtOnce();
    void channelSyncedByHandTakesItsDownloadAhead();
    void downloadsAheadIsHeldToItsRange();
    void hostileServerCostsOnlyItsOwnChannel_data();
    void hostileServerCostsOnlyItsOwnChannel();

private:
    // Members are destroyed from last to first, so the synchronizer goes before the downloader,
    // report and base folder it refers to. As each sits behind a pointer, returning a Setup by
    // value leaves those references valid.
    struct Setup
    {
        std::unique_ptr<BaseFolder> base;
        std::unique_ptr<SyncReport> report;
        std::unique_ptr<Downloader> downloader;
        std::unique_ptr<ChannelSynchronizer> sync;
    };
    Setup makeSetup(const QString& name, int ahead);
    void buildTree(ChannelTree& tree);
    Outcome runAll(Setup& setup, ChannelTree& tree);
    void setFeeds(int round);

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<HttpTestServer> m_server;
};

void TestSyncAhead::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_server = std::make_unique<HttpTestServer>();
    QVERIFY(m_server->isListening());
}

// A test's Setup is a local variable and is already destroyed here, so no download is running when
// the server and then the folders go.
void TestSyncAhead::cleanup()
{
    m_server.reset();
    m_folders.reset();
}

TestSyncAhead::Setup TestSyncAhead::makeSetup(const QString& name, int ahead)
{
    Setup setup;
    setup.base = std::make_unique<BaseFolder>(m_folders->root() + name);
    QDir().mkpath(setup.base->data());
    QDir().mkpath(setup.base->temp());
    setup.report = std::make_unique<SyncReport>();
    setup.downloader = std::make_unique<Downloader>(setup.report.get());
    setup.downloader->setReadTimeout(1500); // the stalling feed times out soon
    setup.sync = std::make_unique<ChannelSynchronizer>(*setup.base, *setup.downloader, *setup.report);
    setup.sync->setDownloadsAhead(ahead);
    // Items that leave a feed are marked with the moment: the same in both runs.
    setup.sync->setClock([] { return QDateTime(QDate(2027, 1, 5), QTime(6, 0), Qt::UTC); });
    return setup;
}

// Latencies chosen so the downloads end in another order than the tree's.
void TestSyncAhead::setFeeds(int round)
{
    auto feed = [&](const char* path, const QString& channel, int items, int latency) {
        HttpTestServer::Endpoint endpoint = HttpTestServer::ok(feedOf(channel, items, round));
        endpoint.latencyMs = latency;
        m_server->setEndpoint(QString::fromLatin1(path), endpoint);
    };
    // The first channel has the longest latency of the feeds that answer properly, so later ones
    // finish while it is still awaited and have to be held until their turn.
    feed("/alfa", "Alfa", 5, 600);
    feed("/beta", "Beta", 4, 0);
    feed("/gamma", "Gamma", 3, 0);
    feed("/eta", "Eta", 6, 250);
    feed("/theta", "Theta", 12, 0);
    feed("/iota", "Iota", 2, 100);
    HttpTestServer::Endpoint stall = HttpTestServer::ok(feedOf("Epsilon", 2));
    // Never finishes its answer; only the downloader's read timeout ends it.
    stall.stallMs = HttpTestServer::StallForever;
    m_server->setEndpoint("/stall", stall);
    // Sent with a success status, so the download works and the failure comes when the content is
    // read.
    HttpTestServer::Endpoint bad = HttpTestServer::ok("To nie jest XML <<<");
    bad.latencyMs = 50;
    m_server->setEndpoint("/bad", bad);
}

// Numbers the channels from 1 in the order they are added. Two trees built this way get the same
// GUIDs, which lets their stores be matched by GUID. Nested groups, a disabled channel and three
// failing ones lie between the good ones, so the look-ahead has to get past each of them.
void TestSyncAhead::buildTree(ChannelTree& tree)
{
    int guid = 0;
    auto channel = [&](ChannelNode* parent, const QString& name, const QString& path, bool enabled = true) {
        auto record = std::make_unique<TtvChannel>();
        record->url = m_server->url(path);
        record->GUID = guidOf(++guid);
        record->enabled = enabled;
        record->alerts = true;
        tree.addChannel(parent, name, std::move(record));
    };
    channel(tree.root(), "Alfa", "/alfa");
    ChannelNode* group = tree.addGroup(tree.root(), "Grupa");
    channel(group, "Beta", "/beta");
    channel(group, "Gamma", "/gamma", false);
    channel(group, "Delta", "/missing"); // 404
    ChannelNode* inner = tree.addGroup(group, "Podgrupa");
    channel(inner, "Epsilon", "/stall");
    channel(inner, "Zeta", "/bad");
    channel(tree.root(), "Eta", "/eta");
    channel(tree.root(), "Theta", "/theta");
    channel(tree.root(), "Iota", "/iota");
}

// Runs one sync-all and gathers everything to be compared. Report, new items and recorded requests
// are cleared first, because the setup and the server are used again in the next round.
Outcome TestSyncAhead::runAll(Setup& setup, ChannelTree& tree)
{
    Outcome outcome;
    setup.report->clear();
    setup.sync->resetNewItems();
    m_server->clearRequests();
    // Stays -1 if the first channel's position is never reported, which then fails the check on
    // this number.
    int firstMerged = -1;
    // The position the progress callback gets once the first channel is done. It relies on the
    // root's first child being a channel and not a group.
    const int firstChannel = tree.treeIndex(tree.root()->children().front().get()) + 1;
    // The empty argument is the cancel check, so this run is never cancelled. At the callback, the
    // number of requests shows how many downloads were started before the first merge.
    const SyncAllResult result = syncAllChannels(tree, *setup.sync, *setup.report, {}, [&](int position) {
        if (position == firstChannel)
            firstMerged = static_cast<int>(m_server->requests().size());
    });
    outcome.failed = result.failed;
    outcome.requestsBeforeFirstMerged = firstMerged;
    // The kind is put in front as a number, so an error and a notice with the same words still
    // differ.
    for (const ReportLine& line : setup.report->lines())
        outcome.lines << QStringLiteral("%1 %2").arg(int(line.kind)).arg(line.text);
    outcome.newTitles = setup.sync->newItemTitles();
    outcome.newChannels = setup.sync->newItemChannels();
    outcome.newItemCount = setup.sync->newItemCount();
    for (ChannelNode* node : tree.treeOrder()) {
        if (!node->isChannel())
            continue;
        outcome.updated << node->record()->lastupdate.isValid();
        const QString store = setup.sync->storePath(*node->record());
        // A channel without a store gets no entry, so the number of entries also tells whether
        // both runs created the same files.
        if (QFile::exists(store))
            outcome.stores[node->record()->GUID] = withoutGuids(TestFolders::readFile(store));
    }
    // Nothing of a download is left in the temp folder but what a failed merge leaves there.
    return outcome;
}

void TestSyncAhead::aheadWritesWhatOneAtATimeWrites()
{
    Setup one = makeSetup("one", 1);
    Setup ahead = makeSetup("ahead", 8);
    ChannelTree oneTree;
    ChannelTree aheadTree;
    buildTree(oneTree);
    buildTree(aheadTree);

    // Two rounds: the second merges new items into the stores of the first.
    for (int round = 0; round < 2; ++round) {
        setFeeds(round);
        const Outcome expected = runAll(one, oneTree);
        // The one-at-a-time run fetched only the first feed before its merge; the other fetched
        // as many as the host takes at once (and the rest of the eight when the quick ones ended).
        QCOMPARE(expected.requestsBeforeFirstMerged, 1);
        const Outcome outcome = runAll(ahead, aheadTree);
        QVERIFY2(outcome.requestsBeforeFirstMerged >= Downloader::MaxConnectionsPerHost,
                 qPrintable(QString::number(outcome.requestsBeforeFirstMerged)));
        QCOMPARE(m_server->hits("/gamma"), 0);

        QCOMPARE(outcome.lines.join(u'\n'), expected.lines.join(u'\n'));
        QCOMPARE(outcome.newTitles, expected.newTitles);
        QCOMPARE(outcome.newChannels, expected.newChannels);
        QCOMPARE(outcome.newItemCount, expected.newItemCount);
        QCOMPARE(outcome.updated, expected.updated);
        QCOMPARE(outcome.failed, expected.failed);
        QCOMPARE(outcome.stores.size(), expected.stores.size());
        for (const auto& [guid, store] : expected.stores)
            QVERIFY2(outcome.stores.at(guid) == store, qPrintable(guid));
        QCOMPARE(ahead.sync->downloadsPending(), 0);
        // Twelve items of a first synchronisation announce nothing; then one new item, one notice.
        QCOMPARE(outcome.newChannels.count("Theta"), round);
    }
    // What the runs had to say, so the comparison above covers every kind of outcome.
    const QStringList lines = [&] {
        QStringList texts;
        for (const ReportLine& line : ahead.report->lines())
            texts << line.text;
        return texts;
    }();
    QCOMPARE(lines, (QStringList{"Uaktualniono Alfa", "Uaktualniono Beta",
                                 QStringLiteral("Niepoprawny adres URL (%1)").arg(m_server->url("/missing")),
                                 "Nie można pobrać nowych nagłówków z Delta",
                                 QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(m_server->url("/stall")),
                                 "Nie można pobrać nowych nagłówków z Epsilon", "Zły format kanału Zeta",
                                 "Uaktualniono Eta", "Uaktualniono Theta", "Uaktualniono Iota"}));
}

// The store must be read when the channel is merged, not when its download starts or ends.
// Otherwise a mark the user sets in between would be overwritten with the older state.
void TestSyncAhead::readMarksAreTakenAtTheChannelsTurn()
{
    Setup setup = makeSetup("marks", 8);
    ChannelTree tree;
    auto add = [&](const QString& name, const QString& path, int guid) {
        auto record = std::make_unique<TtvChannel>();
        record->url = m_server->url(path);
        record->GUID = guidOf(guid);
        record->enabled = true;
        return tree.addChannel(tree.root(), name, std::move(record))->record();
    };
    add("Wolny", "/slow", 1);
    const TtvChannel* quick = add("Szybki", "/quick", 2);
    m_server->setEndpoint("/slow", HttpTestServer::ok(feedOf("Wolny", 2)));
    m_server->setEndpoint("/quick", HttpTestServer::ok(feedOf("Szybki", 2)));
    // A first sync creates the stores, so there is an unread mark to change during the second.
    syncAllChannels(tree, *setup.sync, *setup.report);
    const QString quickStore = setup.sync->storePath(*quick);
    QCOMPARE(TestFolders::readFile(quickStore).count("<unread>1</unread>"), 2);

    // The quick feed is downloaded while the slow one waits; then its first item is marked
    // read on screen, before its turn comes.
    HttpTestServer::Endpoint slow = HttpTestServer::ok(feedOf("Wolny", 2));
    slow.latencyMs = 800;
    m_server->setEndpoint("/slow", slow);
    bool marked = false;
    // In the second sync the quick feed is requested while the slow one is pending and is answered
    // without delay. The mark is written 300 ms after that request, and the slow answer comes
    // after 800 ms, so the change falls between the quick feed's download and its turn.
    connect(m_server.get(), &HttpTestServer::requestReceived, this, [&](const HttpTestServer::Request& request) {
        if (request.path != QLatin1String("/quick"))
            return;
        QTimer::singleShot(300, this, [&] {
            QByteArray store = TestFolders::readFile(quickStore);
            // Changes the first mark only; 18 is the length of the text replaced, and the new text
            // is equally long.
            store.replace(store.indexOf("<unread>1</unread>"), 18, "<unread>0</unread>");
            marked = TestFolders::writeFile(quickStore, store);
        });
    });

    syncAllChannels(tree, *setup.sync, *setup.report);

    QVERIFY(marked);
    const QByteArray store = TestFolders::readFile(quickStore);
    // One item read and one unread: the mark came through the merge. A store loaded before the
    // change and written back later would show two unread.
    QCOMPARE(store.count("<unread>0</unread>"), 1);
    QCOMPARE(store.count("<unread>1</unread>"), 1);
}

// Eight downloads may be under way, the first channel's included: K0 to K7. Six get a connection
// and two wait for one, while K8 to K11 are not due yet. Cancelling must drop all but K0, which is
// still merged.
void TestSyncAhead::cancelDropsTheDownloadsAheadAtOnce()
{
    Setup setup = makeSetup("cancel", 8);
    ChannelTree tree;
    for (int i = 0; i < 12; ++i) {
        const QString path = QStringLiteral("/k%1").arg(i);
        HttpTestServer::Endpoint endpoint = HttpTestServer::ok(feedOf(QStringLiteral("K%1").arg(i), 2));
        endpoint.latencyMs = i == 0 ? 500 : 30000; // the feeds after the first answer only after the test
        m_server->setEndpoint(path, endpoint);
        auto record = std::make_unique<TtvChannel>();
        record->url = m_server->url(path);
        record->GUID = guidOf(i + 1);
        record->enabled = true;
        tree.addChannel(tree.root(), QStringLiteral("K%1").arg(i), std::move(record));
    }
    // Cancelled as soon as the first six requests are in (as many as one host gets at once),
    // while the first channel waits for its answer.
    bool cancel = false;
    connect(m_server.get(), &HttpTestServer::requestReceived, this, [&] {
        if (m_server->requests().size() == Downloader::MaxConnectionsPerHost)
            cancel = true;
    });
    const int firstChannel = tree.treeIndex(tree.root()->children().front().get()) + 1;
    // Starts at -1 so that a callback that never came is not taken for zero open connections.
    int openWhenFirstMerged = -1;
    QElapsedTimer clock;
    clock.start();

    const SyncAllResult result = syncAllChannels(
        tree, *setup.sync, *setup.report, [&] { return cancel; },
        [&](int position) {
            if (position == firstChannel)
                openWhenFirstMerged = m_server->openConnections();
        });

    QVERIFY(result.cancelled);
    // The channel whose turn it was is finished, not broken off: K0 counts as synchronised
    // although the cancel came while it was waiting.
    QCOMPARE(result.synchronised, 1);
    // The five downloads ahead were closed while the first channel still waited for its own, and
    // the two waiting for a connection never asked.
    QVERIFY2(openWhenFirstMerged >= 0 && openWhenFirstMerged <= 1, qPrintable(QString::number(openWhenFirstMerged)));
    // The other feeds take 30 seconds to answer, so ending within 15 proves that none was waited
    // for.
    QVERIFY2(clock.elapsed() < 15000, "the run waited for the downloads ahead");
    QStringList lines;
    for (const ReportLine& line : setup.report->lines())
        lines << line.text;
    QCOMPARE(lines.join(u'|'), QStringLiteral("Uaktualniono K0"));
    QCOMPARE(setup.sync->downloadsPending(), 0);
    // The server learns of closed connections through the event loop, so the count may need a
    // moment to reach zero.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 5000);
    // Leaves time for a queued download to send a late request; the count must still be six
    // afterwards.
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), Downloader::MaxConnectionsPerHost);
    // Nothing half-written is left of them.
    const QStringList temp = QDir(setup.base->temp()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(temp.isEmpty(), qPrintable(temp.join(u',')));
}

// SyncChannel has to take over a download already started for the same channel, but only if it was
// made for the address the record has now. The record belongs to no tree, as a GUID and an address
// are enough for this.
void TestSyncAhead::channelSyncedByHandTakesItsDownloadAhead()
{
    Setup setup = makeSetup("hand", 8);
    HttpTestServer::Endpoint first = HttpTestServer::ok(feedOf("Ręczny", 3));
    first.latencyMs = 300;
    m_server->setEndpoint("/first", first);
    m_server->setEndpoint("/second", HttpTestServer::ok(feedOf("Inny", 5)));
    TtvChannel record;
    record.GUID = guidOf(1);
    record.url = m_server->url("/first");

    setup.sync->downloadAhead(record);
    setup.sync->downloadAhead(record); // already on its way: no second request
    QCOMPARE(setup.sync->downloadsPending(), 1);
    // Waits for the running download, delayed by 300 ms, and merges its three items. The single
    // hit covers both calls above and this one.
    QCOMPARE(setup.sync->SyncChannel(record, "Ręczny"), 3);
    QCOMPARE(m_server->hits("/first"), 1);
    QCOMPARE(setup.sync->downloadsPending(), 0);

    // The address changed after its download started: that one is dropped, the new one fetched.
    setup.sync->downloadAhead(record);
    record.url = m_server->url("/second");
    // The store already holds three items from the first address, but none of these five titles,
    // so all five are new.
    QCOMPARE(setup.sync->SyncChannel(record, "Inny"), 5);
    QCOMPARE(m_server->hits("/second"), 1);
    QCOMPARE(setup.sync->downloadsPending(), 0);
    // A download dropped for an outdated address is not an error and leaves no line.
    QVERIFY(setup.report->lines().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->openConnections(), 0, 5000);
}

// Values out of range are moved to the nearest limit and not refused: 0 and -5 become 1, and
// 100000 becomes the maximum.
void TestSyncAhead::downloadsAheadIsHeldToItsRange()
{
    Setup setup = makeSetup("range", 1);
    SyncReport report;
    Downloader downloader(&report);
    // Built directly, because makeSetup sets the number itself and would hide the starting value.
    // A new synchronizer begins at 1; the default of 8 applies only once it is set, as in the last
    // step.
    ChannelSynchronizer fresh(*setup.base, downloader, report);
    QCOMPARE(fresh.downloadsAhead(), 1);
    fresh.setDownloadsAhead(0);
    QCOMPARE(fresh.downloadsAhead(), 1);
    fresh.setDownloadsAhead(-5);
    QCOMPARE(fresh.downloadsAhead(), 1);
    fresh.setDownloadsAhead(100000);
    QCOMPARE(fresh.downloadsAhead(), ChannelSynchronizer::MaxDownloadsAhead);
    fresh.setDownloadsAhead(ChannelSynchronizer::DefaultDownloadsAhead);
    QCOMPARE(fresh.downloadsAhead(), 8);
}

void TestSyncAhead::hostileServerCostsOnlyItsOwnChannel_data()
{
    QTest::addColumn<int>("ahead");

    QTest::newRow("one-download-at-a-time") << 1;
    QTest::newRow("downloads-ahead") << ChannelSynchronizer::DefaultDownloadsAhead;
}

void TestSyncAhead::hostileServerCostsOnlyItsOwnChannel()
{
    QFETCH(int, ahead);

    // The first channel's server sends header lines without end (for at most 20 s); the five
    // after it are on servers of their own, on other ports of 127.0.0.1.
    HttpTestServer hostile;
    HttpTestServer::Endpoint header;
    header.headerChunk = 64 * 1024;
    header.streamForMs = 20000;
    hostile.setEndpoint("/feed", header);
    std::vector<std::unique_ptr<HttpTestServer>> healthy;
    ChannelTree tree;
    auto addChannel = [&](const QString& name, const QString& url, int guid) {
        auto record = std::make_unique<TtvChannel>();
        record->url = url;
        record->GUID = guidOf(guid);
        record->enabled = true;
        tree.addChannel(tree.root(), name, std::move(record));
    };
    addChannel("Wrogi", hostile.url("/feed"), 1);
    QStringList expected{"0 Nie można pobrać nowych nagłówków z Wrogi"};
    for (int i = 0; i < 5; ++i) {
        healthy.push_back(std::make_unique<HttpTestServer>());
        HttpTestServer::Endpoint late = HttpTestServer::ok(feedOf(QStringLiteral("Zdrowy %1").arg(i), 2));
        late.latencyMs = 100 * (i + 1);
        healthy.back()->setEndpoint("/feed", late);
        addChannel(QStringLiteral("Zdrowy %1").arg(i), healthy.back()->url("/feed"), i + 2);
        expected << QStringLiteral("1 Uaktualniono Zdrowy %1").arg(i);
    }
    Setup setup = makeSetup("hostile", ahead);

    const Outcome outcome = runAll(setup, tree);

    QCOMPARE(outcome.lines, expected);
    QCOMPARE(outcome.failed, 1);
    QCOMPARE(outcome.updated, (QList<bool>{false, true, true, true, true, true}));
    QCOMPARE(outcome.stores.size(), size_t(5));
    QCOMPARE(hostile.hits("/feed"), 1);
}

QTEST_GUILESS_MAIN(TestSyncAhead)
#include "tst_syncahead.moc"
