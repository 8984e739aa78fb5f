/*
 * Downloads small documents from a local HTTP test server and checks both sides of the exchange:
 * the request headers the server recorded and what the client made of the answer. A typical test
 * sets up an endpoint and the downloader, runs one job through finishedJob(), then looks at the
 * recorded request, the job's result and the target file. init() runs before every data row and
 * puts known old content in the target, so finding it there afterwards shows that the download did
 * not replace it. Server and folder live for the whole run, while downloader and report are new
 * for each row.
 */
#include "DownloadJob.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "RetryAfter.h"
#include "SaveTextToFile.h"
#include "SyncReport.h"
#include "TestFolders.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QByteArray kFeed = "<rss version=\"2.0\">\n<channel/>\n</rss>\n";
// kFeed as it is found on disk after a download: the three bare line feeds have become CR LF.
// Tests serve kFeed and compare the target with this one.
const QByteArray kFeedCrLf = "<rss version=\"2.0\">\r\n<channel/>\r\n</rss>\r\n";
const QByteArray kOldContent = "the store as it was";
const QByteArray kAccept = "application/rss+xml, application/rdf+xml, application/atom+xml, application/xml;q=0.9, "
                           "text/xml;q=0.9, */*;q=0.8";
// Contains "Indy Library", the text the /guarded endpoint is told to refuse.
const QByteArray kBlockedName = "Mozilla/3.0 (compatible; Indy Library)";

QByteArray httpDate(const QDateTime& moment)
{
    // The C locale keeps day and month names English on any system, and toUTC() must come first
    // because GMT is only a literal in the pattern. Milliseconds are dropped, so the result may
    // lie up to a second before the moment given.
    return QLocale::c().toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

// HTTP's "deflate" coding is the zlib format: qCompress() without its length prefix.
QByteArray deflated(const QByteArray& bytes)
{
    return qCompress(bytes).mid(4);
}

} // namespace

// What the client tells servers and how it takes their answers about caching and load: its name,
// the types it asks for, conditional requests, "come back later", compressed bodies.
class tst_PoliteClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namesItselfAndAsksForFeedsFirst_data();
    void namesItselfAndAsksForFeedsFirst();
    void nameThatCannotBeOneHeaderGivesTheDefault();
    void blockListedNameIsNoLongerSent_data();
    void blockListedNameIsNoLongerSent();
    void conditionalRequest_data();
    void conditionalRequest();
    void notModifiedToAPlainRequestIsAFailure();
    void comeBackLater_data();
    void comeBackLater();
    void httpDates_data();
    void httpDates();
    void encodedBodyIsMeasuredDecoded_data();
    void encodedBodyIsMeasuredDecoded();

private:
    QString target() const { return m_dir.path() + QStringLiteral("/download.xml"); }
    // The job of a download of path, finished unless it ran out of time (the caller checks).
    std::unique_ptr<DownloadJob> finishedJob(const QString& path, const DownloadJob::Validators& conditional = {});

    // One server for all tests: endpoints stay registered between them, while init() clears the
    // recorded requests.
    HttpTestServer m_server;
    // Holds the download target and the config.ini of the user agent test.
    QTemporaryDir m_dir;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<Downloader> m_downloader;
};

void tst_PoliteClient::initTestCase()
{
    // A failed check here makes Qt Test skip the test functions, which could do nothing without a
    // server or a folder.
    QVERIFY(m_server.isListening());
    QVERIFY(m_dir.isValid());
    m_server.setEndpoint("/feed", HttpTestServer::ok(kFeed));
}

void tst_PoliteClient::init()
{
    // Tests read the first recorded request as their own, so those of earlier rows have to go.
    m_server.clearRequests();
    m_report = std::make_unique<SyncReport>();
    // A new downloader for each row keeps a user agent, size limit or deadline set by one row from
    // reaching the next.
    m_downloader = std::make_unique<Downloader>(m_report.get());
    QVERIFY(TestFolders::writeFile(target(), kOldContent));
}

