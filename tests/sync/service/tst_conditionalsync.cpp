/*
 * Checks how syncs use what a server said earlier: the validators sent back as If-None-Match and
 * If-Modified-Since, and the wait asked for with Retry-After. Both are kept per channel GUID in
 * the data folder, so they outlast restart(), which replaces the report, downloader and
 * synchroniser but keeps folders, server and tree. Tests add channels to the tree, sync, change
 * the server's answer or the files, sync again, then look at the requests received, the report and
 * the stored entry. runAll() syncs the whole tree and skips a waiting channel; a direct
 * SyncChannel call stands for the user's own request and asks anyway.
 */
#include "ChannelSynchronizer.h"
#include "ChannelTree.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "HttpValidators.h"
#include "RetryAfter.h"
#include "SyncReport.h"
#include "TestFolders.h"
#include "TreeOperations.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

namespace {

// Compared byte for byte with what the client sends back, so a date that was parsed and written
// anew in another form would not pass.
const QByteArray kDate = "Tue, 10 Jun 2003 04:00:00 GMT";
const QByteArray kLaterDate = "Wed, 11 Jun 2003 04:00:00 GMT";

// Items are numbered from 0, so a longer feed contains the shorter one: going from 12 to 13 items
// adds just "A 12", which makes the number of new items predictable.
QByteArray feedOf(const QString& channel, int items)
{
    QByteArray feed =
        "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>" + channel.toUtf8() + "</title>\n";
    for (int i = 0; i < items; ++i)
        feed += "<item><title>" + channel.toUtf8() + " " + QByteArray::number(i) +
                "</title><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n";
    return feed + "</channel></rss>\n";
}

// Tests pass empty bytes for a validator the server does not give.
HttpTestServer::Endpoint feedEndpoint(const QString& channel, int items, const QByteArray& etag,
                                      const QByteArray& lastModified)
{
    HttpTestServer::Endpoint endpoint = HttpTestServer::ok(feedOf(channel, items));
    endpoint.etag = etag;
    endpoint.lastModified = lastModified;
    return endpoint;
}

// Takes the Retry-After value as it stands, seconds or an HTTP date. Meant for 429 and 503: a
// status other than 429 gets the reason phrase of 503.
HttpTestServer::Endpoint busyEndpoint(int status, const QByteArray& retryAfter)
{
    HttpTestServer::Endpoint endpoint =
        HttpTestServer::status(status, status == 429 ? "Too Many Requests" : "Service Unavailable");
    endpoint.headers.append({QByteArray("Retry-After"), retryAfter});
    return endpoint;
}

// Pads the number to twelve decimal digits, so 3 ends in 000000000003. Decimal digits are valid
// hexadecimal ones, which keeps the result a well-formed GUID.
QString guidOf(int i)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0'));
}

// Marks error lines with " [error]", so that comparing the texts checks the kind of each line too.
QStringList texts(const SyncReport& report)
{
    QStringList lines;
    for (const ReportLine& line : report.lines())
        lines << line.text + (line.kind == ReportKind::Error ? QStringLiteral(" [error]") : QString());
    return lines;
}

} // namespace

// Synchronisation with the server's help: conditional requests that leave an unchanged feed's
// store alone, and a server's "come back later" honoured by sync-alls across runs.
class TestConditionalSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unchangedFeedLeavesTheStoreAlone();
    void changedFeedReplacesStoreAndValidators();
    void oneValidatorOrAWeakOne_data();
    void oneValidatorOrAWeakOne();
    void fullDownloadWhenValidatorsDoNotHold_data();
    void fullDownloadWhenValidatorsDoNotHold();
    void comeBackLaterIsHonouredBySyncAllOnly_data();
    void comeBackLaterIsHonouredBySyncAllOnly();
    void waitIsHeldToADay();
    void downloadsAheadLeaveAWaitingChannelAlone();
    void storeFoundBrokenAtItsTurnIsFetchedWhole();

