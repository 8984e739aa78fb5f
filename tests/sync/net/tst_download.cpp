/*
 * Exercises Downloader and DownloadJob against HTTP servers that run inside the test process. Each
 * test registers endpoints on a server, starts a download to a file in a temporary folder, and
 * then compares the result code, the file's bytes, the report or error line, the recorded progress
 * and the requests the server saw. The blocking call goes through download() and feeds m_report,
 * while startDownload() hands back a job that is polled with the event loop running. The endpoints
 * in m_server stay for the whole run, but the downloader, report, progress record and request log
 * start fresh for each test and each data row.
 */
#include "DownloadJob.h"
#include "DownloadProgress.h"
#include "Downloader.h"
#include "FileSizeLimit.h"
#include "HttpReply.h"
#include "HttpTestServer.h"
#include "SaveTextToFile.h"
#include "SyncReport.h"
#include "TestFolders.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

namespace {

const QString kReady = QStringLiteral("Gotowe");
// Written to the target before a download that should fail or overwrite it. Finding it afterwards
// proves that the failed download left the file alone.
const QByteArray kOldContent = "left by an earlier download";
const QByteArray kFeed = "<rss version=\"2.0\">\n<channel/>\n</rss>\n";
// What the file holds after kFeed was saved. The feed is 38 bytes on the wire and 41 in the file,
// as each of its three line feeds gains a carriage return; progress is counted in the first
// number.
const QByteArray kFeedCrLf = "<rss version=\"2.0\">\r\n<channel/>\r\n</rss>\r\n";

QString fixture(const QString& name)
{
    // FEEDWATCH_TEST_DATA has to be a string literal given by the build, because it is joined to
    // the folder at compile time.
    return QStringLiteral(FEEDWATCH_TEST_DATA "/net/") + name;
}

// Stores each call in its own list in the order it came, so a test can compare whole sequences as
// well as the last value. The counts of begins and ends also show whether a download opened and
// closed its progress exactly once.
class RecordingProgress : public DownloadProgress
{
public:
    void setStatusText(const QString& text) override { statusTexts.append(text); }
    void progressBegin(qint64 total) override { begins.append(total); }
    void progressAt(qint64 done) override { positions.append(done); }
    void progressEnd() override { ++ends; }

    QStringList statusTexts;
    QList<qint64> begins;
    QList<qint64> positions;
    int ends = 0;
};

} // namespace

// An HttpTestServer in a thread of its own, so it can send as fast as the client's network
// code reads, whatever the test's own thread is doing.
class ThreadedServer
{
public:
    // The thread has to run its event loop before anything can be sent to it, so it is started
    // first. m_context then moves there, and calls invoked on it run in that thread. The server is
    // created by such a call, which makes it and its sockets belong to the thread that serves
    // them. The blocking connection means m_server is set when the constructor returns; the same
    // kind of call made from the server's own thread would deadlock.
    ThreadedServer()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server = new HttpTestServer; }, Qt::BlockingQueuedConnection);
    }
    // The server must be deleted in its own thread while that thread's event loop still runs, so
    // the deletion comes before quit(). wait() then joins the thread, since destroying a QThread
    // that is still running ends the program.
    ~ThreadedServer()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    void setEndpoint(const QString& path, const HttpTestServer::Endpoint& endpoint)
    {
        // Capturing by reference is possible here because the calling thread is blocked until the
        // lambda is done, so path and endpoint stay alive for it.
        QMetaObject::invokeMethod(
            &m_context, [&] { m_server->setEndpoint(path, endpoint); }, Qt::BlockingQueuedConnection);
    }
    // The one call that goes straight to the server without changing threads, unlike the setter
    // and the two counters.
    QString url(const QString& path) const { return m_server->url(path); }
    qint64 headerBytesStreamed()
    {
        // The counter is read in the server's thread, so the value is not torn or taken in the
        // middle of a write; the local variable is complete once the blocking call returns.
        qint64 bytes = 0;
        QMetaObject::invokeMethod(
            &m_context, [&] { bytes = m_server->headerBytesStreamed(); }, Qt::BlockingQueuedConnection);
        return bytes;
    }
    qint64 bytesStreamed()
    {
        qint64 bytes = 0;
        QMetaObject::invokeMethod(
            &m_context, [&] { bytes = m_server->bytesStreamed(); }, Qt::BlockingQueuedConnection);
        return bytes;
    }

private:
    QThread m_thread;
    QObject m_context;
    HttpTestServer* m_server = nullptr;
};

// Qt Test calls the private slots in the order they are declared, and runs a slot once for each
// row of the function named like it with _data. init() and cleanup() surround every row, so no row
// sees the downloader or report of the one before.
class tst_Download : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaults();
    void savesBodyWithCrLf_data();
    void savesBodyWithCrLf();
    void failureReportsItsCause_data();
    void failureReportsItsCause();
    void unwritableTargetFails_data();
    void unwritableTargetFails();
    void wideTextIsRecognised_data();
    void wideTextIsRecognised();
    void reportsProgressAndStatus();
    void passwordInUrlIsNeverShown();
    void credentials_data();
    void credentials();
    void credentialsDoNotOutliveTheDownload();
    void credentialsStayWithTheirHost();
    void credentialsStayWithTheirOrigin_data();
    void credentialsStayWithTheirOrigin();
    void redirectsAreFollowedOneRequestEach_data();
    void redirectsAreFollowedOneRequestEach();
    void proxy_data();
    void proxy();
    void cookiesAreSentBack();
    void secondDownloadWhileOneRunsIsRefused();
    void hostileBodyCostsOnlyItsOwnDownload_data();
    void hostileBodyCostsOnlyItsOwnDownload();
    void streamedConversionMatchesWholeText_data();
    void streamedConversionMatchesWholeText();
    void crAndLfInTwoPiecesAreOneBreak();
    void failedDownloadLeavesTargetAndNoStrayFile_data();
    void failedDownloadLeavesTargetAndNoStrayFile();
    void jobTakenUpLaterShowsItsProgress();
    void downloadsWaitingForAConnectionKeepTheirReadTimeout();
    void hostileHeaderCostsOnlyItsOwnDownload_data();
    void hostileHeaderCostsOnlyItsOwnDownload();
    void answersAreReadAsTheyCome_data();
    void answersAreReadAsTheyCome();

private:
    // The usual file of a download. init() removes it, so a test that wants to see old content
    // survive has to write it first.
    QString target() const { return m_dir.path() + QStringLiteral("/download.xml"); }
    int download(const QString& url, const QString& user = {}, const QString& password = {});

    HttpTestServer m_server;
    QTemporaryDir m_dir;
    quint16 m_closedPort = 0;
    std::unique_ptr<SyncReport> m_report;
    std::unique_ptr<Downloader> m_downloader;
    RecordingProgress m_progress;
    // Read through the proxy source set in init(), so a test changes the proxy by assigning to
    // this member after the downloader has been made.
    ProxySettings m_proxy;
};