std::unique_ptr<DownloadJob> tst_PoliteClient::finishedJob(const QString& path,
                                                           const DownloadJob::Validators& conditional)
{
    std::unique_ptr<DownloadJob> job = m_downloader->startDownload(m_server.url(path), target(), {}, {}, conditional);
    // Waiting runs the event loop, which the job needs to make progress. On a timeout the
    // unfinished job is still returned: QVERIFY contains a plain return and cannot be used in a
    // function with a result, so callers check isFinished() themselves. Any deadline or stall used
    // with this helper has to stay well below these 20 seconds.
    if (!QTest::qWaitFor([&] { return job->isFinished(); }, 20000))
        qWarning("download of %s did not finish", qPrintable(path));
    return job;
}

void tst_PoliteClient::namesItselfAndAsksForFeedsFirst_data()
{
    QTest::addColumn<QByteArray>("config"); // empty: no settings file
    QTest::addColumn<QString>("expected");  // empty: the program's own name

    // Three ways of having no name, which must all end in the default: no file, a file without the
    // key, and a key without a value.
    QTest::newRow("no-settings-file-gives-its-own-name") << QByteArray() << QString();
    QTest::newRow("setting-missing-gives-its-own-name") << QByteArray("[config]\r\nseInterval=60\r\n") << QString();
    QTest::newRow("empty-setting-gives-its-own-name") << QByteArray("[config]\r\nseUserAgent=\r\n") << QString();
    QTest::newRow("setting-replaces-the-name")
        << QByteArray("[config]\r\nseUserAgent=Czytnik/2.0 (+https://example.org/)\r\n")
        << QStringLiteral("Czytnik/2.0 (+https://example.org/)");
    QTest::newRow("setting-is-trimmed") << QByteArray("[config]\r\nseUserAgent=   Czytnik/2.0   \r\n")
                                        << QStringLiteral("Czytnik/2.0");
}

void tst_PoliteClient::namesItselfAndAsksForFeedsFirst()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, expected);

    const QString configPath = m_dir.path() + QStringLiteral("/config.ini");
    // The folder is shared by all rows, so the file of the row before must go, or the row without
    // a settings file would read it.
    QFile::remove(configPath);
    if (!config.isEmpty())
        QVERIFY(TestFolders::writeFile(configPath, config));
    m_downloader->setUserAgent(Downloader::userAgentSetting(configPath));

    // The wizard's way in: one download waited for.
    QCOMPARE(m_downloader->DownloadDocument(m_server.url("/feed"), target(), nullptr, {}, {}), 0);

    // Exactly one request: the download was neither repeated nor preceded by a probe.
    QCOMPARE(m_server.requests().size(), 1);
    const HttpTestServer::Request& request = m_server.requests().constFirst();
    const QByteArray name = request.header("User-Agent");
    // Two checks are needed here. Comparing with defaultUserAgent() alone would also pass for a
    // badly formed default, since it would agree with itself; the pattern pins the form, and the
    // comparison pins that this very string was sent.
    if (expected.isEmpty()) {
        // "Feedwatch/<version> (Newsling; +<program page>)"
        static const QRegularExpression form(
            QStringLiteral("^Feedwatch/\\d+\\.\\d+\\.\\d+ \\(Newsling; \\+https?://[^ ()]+\\)$"));
        QVERIFY2(form.match(QString::fromUtf8(name)).hasMatch(), name.constData());
        QCOMPARE(QString::fromUtf8(name), Downloader::defaultUserAgent());
    } else {
        QCOMPARE(QString::fromUtf8(name), expected);
    }
    QCOMPARE(request.header("Accept"), kAccept);
    // No validators were passed, so the request must be unconditional; a 304 would leave the
    // caller without a document.
    QVERIFY(!request.hasHeader("If-None-Match"));
    QVERIFY(!request.hasHeader("If-Modified-Since"));
}

void tst_PoliteClient::nameThatCannotBeOneHeaderGivesTheDefault()
{
    // CR LF would end the User-Agent line and turn the rest into a header of its own. The name is
    // dropped as a whole for the default, not cut at the line break.
    m_downloader->setUserAgent(QStringLiteral("Czytnik/1.0\r\nX-Injected: 1"));
    QCOMPARE(m_downloader->userAgent(), Downloader::defaultUserAgent());
    // A tab cannot split the header, yet it is refused in the same way.
    m_downloader->setUserAgent(QStringLiteral("Czytnik\t/1.0"));
    QCOMPARE(m_downloader->userAgent(), Downloader::defaultUserAgent());

    // The getter shows only what is stored, so a real request is sent as well and searched for the
    // extra header.
    const std::unique_ptr<DownloadJob> job = finishedJob("/feed");
    QVERIFY(job->isFinished());
    QCOMPARE(job->result(), 0);
    QVERIFY(!m_server.requests().constFirst().hasHeader("X-Injected"));
}