private:
    // The tree owns the record; the returned pointer is good for as long as the record stays in
    // m_tree.
    TtvChannel* addChannel(const QString& name, const QString& path);
    SyncAllResult runAll();
    // A new run of the program on the same folders.
    void restart();
    QString storeOf(const TtvChannel& record) const { return m_base->dataFile(record.GUID + ".xml"); }
    // Opens the data folder anew on each call, so tests see what was written to disk, not what the
    // synchroniser holds in memory.
    HttpValidators::Entry stored(const TtvChannel& record) const
    {
        return HttpValidators(m_base->data()).entry(record.GUID);
    }
    // Needs at least one request since the start or the last clearRequests(). The reference points
    // into the server's list, so read it before the next request arrives.
    const HttpTestServer::Request& lastRequest() const { return m_server->requests().constLast(); }

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<BaseFolder> m_base;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<Downloader> m_downloader;
    std::unique_ptr<ChannelSynchronizer> m_sync;
    std::unique_ptr<ChannelTree> m_tree;
};

void TestConditionalSync::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_base = std::make_unique<BaseFolder>(m_folders->root() + "base");
    QVERIFY(QDir().mkpath(m_base->data()));
    QVERIFY(QDir().mkpath(m_base->temp()));
    m_server = std::make_unique<HttpTestServer>();
    QVERIFY(m_server->isListening());
    // An empty tree also starts the GUIDs from 0 again, since addChannel() numbers them by the
    // records present.
    m_tree = std::make_unique<ChannelTree>();
    // The first run is set up by the same code as later ones, so both start from equal conditions.
    restart();
}

// The users go before what they use: synchroniser, downloader, report, then the server.
void TestConditionalSync::cleanup()
{
    m_sync.reset();
    m_downloader.reset();
    m_report.reset();
    m_server.reset();
}

void TestConditionalSync::restart()
{
    // Both go before m_report is assigned, which destroys the old report they were built on.
    m_sync.reset();
    m_downloader.reset();
    m_report = std::make_unique<SyncReport>();
    m_downloader = std::make_unique<Downloader>(m_report.get());
    m_sync = std::make_unique<ChannelSynchronizer>(*m_base, *m_downloader, *m_report);
}

TtvChannel* TestConditionalSync::addChannel(const QString& name, const QString& path)
{
    auto record = std::make_unique<TtvChannel>();
    record->url = m_server->url(path);
    // Unique as long as no record is taken out of the tree; the first channel gets number 0.
    record->GUID = guidOf(int(m_tree->records().size()));
    record->enabled = true;
    record->alerts = true;
    // Taken before the move, after which record is null.
    TtvChannel* kept = record.get();
    m_tree->addChannel(m_tree->root(), name, std::move(record));
    return kept;
}

// Clears the report and the new-item lists first, so that checks cover this run alone. The
// server's request counts go on adding up unless a test clears them.
SyncAllResult TestConditionalSync::runAll()
{
    m_report->clear();
    m_sync->resetNewItems();
    return syncAllChannels(*m_tree, *m_sync, *m_report);
}

void TestConditionalSync::unchangedFeedLeavesTheStoreAlone()
{
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 12, "\"a1\"", kDate));
    TtvChannel* record = addChannel("Kanał", "/a.xml");
    QCOMPARE(runAll().failed, 0);
    // Nothing is stored for the channel yet, so the first request must be unconditional.
    QVERIFY(!lastRequest().hasHeader("If-None-Match"));
    QVERIFY(!lastRequest().hasHeader("If-Modified-Since"));
    QCOMPARE(stored(*record).etag, QByteArray("\"a1\""));
    QCOMPARE(stored(*record).lastModified, kDate);

    // An item read since: the store the user has is what stays.
    QByteArray store = TestFolders::readFile(storeOf(*record));
    // The position is checked before use, because replace() needs a real one.
    const qsizetype unread = store.indexOf("<unread>1</unread>");
    QVERIFY(unread > 0);
    store.replace(unread, 18, "<unread>0</unread>");
    QVERIFY(TestFolders::writeFile(storeOf(*record), store));
    // Far in the past, so that the later lastupdate is clearly newer even though the two syncs are
    // moments apart.
    const QDateTime old(QDate(2001, 1, 1), QTime(12, 0));
    record->lastupdate = old;

    const SyncAllResult result = runAll();

    QCOMPARE(result.failed, 0);
    // One request per run: a "not modified" answer is not followed by a full download.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(lastRequest().header("If-None-Match"), QByteArray("\"a1\""));
    QCOMPARE(lastRequest().header("If-Modified-Since"), kDate);
    QCOMPARE(m_server->notModifiedAnswers(), 1);
    QCOMPARE(texts(*m_report), QStringList{"Bez zmian: Kanał"});
    // The store still has the item marked as read, so it was neither replaced nor merged again.
    QCOMPARE(TestFolders::readFile(storeOf(*record)), store);
    // An unchanged feed counts as a successful update, and the time moves forward.
    QVERIFY(record->lastupdate.isValid() && record->lastupdate > old);
    QCOMPARE(m_sync->newItemCount(), 0);
    QVERIFY(m_sync->newItemTitles().isEmpty());
    QVERIFY(!QFile::exists(m_base->tempFile(record->GUID + ".xml")));

    // By hand it is the same: the result counts no new item.
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 0);
    QCOMPARE(m_server->notModifiedAnswers(), 2);
    QCOMPARE(TestFolders::readFile(storeOf(*record)), store);
}