void tst_Download::initTestCase()
{
    QVERIFY(m_server.isListening());
    QVERIFY(m_dir.isValid());
    {
        // Listening on port 0 picks a free port, and leaving the block closes it again. The
        // remembered number then belongs to a port where nothing listens, which gives the refused
        // connection that one of the failure rows needs.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        m_closedPort = closed.serverPort();
    }

    using S = HttpTestServer;
    m_server.setEndpoint("/feed", S::ok(kFeed));
    m_server.setEndpoint("/error", S::status(500, "Internal Server Error"));
    HttpTestServer::Endpoint stalled = S::ok(kFeed);
    // The answer's head arrives but the body never does, so only a time-out of the client can end
    // this download.
    stalled.stallMs = S::StallForever;
    m_server.setEndpoint("/stall", stalled);
    m_server.setEndpoint("/to-stall", S::redirect("/stall"));
    HttpTestServer::Endpoint slow = S::ok(kFeed);
    slow.stallMs = 200;
    m_server.setEndpoint("/slow", slow);

    HttpTestServer::Endpoint secured = S::ok(kFeed);
    // The password holds a space and a letter outside ASCII, so the credentials checked by the
    // server also cover how such text is encoded.
    secured.requireUser = QStringLiteral("jan");
    secured.requirePassword = QStringLiteral("tajne hasło");
    m_server.setEndpoint("/protected", secured);
    m_server.setEndpoint("/portal/protected", secured);
    m_server.setEndpoint("/open", S::ok(kFeed));

    m_server.setEndpoint("/hop1", S::redirect("/hop2"));
    m_server.setEndpoint("/hop2", S::redirect("/hop3"));
    m_server.setEndpoint("/hop3", S::redirect("/feed"));
    m_server.setEndpoint("/loop-a", S::redirect("/loop-b"));
    m_server.setEndpoint("/loop-b", S::redirect("/loop-a"));
    m_server.setEndpoint("/chain/0", S::ok(kFeed));
    // Builds a staircase of redirects in which the number in the path is the number of redirects
    // still to come: /chain/3 leads through 2 and 1 to the feed at /chain/0. It goes one step past
    // the limit, to 16, so that both sides of the limit can be tested.
    for (int i = 1; i <= Downloader::MaxRedirects + 1; ++i)
        m_server.setEndpoint(QStringLiteral("/chain/%1").arg(i), S::redirect(QStringLiteral("/chain/%1").arg(i - 1)));
    QVERIFY(TestFolders::writeFile(m_dir.path() + QStringLiteral("/local.xml"), kFeed));
    // The file really exists and holds a valid feed, so a download that followed this redirect
    // would succeed; a failure therefore means that the redirect itself was refused.
    m_server.setEndpoint("/to-file", S::redirect(QUrl::fromLocalFile(m_dir.path() + "/local.xml").toString()));

    m_server.setEndpoint("/big", S::ok(QByteArray(2000, 'x')));
    m_server.setEndpoint("/empty", S::ok({}));
    for (const char* name : {"utf16le-bom-lf.xml", "utf16be-no-bom-lf.xml", "windows1250-mixed-breaks.xml"}) {
        HttpTestServer::Endpoint file = S::ok({});
        file.bodyFile = fixture(QString::fromLatin1(name));
        m_server.setEndpoint(QStringLiteral("/") + QString::fromLatin1(name), file);
    }
    m_server.setEndpoint("/lf", S::ok("a\nb\n"));
    m_server.setEndpoint("/cr", S::ok("a\rb\r"));
    m_server.setEndpoint("/crlf", S::ok("a\r\n\r\nb\r\n"));
    m_server.setEndpoint("/mixed", S::ok("a\r\nb\nc\rd"));

    HttpTestServer::Endpoint login = S::ok("ok");
    login.setCookie = "session=abc123; Path=/";
    m_server.setEndpoint("/login", login);
    HttpTestServer::Endpoint members = S::ok(kFeed);
    // Only a request that carries the cookie set by /login gets the feed from here.
    members.requireCookie = "session=abc123";
    m_server.setEndpoint("/members", members);
}

// The report must exist before the downloader, which is given a plain pointer to it. The proxy
// source captures this object and returns the member's value at the time it is called. Only the
// request log of the server is cleared; its endpoints remain.
void tst_Download::init()
{
    m_server.clearRequests();
    m_report = std::make_unique<SyncReport>();
    m_downloader = std::make_unique<Downloader>(m_report.get());
    m_proxy = ProxySettings{};
    m_downloader->setProxySource([this] { return m_proxy; });
    m_progress = RecordingProgress{};
    QFile::remove(target());
}

void tst_Download::cleanup()
{
    // The downloader goes first because it holds a pointer to the report.
    m_downloader.reset();
    m_report.reset();
}

int tst_Download::download(const QString& url, const QString& user, const QString& password)
{
    // The call returns when the download is over, yet m_server answers from this same thread, so
    // events have to be processed while it waits. The result is 0 for success and -1 for failure.
    return m_downloader->DownloadDocument(url, target(), &m_progress, user, password);
}

void tst_Download::defaults()
{
    SyncReport report;
    const Downloader downloader(&report);
    QCOMPARE(downloader.readTimeout(), 6000);
    QCOMPARE(downloader.maxBodySize(), qint64(64) * 1024 * 1024);
    QCOMPARE(Downloader::MaxRedirects, 15);
    QVERIFY(downloader.portalAddress().isEmpty());
    QVERIFY(!downloader.isBusy());
}

// The rows pair an answer with the exact bytes of the file. In 8-bit text each kind of line end
// becomes CR LF and a last line without one gets it: the body of /mixed ends in a bare "d" and is
// saved as "d" with CR LF. UTF-16 text must come through byte for byte, whether a mark or only its
// pattern gives it away.
void tst_Download::savesBodyWithCrLf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("maxBodySize");
    QTest::addColumn<QByteArray>("expected");

    const qint64 fullSize = Downloader::DefaultMaxBodySize;
    auto fixtureBytes = [](const char* name) { return TestFolders::readFile(fixture(QString::fromLatin1(name))); };

    QTest::newRow("lf-only-line-ends-become-crlf") << "/lf" << fullSize << QByteArray("a\r\nb\r\n");
    QTest::newRow("cr-only-line-ends-become-crlf") << "/cr" << fullSize << QByteArray("a\r\nb\r\n");
    QTest::newRow("crlf-and-blank-lines-stay") << "/crlf" << fullSize << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("mixed-ends-and-last-line-without-break")
        << "/mixed" << fullSize << QByteArray("a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("empty-body-gives-empty-file") << "/empty" << fullSize << QByteArray();
    // The expectation is computed with ToCrLfText() from the fixture, so this row checks that a
    // download agrees with that function and does not change the letters' encoding.
    QTest::newRow("8-bit-bytes-are-not-converted")
        << "/windows1250-mixed-breaks.xml" << fullSize << ToCrLfText(fixtureBytes("windows1250-mixed-breaks.xml"));
    QTest::newRow("utf16-with-bom-keeps-its-bytes")
        << "/utf16le-bom-lf.xml" << fullSize << fixtureBytes("utf16le-bom-lf.xml");
    QTest::newRow("utf16-declared-without-bom-keeps-its-bytes")
        << "/utf16be-no-bom-lf.xml" << fullSize << fixtureBytes("utf16be-no-bom-lf.xml");
    QTest::newRow("redirect-chain-of-three-is-followed") << "/hop1" << fullSize << kFeedCrLf;
    QTest::newRow("fifteen-redirects-in-a-row-are-followed") << "/chain/15" << fullSize << kFeedCrLf;
    // A body of 2000 bytes passes a limit of 2000 although the saved file has 2002, so the limit
    // applies to the bytes received and not to those written after conversion.
    QTest::newRow("body-at-the-size-limit-is-kept") << "/big" << qint64(2000) << QByteArray(2000, 'x') + "\r\n";
}

void tst_Download::savesBodyWithCrLf()
{
    QFETCH(QString, path);
    QFETCH(qint64, maxBodySize);
    QFETCH(QByteArray, expected);

    // The target exists beforehand, so success also means that its old content was replaced
    // completely.
    QVERIFY(TestFolders::writeFile(target(), kOldContent));
    m_downloader->setMaxBodySize(maxBodySize);
    QCOMPARE(download(m_server.url(path)), 0);
    QCOMPARE(TestFolders::readFile(target()), expected);
    QVERIFY(m_report->lines().isEmpty());
}