void tst_PoliteClient::blockListedNameIsNoLongerSent_data()
{
    QTest::addColumn<QString>("userAgent"); // empty: the program's own
    QTest::addColumn<int>("result");

    QTest::newRow("own-name-is-answered") << QString() << 0;
    // The rule of the server is real: the old name is refused.
    QTest::newRow("old-name-is-refused") << QString::fromLatin1(kBlockedName) << -1;
}

void tst_PoliteClient::blockListedNameIsNoLongerSent()
{
    QFETCH(QString, userAgent);
    QFETCH(int, result);

    // The refusal belongs to this endpoint only; /feed goes on answering any name.
    HttpTestServer::Endpoint guarded = HttpTestServer::ok(kFeed);
    guarded.refuseUserAgent = "Indy Library";
    m_server.setEndpoint("/guarded", guarded);
    m_downloader->setUserAgent(userAgent);

    const std::unique_ptr<DownloadJob> job = finishedJob("/guarded");
    QVERIFY(job->isFinished());

    QCOMPARE(job->result(), result);
    // An answered request replaces the target with the CR LF form of the feed; a refused one must
    // leave the old content.
    QCOMPARE(TestFolders::readFile(target()), result == 0 ? kFeedCrLf : kOldContent);
}

void tst_PoliteClient::conditionalRequest_data()
{
    // An empty value means that the server has no such validator, or that the client sends none.
    QTest::addColumn<QByteArray>("serverEtag");
    QTest::addColumn<QByteArray>("serverDate");
    QTest::addColumn<QByteArray>("sentEtag");
    QTest::addColumn<QByteArray>("sentDate");
    QTest::addColumn<bool>("notModified");

    const QByteArray date = "Tue, 10 Jun 2003 04:00:00 GMT";
    const QByteArray later = "Wed, 11 Jun 2003 04:00:00 GMT";
    QTest::newRow("same-etag-gives-304") << QByteArray("\"v1\"") << QByteArray() << QByteArray("\"v1\"") << QByteArray()
                                         << true;
    // The W/ prefix marks a weak tag and must be sent back with it, unchanged, quotes included.
    QTest::newRow("weak-etag-goes-back-as-it-came")
        << QByteArray("W/\"v1\"") << QByteArray() << QByteArray("W/\"v1\"") << QByteArray() << true;
    QTest::newRow("same-date-alone-gives-304") << QByteArray() << date << QByteArray() << date << true;
    QTest::newRow("both-sent-and-both-unchanged")
        << QByteArray("\"v1\"") << date << QByteArray("\"v1\"") << date << true;
    // Both validators differ from those sent, so the job must hand out "v2" and the later date,
    // not the pair it was started with.
    QTest::newRow("changed-etag-gives-the-body-and-new-validators")
        << QByteArray("\"v2\"") << later << QByteArray("\"v1\"") << date << false;
    QTest::newRow("changed-date-gives-the-body") << QByteArray() << later << QByteArray() << date << false;
}