void TestConditionalSync::changedFeedReplacesStoreAndValidators()
{
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 12, "\"a1\"", kDate));
    TtvChannel* record = addChannel("Kanał", "/a.xml");
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 12);

    m_server->setEndpoint("/a.xml", feedEndpoint("A", 13, "\"a2\"", kLaterDate));
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 1);
    // The request carries the tag of the download before. It no longer matches the server's "a2",
    // so the whole feed comes back.
    QCOMPARE(lastRequest().header("If-None-Match"), QByteArray("\"a1\""));
    QCOMPARE(m_server->notModifiedAnswers(), 0);
    QVERIFY(TestFolders::readFile(storeOf(*record)).contains("<title>A 12</title>"));
    QCOMPARE(stored(*record).etag, QByteArray("\"a2\""));
    QCOMPARE(stored(*record).lastModified, kLaterDate);

    // The server that now sends no validators at all: none are kept, so none go back.
    HttpTestServer::Endpoint plain = HttpTestServer::ok(feedOf("A", 13));
    m_server->setEndpoint("/a.xml", plain);
    // The feed comes whole, but its 13 items are in the store already, so none is new. This answer
    // has no validators, and the stored pair must go with it; otherwise the next request would
    // send outdated ones.
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 0);
    QVERIFY(stored(*record).isEmpty());
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 0);
    QVERIFY(!lastRequest().hasHeader("If-None-Match"));
    QVERIFY(!lastRequest().hasHeader("If-Modified-Since"));
    // Direct SyncChannel calls that fetch the feed add no line; the "Uaktualniono" lines appear in
    // the runs through runAll().
    QVERIFY(m_report->lines().isEmpty());
}

void TestConditionalSync::oneValidatorOrAWeakOne_data()
{
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");

    QTest::newRow("etag-alone") << QByteArray("\"e\"") << QByteArray();
    // A weak tag has to go back with its W/ prefix, exactly as received.
    QTest::newRow("weak-etag-alone") << QByteArray("W/\"e\"") << QByteArray();
    QTest::newRow("last-modified-alone") << QByteArray() << kDate;
}

void TestConditionalSync::oneValidatorOrAWeakOne()
{
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 3, etag, lastModified));
    TtvChannel* record = addChannel("Kanał", "/a.xml");
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 3);
    const QByteArray store = TestFolders::readFile(storeOf(*record));

    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 0);

    // hasHeader() is checked besides the value, because a header sent empty is not the same as one
    // not sent at all.
    QCOMPARE(lastRequest().hasHeader("If-None-Match"), !etag.isEmpty());
    QCOMPARE(lastRequest().header("If-None-Match"), etag);
    QCOMPARE(lastRequest().hasHeader("If-Modified-Since"), !lastModified.isEmpty());
    QCOMPARE(lastRequest().header("If-Modified-Since"), lastModified);
    // One validator alone is enough to be told that nothing has changed.
    QCOMPARE(m_server->notModifiedAnswers(), 1);
    QCOMPARE(TestFolders::readFile(storeOf(*record)), store);
}

// The first three rows change what is asked for and leave the store intact; the other four take
// away the store or its items. In both cases the old validators must not be sent: a "not modified"
// answer would be about another request, or would leave the channel without its items.
void TestConditionalSync::fullDownloadWhenValidatorsDoNotHold_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("address-changed") << "address";
    QTest::newRow("credentials-added") << "credentials-added";
    QTest::newRow("password-changed") << "password";
    QTest::newRow("store-removed") << "store-removed";
    QTest::newRow("store-broken") << "store-broken";
    QTest::newRow("store-without-items") << "store-empty";
    QTest::newRow("channel-removed-and-added-again") << "channel-removed";
}

