#include "ChannelSynchronizer.h"
#include "Countdown.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "PasswordVault.h"
#include "ReadingPane.h"
#include "ReportTexts.h"
#include "SyncReport.h"
#include "SyncSchedule.h"
#include "SyncSession.h"
#include "TfmMainFrm.h"
#include "TfmNewChannelFrm.h"
#include "TfmNotifyFrm.h"
#include "TfmUpdateProgressFrm.h"
#include "TreeFile.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

QByteArray feed(const QString& prefix, int items)
{
    QByteArray body = "<rss version=\"2.0\"><channel><title>K</title><link>http://127.0.0.1/</link>"
                      "<description>Opis</description>";
    for (int i = 1; i <= items; ++i)
        body += "<item><title>" + prefix.toUtf8() + " " + QByteArray::number(i) + "</title></item>";
    return body + "</channel></rss>";
}

HttpTestServer::Endpoint slow(const QByteArray& body, int stallMs = 300)
{
    HttpTestServer::Endpoint endpoint = HttpTestServer::ok(body);
    endpoint.stallMs = stallMs;
    return endpoint;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The main window while a synchronisation waits: whatever the user or a timer does meanwhile,
// no update is lost and no second synchronisation starts inside the first.
class TestSyncWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listShowingTheChannelIsRelistedAfterSync_data();
    void listShowingTheChannelIsRelistedAfterSync();
    void refillAfterSyncAllKeepsTheRowBeingRead_data();
    void refillAfterSyncAllKeepsTheRowBeingRead();
    void relistLeavesTheReadMarkToTheUser_data();
    void relistLeavesTheReadMarkToTheUser();
    void failedHandSyncBlamesTheViewOnlyWithoutAStore_data();
    void failedHandSyncBlamesTheViewOnlyWithoutAStore();
    void commandsDuringAHandSync_data();
    void commandsDuringAHandSync();
    void channelByHandBetweenTwoChannelsOfASyncAll();
    void selectingAChannelDuringItsMergeKeepsTheUpdate();
    void actingWhileTheNewStoreIsReadAgain_data();
    void actingWhileTheNewStoreIsReadAgain();
    void wizardProbesBesideASynchronisation_data();
    void wizardProbesBesideASynchronisation();
    void removalFinishesBeforeTheSelectionIsActedUpon();
    void noticeOpensTheChannelItWasShownFor_data();
    void noticeOpensTheChannelItWasShownFor();
    // Last: it runs the application's own loop to its end.
    void exitDuringASynchronisationLetsItFinish_data();
    void exitDuringASynchronisationLetsItFinish();

private:
    // Channels under the root, in order: name, path on the server, enabled; with a group named
    // groupName after them when it is not empty.
    struct Channel
    {
        QString path;
        bool enabled = true;
        bool store = false; // an old store (MainWindowFixture::rssStore) is there before the start
    };
    void startForm(const QList<Channel>& channels, const QString& groupName = QString());
    QAction* action(const char* name) const { return m_form->findChild<QAction*>(name); }
    // "Synchronizuj wszystkie" as the user gives it: only when it is enabled. False when it is not.
    bool syncAll();
    // The periodic sync-all's countdown runs out.
    void timerRunsOut();
    QTreeView* list() const { return m_form->findChild<QTreeView*>("lvHeaders"); }
    ChannelNode* node(int treeIndex) const { return m_form->channelTree().nodeAt(treeIndex); }
    QString selectedTitle() const;
    bool busy() const { return m_form->synchronizer().isSyncing() || syncingAll(*m_form); }
    // The request for path has been received (its answer may stall): run what happens meanwhile.
    void whenRequested(const QString& path, const std::function<void()>& meanwhile);

    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TfmMainFrm> m_form;
};

void TestSyncWindow::init()
{
    MessageBox::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    m_server = std::make_unique<HttpTestServer>();
    m_server->setEndpoint("/a.xml", HttpTestServer::ok(feed("A", 4)));
    m_server->setEndpoint("/c.xml", HttpTestServer::ok(feed("C", 2)));
    m_server->setEndpoint("/slow.xml", slow(feed("S", 3)));
}