// Each row is a download that must end with -1, with the one line it should leave in the report.
// Several causes fail silently at this level: a status of 500, too many redirects, a body over the
// limit, a refused connection and an address that is not HTTP all leave the report empty.
void tst_Download::failureReportsItsCause_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("readTimeout");
    QTest::addColumn<qint64>("maxBodySize");
    QTest::addColumn<QString>("expectedLine"); // empty: the download adds no line

    const int normal = Downloader::DefaultReadTimeoutMs;
    const int shortWait = 500;
    const qint64 fullSize = Downloader::DefaultMaxBodySize;
    auto url = [this](const char* path) { return m_server.url(QString::fromLatin1(path)); };

    QTest::newRow("http-404-reports-a-bad-address")
        << url("/missing") << normal << fullSize << QStringLiteral("Niepoprawny adres URL (%1)").arg(url("/missing"));
    QTest::newRow("http-401-reports-the-status-line")
        << url("/protected") << normal << fullSize
        << QStringLiteral("Wymagana autoryzacja (HTTP/1.1 401 Unauthorized)");
    QTest::newRow("http-500-adds-no-line") << url("/error") << normal << fullSize << QString();
    QTest::newRow("stall-after-headers-times-out")
        << url("/stall") << shortWait << fullSize
        << QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(url("/stall"));
    // The line names the address that was asked for, /to-stall, and not /stall, where the redirect
    // led and where the waiting happened.
    QTest::newRow("stall-after-a-redirect-times-out")
        << url("/to-stall") << shortWait << fullSize
        << QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(url("/to-stall"));
    QTest::newRow("redirect-loop-fails") << url("/loop-a") << normal << fullSize << QString();
    QTest::newRow("sixteen-redirects-in-a-row-fail") << url("/chain/16") << normal << fullSize << QString();
    QTest::newRow("redirect-to-a-local-file-is-refused") << url("/to-file") << normal << fullSize << QString();
    // One byte less than the 2000 of the body, the counterpart of the row in
    // savesBodyWithCrLf_data() where the limit is met exactly.
    QTest::newRow("body-over-the-size-limit-fails") << url("/big") << normal << qint64(1999) << QString();
    QTest::newRow("refused-connection-adds-no-line")
        << QStringLiteral("http://127.0.0.1:%1/feed").arg(m_closedPort) << normal << fullSize << QString();
    QTest::newRow("non-http-address-is-not-fetched")
        << QUrl::fromLocalFile(m_dir.path() + "/local.xml").toString() << normal << fullSize << QString();
}

void tst_Download::failureReportsItsCause()
{
    QFETCH(QString, url);
    QFETCH(int, readTimeout);
    QFETCH(qint64, maxBodySize);
    QFETCH(QString, expectedLine);

    QVERIFY(TestFolders::writeFile(target(), kOldContent));
    m_downloader->setReadTimeout(readTimeout);
    m_downloader->setMaxBodySize(maxBodySize);
    // Connected before the download, so the count covers every error the report announces. A
    // silent failure must give neither a line nor a signal, and a reported one exactly one of
    // each.
    QSignalSpy errors(m_report.get(), &SyncReport::errorReported);

    QCOMPARE(download(url), -1);

    QCOMPARE(TestFolders::readFile(target()), kOldContent);
    if (expectedLine.isEmpty()) {
        QVERIFY(m_report->lines().isEmpty());
        QCOMPARE(errors.count(), 0);
    } else {
        QCOMPARE(m_report->lines().size(), 1);
        QCOMPARE(m_report->lines().first().text, expectedLine);
        QCOMPARE(m_report->lines().first().kind, ReportKind::Error);
        QCOMPARE(errors.count(), 1);
    }
    // Even a failing download announces its address first and returns to the idle text at the end;
    // an address that is never fetched is no exception. value(0) yields an empty string when
    // nothing was recorded, so that case fails the comparison instead of reading outside the list.
    QCOMPARE(m_progress.statusTexts.value(0), QStringLiteral("Pobieranie dokumentu ") + url);
    QCOMPARE(m_progress.statusTexts.last(), kReady);
    QVERIFY(!m_downloader->isBusy());
}

// Two reasons why the file cannot be written, with the same error line for both: its folder does
// not exist, or there is no room for the data. The second case is produced with a file size limit
// of 4096 bytes against a body of 256 KB.
void tst_Download::unwritableTargetFails_data()
{
    QTest::addColumn<QString>("file");       // under the test's folder
    QTest::addColumn<qint64>("roomForFiles"); // a file size limit; 0: none
    QTest::newRow("missing-folder") << "no-such-folder/download.xml" << qint64(0);
    QTest::newRow("full-disk") << "download.xml" << qint64(4096);
}

void tst_Download::unwritableTargetFails()
{
    QFETCH(QString, file);
    QFETCH(qint64, roomForFiles);
    const QString path = m_dir.path() + u'/' + file;
    // Old content is written only where the folder exists. It is 27 bytes long and is written
    // before the limit is set, so it is in place in full when the download begins.
    if (QDir().exists(QFileInfo(path).path()))
        QVERIFY(TestFolders::writeFile(path, kOldContent));
    m_server.setEndpoint("/large", HttpTestServer::ok(QByteArray(256 * 1024, 'x')));

    // The optional holds a limit in the full-disk row only. reset() drops it as soon as the job is
    // finished, so that it covers the download and not the checks after it.
    std::optional<FileSizeLimit> room;
    if (roomForFiles > 0)
        QVERIFY(room.emplace(rlim_t(roomForFiles)).isSet());
    // A job is used instead of the blocking call because the test needs errorLine(). Nothing is
    // added to the job's progress until setProgress() has been called, which here happens before
    // the first events are processed.
    const std::unique_ptr<DownloadJob> job = m_downloader->startDownload(m_server.url("/large"), path, {}, {});
    job->setProgress(&m_progress);
    QTRY_VERIFY_WITH_TIMEOUT(job->isFinished(), 20000);
    room.reset();

    QCOMPARE(job->result(), -1);
    QCOMPARE(job->errorLine(), QStringLiteral("Nie można zapisać pobranego kanału w pliku %1 (brak miejsca na dysku "
                                              "lub brak uprawnień do zapisu)")
                                   .arg(QDir::toNativeSeparators(path)));
    if (roomForFiles > 0)
        QCOMPARE(TestFolders::readFile(path), kOldContent);
    else
        QVERIFY(!QFile::exists(path));
    // Other tests leave files of their own in this folder, so the listing is narrowed to names
    // containing "download". Hidden files are included, and a leftover temporary file named after
    // the target would show up next to it. For the missing folder the listing is empty.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("download")),
             roomForFiles > 0 ? QStringList{QStringLiteral("download.xml")} : QStringList());
    QCOMPARE(m_progress.statusTexts.last(), kReady);
}

void tst_Download::wideTextIsRecognised_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("wide");

    // The length is passed explicitly in the rows with zero bytes, because a QByteArray made from
    // a literal alone would end at the first of them.
    QTest::newRow("utf32-little-endian-mark") << QByteArray("\xFF\xFE\0\0<\0\0\0", 8) << true;
    QTest::newRow("utf32-big-endian-mark") << QByteArray("\0\0\xFE\xFF\0\0\0<", 8) << true;
    QTest::newRow("utf32-little-endian-without-mark") << QByteArray("<\0\0\0?\0\0\0", 8) << true;
    QTest::newRow("utf32-big-endian-without-mark") << QByteArray("\0\0\0<\0\0\0?", 8) << true;
    QTest::newRow("utf8-mark-is-8-bit") << QByteArray("\xEF\xBB\xBF<?xml?>\n") << false;
    QTest::newRow("utf16-declared-in-8-bit-bytes-is-8-bit")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<rss/>") << false;
    QTest::newRow("short-text-is-8-bit") << QByteArray("<\0", 2) << false;
}

void tst_Download::wideTextIsRecognised()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, wide);
    QCOMPARE(IsWideText(bytes), wide);
    // Wide text must pass through unchanged and 8-bit text must not, so one comparison covers
    // both. It works because each 8-bit row has something to convert: a bare line feed, or a
    // missing break at its end, as in the two-byte row.
    QCOMPARE(ToCrLfText(bytes) == bytes, wide);
}