void TestConditionalSync::fullDownloadWhenValidatorsDoNotHold()
{
    QFETCH(QString, change);
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 3, "\"a1\"", kDate));
    TtvChannel* record = addChannel("Kanał", "/a.xml");
    // This row needs credentials from the first sync on, so that the password is the one thing
    // that changes.
    if (change == "password") {
        record->username = QStringLiteral("jan");
        record->password = QStringLiteral("stare hasło");
    }
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 3);
    QCOMPARE(stored(*record).etag, QByteArray("\"a1\""));

    if (change == "address") {
        // The same path with a query is a different address to the client, although the server
        // answers with the same feed.
        record->url = m_server->url("/a.xml?wersja=2");
    } else if (change == "credentials-added") {
        record->username = QStringLiteral("jan");
        record->password = QStringLiteral("hasło");
    } else if (change == "password") {
        record->password = QStringLiteral("nowe hasło");
    } else if (change == "store-removed") {
        QVERIFY(QFile::remove(storeOf(*record)));
    } else if (change == "store-broken") {
        // Cut off in the middle of an item, so it cannot be parsed to its end.
        QVERIFY(TestFolders::writeFile(storeOf(*record), "<rss version=\"2.0\"><channel><item><title>A"));
    } else if (change == "store-empty") {
        // Can be parsed, unlike the broken store, but a "not modified" answer would leave it
        // empty.
        QVERIFY(TestFolders::writeFile(storeOf(*record), "<rss version=\"2.0\"><channel/></rss>"));
    } else if (change == "channel-removed") {
        QVERIFY(treeops::deleteItemStore(m_base->data(), record->GUID));
        // Deleting a store also drops its validators, so a channel added again under the same GUID
        // starts anew.
        QVERIFY(stored(*record).isEmpty());
    }

    // Three where the store lost its items and they count as new again; 0 where the store still
    // has them, although the feed was downloaded whole.
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), change == "store-removed" || change == "store-broken" ||
                                                            change == "store-empty" || change == "channel-removed"
                                                        ? 3
                                                        : 0);

    QVERIFY(!lastRequest().hasHeader("If-None-Match"));
    QVERIFY(!lastRequest().hasHeader("If-Modified-Since"));
    QCOMPARE(m_server->notModifiedAnswers(), 0);
    // "A 2" is the last of the three items, so the whole feed reached the store.
    QVERIFY(TestFolders::readFile(storeOf(*record)).contains("<title>A 2</title>"));
    QVERIFY(m_report->lines().isEmpty());

    // Taken again for the channel as it is now, they go with its next request.
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), 0);
    QCOMPARE(lastRequest().header("If-None-Match"), QByteArray("\"a1\""));
    // The first "not modified" answer of this test: the validators were saved for the new address,
    // credentials or store.
    QCOMPARE(m_server->notModifiedAnswers(), 1);
}

// Each status comes with both forms of Retry-After. A date has to be worked out when the test
// runs, so those rows give an offset.
void TestConditionalSync::comeBackLaterIsHonouredBySyncAllOnly_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter"); // "+N": an HTTP date N seconds ahead
    QTest::addColumn<qint64>("wait");

    QTest::newRow("429-with-seconds") << 429 << QByteArray("3600") << qint64(3600);
    QTest::newRow("503-with-seconds") << 503 << QByteArray("120") << qint64(120);
    QTest::newRow("429-with-a-date") << 429 << QByteArray("+7200") << qint64(7200);
    QTest::newRow("503-with-a-date") << 503 << QByteArray("+600") << qint64(600);
}