void TestSyncWindow::cleanup()
{
    MessageBox::setAutoAnswer(false);
    m_form.reset();
    m_server.reset();
    m_fixture.reset();
}

void TestSyncWindow::startForm(const QList<Channel>& channels, const QString& groupName)
{
    ChannelTree tree;
    int n = 1;
    for (const Channel& channel : channels) {
        auto record = MainWindowFixture::record(n, m_server->url(channel.path));
        record->enabled = channel.enabled;
        record->alerts = true;
        if (channel.store)
            QVERIFY(TestFolders::writeFile(m_fixture->storePath(n), MainWindowFixture::rssStore(n)));
        tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(n), std::move(record));
        ++n;
    }
    if (!groupName.isEmpty())
        tree.addGroup(tree.root(), groupName);
    QVERIFY(m_fixture->saveTree(tree));
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    m_form->notifyWindow().setAnimated(false);
    m_form->updateActions();
}

bool TestSyncWindow::syncAll()
{
    QAction* command = action("acSyncAll");
    if (!command || !command->isEnabled())
        return false;
    command->trigger();
    return true;
}

void TestSyncWindow::timerRunsOut()
{
    SyncSchedule* timer = &windowPart<SyncSchedule>(*m_form, "tmUpdates");
    timer->setManualClock();
    timer->start(60000);
    timer->advance(60000);
}

QString TestSyncWindow::selectedTitle() const
{
    const QModelIndex row = list()->selectionModel()->selectedRows().value(0);
    return row.isValid() ? headerRow(list(), row.row()).title : QString();
}

void TestSyncWindow::whenRequested(const QString& path, const std::function<void()>& meanwhile)
{
    auto done = std::make_shared<bool>(false);
    connect(m_server.get(), &HttpTestServer::requestReceived, this,
            [path, meanwhile, done](const HttpTestServer::Request& request) {
                if (*done || !request.path.startsWith(path))
                    return;
                *done = true;
                meanwhile();
            });
}

// After any synchronisation of a channel, whatever started it and whatever the tree shows, a list
// showing that channel's store is listed again from the new store with the same row selected.
void TestSyncWindow::listShowingTheChannelIsRelistedAfterSync_data()
{
    QTest::addColumn<QString>("startedBy");
    QTest::newRow("sync-all-with-a-group-selected") << "sync-all";
    QTest::newRow("timer-with-a-group-selected") << "timer";
}

void TestSyncWindow::listShowingTheChannelIsRelistedAfterSync()
{
    QFETCH(QString, startedBy);
    m_server->setEndpoint("/a.xml", HttpTestServer::ok("<rss version=\"2.0\"><channel><title>K</title>"
                                                       "<item><title>alfa 1</title></item>"
                                                       "<item><title>Nowy 1</title></item></channel></rss>"));
    startForm({{"/a.xml", true, true}}, "Grupa");
    m_form->selectNode(node(1));
    QCOMPARE(sorted(titles(list())), (QStringList{"Beta 1", "Gamma 1", "alfa 1"}));
    for (int i = 0; i < rowCount(list()); ++i) {
        if (headerRow(list(), i).title == "alfa 1")
            selectRow(list(), i);
    }
    m_form->selectNode(node(2)); // the group: the list keeps showing the channel

    if (startedBy == "sync-all")
        QVERIFY(syncAll());
    else
        timerRunsOut();

    QCOMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Kanał 1"});
    // The items that left the feed stay, after the feed's.
    QCOMPARE(sorted(titles(list())), (QStringList{"Beta 1", "Gamma 1", "Nowy 1", "alfa 1"}));
    QCOMPARE(selectedTitle(), QStringLiteral("alfa 1"));
    const QModelIndex row = list()->selectionModel()->selectedRows().value(0);
    QVERIFY(TestFolders::readFile(m_fixture->storePath(1)).contains(headerRow(list(), row.row()).guid.toUtf8()));
}