void tst_Download::reportsProgressAndStatus()
{
    const QString url = m_server.url("/feed");
    QCOMPARE(download(url), 0);

    QCOMPARE(m_progress.statusTexts, QStringList({QStringLiteral("Pobieranie dokumentu ") + url, kReady}));
    // The total announced and the last position are both the 38 bytes of the body as sent, not the
    // 41 of the converted file. How many steps lie between is left open, since that depends on how
    // the data arrives.
    QCOMPARE(m_progress.begins, QList<qint64>{kFeed.size()});
    QVERIFY(!m_progress.positions.isEmpty());
    QCOMPARE(m_progress.positions.last(), kFeed.size());
    QCOMPARE(m_progress.ends, 1);

    const HttpTestServer::Request& request = m_server.requests().constLast();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("Accept"), QByteArray("application/rss+xml, application/rdf+xml, application/atom+xml, "
                                                  "application/xml;q=0.9, text/xml;q=0.9, */*;q=0.8"));
    QCOMPARE(request.header("User-Agent"), Downloader::defaultUserAgent().toUtf8());
    // A plain download asks for the document without conditions, so the server has no ground to
    // answer that nothing has changed.
    QVERIFY(!request.hasHeader("If-None-Match"));
    QVERIFY(!request.hasHeader("If-Modified-Since"));
}

void tst_Download::passwordInUrlIsNeverShown()
{
    QUrl url(m_server.url("/missing"));
    // The user name may stay visible in the messages, as the expected start of the line shows, but
    // the password may not. The address fails on purpose: that way the report line is covered
    // together with the status texts.
    url.setUserName(QStringLiteral("jan"));
    url.setPassword(QStringLiteral("topsecret"));

    QCOMPARE(download(url.toString()), -1);

    QCOMPARE(m_report->lines().size(), 1);
    QVERIFY(m_report->lines().first().text.startsWith(QStringLiteral("Niepoprawny adres URL (http://jan@127.0.0.1")));
    for (const QString& text : m_progress.statusTexts + QStringList{m_report->lines().first().text})
        QVERIFY2(!text.contains(QStringLiteral("topsecret")), qPrintable(text));
}

// The portal column decides whether credentials may go out. An address that contains the portal's
// address gets none, even if a user and password were given; the endpoint there demands them, so
// the download fails with -1. A portal elsewhere has no effect, and a password without a user is
// not sent either.
void tst_Download::credentials_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("portal"); // a path of the test server, or a whole address
    QTest::addColumn<bool>("sent");

    const QString user = QStringLiteral("jan");
    const QString password = QStringLiteral("tajne hasło");
    QTest::newRow("user-and-password-are-sent") << "/protected" << user << password << QString() << true;
    QTest::newRow("empty-user-with-password-sends-none") << "/protected" << QString() << password << QString() << false;
    QTest::newRow("address-containing-the-portal-gets-none")
        << "/portal/protected" << user << password << "/portal" << false;
    QTest::newRow("address-outside-the-portal-gets-them")
        << "/protected" << user << password << "http://portal.invalid/" << true;
}

void tst_Download::credentials()
{
    QFETCH(QString, path);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, portal);
    QFETCH(bool, sent);

    // A value starting with a slash is turned into an address on the test server, whose port is
    // known only at run time. An empty value stays empty and stands for no portal.
    m_downloader->setPortalAddress(portal.startsWith(QLatin1Char('/')) ? m_server.url(portal) : portal);
    QCOMPARE(download(m_server.url(path), user, password), sent ? 0 : -1);

    // Exactly one request is allowed. Credentials must therefore be in the first one, and not
    // follow only after a 401; without credentials the 401 must not be answered by a second
    // attempt.
    QCOMPARE(m_server.hits(path), 1);
    const HttpTestServer::Request& request = m_server.requests().constLast();
    QCOMPARE(request.hasHeader("Authorization"), sent);
    if (sent)
        QCOMPARE(request.header("Authorization"), HttpTestServer::basicCredentials(user, password));
    for (const ReportLine& line : m_report->lines())
        QVERIFY2(!line.text.contains(QStringLiteral("tajne")), qPrintable(line.text));
}

void tst_Download::credentialsDoNotOutliveTheDownload()
{
    QCOMPARE(download(m_server.url("/protected"), QStringLiteral("jan"), QStringLiteral("tajne hasło")), 0);
    QVERIFY(m_server.requests().constLast().hasHeader("Authorization"));

    // The same address accepted the login a moment ago, so credentials remembered from the first
    // download would show here as a result of 0. The third download covers an address that asks
    // for none: it succeeds, and its request must not carry them either.
    QCOMPARE(download(m_server.url("/protected")), -1);
    QCOMPARE(download(m_server.url("/open")), 0);

    QCOMPARE(m_server.requests().size(), 3);
    QVERIFY(!m_server.requests().at(1).hasHeader("Authorization"));
    QVERIFY(!m_server.requests().at(2).hasHeader("Authorization"));
}

void tst_Download::credentialsStayWithTheirHost()
{
    // Through a proxy the other host needs no name lookup: the test server answers for it.
    m_server.setEndpoint("/elsewhere", HttpTestServer::redirect(QStringLiteral("http://other.invalid/open")));
    m_server.setEndpoint("/same-host", HttpTestServer::redirect(QStringLiteral("/protected")));
    // The proxy is the test server itself, so requests for any host name end up in its log. The
    // name other.invalid can never resolve, which means the redirected request can arrive only
    // through the proxy.
    m_proxy = {true, QStringLiteral("127.0.0.1"), QString::number(m_server.port()), {}, {}};
    const QString user = QStringLiteral("jan");
    const QString password = QStringLiteral("tajne hasło");

    QCOMPARE(download(m_server.url("/same-host"), user, password), 0);
    QCOMPARE(m_server.requests().size(), 2);
    // A redirect within the host must keep the credentials: /protected would answer 401 without
    // them, and the download would fail.
    QCOMPARE(m_server.requests().constLast().header("Authorization"), HttpTestServer::basicCredentials(user, password));

    m_server.clearRequests();
    QCOMPARE(download(m_server.url("/elsewhere"), user, password), 0);
    QCOMPARE(TestFolders::readFile(target()), kFeedCrLf);
    QCOMPARE(m_server.requests().size(), 2);
    QVERIFY(m_server.requests().constFirst().hasHeader("Authorization"));
    // A request to a proxy names the whole address, so the log shows that the second hop went to
    // the other host. It succeeded without an Authorization header because /open demands none.
    QCOMPARE(m_server.requests().constLast().target, QByteArray("http://other.invalid/open"));
    QVERIFY(!m_server.requests().constLast().hasHeader("Authorization"));
}

void tst_Download::credentialsStayWithTheirOrigin_data()
{
    QTest::addColumn<QString>("hop"); // where /hop sends the request: a path of the first server, or "other"
    QTest::addColumn<bool>("sentOnward");

    QTest::newRow("same-origin-keeps-them") << "/protected" << true;
    QTest::newRow("another-port-of-the-same-host-gets-none") << "other" << false;
}

void tst_Download::credentialsStayWithTheirOrigin()
{
    QFETCH(QString, hop);
    QFETCH(bool, sentOnward);

    HttpTestServer other; // 127.0.0.1 as well, on a port of its own
    other.setEndpoint("/open", HttpTestServer::ok(kFeed));
    m_server.setEndpoint("/hop", HttpTestServer::redirect(hop == QLatin1String("other") ? other.url("/open") : hop));
    const QString user = QStringLiteral("jan");
    const QString password = QStringLiteral("tajne hasło");

    QCOMPARE(download(m_server.url("/hop"), user, password), 0);

    QCOMPARE(TestFolders::readFile(target()), kFeedCrLf);
    QCOMPARE(m_server.requests().constFirst().header("Authorization"), HttpTestServer::basicCredentials(user, password));
    // The request after the redirect is in the first server's log behind /hop, or is the only one
    // in the log of the other server. The sum checked at the end excludes extra requests to either
    // of them.
    const QList<HttpTestServer::Request> onward = sentOnward ? m_server.requests().mid(1) : other.requests();
    QCOMPARE(onward.size(), 1);
    QCOMPARE(onward.constFirst().header("Authorization"),
             sentOnward ? HttpTestServer::basicCredentials(user, password) : QByteArray());
    QCOMPARE(m_server.requests().size() + other.requests().size(), 2);
}