void tst_PoliteClient::conditionalRequest()
{
    QFETCH(QByteArray, serverEtag);
    QFETCH(QByteArray, serverDate);
    QFETCH(QByteArray, sentEtag);
    QFETCH(QByteArray, sentDate);
    QFETCH(bool, notModified);

    HttpTestServer::Endpoint feed = HttpTestServer::ok(kFeed);
    feed.etag = serverEtag;
    feed.lastModified = serverDate;
    m_server.setEndpoint("/conditional", feed);

    // The test looks at the difference over this one download, so the counter need not start at
    // zero.
    const int notModifiedBefore = m_server.notModifiedAnswers();
    const std::unique_ptr<DownloadJob> job = finishedJob("/conditional", {sentEtag, sentDate});
    QVERIFY(job->isFinished());

    const HttpTestServer::Request& request = m_server.requests().constFirst();
    // Presence and value are checked apart, because header() gives an empty value both for a
    // missing header and for one sent empty. A validator that is not known must not be sent at
    // all.
    QCOMPARE(request.hasHeader("If-None-Match"), !sentEtag.isEmpty());
    QCOMPARE(request.header("If-None-Match"), sentEtag);
    QCOMPARE(request.hasHeader("If-Modified-Since"), !sentDate.isEmpty());
    QCOMPARE(request.header("If-Modified-Since"), sentDate);

    // An unchanged document is a success too: result() is 0 with or without a body, and only
    // notModified() tells the caller whether the target was rewritten.
    QCOMPARE(job->result(), 0);
    QCOMPARE(job->notModified(), notModified);
    QCOMPARE(m_server.notModifiedAnswers() - notModifiedBefore, notModified ? 1 : 0);
    QCOMPARE(TestFolders::readFile(target()), notModified ? kOldContent : kFeedCrLf);
    // Holds for both outcomes. After a 304 the server's validators equal those sent; after a full
    // answer they are the new ones to keep for the next request.
    QCOMPARE(job->receivedValidators(), (DownloadJob::Validators{serverEtag, serverDate}));
    QVERIFY(job->errorLine().isEmpty());
}

void tst_PoliteClient::notModifiedToAPlainRequestIsAFailure()
{
    // Nothing to keep when nothing was asked for: the target must not pass for a download.
    m_server.setEndpoint("/always-304", HttpTestServer::status(304, "Not Modified"));

    const std::unique_ptr<DownloadJob> job = finishedJob("/always-304");
    QVERIFY(job->isFinished());

    // The same status gives 0 in conditionalRequest(); what makes it a failure here is that the
    // job was started without validators.
    QCOMPARE(job->result(), -1);
    QVERIFY(!job->notModified());
    QVERIFY(job->errorLine().isEmpty());
    QCOMPARE(TestFolders::readFile(target()), kOldContent);
}

void tst_PoliteClient::comeBackLater_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter"); // "+N": an HTTP date N seconds from now
    QTest::addColumn<QByteArray>("date");       // the answer's Date header
    QTest::addColumn<qint64>("wait");           // seconds from now; -1: no moment named

    // The longest wait the client accepts, 86400 seconds; longer demands are cut to it.
    const qint64 day = 24 * 60 * 60;
    const QByteArray serverNow = "Sun, 06 Nov 1994 08:49:37 GMT";
    QTest::newRow("429-with-seconds") << 429 << QByteArray("120") << QByteArray() << qint64(120);
    QTest::newRow("503-with-seconds") << 503 << QByteArray("3600") << QByteArray() << qint64(3600);
    QTest::newRow("503-with-a-date") << 503 << QByteArray("+7200") << QByteArray() << qint64(7200);
    // The wait is the distance between the two headers, 09:19:37 - 08:49:37 = 1800 seconds, added
    // to the present moment. Measured against the local clock, a date in 1994 would be long past
    // and give no wait.
    QTest::newRow("429-with-a-date-read-against-the-servers-clock")
        << 429 << QByteArray("Sun, 06 Nov 1994 09:19:37 GMT") << serverNow << qint64(1800);
    // The two older HTTP date forms go through the same reckoning: one hour after the server's
    // clock here, two hours in the next row.
    QTest::newRow("rfc-850-date") << 429 << QByteArray("Sunday, 06-Nov-94 09:49:37 GMT") << serverNow << qint64(3600);
    QTest::newRow("asctime-date") << 503 << QByteArray("Sun Nov  6 10:49:37 1994") << serverNow << qint64(7200);
    // 604800 seconds are seven days, cut to one.
    QTest::newRow("seconds-over-a-day-are-held-to-a-day") << 429 << QByteArray("604800") << QByteArray() << day;
    // Too many digits for a 64-bit integer. The number must still count as a very long wait, not
    // as an unreadable value.
    QTest::newRow("endless-number-is-held-to-a-day")
        << 503 << QByteArray("99999999999999999999999") << QByteArray() << day;
    QTest::newRow("date-over-a-day-ahead-is-held-to-a-day") << 503 << QByteArray("+259200") << QByteArray() << day;
    // One hour before the server's own clock. The result is a valid moment with a wait of 0, which
    // is not the same as -1, where no moment exists.
    QTest::newRow("date-gone-by-asks-for-no-wait")
        << 503 << QByteArray("Sun, 06 Nov 1994 07:49:37 GMT") << serverNow << qint64(0);
    QTest::newRow("503-without-retry-after-is-a-plain-failure") << 503 << QByteArray() << QByteArray() << qint64(-1);
    QTest::newRow("429-without-retry-after-names-no-moment") << 429 << QByteArray() << QByteArray() << qint64(-1);
    QTest::newRow("unreadable-retry-after-names-no-moment") << 429 << QByteArray("soon") << QByteArray() << qint64(-1);
    // The header is well formed, but it counts only with 429 and 503.
    QTest::newRow("retry-after-of-a-500-is-not-taken") << 500 << QByteArray("120") << QByteArray() << qint64(-1);
}