// A sync-all that found new items lists the selected channel again; the row being read stays
// selected, found by the item's identity although its title or its GUID in the store changed.
void TestSyncWindow::refillAfterSyncAllKeepsTheRowBeingRead_data()
{
    QTest::addColumn<QString>("key"); // what identifies the items: guid, link or nothing but the title
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("readingAfter");
    QTest::newRow("by-feed-guid") << "guid"
                                  << "Stary tytuł"
                                  << "Poprawiony tytuł";
    QTest::newRow("by-link") << "link"
                             << "Stary tytuł"
                             << "Poprawiony tytuł";
    QTest::newRow("by-title") << ""
                              << "Wiadomość"
                              << "Wiadomość";
}

void TestSyncWindow::refillAfterSyncAllKeepsTheRowBeingRead()
{
    QFETCH(QString, key);
    QFETCH(QString, reading);
    QFETCH(QString, readingAfter);
    const auto item = [&key](const QByteArray& id, const QString& title) {
        const QByteArray identity = key == "guid"   ? "<guid>urn:" + id + "</guid>"
                                    : key == "link" ? "<link>http://127.0.0.1/" + id + "</link>"
                                                    : QByteArray();
        return "<item><title>" + title.toUtf8() + "</title>" + identity + "</item>";
    };
    const QByteArray head = "<rss version=\"2.0\"><channel><title>K</title>";
    const QByteArray tail = "</channel></rss>";
    m_server->setEndpoint("/a.xml",
                          HttpTestServer::ok(head + item("1", "Stary tytuł") + item("2", "Wiadomość") + tail));
    startForm({{"/a.xml"}});
    QVERIFY(syncAll());
    m_form->selectNode(node(1));
    for (int i = 0; i < rowCount(list()); ++i) {
        if (headerRow(list(), i).title == reading)
            selectRow(list(), i);
    }
    QCOMPARE(selectedTitle(), reading);

    const QString revised = key.isEmpty() ? QStringLiteral("Stary tytuł") : QStringLiteral("Poprawiony tytuł");
    m_server->setEndpoint("/a.xml", HttpTestServer::ok(head + item("3", "Alfa nowa") + item("1", revised) +
                                                       item("2", "Wiadomość") + tail));
    QVERIFY(syncAll());

    QCOMPARE(m_form->synchronizer().newItemCount(), 1);
    QCOMPARE(titles(list()).value(0), QStringLiteral("Alfa nowa")); // the first row is another one
    QCOMPARE(selectedTitle(), readingAfter);
    QCOMPARE(selectedRowCount(list()), 1);
}

// A relist after a synchronisation is no choice of the user's: a row marked unread by hand stays
// unread, and a row's pending read mark keeps its time, after a sync-all and a timed one alike.
void TestSyncWindow::relistLeavesTheReadMarkToTheUser_data()
{
    QTest::addColumn<bool>("markedUnread"); // else the row was just chosen and its mark is pending
    QTest::newRow("row-marked-unread-stays-unread") << true;
    QTest::newRow("pending-mark-keeps-its-time") << false;
}