void TestConditionalSync::comeBackLaterIsHonouredBySyncAllOnly()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, wait);

    // The moment the answer arrives is not known exactly; before and after enclose it, so the wait
    // is checked as a range.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    if (retryAfter.startsWith('+')) {
        // "+7200" loses its plus and is added to before. The C locale gives the English day and
        // month names HTTP dates require, and before is in UTC, which makes the literal GMT true.
        retryAfter = QLocale::c()
                         .toString(before.addSecs(retryAfter.mid(1).toLongLong()),
                                   QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                         .toLatin1();
    }
    m_server->setEndpoint("/a.xml", busyEndpoint(status, retryAfter));
    m_server->setEndpoint("/b.xml", feedEndpoint("B", 2, "\"b\"", {}));
    TtvChannel* busy = addChannel("Zajęty", "/a.xml");
    addChannel("Wolny", "/b.xml");

    SyncAllResult result = runAll();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QCOMPARE(result.failed, 1);
    // For a wait of 120 seconds this must lie between before + 118 and after + 120.
    const QDateTime notBefore = stored(*busy).notBefore;
    // A date is whole seconds, and so is its distance from the moment the answer came.
    QVERIFY2(notBefore >= before.addSecs(wait - 2) && notBefore <= after.addSecs(wait),
             qPrintable(notBefore.toString(Qt::ISODate)));
    // The report lines show local time, so the expected text is made from the stored moment by the
    // same function.
    const QString moment = retryafter::localText(notBefore);
    // The lines follow the order of the tree; the busy channel gives two, and the sync goes on to
    // the next channel.
    QCOMPARE(texts(*m_report),
             (QStringList{"Serwer prosi o ponowną próbę po " + moment + " (" + busy->url + ") [error]",
                          "Nie można pobrać nowych nagłówków z Zajęty [error]", "Uaktualniono Wolny"}));
    QVERIFY(!busy->lastupdate.isValid());

    // The next sync-all, and one of the next run of the program, leave it alone.
    for (int run = 0; run < 2; ++run) {
        // The first pass uses the synchroniser that received the answer; the second a new one,
        // which can know of the wait only from the data folder.
        result = runAll();
        // Still the one request from before: a skipped channel is not asked at all. It also counts
        // as skipped, not as failed.
        QCOMPARE(m_server->hits("/a.xml"), 1);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(result.failed, 0);
        QCOMPARE(result.synchronised, 1);
        QCOMPARE(texts(*m_report),
                 (QStringList{"Pominięto Zajęty do " + moment + " na prośbę serwera", "Bez zmian: Wolny"}));
        restart();
    }

    // The user's own request asks anyway; once it worked, the wait is over.
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 2, "\"a\"", {}));
    // SyncChannel does not hold back because of the wait, which still has most of its time to run
    // here.
    QCOMPARE(m_sync->SyncChannel(*busy, "Zajęty"), 2);
    QCOMPARE(m_server->hits("/a.xml"), 2);
    QVERIFY(!stored(*busy).notBefore.isValid());
    // Asked of the synchroniser as well as the file, so that neither still knows of the wait.
    QVERIFY(!m_sync->notBefore(*busy).isValid());
    result = runAll();
    // The busy answer, the user's request and this run make three: sync-all asks the channel
    // again.
    QCOMPARE(m_server->hits("/a.xml"), 3);
    QCOMPARE(texts(*m_report), (QStringList{"Bez zmian: Zajęty", "Bez zmian: Wolny"}));
}

void TestConditionalSync::waitIsHeldToADay()
{
    const qint64 day = 24 * 60 * 60;
    // 864000 seconds are ten days; what gets stored must be one day, 86400 seconds.
    m_server->setEndpoint("/a.xml", busyEndpoint(429, "864000"));
    TtvChannel* record = addChannel("Kanał", "/a.xml");

    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The sync fails, and yet the wait has to be written down.
    QCOMPARE(m_sync->SyncChannel(*record, "Kanał"), -1);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QDateTime notBefore = stored(*record).notBefore;
    QVERIFY2(notBefore >= before.addSecs(day - 1) && notBefore <= after.addSecs(day),
             qPrintable(notBefore.toString(Qt::ISODate)));

    // A time further ahead in the file (the clock was set back since) holds for a day at most.
    HttpValidators::Entry entry = stored(*record);
    // Changes the stored entry rather than making a new one, so that its other fields stay and the
    // time is the only difference.
    entry.notBefore = QDateTime::currentDateTimeUtc().addDays(30);
    QVERIFY(HttpValidators(m_base->data()).setEntry(record->GUID, entry));
    const QDateTime held = m_sync->notBefore(*record);
    QVERIFY(held.isValid());
    // The limit is taken from a clock reading later than the one inside notBefore(), so the
    // passing of time cannot make this fail.
    QVERIFY2(held <= QDateTime::currentDateTimeUtc().addSecs(day), qPrintable(held.toString(Qt::ISODateWithMs)));
    // Compared for equality: a limit worked out anew at every reading would give two slightly
    // different times.
    QCOMPARE(stored(*record).notBefore, held); // the file holds it to a day as well

    // A wait asked for by the server of an address the channel no longer has is not kept to.
    record->url = m_server->url("/b.xml");
    // No request has gone to the new address; the changed url alone ends the wait.
    QVERIFY(!m_sync->notBefore(*record).isValid());
}