void tst_PoliteClient::comeBackLater()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, date);
    QFETCH(qint64, wait);

    // A date named against our own clock is whole seconds, and so is its distance from the moment
    // the answer came: the moment may lie up to two seconds early.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const bool relativeDate = retryAfter.startsWith('+');
    // "+7200" becomes the HTTP date two hours after before. This has to be worked out here and not
    // in the data function, since time passes between the two.
    if (relativeDate)
        retryAfter = httpDate(before.addSecs(retryAfter.mid(1).toLongLong()));
    HttpTestServer::Endpoint busy = HttpTestServer::status(status, "Busy");
    if (!retryAfter.isEmpty())
        busy.headers.append({"Retry-After", retryAfter});
    if (!date.isEmpty())
        busy.headers.append({"Date", date});
    m_server.setEndpoint("/busy", busy);

    const std::unique_ptr<DownloadJob> job = finishedJob("/busy");
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY(job->isFinished());

    QCOMPARE(job->result(), -1);
    QCOMPARE(TestFolders::readFile(target()), kOldContent);
    // Without a usable Retry-After the download fails like any other: no moment and no line about
    // coming back later.
    if (wait < 0) {
        QVERIFY(!job->retryAfter().isValid());
        QVERIFY(job->errorLine().isEmpty());
        return;
    }
    const QDateTime moment = job->retryAfter();
    QVERIFY(moment.isValid());
    // With before at 12:00:00.900 and "+7200" the header says 14:00:00, already 0.9 seconds early,
    // and counting whole seconds can lose up to one more. A wait cut to a day no longer depends on
    // the date's fraction, so the margin is dropped there.
    const qint64 early = relativeDate && wait < 24 * 60 * 60 ? 2000 : 0;
    // The answer arrived somewhere between before and after, so the moment must lie between those
    // two, each moved on by wait.
    QVERIFY2(moment >= before.addSecs(wait).addMSecs(-early) && moment <= after.addSecs(wait),
             qPrintable(moment.toString(Qt::ISODateWithMs)));
    QCOMPARE(job->errorLine(), QStringLiteral("Serwer prosi o ponowną próbę po ") + retryafter::localText(moment) +
                                   QStringLiteral(" (") + m_server.url("/busy") + QLatin1Char(')'));
}

void tst_PoliteClient::httpDates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date

    const QDateTime moment(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    // Three spellings of one instant, which must parse to the same value. The asctime form pads a
    // one-digit day with a space and names no zone; it is read as UTC.
    QTest::newRow("imf-fixdate") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << moment;
    QTest::newRow("rfc-850") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << moment;
    QTest::newRow("asctime") << QByteArray("Sun Nov  6 08:49:37 1994") << moment;
    // Year 30 must become 2030, while 94 in the row above becomes 1994, so a fixed century will
    // not do.
    QTest::newRow("two-digit-year-of-this-century")
        << QByteArray("Thursday, 01-Jan-30 00:00:00 GMT") << QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("no-month") << QByteArray("Sun, 06 Xyz 1994 08:49:37 GMT") << QDateTime();
    QTest::newRow("no-time") << QByteArray("Sun, 06 Nov 1994 GMT") << QDateTime();
    // November has 30 days; the date must be refused, not rolled over to 1 December.
    QTest::newRow("day-out-of-range") << QByteArray("Sun, 31 Nov 1994 08:49:37 GMT") << QDateTime();
    // Retry-After may also hold a number of seconds, but that form is not this parser's business.
    QTest::newRow("seconds-are-no-date") << QByteArray("120") << QDateTime();
    QTest::newRow("empty") << QByteArray() << QDateTime();
}