void TestSyncWindow::relistLeavesTheReadMarkToTheUser()
{
    QFETCH(bool, markedUnread);
    const auto items = [](int count) {
        QByteArray body = "<rss version=\"2.0\"><channel><title>K</title>";
        for (int i = count; i >= 1; --i) {
            const QByteArray n = QByteArray::number(i);
            body += "<item><title>Wiadomość " + n + "</title><guid>g" + n + "</guid></item>";
        }
        return body + "</channel></rss>";
    };
    m_server->setEndpoint("/a.xml", HttpTestServer::ok(items(2)));
    startForm({{"/a.xml"}});
    auto hand = std::make_unique<ManualCountdown>();
    ManualCountdown* clock = hand.get();
    m_form->readingPane().setReadCountdown(std::move(hand));
    QVERIFY(syncAll());
    m_form->selectNode(node(1));
    // Asked afresh every time: each relist makes the rows anew.
    const auto unread = [this](const QString& title) {
        for (int i = 0; i < rowCount(list()); ++i) {
            if (headerRow(list(), i).title == title)
                return headerRow(list(), i).unread;
        }
        return false;
    };
    for (int round = 1; round <= 2; ++round) {
        const QString title = QStringLiteral("Wiadomość %1").arg(round);
        for (int i = 0; i < rowCount(list()); ++i) {
            if (headerRow(list(), i).title == title)
                selectRow(list(), i);
        }
        QCOMPARE(selectedTitle(), title);
        if (markedUnread) {
            clock->advance(2000);
            QVERIFY(!unread(title));
            QAction* markUnread = action("acMarkAsUnread");
            QVERIFY(QTest::qWaitFor([markUnread] { return markUnread->isEnabled(); }, 5000));
            markUnread->trigger();
        } else {
            clock->advance(1500);
        }
        QVERIFY(unread(title));

        // A new item each time, so that the list is read again from the new store.
        m_server->setEndpoint("/a.xml", HttpTestServer::ok(items(2 + round)));
        if (round == 1)
            QVERIFY(syncAll());
        else
            timerRunsOut();
        QTRY_VERIFY(!busy());
        QCOMPARE(rowCount(list()), 2 + round);
        QCOMPARE(selectedTitle(), title);
        QVERIFY(unread(title));
        if (markedUnread) {
            QVERIFY(!clock->isActive());
            clock->advance(5000);
            QVERIFY(unread(title));
        } else {
            clock->advance(499);
            QVERIFY(unread(title));
            clock->advance(1); // two seconds after the user chose it, not after the relist
            QVERIFY(!unread(title));
        }
    }
}

// A failed download keeps the old store, which the list still shows: no line says otherwise.
void TestSyncWindow::failedHandSyncBlamesTheViewOnlyWithoutAStore_data()
{
    QTest::addColumn<bool>("store");
    QTest::newRow("old-store-on-view") << true;
    QTest::newRow("no-store-at-all") << false;
}

void TestSyncWindow::failedHandSyncBlamesTheViewOnlyWithoutAStore()
{
    QFETCH(bool, store);
    startForm({{"/missing.xml", true, store}});
    m_form->selectNode(node(1));
    m_form->report().clear();
    m_form->updateActions();
    QVERIFY(action("acSyncSelected")->isEnabled());
    action("acSyncSelected")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!busy(), 10000);

    const QStringList reported = reportTexts(m_form->report());
    QVERIFY2(!reported.isEmpty(), "the download's own failure is reported");
    QCOMPARE(reported.contains("Nie można odświeżyć widoku kanału Kanał 1"), !store);
    QCOMPARE(rowCount(list()), store ? 3 : 0);
}

// A channel synchronised by hand downloads slowly; meanwhile the user or the timer asks for more.
void TestSyncWindow::commandsDuringAHandSync_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("syncAllEnabled");   // acSyncAll as the user sees it meanwhile
    QTest::addColumn<int>("laterHitsOfSecond"); // requests for channel 2 once everything settled
    QTest::addColumn<QStringList>("report");
    // Disabled: the user sees the run, and a second pass would find nothing new to do.
    QTest::newRow("sync-all-command") << "sync-all" << false << 0 << QStringList{};
    // Deferred, not lost: the timer's run follows the hand synchronisation.
    QTest::newRow("timer") << "timer" << false << 1 << QStringList{"Uaktualniono Kanał 1", "Uaktualniono Kanał 2"};
    // A channel without a store waits for the running synchronisation, then is synchronised.
    QTest::newRow("select-channel-without-store") << "select" << false << 1 << QStringList{};
}

