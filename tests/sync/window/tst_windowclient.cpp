/*
 * Drives the main window against a local HTTP server and checks what it sends, stores and reports.
 * Each test sets the server's answer, then calls startForm(), which writes the settings and a
 * one-channel tree to disk before the window is built from them. Actions are triggered by object
 * name, and the outcome is read from the window's report, the server's list of requests and the
 * channel's store file. The window works through the event loop, so results are polled for rather
 * than read at once.
 */
#include "ChannelSynchronizer.h"
#include "Downloader.h"
#include "HttpTestServer.h"
#include "HttpValidators.h"
#include "IniFile.h"
#include "PasswordVault.h"
#include "ReportTexts.h"
#include "RetryAfter.h"
#include "SettingsKeys.h"
#include "StartupOptions.h"
#include "SyncReport.h"
#include "SyncSchedule.h"
#include "TestFolders.h"
#include "TfmMainFrm.h"
#include "TreeFile.h"
#include "WindowParts.h"

#include <QAction>
#include <QTest>

namespace {

// Ties three things together: the channel in the saved tree, the name of its store file and its
// entry in HttpValidators.
const QString kGuid = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
const QByteArray kFeed = "<rss version=\"2.0\"><channel><title>K</title><item><title>Jedna</title></item>"
                         "<item><title>Druga</title></item></channel></rss>";

} // namespace

// The main window as a client: the name from its settings for synchronisation and for the
// wizard, conditional requests, and a server's wait kept by its sync-all and timer but not by
// the user's own "Synchronizuj kanał".
class TestWindowClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nameFromTheSettingsAndConditionalRequests();
    void serversWaitIsKeptBySyncAllAndTimerOnly();

private:
    void startForm(const QByteArray& userAgent);
    QString data() const { return m_folders->appDataFolder() + "Newsling/data/"; }
    QString store() const { return data() + kGuid + ".xml"; }
    // Triggers the action as the user would, after checking that it is enabled.
    void trigger(const char* name);

    // Members are destroyed in reverse order, so the declaration order also takes the window down
    // first and the folders last.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TfmMainFrm> m_form;
};

void TestWindowClient::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_folders->installShippedData();
    chooseBaseFolder(m_folders->appDataFolder(), m_folders->programFolder());
    m_server = std::make_unique<HttpTestServer>();
    QVERIFY(m_server->isListening());
}

void TestWindowClient::cleanup()
{
    // The window goes before the server it talks to and the folders its files lie in.
    m_form.reset();
    m_server.reset();
    m_folders.reset();
}

// Needs init() to have run, since the channel's address comes from the listening server. Settings
// and tree must be on disk before the window is constructed, as they reach it only through the
// folders named in its options.
void TestWindowClient::startForm(const QByteArray& userAgent)
{
    IniFile config(data() + "config.ini");
    QVERIFY(settings::writeText(config, settings::key::seUserAgent, QString::fromUtf8(userAgent)));
    ChannelTree tree;
    auto record = std::make_unique<TtvChannel>();
    record->GUID = kGuid;
    record->url = m_server->url("/a.xml");
    record->enabled = true;
    // The only channel in the tree; the second test selects it as node 1.
    tree.addChannel(tree.root(), QStringLiteral("Kanał"), std::move(record));
    const PasswordVault vault(m_folders->configFolder() + "password.key");
    QVERIFY(TreeFile(vault).save(data() + "tvChannels.xml", tree));

    StartupOptions options;
    options.appDataFolder = m_folders->appDataFolder();
    options.programFolder = m_folders->programFolder();
    // The same key file the vault above used when the tree was saved.
    options.keyFilePath = m_folders->configFolder() + "password.key";
    m_form = std::make_unique<TfmMainFrm>(options);
    QVERIFY(m_form->created());
}

void TestWindowClient::trigger(const char* name)
{
    QAction* action = m_form->findChild<QAction*>(name);
    QVERIFY(action);
    QTRY_VERIFY2(action->isEnabled(), name); // the enable rules run while the event loop waits
    action->trigger();
}

