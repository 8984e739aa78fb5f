#include "HttpTestServer.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "ReportTexts.h"
#include "SyncReport.h"
#include "SyncSchedule.h"
#include "SyncSession.h"
#include "TfmMainFrm.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace {

QByteArray feed(const QByteArray& title)
{
    return "<rss version=\"2.0\"><channel><title>" + title + "</title><item><title>" + title +
           " 1</title></item></channel></rss>";
}

} // namespace

// When the window synchronises by itself and by which keys: the timed runs take the channels
// that are due, the keys the selected channel, a group's channels or all, and a start may
// synchronise everything once.
class TestScheduleWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timedRunsTakeOnlyTheChannelsDue();
    void keysSynchroniseTheSelectionOrAll_data();
    void keysSynchroniseTheSelectionOrAll();
    void syncAtStart_data();
    void syncAtStart();

private:
    struct Channel
    {
        QString name;
        QString path;
        int interval = 0;      // minutes; 0: as the settings say
        qint64 sinceLast = -1; // seconds since lastupdate; -1: never synchronised
        bool enabled = true;
        bool inGroup = false; // below the group "Grupa", made after the first channel
    };
    // With stores, choosing a channel only shows it (without one, it is synchronised first).
    void writeTree(const QList<Channel>& channels, bool stores = false);
    void writeConfig(const QByteArray& config);
    QList<int> hits() const;
    QAction* action(const char* name) const { return m_form->findChild<QAction*>(name); }

    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TfmMainFrm> m_form;
    const QStringList m_paths{"/a.xml", "/b.xml", "/c.xml", "/d.xml"};
};

void TestScheduleWindow::init()
{
    MessageBox::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    m_server = std::make_unique<HttpTestServer>();
    for (const QString& path : m_paths)
        m_server->setEndpoint(path.toUtf8(), HttpTestServer::ok(feed(path.mid(1, 1).toUtf8())));
}

void TestScheduleWindow::cleanup()
{
    m_form.reset();
    m_server.reset();
    m_fixture.reset();
}

void TestScheduleWindow::writeTree(const QList<Channel>& channels, bool stores)
{
    ChannelTree tree;
    ChannelNode* group = nullptr;
    const QDateTime now = QDateTime::currentDateTime();
    int n = 1;
    for (const Channel& channel : channels) {
        auto record = MainWindowFixture::record(n++, m_server->url(channel.path));
        record->enabled = channel.enabled;
        record->updateInterval = channel.interval;
        if (channel.sinceLast >= 0)
            record->lastupdate = now.addSecs(-channel.sinceLast);
        if (stores)
            QVERIFY(TestFolders::writeFile(m_fixture->storePath(n - 1), MainWindowFixture::rssStore(n - 1)));
        tree.addChannel(channel.inGroup ? group : tree.root(), channel.name, std::move(record));
        if (!group)
            group = tree.addGroup(tree.root(), QStringLiteral("Grupa"));
    }
    QVERIFY(m_fixture->saveTree(tree));
}

void TestScheduleWindow::writeConfig(const QByteArray& config)
{
    QVERIFY(TestFolders::writeFile(m_fixture->data() + "config.ini", config));
}

QList<int> TestScheduleWindow::hits() const
{
    QList<int> counts;
    for (const QString& path : m_paths)
        counts << m_server->hits(path);
    return counts;
}

// The settings' countdown takes every channel "jak w ustawieniach", however recently it was
// synchronised, as before channels had intervals; the channels' own look takes those whose
// interval has passed and nothing else; a look with nothing due starts no run, so the report of
// the last one stays.
void TestScheduleWindow::timedRunsTakeOnlyTheChannelsDue()
{
    writeConfig("[config]\r\ncbUpdates=1\r\nseInterval=30\r\n");
    writeTree({{"Tygodnik", "/a.xml", 7 * 24 * 60, 86400},
               {"Szybki", "/b.xml", 10, 20 * 60},
               {"Zwykły", "/c.xml", 0, 60},
               {"Wyłączony", "/d.xml", 10, -1, false}});
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    SyncSchedule& settingsTick = windowPart<SyncSchedule>(*m_form, "tmUpdates");
    SyncSchedule& channelTick = windowPart<SyncSchedule>(*m_form, "tmChannelIntervals");
    QCOMPARE(settingsTick.interval(), 30 * 60000);
    QVERIFY(channelTick.isActive());
    QCOMPARE(channelTick.interval(), SyncSchedule::ChannelTickMs);
    settingsTick.setManualClock();
    channelTick.setManualClock();
    SyncSession& session = *m_form->findChild<SyncSession*>();

    channelTick.advance(SyncSchedule::ChannelTickMs);
    QTRY_COMPARE(hits(), (QList<int>{0, 1, 0, 0}));
    QTRY_COMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Szybki"});

    channelTick.advance(SyncSchedule::ChannelTickMs);
    QVERIFY(!session.busy());
    QCOMPARE(hits(), (QList<int>{0, 1, 0, 0}));
    QCOMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Szybki"});

    settingsTick.advance(settingsTick.remainingTime());
    QTRY_COMPARE(hits(), (QList<int>{0, 1, 1, 0}));
    QTRY_COMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Zwykły"});

    // Eight days on: the weekly channel and the quick one are due, the others wait for their turn.
    const QDateTime later = QDateTime::currentDateTime().addDays(8);
    session.setClock([later] { return later; });
    channelTick.advance(SyncSchedule::ChannelTickMs);
    QTRY_COMPARE(hits(), (QList<int>{1, 2, 1, 0}));
    QTRY_COMPARE(reportTexts(m_form->report()), (QStringList{"Uaktualniono Tygodnik", "Uaktualniono Szybki"}));
}