void TestSyncWindow::commandsDuringAHandSync()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, syncAllEnabled);
    QFETCH(int, laterHitsOfSecond);
    QFETCH(QStringList, report);
    startForm({{"/slow.xml", true, true}, {"/c.xml", true, false}});
    m_form->selectNode(node(1));
    m_form->updateActions();
    bool ran = false;
    bool enabledMeanwhile = true;
    bool syncSelectedMeanwhile = true;
    int secondHitsMeanwhile = -1;
    whenRequested("/slow.xml", [&] {
        ran = true;
        m_form->updateActions();
        enabledMeanwhile = action("acSyncAll")->isEnabled();
        syncSelectedMeanwhile = action("acSyncSelected")->isEnabled();
        if (meanwhile == "sync-all") {
            action("acSyncAll")->trigger();
            m_form->SyncAllChannels(); // also when called past the enable rule
        } else if (meanwhile == "timer") {
            timerRunsOut();
        } else {
            m_form->selectNode(node(2));
        }
        secondHitsMeanwhile = m_server->hits("/c.xml");
    });

    action("acSyncSelected")->trigger();

    QVERIFY(ran);
    QCOMPARE(enabledMeanwhile, syncAllEnabled);
    QVERIFY(!syncSelectedMeanwhile);
    QCOMPARE(secondHitsMeanwhile, 0);
    QCOMPARE(m_server->hits("/slow.xml"), 1);
    QVERIFY(TestFolders::readFile(m_fixture->storePath(1)).contains("S 1"));
    if (laterHitsOfSecond > 0)
        QTRY_COMPARE(m_server->hits("/c.xml"), laterHitsOfSecond);
    else
        QTest::qWait(100);
    QTRY_VERIFY(!busy());
    QCOMPARE(m_server->hits("/c.xml"), laterHitsOfSecond);
    QCOMPARE(reportTexts(m_form->report()), report);
    if (meanwhile == "select")
        QCOMPARE(sorted(titles(list())), (QStringList{"C 1", "C 2"}));
    m_form->updateActions();
    QVERIFY(action("acSyncAll")->isEnabled());
}

// "Synchronizuj kanał" follows the channel-sync flag only: held while a channel of a sync-all
// synchronises, free between two of them, and the channel then runs before the sync-all goes on.
void TestSyncWindow::channelByHandBetweenTwoChannelsOfASyncAll()
{
    startForm({{"/a.xml", true, true}, {"/c.xml", false, true}, {"/slow.xml", true, true}});
    m_form->selectNode(node(2));
    auto* session = m_form->findChild<SyncSession*>();
    QVERIFY(session);
    int enabledWhileAChannelSyncs = -1;
    connect(&m_form->synchronizer(), &ChannelSynchronizer::syncingChanged, this, [&](bool syncing) {
        if (syncing && enabledWhileAChannelSyncs == -1)
            enabledWhileAChannelSyncs = action("acSyncSelected")->isEnabled();
    });
    int enabledBetween = -1;
    int slowHitsBefore = -1;
    connect(session, &SyncSession::nodeDone, this, [&](int position) {
        if (position != 1)
            return;
        enabledBetween = action("acSyncSelected")->isEnabled();
        if (enabledBetween) {
            action("acSyncSelected")->trigger();
            slowHitsBefore = m_server->hits("/slow.xml");
        }
    });

    QVERIFY(syncAll());
    QTRY_VERIFY(!busy());

    QCOMPARE(enabledWhileAChannelSyncs, 0);
    QCOMPARE(enabledBetween, 1);
    QCOMPARE(m_server->hits("/c.xml"), 1);
    QVERIFY(TestFolders::readFile(m_fixture->storePath(2)).contains("C 2"));
    QCOMPARE(m_server->hits("/slow.xml"), 1); // the sync-all went on with its own channels
    QVERIFY(slowHitsBefore <= 1);
    QCOMPARE(reportTexts(m_form->report()), (QStringList{"Uaktualniono Kanał 1", "Uaktualniono Kanał 3"}));
    QCOMPARE(sorted(titles(list())).filter("C "), (QStringList{"C 1", "C 2"}));
}