void tst_Download::redirectsAreFollowedOneRequestEach_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<int>("result");

    // The limit is tested from both sides, at 15 and at 16 redirects, once with credentials and
    // once without, so that both ways of sending a request count redirects alike.
    QTest::newRow("three-with-credentials") << 3 << true << 0;
    QTest::newRow("fifteen-with-credentials") << Downloader::MaxRedirects << true << 0;
    QTest::newRow("sixteenth-is-refused-with-credentials") << Downloader::MaxRedirects + 1 << true << -1;
    QTest::newRow("fifteen-without-credentials") << Downloader::MaxRedirects << false << 0;
    QTest::newRow("sixteenth-is-refused-without-credentials") << Downloader::MaxRedirects + 1 << false << -1;
}

void tst_Download::redirectsAreFollowedOneRequestEach()
{
    QFETCH(int, hops);
    QFETCH(bool, credentials);
    QFETCH(int, result);

    // /chain/N sends to /chain/N-1, and /chain/0 is the feed.
    const QString user = credentials ? QStringLiteral("jan") : QString();
    const QString password = credentials ? QStringLiteral("tajne hasło") : QString();
    QCOMPARE(download(m_server.url(QStringLiteral("/chain/%1").arg(hops)), user, password), result);

    for (int i = hops; i > 0; --i)
        QCOMPARE(m_server.hits(QStringLiteral("/chain/%1").arg(i)), 1);
    QCOMPARE(m_server.hits("/chain/0"), result == 0 ? 1 : 0);
    // Each hop costs one request. With 3 hops there are 4 requests, /chain/3 to /chain/0. With 16
    // there are also 16 and not 17: /chain/1 is still asked, but its redirect would be the
    // sixteenth and is not followed.
    QCOMPARE(m_server.requests().size(), hops + (result == 0 ? 1 : 0));
    for (const HttpTestServer::Request& request : m_server.requests())
        QCOMPARE(request.header("Authorization"),
                 credentials ? HttpTestServer::basicCredentials(user, password) : QByteArray());
    // init() has removed the target, so after a refused chain readFile() finds no file and returns
    // an empty array.
    QCOMPARE(TestFolders::readFile(target()), result == 0 ? kFeedCrLf : QByteArray());
    QVERIFY(m_report->lines().isEmpty());
}

void tst_Download::proxy_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("viaProxy");
    QTest::addColumn<bool>("proxyAuthorization");

    // The first row keeps a user name although the proxy is off, to show that unused proxy
    // settings do not leak into a direct request.
    QTest::newRow("proxy-off-goes-direct") << false << "proxyuser" << false << false;
    QTest::newRow("proxy-without-user-has-no-authentication") << true << QString() << true << false;
    QTest::newRow("proxy-with-user-authenticates") << true << "proxyuser" << true << true;
}

void tst_Download::proxy()
{
    QFETCH(bool, enabled);
    QFETCH(QString, user);
    QFETCH(bool, viaProxy);
    QFETCH(bool, proxyAuthorization);

    // Qt's proxy authenticator encodes Basic credentials in Latin-1, so the password stays within it.
    const QString proxyPassword = QStringLiteral("proxy pass");
    HttpTestServer proxyOnly; // the proxy of this test, so that a direct request cannot pass for it
    // Both servers offer /feed, so the download succeeds on either route; only the request logs
    // tell which one it took.
    proxyOnly.setEndpoint("/feed", HttpTestServer::ok(kFeed));
    if (proxyAuthorization)
        proxyOnly.requireProxyCredentials(user, proxyPassword);
    m_proxy = {enabled, QStringLiteral("127.0.0.1"), QString::number(proxyOnly.port()), user, proxyPassword};

    QCOMPARE(download(m_server.url("/feed")), 0);
    QCOMPARE(TestFolders::readFile(target()), kFeedCrLf);

    const QList<HttpTestServer::Request>& seen = viaProxy ? proxyOnly.requests() : m_server.requests();
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.constLast().viaProxy, viaProxy);
    // The last request is the one that got the feed. The test does not fix how many came before
    // it, so an unauthenticated first attempt is allowed when the proxy wants a login.
    QCOMPARE(seen.constLast().header("Proxy-Authorization"),
             proxyAuthorization ? HttpTestServer::basicCredentials(user, proxyPassword) : QByteArray());
    QCOMPARE((viaProxy ? m_server : proxyOnly).requests().size(), 0);
    // This can fail only when no proxy login is expected: then not one of the requests, rather
    // than just the last, may carry the header.
    for (const HttpTestServer::Request& request : seen)
        QCOMPARE(request.hasHeader("Proxy-Authorization") && !proxyAuthorization, false);
}

void tst_Download::cookiesAreSentBack()
{
    // The first attempt shows that the endpoint really refuses a client without the cookie, so the
    // success after /login is due to the cookie kept in between by the same downloader.
    QCOMPARE(download(m_server.url("/members")), -1); // no cookie yet: 403
    QCOMPARE(download(m_server.url("/login")), 0);
    QCOMPARE(download(m_server.url("/members")), 0);
    QVERIFY(m_server.requests().constLast().header("Cookie").contains("session=abc123"));
}

void tst_Download::secondDownloadWhileOneRunsIsRefused()
{
    const QString second = m_dir.path() + QStringLiteral("/second.xml");
    QFile::remove(second);
    // Starts at 0, the value for success, so finding -1 later proves both that the handler ran and
    // that the second call was refused.
    int secondResult = 0;
    RecordingProgress secondProgress;
    // The handler runs inside the outer download(), while that call processes events. The endpoint
    // holds its answer back for 200 ms, so the first download is certain to be unfinished when the
    // second one is tried. The check on the path keeps other requests from starting another
    // download.
    connect(&m_server, &HttpTestServer::requestReceived, this, [&](const HttpTestServer::Request& request) {
        if (request.path == QLatin1String("/slow")) {
            QVERIFY(m_downloader->isBusy());
            secondResult = m_downloader->DownloadDocument(m_server.url("/feed"), second, &secondProgress, {}, {});
        }
    });

    QCOMPARE(download(m_server.url("/slow")), 0);
    // The handler refers to local variables of this test while m_server lives on for the next
    // ones, so it must be disconnected before they go out of scope.
    disconnect(&m_server, &HttpTestServer::requestReceived, this, nullptr);

    QCOMPARE(secondResult, -1);
    QVERIFY(!QFile::exists(second));
    QCOMPARE(m_server.hits("/feed"), 0);
    QVERIFY(m_report->lines().isEmpty());
    // The refusal leaves no trace: no request, no file, no report line and not even a status text.
    // The download already running must still finish with its full content.
    QVERIFY(secondProgress.statusTexts.isEmpty());
    QCOMPARE(TestFolders::readFile(target()), kFeedCrLf);
    QVERIFY(!m_downloader->isBusy());
}

void tst_Download::hostileBodyCostsOnlyItsOwnDownload_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("deadline");
    QTest::addColumn<qint64>("maxBodySize");
    QTest::addColumn<bool>("timesOut");

    // Bytes keep arriving, so a time-out for silence does not apply. The deadline for the whole
    // download, 1.5 s, is also shorter than the default read time-out of 6 s. The other row keeps
    // the default deadline and lowers the size limit to 4 MB, so there the size ends the download,
    // without a line in the report.
    QTest::newRow("one-byte-pieces-without-pause-meet-the-deadline")
        << "/trickle" << 1500 << Downloader::DefaultMaxBodySize << true;
    QTest::newRow("endless-body-stops-at-the-size-limit")
        << "/endless" << Downloader::DefaultDeadlineMs << qint64(4 * 1024 * 1024) << false;
}