void TestWindowClient::nameFromTheSettingsAndConditionalRequests()
{
    HttpTestServer::Endpoint feed = HttpTestServer::ok(kFeed);
    // The quotes belong to the tag: If-None-Match has to return it with them.
    feed.etag = "\"w1\"";
    m_server->setEndpoint("/a.xml", feed);
    startForm("Czytnik-okna/1.0");

    trigger("acSyncAll");
    QTRY_COMPARE_WITH_TIMEOUT(reportTexts(m_form->report()), QStringList{"Uaktualniono Kanał"}, 20000);
    QCOMPARE(m_server->requests().constLast().header("User-Agent"), QByteArray("Czytnik-okna/1.0"));
    const QByteArray stored = TestFolders::readFile(store());

    // The second run asks whether anything changed, and keeps the store.
    QTRY_VERIFY_WITH_TIMEOUT(!syncingAll(*m_form), 20000);
    trigger("acSyncAll");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->notModifiedAnswers(), 1, 20000);
    // The report is compared only once the run has ended, so that it is complete.
    QTRY_VERIFY_WITH_TIMEOUT(!syncingAll(*m_form), 20000);
    QCOMPARE(reportTexts(m_form->report()), QStringList{"Bez zmian: Kanał"});
    QCOMPARE(m_server->requests().constLast().header("If-None-Match"), QByteArray("\"w1\""));
    // A 304 answer carries no feed, so the store must still match the copy taken after the first
    // run, byte for byte.
    QCOMPARE(TestFolders::readFile(store()), stored);

    // The wizard's downloads go under the same name, and never conditionally.
    auto* wizardClient = m_form->findChild<Downloader*>("idDialogHTTPClient");
    QVERIFY(wizardClient);
    const QString probe = m_folders->root() + "probe.xml";
    // DownloadDocument() returns when the download is over, 0 being success, so the request can be
    // examined straight away.
    QCOMPARE(wizardClient->DownloadDocument(m_server->url("/a.xml"), probe, nullptr, {}, {}), 0);
    QCOMPARE(m_server->requests().constLast().header("User-Agent"), QByteArray("Czytnik-okna/1.0"));
    QVERIFY(!m_server->requests().constLast().hasHeader("If-None-Match"));
    QVERIFY(TestFolders::readFile(probe).contains("<title>Jedna</title>"));
}

void TestWindowClient::serversWaitIsKeptBySyncAllAndTimerOnly()
{
    HttpTestServer::Endpoint busy = HttpTestServer::status(503, "Service Unavailable");
    // An hour in seconds, far longer than the test runs, so the wait cannot expire between its
    // steps.
    busy.headers.append({QByteArray("Retry-After"), QByteArray("3600")});
    m_server->setEndpoint("/a.xml", busy);
    // A store of its own, so that selecting the channel only lists it.
    QVERIFY(TestFolders::writeFile(store(), "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title>"
                                            "<item GUID=\"{10000000-0000-4000-8000-000000000001}\"><title>Stara"
                                            "</title><unread>1</unread></item></channel></rss>"));
    // With an empty name in the settings, requests are expected to carry Downloader's default one.
    startForm({});
    m_form->selectNode(m_form->channelTree().nodeAt(1));
    // Selecting made no request, so the later counts of 1 and 2 come from the triggered actions
    // alone.
    QCOMPARE(m_server->hits("/a.xml"), 0);

    // The user's own request: the server answers it with a wait.
    trigger("acSyncSelected");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->hits("/a.xml"), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->synchronizer().isSyncing(), 20000);
    QCOMPARE(m_server->requests().constLast().header("User-Agent"), Downloader::defaultUserAgent().toUtf8());
    const QDateTime notBefore = HttpValidators(data()).entry(kGuid).notBefore;
    QVERIFY(notBefore.isValid());
    const QString moment = retryafter::localText(notBefore);
    // value(0) gives an empty text for an empty report, so the comparison fails instead of reading
    // out of range.
    QCOMPARE(reportTexts(m_form->report()).value(0),
             "Serwer prosi o ponowną próbę po " + moment + " (" + m_server->url("/a.xml") + ")");

    // Neither the timer's run nor a sync-all asks before then.
    const QStringList skipped{"Pominięto Kanał do " + moment + " na prośbę serwera"};
    SyncSchedule* timer = &windowPart<SyncSchedule>(*m_form, "tmUpdates");
    // The timer now moves only through advance(): 60000 of an interval of 60000 makes one run due
    // without waiting for it.
    timer->setManualClock();
    timer->start(60000);
    timer->advance(60000);
    QTRY_VERIFY_WITH_TIMEOUT(!syncingAll(*m_form), 20000);
    QCOMPARE(reportTexts(m_form->report()), skipped);
    trigger("acSyncAll");
    QTRY_VERIFY_WITH_TIMEOUT(!syncingAll(*m_form), 20000);
    QCOMPARE(reportTexts(m_form->report()), skipped);
    // Still the one request from acSyncSelected: both runs skipped the channel without asking the
    // server.
    QCOMPARE(m_server->hits("/a.xml"), 1);

    // The user asks again anyway.
    m_server->setEndpoint("/a.xml", HttpTestServer::ok(kFeed));
    trigger("acSyncSelected");
    // The wait has nearly an hour left, yet the count goes from 1 to 2.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->hits("/a.xml"), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->synchronizer().isSyncing(), 20000);
    QVERIFY(TestFolders::readFile(store()).contains("<title>Jedna</title>"));
}

QTEST_MAIN(TestWindowClient)
#include "tst_windowclient.moc"