// The user selects a channel while its new download is merged: the old store put on view must
// not be written over the new one afterwards.
void TestSyncWindow::selectingAChannelDuringItsMergeKeepsTheUpdate()
{
    startForm({{"/a.xml", true, true}, {"/c.xml", false, true}});
    m_form->selectNode(node(2));
    QCOMPARE(sorted(titles(list())), (QStringList{"Beta 2", "Gamma 2", "alfa 2"}));
    bool selected = false;
    m_form->synchronizer().setIdle([&] {
        if (!selected && m_form->synchronizer().isSyncing()) {
            selected = true;
            m_form->selectNode(node(1)); // lists the store as it is before the replacement
        }
        QCoreApplication::processEvents();
    });

    QVERIFY(syncAll());

    QVERIFY(selected);
    QCOMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Kanał 1"});
    m_form->selectNode(node(2));
    m_form->selectNode(node(1)); // the list is written back before every fill
    const QByteArray store = TestFolders::readFile(m_fixture->storePath(1));
    QVERIFY(store.contains("A 4"));
    // The old items are there only as the new store keeps them: marked as gone from the feed.
    QCOMPARE(store.count("<nl:left"), 3);
    QCOMPARE(sorted(titles(list())), (QStringList{"A 1", "A 2", "A 3", "A 4", "Beta 1", "Gamma 1", "alfa 1"}));
}

// The new store of the channel on view is read again in pieces, the list disabled meanwhile;
// what the user does then comes first and is never overwritten by the store read late.
void TestSyncWindow::actingWhileTheNewStoreIsReadAgain_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("select-another-channel") << "select";
    QTest::newRow("enter-in-the-keyword-box") << "filter";
}

void TestSyncWindow::actingWhileTheNewStoreIsReadAgain()
{
    QFETCH(QString, meanwhile);
    constexpr int items = 3000; // a store of a few hundred kilobytes: read in several pieces
    m_server->setEndpoint("/big.xml", HttpTestServer::ok(feed("B", items)));
    startForm({{"/big.xml", true, true}, {"/c.xml", false, true}});
    m_form->selectNode(node(1));
    auto* keyword = m_form->findChild<QLineEdit*>("edKeyWord");
    auto* filter = m_form->findChild<QPushButton*>("btFilter");
    int pieces = 0;
    bool filterEnabledMeanwhile = true;
    m_form->synchronizer().setIdle([&] {
        if (m_form->synchronizer().isSyncing() && !list()->isEnabled() && pieces++ == 0) {
            m_form->updateActions();
            filterEnabledMeanwhile = filter->isEnabled();
            if (meanwhile == "select") {
                m_form->selectNode(node(2));
            } else {
                QTest::keyClick(keyword, Qt::Key_Return); // the filter's key
            }
        }
        QCoreApplication::processEvents();
    });

    QVERIFY(syncAll());

    QVERIFY(pieces > 1);
    QVERIFY(!filterEnabledMeanwhile);
    QCOMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Kanał 1"});
    QVERIFY(list()->isEnabled());
    QVERIFY(TestFolders::readFile(m_fixture->storePath(1)).contains("B 3000"));
    if (meanwhile == "select") {
        QCOMPARE(sorted(titles(list())), (QStringList{"Beta 2", "Gamma 2", "alfa 2"}));
        QCOMPARE(m_form->readingPane().channelStore().document().path(), m_fixture->storePath(2));
        QVERIFY(m_form->readingPane().channelStore().document().isOpen());
    } else {
        QVERIFY(!m_form->readingPane().headers().filterOn());
        QCOMPARE(rowCount(list()), items + 3); // and the old store's three, kept after them
        QCOMPARE(m_form->readingPane().channelStore().document().path(), m_fixture->storePath(1));
    }
}

// The wizard probes with a download client of its own.
void TestSyncWindow::wizardProbesBesideASynchronisation_data()
{
    QTest::addColumn<bool>("probeFirst"); // else the synchronisation runs first
    QTest::newRow("probe-while-a-hand-sync-downloads") << false;
    QTest::newRow("timed-sync-all-while-the-wizard-probes") << true;
}