void tst_Download::hostileBodyCostsOnlyItsOwnDownload()
{
    QFETCH(QString, path);
    QFETCH(int, deadline);
    QFETCH(qint64, maxBodySize);
    QFETCH(bool, timesOut);

    // Both stream until the client goes, or for at most 20 s so that no run can hang.
    auto hostile = std::make_unique<ThreadedServer>();
    ThreadedServer& server = *hostile;
    HttpTestServer::Endpoint trickle = HttpTestServer::ok("<");
    // A chunk of one byte with no gap set keeps the connection busy while carrying very little
    // data, whereas the 64 KB chunks of the endless body aim at the volume.
    trickle.streamChunk = 1;
    trickle.streamForMs = 20000;
    server.setEndpoint("/trickle", trickle);
    HttpTestServer::Endpoint endless = HttpTestServer::ok("<item>x</item>");
    endless.streamChunk = 64 * 1024;
    endless.streamForMs = 20000;
    server.setEndpoint("/endless", endless);

    QVERIFY(TestFolders::writeFile(target(), kOldContent));
    m_downloader->setDeadline(deadline);
    m_downloader->setMaxBodySize(maxBodySize);

    QCOMPARE(download(server.url(path)), -1);

    QCOMPARE(TestFolders::readFile(target()), kOldContent);
    const QStringList expected =
        timesOut ? QStringList{QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(server.url(path))}
                 : QStringList{};
    QStringList lines;
    for (const ReportLine& line : m_report->lines())
        lines << line.text;
    QCOMPARE(lines, expected);
    // The server could send only what the client read: the limit, the read buffer and what
    // the sockets hold in between, not hundreds of megabytes.
    const qint64 streamed = server.bytesStreamed();
    qInfo("%lld bytes streamed", streamed);
    // With a limit of 4 MB the endless body must stop below 20 MB. The allowance of 16 MB is for
    // data under way in buffers, which the server counts as sent although the client never used
    // it.
    QVERIFY2(streamed < maxBodySize + 16 * 1024 * 1024, qPrintable(QString::number(streamed)));

    // The next download is not held up. The hostile server is gone first (its thread joined), so
    // that a loaded machine is not still pumping its pieces beside the next answer; the usual
    // deadline, as the short one above is about the hostile body.
    hostile.reset();
    m_downloader->setDeadline(Downloader::DefaultDeadlineMs);
    const int next = download(m_server.url("/feed"));
    lines.clear();
    for (const ReportLine& line : m_report->lines())
        lines << line.text;
    QVERIFY2(next == 0, qPrintable(lines.join(u'|')));
}

// Inputs where the place of a cut matters. A CR at the end of a piece may be a break of its own or
// the first half of CR LF, and the first bytes decide whether the text is wide. The shortest rows
// reach finish() before there is enough data for that decision.
void tst_Download::streamedConversionMatchesWholeText_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("crlf-lf-cr-and-blank-lines") << QByteArray("a\r\nb\nc\rd\r\n\r\ne");
    QTest::newRow("cr-then-crlf") << QByteArray("ab\r\r\nc\n\r");
    QTest::newRow("only-breaks") << QByteArray("\r\n\r\n\n\r\r");
    QTest::newRow("ends-with-cr") << QByteArray("<rss/>\r");
    QTest::newRow("ends-without-break") << QByteArray("<rss/>");
    QTest::newRow("one-byte") << QByteArray("x");
    QTest::newRow("one-cr") << QByteArray("\r");
    QTest::newRow("utf16-mark-and-lf") << QByteArray("\xFF\xFE<\0\n\0r\0\r\0\n\0", 12);
    QTest::newRow("utf16-without-mark") << QByteArray("\0<\0?\0\n\0\r", 8);
    QTest::newRow("utf32-big-endian-mark") << QByteArray("\0\0\xFE\xFF\0\0\0\n", 8);
    QTest::newRow("two-byte-utf16-mark-alone") << QByteArray("\xFF\xFE");
    QTest::newRow("three-bytes-looking-wide-are-8-bit") << QByteArray("<\0\n", 3);
    QTest::newRow("utf8-mark") << QByteArray("\xEF\xBB\xBF<a>\n</a>");
}

void tst_Download::streamedConversionMatchesWholeText()
{
    QFETCH(QByteArray, bytes);
    // The function for whole texts is the reference, so this test shows that both conversions
    // agree, not that either result is right on its own.
    const QByteArray whole = ToCrLfText(bytes);

    // Two pieces split at every place, and one byte at a time.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        // A converter carries state from one piece to the next, so each split needs a new one. The
        // loop includes 0 and the full size, which makes one of the two pieces empty. finish() has
        // to be called last, as it supplies what was still held back.
        CrLfTextConverter converter;
        QByteArray streamed = converter.feed(bytes.left(split));
        streamed += converter.feed(bytes.mid(split));
        streamed += converter.finish();
        QVERIFY2(streamed == whole, qPrintable(QStringLiteral("split at %1: %2").arg(split).arg(streamed.toHex())));
    }
    CrLfTextConverter converter;
    QByteArray streamed;
    // One byte at a time is the hardest case: every pair of CR and LF and every mark is cut.
    for (const char c : bytes)
        streamed += converter.feed(QByteArrayView(&c, 1));
    streamed += converter.finish();
    QCOMPARE(streamed, whole);
}

void tst_Download::crAndLfInTwoPiecesAreOneBreak()
{
    HttpTestServer::Endpoint split = HttpTestServer::ok("<rss>\r\n<channel/>\r\n</rss>");
    // "<rss>" has five bytes and the CR is the sixth, so the LF starts the second piece 300 ms
    // later. If each half were treated as a break, the file would get an empty line there.
    split.splitAt = 6; // right after the first CR
    split.splitGapMs = 300;
    m_server.setEndpoint("/split", split);

    const std::unique_ptr<DownloadJob> job = m_downloader->startDownload(m_server.url("/split"), target(), {}, {});
    // The first piece was taken on its own.
    QTRY_COMPARE_WITH_TIMEOUT(job->bytesReceived(), 6, 5000);
    // Seeing exactly 6 bytes in an unfinished job proves that the cut reached the client; without
    // it, both pieces could have been read together and the test would prove nothing.
    QVERIFY(!job->isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(job->isFinished(), 10000);

    QCOMPARE(job->result(), 0);
    QCOMPARE(TestFolders::readFile(target()), QByteArray("<rss>\r\n<channel/>\r\n</rss>\r\n"));
}

void tst_Download::failedDownloadLeavesTargetAndNoStrayFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("readTimeout");
    QTest::addColumn<qint64>("maxBodySize");
    QTest::addColumn<bool>("abortAfterFirstPiece");
    QTest::addColumn<QString>("expectedLine");

    QTest::newRow("read-time-out-after-the-first-piece")
        << "/piece-then-stall" << 1000 << Downloader::DefaultMaxBodySize << false
        << QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(m_server.url("/piece-then-stall"));
    // The first piece of 1000 bytes is within the limit of 1500, and the second brings the body to
    // 2000. The failure thus comes after data has already been accepted.
    QTest::newRow("size-limit-passed-by-the-second-piece")
        << "/piece-then-too-much" << Downloader::DefaultReadTimeoutMs << qint64(1500) << false << QString();
    QTest::newRow("aborted-after-the-first-piece") << "/piece-then-stall" << Downloader::DefaultReadTimeoutMs
                                                   << Downloader::DefaultMaxBodySize << true << QString();
}