void TestScheduleWindow::keysSynchroniseTheSelectionOrAll_data()
{
    QTest::addColumn<int>("selected"); // tree index: 0 the root, 1 the first channel, 2 the group
    QTest::addColumn<bool>("shift");   // F5, or Shift+F5
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("expectedHits");
    QTest::newRow("f5-on-a-channel") << 1 << false << "acSyncSelected" << QList<int>{1, 0, 0, 0};
    QTest::newRow("f5-on-a-disabled-channel") << 5 << false << "acSyncSelected" << QList<int>{0, 0, 0, 1};
    QTest::newRow("f5-on-a-group-takes-its-enabled-channels")
        << 2 << false << "acSyncSelected" << QList<int>{0, 1, 1, 0};
    QTest::newRow("shift-f5-takes-all") << 1 << true << "acSyncAll" << QList<int>{1, 1, 1, 0};
}

void TestScheduleWindow::keysSynchroniseTheSelectionOrAll()
{
    QFETCH(int, selected);
    QFETCH(bool, shift);
    QFETCH(QString, command);
    QFETCH(QList<int>, expectedHits);
    // Tree order: root, Jeden, Grupa, Dwa, Trzy, Cztery (disabled).
    writeTree({{"Jeden", "/a.xml"},
               {"Dwa", "/b.xml", 0, -1, true, true},
               {"Trzy", "/c.xml", 0, -1, true, true},
               {"Cztery", "/d.xml", 0, -1, false}},
              true);
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    const QList<int> before = hits();

    auto* tree = m_form->findChild<QTreeView*>("tvChannels");
    m_form->selectNode(m_form->channelTree().nodeAt(selected));
    tree->setFocus(Qt::MouseFocusReason);
    QVERIFY(waitUntilEnabled(action(qPrintable(command)), true));
    QTest::keyClick(tree, Qt::Key_F5, shift ? Qt::ShiftModifier : Qt::NoModifier);

    QList<int> expected;
    for (int i = 0; i < before.size(); ++i)
        expected << before[i] + expectedHits[i];
    QTRY_COMPARE(hits(), expected);
    QTRY_VERIFY(!m_form->findChild<SyncSession*>()->busy());
    QCOMPARE(hits(), expected);

    // The tree's menu offers both.
    auto* menu = m_form->findChild<QMenu*>("mnChannels");
    QVERIFY(menu);
    QVERIFY(menu->actions().contains(action("acSyncSelected")));
    QVERIFY(menu->actions().contains(action("acSyncAll")));
}

void TestScheduleWindow::syncAtStart_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QList<int>>("expectedHits");
    // Every enabled channel, its interval notwithstanding; the disabled one stays alone.
    QTest::newRow("on-shown") << QByteArray("[config]\r\ncbSyncAtStart=1\r\n") << false << QList<int>{1, 1, 0, 0};
    QTest::newRow("on-started-hidden") << QByteArray("[config]\r\ncbSyncAtStart=1\r\n") << true
                                       << QList<int>{1, 1, 0, 0};
    QTest::newRow("off") << QByteArray("[config]\r\ncbSyncAtStart=0\r\n") << true << QList<int>{0, 0, 0, 0};
    QTest::newRow("absent-is-off") << QByteArray() << true << QList<int>{0, 0, 0, 0};
}

void TestScheduleWindow::syncAtStart()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, hidden);
    QFETCH(QList<int>, expectedHits);
    writeConfig(config);
    // Synchronised a minute ago, with intervals not passed: a start takes them all the same.
    writeTree({{"Jeden", "/a.xml", 0, 60}, {"Dwa", "/b.xml", 24 * 60, 60}, {"Trzy", "/c.xml", 0, 60, false}}, true);
    StartupOptions options = m_fixture->options();
    options.hidden = hidden;
    m_form = std::make_unique<TfmMainFrm>(options);
    QVERIFY(m_form->created());
    if (!hidden)
        m_form->show();
    // The start's run is queued to the main loop: once it has had its turn, whatever was to run
    // has run, or is running.
    QCoreApplication::sendPostedEvents();
    QTRY_VERIFY(!m_form->findChild<SyncSession*>()->busy());
    QCOMPARE(hits(), expectedHits);
    QVERIFY(!m_form->findChild<QWidget*>("fmUpdateProgressFrm")->isVisible());
}

QTEST_MAIN(TestScheduleWindow)
#include "tst_schedulewindow.moc"