void TestSyncWindow::wizardProbesBesideASynchronisation()
{
    QFETCH(bool, probeFirst);
    m_server->setEndpoint("/new.xml", slow(feed("N", 2)));
    startForm({{"/slow.xml", true, true}});
    m_form->selectNode(node(1));
    m_form->updateActions();
    MessageBox::setAutoAnswer(true);
    bool probed = false;
    auto probe = [&] {
        probed = windowPart<TfmNewChannelFrm>(*m_form, "fmNewChannelFrm")
                     .ProbeChannel(m_server->url("/new.xml"), QString(), QString(), false);
    };
    if (probeFirst) {
        whenRequested("/new.xml", [&] { timerRunsOut(); });
        probe();
    } else {
        whenRequested("/slow.xml", probe);
        action("acSyncSelected")->trigger();
    }
    QTRY_VERIFY(!busy());

    QVERIFY(probed);
    QCOMPARE(MessageBox::shownTexts(), QStringList{});
    QCOMPARE(m_form->channelTree().nodeCount(), 3);
    QCOMPARE(m_server->hits("/slow.xml"), 1);
    QVERIFY(TestFolders::readFile(m_fixture->storePath(1)).contains("S 1"));
    QVERIFY(!reportTexts(m_form->report()).join('\n').contains("Nie można pobrać"));
}

// Removing the channel on view moves the selection to a neighbour without a store: the removal
// completes, the neighbour is listed afterwards, nothing is synchronised from inside it.
void TestSyncWindow::removalFinishesBeforeTheSelectionIsActedUpon()
{
    startForm({{"/a.xml", true, true}, {"/slow.xml", true, false}});
    m_form->selectNode(node(1));
    m_form->updateActions();
    bool treeChangingWhenRequested = false;
    connect(m_server.get(), &HttpTestServer::requestReceived, this,
            [&] { treeChangingWhenRequested = m_form->channelTree().nodeCount() != 2; });
    MessageBox::setNextAnswer(QMessageBox::Yes);

    action("acRemoveTreeItem")->trigger();

    QVERIFY(!treeChangingWhenRequested);
    QCOMPARE(m_server->hits("/slow.xml"), 0);
    QCOMPARE(m_form->channelTree().nodeCount(), 2);
    QCOMPARE(m_form->channelTree().records().size(), size_t(1));
    QVERIFY(!QFile::exists(m_fixture->storePath(1)));
    QCOMPARE(m_form->selectedNode(), node(1));
    QCOMPARE(m_form->selectedNode()->name, QStringLiteral("Kanał 2"));
    QCOMPARE(rowCount(list()), 0);
    // Selecting it again synchronises it, now that the removal is over.
    m_form->tvChannelsChange();
    QCOMPARE(m_server->hits("/slow.xml"), 1);
    QCOMPARE(sorted(titles(list())), (QStringList{"S 1", "S 2", "S 3"}));
}

// "&Koniec pracy" or a close while a channel downloads: the download finishes, the rest of a
// sync-all is cancelled, the saving step runs after it, and then the program ends.
void TestSyncWindow::exitDuringASynchronisationLetsItFinish_data()
{
    QTest::addColumn<QString>("startedBy");
    QTest::addColumn<QString>("exitBy");
    QTest::newRow("sync-all-exit-command") << "sync-all"
                                           << "exit";
    QTest::newRow("sync-all-close") << "sync-all"
                                    << "close";
    QTest::newRow("hand-sync-exit-command") << "hand"
                                            << "exit";
}