void tst_Download::failedDownloadLeavesTargetAndNoStrayFile()
{
    QFETCH(QString, path);
    QFETCH(int, readTimeout);
    QFETCH(qint64, maxBodySize);
    QFETCH(bool, abortAfterFirstPiece);
    QFETCH(QString, expectedLine);

    HttpTestServer::Endpoint stall = HttpTestServer::ok(QByteArray(200, 'a'));
    stall.splitAt = 50;
    // Longer than both read time-outs used with this endpoint, 1 s and 6 s, so the second piece
    // does not arrive in time to complete the download.
    stall.splitGapMs = 8000;
    m_server.setEndpoint("/piece-then-stall", stall);
    HttpTestServer::Endpoint tooMuch = HttpTestServer::ok(QByteArray(2000, 'b'));
    tooMuch.splitAt = 1000;
    tooMuch.splitGapMs = 600;
    m_server.setEndpoint("/piece-then-too-much", tooMuch);

    // A folder of its own allows the whole listing to be compared, so any stray file is found
    // whatever its name. It is removed at the end, which gives each row an empty start.
    const QString folder = m_dir.path() + QStringLiteral("/alone");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/download.xml");
    QVERIFY(TestFolders::writeFile(file, kOldContent));
    auto filesIn = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
    m_downloader->setReadTimeout(readTimeout);
    m_downloader->setMaxBodySize(maxBodySize);

    const std::unique_ptr<DownloadJob> job = m_downloader->startDownload(m_server.url(path), file, {}, {});
    // The first piece went to the file before the download failed.
    QTRY_VERIFY_WITH_TIMEOUT(job->bytesReceived() > 0, 5000);
    QVERIFY(!job->isFinished());
    // The abort is sent only after the first piece has arrived and the job is known to be running.
    // Like the size limit, it must end with -1 and no error line.
    if (abortAfterFirstPiece)
        job->abort();
    QTRY_VERIFY_WITH_TIMEOUT(job->isFinished(), 10000);

    QCOMPARE(job->result(), -1);
    QCOMPARE(job->errorLine(), expectedLine);
    QCOMPARE(TestFolders::readFile(file), kOldContent);
    QCOMPARE(filesIn(), QStringList{QStringLiteral("download.xml")});
    QVERIFY(QDir(folder).removeRecursively());
}

void tst_Download::jobTakenUpLaterShowsItsProgress()
{
    const QString url = m_server.url("/feed");
    const std::unique_ptr<DownloadJob> job = m_downloader->startDownload(url, target(), {}, {});
    QTRY_VERIFY_WITH_TIMEOUT(job->isFinished(), 10000);
    QCOMPARE(job->result(), 0);

    // The job finished without anyone watching. Attaching a progress now must replay its course at
    // once, as no events are processed before the checks: both status texts, one begin, one
    // position of 38 and one end.
    job->setProgress(&m_progress);

    QCOMPARE(m_progress.statusTexts, QStringList({QStringLiteral("Pobieranie dokumentu ") + url, kReady}));
    QCOMPARE(m_progress.begins, QList<qint64>{kFeed.size()});
    QCOMPARE(m_progress.positions, QList<qint64>{kFeed.size()});
    QCOMPARE(m_progress.ends, 1);
    QCOMPARE(TestFolders::readFile(target()), kFeedCrLf);
}

void tst_Download::downloadsWaitingForAConnectionKeepTheirReadTimeout()
{
    // Seventy-two downloads to one host that answers each after 300 ms, with a read time-out of
    // 3 s: six get a connection at once, and the last ones, whose turn comes after about 3.6 s,
    // would run out of time if their clocks ran while they waited for one. The time-out leaves a
    // slow (sanitizer) build on a loaded machine room for each answer itself.
    constexpr int count = 72;
    HttpTestServer server;
    HttpTestServer::Endpoint late = HttpTestServer::ok(kFeed);
    late.latencyMs = 300;
    server.setEndpoint("/late", late);
    m_downloader->setReadTimeout(3000);

    std::vector<std::unique_ptr<DownloadJob>> jobs;
    // The number in the query makes each address different, while the path stays /late for all of
    // them. They therefore share one endpoint, and hits("/late") can count all 72.
    for (int i = 0; i < count; ++i)
        jobs.push_back(m_downloader->startDownload(server.url(QStringLiteral("/late?%1").arg(i)),
                                                   m_dir.path() + QStringLiteral("/job%1.xml").arg(i), {}, {}));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(jobs.cbegin(), jobs.cend(), [](const auto& job) { return job->isFinished(); }),
                             90000);

    for (int i = 0; i < count; ++i) {
        QVERIFY2(jobs.at(i)->result() == 0, qPrintable(jobs.at(i)->errorLine()));
        QCOMPARE(TestFolders::readFile(jobs.at(i)->fileName()), kFeedCrLf);
    }
    QCOMPARE(server.hits("/late"), count);
    // The peak must equal the limit, not just stay under it: six at a time, 72 downloads take 12
    // rounds of 300 ms, the 3.6 s that exceed the read time-out of 3 s.
    QCOMPARE(server.peakConnections(), Downloader::MaxConnectionsPerHost);
}

void tst_Download::hostileHeaderCostsOnlyItsOwnDownload_data()
{
    QTest::addColumn<int>("chunk"); // header bytes a piece
    QTest::addColumn<int>("gapMs"); // between two pieces
    QTest::addColumn<bool>("timesOut");

    QTest::newRow("endless-header-as-fast-as-it-is-read") << 64 * 1024 << 0 << false;
    // One byte every 20 ms makes about 1000 bytes in the 20 s of streaming. That is far below the
    // permitted size of a head, which is over 200 KB, so this download has to end by time and not
    // by size.
    QTest::newRow("header-trickled-a-byte-at-a-time") << 1 << 20 << true;
}

void tst_Download::hostileHeaderCostsOnlyItsOwnDownload()
{
    QFETCH(int, chunk);
    QFETCH(int, gapMs);
    QFETCH(bool, timesOut);

    // The hostile server sends from a thread of its own, as fast as the client takes it, for at
    // most 20 s; five healthy ones on other ports of 127.0.0.1 answer after 0.4 to 2 s.
    ThreadedServer hostile;
    HttpTestServer::Endpoint header;
    header.headerChunk = chunk;
    header.headerGapMs = gapMs;
    header.streamForMs = 20000;
    hostile.setEndpoint("/feed", header);
    std::vector<std::unique_ptr<HttpTestServer>> healthy;
    for (int i = 0; i < 5; ++i) {
        healthy.push_back(std::make_unique<HttpTestServer>());
        HttpTestServer::Endpoint late = HttpTestServer::ok(kFeed);
        // The answers come after 400, 800, 1200, 1600 and 2000 ms. All are within the read
        // time-out of 3 s, so a healthy download fails only if the hostile one holds it up.
        late.latencyMs = 400 * (i + 1);
        healthy.back()->setEndpoint("/feed", late);
    }
    m_downloader->setReadTimeout(3000);

    std::vector<std::unique_ptr<DownloadJob>> jobs;
    // The hostile download goes in first and is therefore jobs.front(); the healthy server number
    // i belongs to the job at i + 1. They all run at the same time in one downloader.
    jobs.push_back(m_downloader->startDownload(hostile.url("/feed"), m_dir.path() + "/hostile.xml", {}, {}));
    for (int i = 0; i < 5; ++i)
        jobs.push_back(m_downloader->startDownload(healthy.at(i)->url("/feed"),
                                                   m_dir.path() + QStringLiteral("/healthy%1.xml").arg(i), {}, {}));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(jobs.cbegin(), jobs.cend(), [](const auto& job) { return job->isFinished(); }),
                             60000);

    for (size_t i = 1; i < jobs.size(); ++i) {
        QVERIFY2(jobs.at(i)->result() == 0, qPrintable(jobs.at(i)->errorLine()));
        QCOMPARE(TestFolders::readFile(jobs.at(i)->fileName()), kFeedCrLf);
    }
    QCOMPARE(jobs.front()->result(), -1);
    QCOMPARE(jobs.front()->errorLine(),
             timesOut ? QStringLiteral("Zbyt długi czas oczekiwania (%1)").arg(hostile.url("/feed")) : QString());
    QVERIFY(!QFile::exists(jobs.front()->fileName()));
    // The client stopped reading at the header's limit: what was sent is that and what the
    // sockets hold in between, not what 20 s of sending would make.
    const qint64 sent = hostile.headerBytesStreamed();
    qInfo("%lld header bytes sent", sent);
    // Only the head limit plus 16 MB for buffers may have been sent. The fast row would go far
    // past that if the client went on reading until the server stops.
    QVERIFY2(sent < HttpReply::MaxHeadBytes + 16 * 1024 * 1024, qPrintable(QString::number(sent)));
}