void TestConditionalSync::downloadsAheadLeaveAWaitingChannelAlone()
{
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 2, "\"a\"", {}));
    m_server->setEndpoint("/b.xml", busyEndpoint(503, "3600"));
    m_server->setEndpoint("/c.xml", feedEndpoint("C", 2, {}, kDate));
    addChannel("A", "/a.xml");
    TtvChannel* b = addChannel("B", "/b.xml");
    addChannel("C", "/c.xml");
    // More than the three channels, so the number of downloads allowed ahead is not what holds B
    // back.
    m_sync->setDownloadsAhead(8);
    QCOMPARE(runAll().failed, 1);
    QCOMPARE(m_server->hits("/b.xml"), 1);
    // Read before the second run, whose report must name this very moment.
    const QString moment = retryafter::localText(stored(*b).notBefore);

    // The counts below are then those of the second run alone.
    m_server->clearRequests();
    const SyncAllResult result = runAll();

    QCOMPARE(result.failed, 0);
    QCOMPARE(result.skipped, 1);
    // The wait must be looked at when downloads are started ahead, not just at the channel's turn;
    // by then the request would have been sent.
    QCOMPARE(m_server->hits("/b.xml"), 0);
    // The report keeps the order of the tree, whichever download ends first.
    QCOMPARE(texts(*m_report),
             (QStringList{"Bez zmian: A", "Pominięto B do " + moment + " na prośbę serwera", "Bez zmian: C"}));
    // The downloads ahead were conditional ones too.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_server->notModifiedAnswers(), 2);
    // Nothing started ahead may be left over after the run, the skipped channel included.
    QCOMPARE(m_sync->downloadsPending(), 0);
}

void TestConditionalSync::storeFoundBrokenAtItsTurnIsFetchedWhole()
{
    m_server->setEndpoint("/a.xml", feedEndpoint("A", 2, "\"a\"", {}));
    m_server->setEndpoint("/b.xml", feedEndpoint("B", 2, "\"b\"", {}));
    addChannel("A", "/a.xml");
    TtvChannel* b = addChannel("B", "/b.xml");
    // Lets B's download start before its turn; fetched one by one, the store would not be read
    // after the request.
    m_sync->setDownloadsAhead(8);
    // This run gives both channels a store and a tag for the conditional requests to come.
    QCOMPARE(runAll().failed, 0);
    // B's download starts ahead, asking conditionally for a store that is there; read at B's
    // turn, the store turns out broken.
    QVERIFY(TestFolders::writeFile(storeOf(*b), "<rss version=\"2.0\"><channel><item>"));
    m_server->clearRequests();

    // The "not modified" answer is of no use for a broken store, but that must not make B a
    // failure: it is fetched again.
    QCOMPARE(runAll().failed, 0);

    QCOMPARE(texts(*m_report), (QStringList{"Bez zmian: A", "Uaktualniono B"}));
    QStringList asked;
    // Path and tag in one text; a request without the header ends in a space.
    for (const HttpTestServer::Request& request : m_server->requests())
        asked << request.path + " " + request.header("If-None-Match");
    // Downloads ahead may reach the server in varying order, so the list is sorted before it is
    // compared.
    asked.sort();
    // B is asked twice: with its tag, and then without it to get the whole feed. A is asked once.
    QCOMPARE(asked, (QStringList{"/a.xml \"a\"", "/b.xml ", "/b.xml \"b\""}));
    QVERIFY(TestFolders::readFile(storeOf(*b)).contains("<title>B 1</title>"));
    // B's two items count as new, since the broken store could not vouch for them; A adds none.
    QCOMPARE(m_sync->newItemCount(), 2);
}

// No GUI is needed; the moc file below has to be included because the class with Q_OBJECT is
// defined in this source file.
QTEST_GUILESS_MAIN(TestConditionalSync)
#include "tst_conditionalsync.moc"