void TestSyncWindow::exitDuringASynchronisationLetsItFinish()
{
    QFETCH(QString, startedBy);
    QFETCH(QString, exitBy);
    startForm({{"/slow.xml", true, true}, {"/c.xml", true, true}});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->selectNode(node(1));
    m_form->updateActions();
    MessageBox::setAutoAnswer(true);
    whenRequested("/slow.xml", [&] {
        if (exitBy == "exit") {
            m_form->acExitExecute();
        } else {
            MessageBox::setNextAnswer(QMessageBox::Yes); // "Czy chcesz zakończyć pracę programu?"
            m_form->close();
        }
    });
    QTimer::singleShot(0, m_form.get(), [&] {
        if (startedBy == "sync-all")
            QVERIFY(syncAll());
        else
            action("acSyncSelected")->trigger();
    });
    QTimer::singleShot(15000, qApp, [] { QCoreApplication::exit(1); }); // bounded

    QCOMPARE(QApplication::exec(), 0); // the program ended by itself

    QVERIFY(MessageBox::shownTexts().contains(
        "Trwa synchronizacja kanału, po jej zakończeniu program zostanie zamknięty."));
    QVERIFY(TestFolders::readFile(m_fixture->storePath(1)).contains("S 3"));
    // The rest of the run was cancelled: a feed already on its way ahead wrote nothing.
    QCOMPARE(TestFolders::readFile(m_fixture->storePath(2)), MainWindowFixture::rssStore(2));
    QVERIFY(!reportTexts(m_form->report()).join('\n').contains("Nie można pobrać"));
    // The saving step ran after the synchronisation: the tree file knows its last update.
    ChannelTree saved;
    const PasswordVault vault(m_fixture->folders.configFolder() + "password.key");
    QVERIFY(TreeFile(vault).load(m_fixture->data() + "tvChannels.xml", saved).ok);
    QVERIFY(saved.recordByGuid(MainWindowFixture::guid(1))->lastupdate.isValid());
    QVERIFY(!saved.recordByGuid(MainWindowFixture::guid(2))->lastupdate.isValid());
}

// A click on a notice selects the channel node the notice was shown for, and the item's row.
void TestSyncWindow::noticeOpensTheChannelItWasShownFor_data()
{
    QTest::addColumn<QString>("afterShown");
    QTest::addColumn<bool>("selectsChannel");
    QTest::newRow("group-named-alike") << "" << true;
    QTest::newRow("channel-renamed") << "rename" << true;
    QTest::newRow("channel-removed") << "remove" << false;
}

void TestSyncWindow::noticeOpensTheChannelItWasShownFor()
{
    QFETCH(QString, afterShown);
    QFETCH(bool, selectsChannel);
    IniFile ini(m_fixture->data() + "config.ini");
    QVERIFY(ini.writeBool("config", "cbBalloon", true));
    startForm({{"/c.xml", true, true}, {"/a.xml", true, true}}, "kanał 2");
    m_form->show(); // the first show has put the first channel on view
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(syncAll());
    TfmNotifyFrm& notice = m_form->notifyWindow();
    QVERIFY(notice.isShowingNotice());
    notice.next();
    notice.next(); // the third notice: "A 1" of "Kanał 2"
    QCOMPARE(notice.currentIndex(), 2);
    QCOMPARE(m_form->synchronizer().newItemChannels().value(2), QStringLiteral("Kanał 2"));
    if (afterShown == "rename") {
        node(2)->name = QStringLiteral("Inna nazwa");
    } else if (afterShown == "remove") {
        MessageBox::setNextAnswer(QMessageBox::Yes);
        m_form->selectNode(node(2));
        m_form->updateActions();
        action("acRemoveTreeItem")->trigger();
        QCOMPARE(m_form->channelTree().nodeCount(), 3);
        m_form->selectNode(node(2)); // the group
    }
    ChannelNode* before = m_form->selectedNode();

    QTest::mouseClick(&notice, Qt::LeftButton);

    if (selectsChannel) {
        QVERIFY(m_form->selectedNode()->isChannel());
        QCOMPARE(m_form->selectedNode()->record()->GUID, MainWindowFixture::guid(2));
        QCOMPARE(selectedTitle(), QStringLiteral("A 1"));
    } else {
        QCOMPARE(m_form->selectedNode(), before);
    }
    notice.closeNotices();
}

QTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