// Raw answers, written to the socket as they stand, test the reading of HTTP itself. The feed is
// 21 bytes long, which explains the recurring length 21 and the chunk size 15, the same number in
// hexadecimal. In the first row it is cut into 5 and 16 bytes, the latter written as 10. As an
// empty body stands for failure, no row can describe a successful empty answer.
void tst_Download::answersAreReadAsTheyCome_data()
{
    QTest::addColumn<QByteArray>("answer"); // as it goes on the wire
    QTest::addColumn<QByteArray>("body");   // what the file gets (before CR LF); empty: the download fails

    const QByteArray feed = "<rss version=\"2.0\"/>\n";
    const QByteArray gzip =
        QByteArray::fromHex("1f8b0800000000000203b3292a2e56284b2d2acecccfb35532d23350d2b7e3020004761e6e"
                            "15000000");
    const QByteArray bareDeflate = QByteArray::fromHex("b3292a2e56284b2d2acecccfb35532d23350d2b7e30200");
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("chunks-with-an-extension-and-a-trailer")
        << ok + "Transfer-Encoding: chunked\r\n\r\n5\r\n<rss \r\n10;x=1\r\nversion=\"2.0\"/>\n\r\n0\r\nX-End: 1\r\n\r\n"
        << feed;
    QTest::newRow("interim-answer-before-the-real-one")
        << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 21\r\n\r\n" + feed << feed;
    QTest::newRow("http-1.0-body-until-the-connection-closes") << "HTTP/1.0 200 OK\r\n\r\n" + feed << feed;
    QTest::newRow("lines-ending-in-lf-alone") << "HTTP/1.1 200 OK\nContent-Length: 21\n\n" + feed << feed;
    // The first chunk has 9 bytes and so ends inside the gzip header, which is 10 bytes long; the
    // other 32, hexadecimal 20, follow in the second chunk. Unpacking has to carry on across
    // chunks.
    QTest::newRow("gzip-in-chunks") << ok + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n" +
                                           gzip.left(9) + "\r\n20\r\n" + gzip.mid(9) + "\r\n0\r\n\r\n"
                                    << feed;
    // Two members, the second one's header cut between chunks.
    const QByteArray members =
        QByteArray::fromHex("1f8b0800000000000203b3292a2e56000079160e0a05000000"
                            "1f8b08000000000002032b4b2d2acecccfb35532d23350d2b7e30200d8b35ffb10000000");
    QTest::newRow("gzip-members-one-after-another")
        << ok + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" + members.left(26) + "\r\n23\r\n" +
               members.mid(26) + "\r\n0\r\n\r\n"
        << feed;
    // The four zero bytes after the compressed data are within the stated length of 45. They begin
    // no further member and must be ignored, not treated as damage.
    QTest::newRow("gzip-then-bytes-that-are-no-member")
        << ok + "Content-Encoding: gzip\r\nContent-Length: 45\r\n\r\n" + gzip + QByteArray(4, '\0') << feed;
    QTest::newRow("gzip-until-the-connection-closes")
        << "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzip << feed;
    QTest::newRow("deflate-without-its-zlib-wrapper")
        << ok + "Content-Encoding: deflate\r\nContent-Length: 23\r\n\r\n" + bareDeflate << feed;
    // The stated length of 5 would cut the feed after "<rss ". The whole feed is expected, so the
    // chunk sizes decide.
    QTest::newRow("chunks-win-over-a-length-beside-them")
        << ok + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n15\r\n" + feed + "\r\n0\r\n\r\n"
        << feed;
    QTest::newRow("a-field-folded-onto-a-second-line")
        << ok + "X-Long: a\r\n\tb\r\nContent-Length: 21\r\n\r\n" + feed << feed;
    // Two equal lengths are accepted as one, and the four bytes after the 21st do not become part
    // of the body.
    QTest::newRow("the-same-length-twice")
        << ok + "Content-Length: 21\r\nContent-Length: 21\r\n\r\n" + feed + "more" << feed;
    QTest::newRow("head-of-200-kb-is-read")
        << ok + "X-Big: " + QByteArray(200 * 1024, 'a') + "\r\nContent-Length: 21\r\n\r\n" + feed << feed;

    QTest::newRow("body-shorter-than-its-length-fails") << ok + "Content-Length: 50\r\n\r\n" + feed << QByteArray();
    // The chunk announces hexadecimal 40, that is 64 bytes, but only 21 follow before the end.
    QTest::newRow("chunks-cut-short-fail") << ok + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + feed << QByteArray();
    // The field's value alone is as long as the limit, so the status line and field name push the
    // head over it.
    QTest::newRow("head-over-its-limit-fails")
        << ok + "X-Big: " + QByteArray(HttpReply::MaxHeadBytes, 'a') + "\r\nContent-Length: 21\r\n\r\n" + feed
        << QByteArray();
    // One field more than allowed even before Content-Length is counted. The fields are short, so
    // this is about their number.
    QTest::newRow("too-many-header-fields-fail")
        << ok + QByteArray("X-F: 1\r\n").repeated(HttpReply::MaxHeaderFields + 1) + "Content-Length: 21\r\n\r\n" + feed
        << QByteArray();
    QTest::newRow("no-status-line-fails") << "<rss version=\"2.0\"/>\r\n\r\n" + feed << QByteArray();
    QTest::newRow("connection-closed-inside-the-head-fails") << ok + "Content-Length: 21\r\n" << QByteArray();
    // With "more" the body has 25 bytes, so the data would satisfy either length. It must still
    // fail, since the two values contradict each other.
    QTest::newRow("two-lengths-fail") << ok + "Content-Length: 21, 25\r\n\r\n" + feed + "more" << QByteArray();
    QTest::newRow("unreadable-length-fails") << ok + "Content-Length: 2x\r\n\r\n" + feed << QByteArray();
    // There is no length, so closing the connection is a regular end as far as HTTP goes. Only the
    // unfinished gzip data shows that something is lacking.
    QTest::newRow("gzip-cut-by-the-close-fails")
        << "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + gzip.left(30) << QByteArray();
    // The first ten bytes are an intact gzip header, so the error appears only when the data
    // behind it is unpacked.
    QTest::newRow("damaged-gzip-fails") << ok + "Content-Encoding: gzip\r\n\r\n" + gzip.left(10) + "garbage"
                                        << QByteArray();
}

void tst_Download::answersAreReadAsTheyCome()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, body);

    HttpTestServer::Endpoint raw;
    raw.rawAnswer = answer;
    m_server.setEndpoint("/raw", raw);
    QVERIFY(TestFolders::writeFile(target(), kOldContent));

    QCOMPARE(download(m_server.url("/raw")), body.isEmpty() ? -1 : 0);

    // The table gives the body before conversion, so it goes through ToCrLfText() here. A failed
    // answer must leave the old file, even when part of a body had already been read.
    QCOMPARE(TestFolders::readFile(target()), body.isEmpty() ? kOldContent : ToCrLfText(body));
    // One request only: a broken answer is not asked for again.
    QCOMPARE(m_server.hits("/raw"), 1);
    QVERIFY(m_report->lines().isEmpty());
}

// Runs with a QCoreApplication, so these tests need an event loop but no display.
QTEST_GUILESS_MAIN(tst_Download)
#include "tst_download.moc"