void tst_PoliteClient::httpDates()
{
    QFETCH(QByteArray, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(retryafter::parseHttpDate(text), expected);
}

void tst_PoliteClient::encodedBodyIsMeasuredDecoded_data()
{
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<qint64>("maxBodySize");
    QTest::addColumn<int>("gapMs"); // > 0: the second half comes that late
    QTest::addColumn<int>("deadline");
    QTest::addColumn<bool>("ok");

    // Four MiB of one repeated byte compress to a few kilobytes, so the size on the wire and the
    // decoded size lie far apart.
    const QByteArray big(4 * 1024 * 1024, 'x');
    QTest::newRow("deflated-feed-is-stored-decoded")
        << kFeed << Downloader::DefaultMaxBodySize << 0 << Downloader::DefaultDeadlineMs << true;
    // The limit of 1048576 bytes is well above the compressed size but below the 4194304 decoded
    // bytes. The row fails only if the limit is applied to decoded data.
    QTest::newRow("small-on-the-wire-but-over-the-limit-decoded")
        << big << qint64(1024 * 1024) << 0 << Downloader::DefaultDeadlineMs << false;
    // The limit is inclusive: exactly 4194304 decoded bytes pass.
    QTest::newRow("decoded-size-at-the-limit-is-kept")
        << big << qint64(big.size()) << 0 << Downloader::DefaultDeadlineMs << true;
    // The second half would come after 5000 ms, but the deadline ends the job at 800 ms.
    QTest::newRow("deadline-holds-for-an-encoded-body")
        << big << Downloader::DefaultMaxBodySize << 5000 << 800 << false;
}

void tst_PoliteClient::encodedBodyIsMeasuredDecoded()
{
    QFETCH(QByteArray, decoded);
    QFETCH(qint64, maxBodySize);
    QFETCH(int, gapMs);
    QFETCH(int, deadline);
    QFETCH(bool, ok);

    HttpTestServer::Endpoint packed = HttpTestServer::ok(deflated(decoded));
    packed.headers.append({QByteArray("Content-Encoding"), QByteArray("deflate")});
    if (gapMs > 0) {
        // Half of the compressed bytes, so the decoder has begun its work when the pause sets in.
        packed.splitAt = packed.body.size() / 2;
        packed.splitGapMs = gapMs;
    }
    m_server.setEndpoint("/packed", packed);
    m_downloader->setMaxBodySize(maxBodySize);
    m_downloader->setDeadline(deadline);

    const std::unique_ptr<DownloadJob> job = finishedJob("/packed");
    QVERIFY(job->isFinished());

    const QByteArray accepted = m_server.requests().constFirst().header("Accept-Encoding");
    qInfo("Accept-Encoding: %s", accepted.constData());
    // The client must offer both codings itself.
    QVERIFY(accepted.contains("gzip"));
    QVERIFY(accepted.contains("deflate"));
    QCOMPARE(job->result(), ok ? 0 : -1);
    if (ok) {
        // Counts decoded bytes before line ends are converted: for kFeed the file on disk is three
        // bytes longer than this number, one CR for each line.
        QCOMPARE(job->bytesReceived(), qint64(decoded.size()));
        QVERIFY(TestFolders::readFile(target()) == ToCrLfText(decoded));
    } else {
        QCOMPARE(TestFolders::readFile(target()), kOldContent);
        // Running out of time is reported with the address, while a body over the limit leaves the
        // line empty and shows only in the result.
        QCOMPARE(job->errorLine(), gapMs > 0
                                       ? QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(m_server.url("/packed"))
                                       : QString());
    }
}

// Runs the tests under a QCoreApplication, whose event loop the network code needs, without any
// GUI. The .moc below is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_PoliteClient)
#include "tst_politeclient.moc"
