/*
 * Drives the real main window against a local HTTP server and checks the commands, timer, notices,
 * tray icon, closing and stored placement around its panes. Each test starts from a new fixture
 * and server made in init; settings that matter are written to config.ini first, then startForm
 * saves a channel tree and builds the window, which is left hidden. Synchronisation waits in
 * nested event loops, so hooks on the server's requestReceived or on single-shot timers run in the
 * middle of a run, and many checks follow a command without waiting. Two tests start the built
 * program as separate processes instead, with their own XDG folders.
 */
#include "ChannelSynchronizer.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "ReportTexts.h"
#include "SingleInstance.h"
#include "SyncReport.h"
#include "SyncSchedule.h"
#include "TfmMainFrm.h"
#include "TfmNotifyFrm.h"
#include "TfmUpdateProgressFrm.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Builds a channel whose items are titled by number, so feed("A", 4) holds "A 1" to "A 4". A later
// feed with a higher count repeats the earlier titles and adds new ones at the end, which is how a
// test makes a known number of new items. The channel title "K" is fixed; reports are checked
// against the names given in startForm.
QByteArray feed(const QString& prefix, int items)
{
    QByteArray body = "<rss version=\"2.0\"><channel><title>K</title>";
    for (int i = 1; i <= items; ++i)
        body += "<item><title>" + prefix.toUtf8() + " " + QByteArray::number(i) + "</title></item>";
    return body + "</channel></rss>";
}

} // namespace

// The shell around the panes: synchronising all channels, the timer, notices, closing and the
// single instance.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init and cleanup around every test function, and around every row of one that
    // has data, so no row sees the window, server or folders of another.
    void init();
    void cleanup();

    void syncAllReportsEveryChannel();
    void pressOnStatusBarShowsTheReport_data();
    void pressOnStatusBarShowsTheReport();
    void reportCommandOfTheMenuAndItsKey();
    void cancelDuringFirstChannel();
    void channelOnViewShowsItsNewItemAfterSync();
    void disabledChannelSkippedButSyncedByHand();
    void timedRunNeverShowsDialog();
    void timerDuringHandSyncRunsAfterIt();
    void noticesOnlyWithBalloonOn_data();
    void noticesOnlyWithBalloonOn();
    void closeDecision_data();
    void closeDecision();
    void secondInstanceFromSamePathEnds();
    void terminationEndsEvenWithQuestionOpen();
    // QTest pairs a data function with its test by the name before "_data", so the two need not
    // stand next to each other here.
    void placementStoredByEverySavingStep_data();
    void trayIconClick_data();
    void trayIconClick();
    void secondStartShowsTheWindow();
    void placementStoredByEverySavingStep();
    void placementComesBackFittedToTheScreen_data();
    void placementComesBackFittedToTheScreen();

private:
    // The order of the list fixes everything else: the first pair becomes "Kanał 1", tree node 1
    // and store 1, and so on. Node 0 is the root.
    void startForm(const QList<std::pair<QString, bool>>& channels); // path and enabled, one channel each
    QAction* action(const char* name) const { return m_form->findChild<QAction*>(name); }
    // "Synchronizuj wszystkie" as the user gives it: only when it is enabled. False when it is not.
    bool syncAll()
    {
        // Triggering a disabled action does nothing and says nothing, so the state is checked
        // first and the result returned for the caller to verify.
        QAction* command = action("acSyncAll");
        if (!command || !command->isEnabled())
            return false;
        command->trigger();
        return true;
    }
    // The periodic sync-all's countdown runs out.
    void timerRunsOut()
    {
        // The manual clock is set before the countdown starts, so the minute passes through
        // advance() alone and no test waits for it. Advancing by the same 60000 ms that start()
        // was given brings the countdown exactly to its end.
        SyncSchedule* timer = &windowPart<SyncSchedule>(*m_form, "tmUpdates");
        timer->setManualClock();
        timer->start(60000);
        timer->advance(60000);
    }

    // The window is declared last and so would be destroyed first, before the server and folders
    // it works with; cleanup keeps the same order.
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TfmMainFrm> m_form;
};

void TestShell::init()
{
    // The list of shown messages belongs to the class, not to a window, so it outlives a test.
    // closeDecision counts its entries and needs it empty at the start.
    MessageBox::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    m_server = std::make_unique<HttpTestServer>();
    m_server->setEndpoint("/a.xml", HttpTestServer::ok(feed("A", 4)));
    // The one failing address: a channel on it yields two lines in the report and no items.
    m_server->setEndpoint("/b.xml", HttpTestServer::status(404, "Not Found"));
    m_server->setEndpoint("/c.xml", HttpTestServer::ok(feed("C", 2)));
}

void TestShell::cleanup()
{
    MessageBox::setAutoAnswer(false);
    // The window goes before the server it downloads from and before the folders it saves to.
    m_form.reset();
    m_server.reset();
    m_fixture.reset();
}

void TestShell::startForm(const QList<std::pair<QString, bool>>& channels)
{
    ChannelTree tree;
    int n = 1;
    for (const auto& [path, enabled] : channels) {
        // n numbers the record, the name and the store alike; storePath(n) in the tests relies on
        // that.
        auto record = MainWindowFixture::record(n, m_server->url(path));
        record->enabled = enabled;
        // With alerts on for every channel, whether a notice appears depends on the cbBalloon
        // setting alone, which is what noticesOnlyWithBalloonOn varies.
        record->alerts = true;
        tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(n), std::move(record));
        ++n;
    }
    // The tree must be on disk before the window is built, since the window loads its channels
    // from there.
    QVERIFY(m_fixture->saveTree(tree));
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
}

void TestShell::syncAllReportsEveryChannel()
{
    startForm({{"/a.xml", true}, {"/b.xml", true}, {"/c.xml", true}});

    // The checks below do not wait: they rely on the command returning only when the run has
    // ended.
    QVERIFY(syncAll());

    // The report keeps the order of the tree, and a failed channel does not stop the ones after
    // it. The address error and the failed download are separate lines, so three channels give
    // four.
    QCOMPARE(reportTexts(m_form->report()),
             (QStringList{"Uaktualniono Kanał 1", "Niepoprawny adres URL (" + m_server->url("/b.xml") + ")",
                          "Nie można pobrać nowych nagłówków z Kanał 2", "Uaktualniono Kanał 3"}));
    QCOMPARE(statusPanelText(*m_form, 2), QStringLiteral("Wystąpiły błędy. Kliknij..."));
    // Four items from /a.xml, none from the 404 and two from /c.xml.
    QCOMPARE(m_form->synchronizer().newItemCount(), 6);
    QVERIFY(!syncingAll(*m_form));
    QVERIFY(!windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm").isVisible());
}

void TestShell::pressOnStatusBarShowsTheReport_data()
{
    QTest::addColumn<QString>("where"); // the status bar, or the object name of one of its parts

    QTest::newRow("the-bar") << "sbStatus";
    QTest::newRow("the-work-panel") << "sbStatusPanel0";
    QTest::newRow("the-notice-panel") << "sbStatusPanel2";
    QTest::newRow("the-download-gauge") << "pbDownloadProgress";
}

void TestShell::pressOnStatusBarShowsTheReport()
{
    QFETCH(QString, where);
    startForm({{"/a.xml", true}});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto& report = windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm");
    // Checked before the press, so that the window being visible afterwards can only come from the
    // press.
    QVERIFY(!report.isVisible());
    QWidget* target = m_form->findChild<QWidget*>(where);
    QVERIFY(target);
    target->show(); // the gauge shows only while a page loads
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(report.isVisible());
}

// The report opens from the keyboard too: "Narzędzia" holds the command, Ctrl+R gives it.
void TestShell::reportCommandOfTheMenuAndItsKey()
{
    startForm({{"/a.xml", true}});
    m_form->show();
    // A shortcut is matched only in the active window, so the window has to be activated and
    // waited for before the key is sent.
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto& report = windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm");
    QAction* command = action("acShowReport");
    QVERIFY(command);
    QCOMPARE(command->text(), QStringLiteral("&Raport synchronizacji"));
    QCOMPARE(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // The menu is looked up by its title, mnemonic sign included, and stays null if no title
    // matches; the check below tests for that before using it.
    QMenu* tools = nullptr;
    for (QMenu* menu : m_form->menuBar()->findChildren<QMenu*>()) {
        if (menu->title() == QStringLiteral("&Narzędzia"))
            tools = menu;
    }
    QVERIFY(tools && tools->actions().contains(command));
    QVERIFY(!report.isVisible());

    // The key goes to the channel tree, so this also shows that the tree does not swallow Ctrl+R
    // before the shortcut gets it.
    QTest::keyClick(m_form->findChild<QWidget*>("tvChannels"), Qt::Key_R, Qt::ControlModifier);

    QTRY_VERIFY(report.isVisible());
}

void TestShell::cancelDuringFirstChannel()
{
    startForm({{"/a.xml", true}, {"/c.xml", true}, {"/a.xml", true}});
    // The server reports the request while syncAll() is still waiting for the answer, so the
    // button is pressed inside the run. The first channel, already under way, is completed; the
    // cancel takes effect for those after it. The connection ends with the server in cleanup.
    connect(m_server.get(), &HttpTestServer::requestReceived, this, [this] {
        windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm").findChild<QPushButton*>("btCancel")->click();
    });

    QVERIFY(syncAll());

    // The next feeds may have been on their way already; cancelled, they leave nothing behind.
    QVERIFY(QFile::exists(m_fixture->storePath(1)));
    // The third channel uses the same working address as the first, so a missing store cannot be
    // put down to a failed download.
    QVERIFY(!QFile::exists(m_fixture->storePath(2)));
    QVERIFY(!QFile::exists(m_fixture->storePath(3)));
    // Downloads that were cut short must not leave files in the temporary folder either.
    const QStringList left = QDir(m_fixture->folders.appDataFolder() + "Newsling/temp").entryList(QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    QCOMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Kanał 1"});
    auto* gauge =
        windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm").findChild<QProgressBar*>("pbProgress");
    QCOMPARE(gauge->value(), gauge->maximum()); // every node still advances the bar
    // Only the first channel's four items count; had the third run as well, there would be eight.
    QCOMPARE(m_form->synchronizer().newItemCount(), 4);
    QVERIFY(!syncingAll(*m_form));
}

void TestShell::channelOnViewShowsItsNewItemAfterSync()
{
    startForm({{"/a.xml", true}});
    // The channel has no store yet, so selecting it downloads the feed before the call returns and
    // the rows below already exist.
    m_form->selectNode(m_form->channelTree().nodeAt(1)); // first synchronisation, "A 1" on view
    auto* rows = m_form->findChild<QTreeView*>("lvHeaders");
    // Rows count from 0, so row 2 is "A 3", the title expected after the run.
    selectRow(rows, 2);

    QVERIFY(syncAll()); // every item gets a new GUID

    // Without a selected row, value(0) below would give an invalid index with row -1, so this
    // check has to come first.
    QVERIFY(selectedRowCount(rows) > 0);
    const HeaderRow& shown = headerRow(rows, rows->selectionModel()->selectedRows().value(0).row());
    QCOMPARE(shown.title, QStringLiteral("A 3"));
    // Titles are the same before and after the run, so only the GUID tells a refreshed row from a
    // stale one: the GUID on view must be one that the newly written store contains.
    QVERIFY(TestFolders::readFile(m_fixture->storePath(1)).contains(shown.guid.toUtf8()));
    const QByteArray sheet = TestFolders::readFile(m_fixture->data() + "rss_xslt.xsl");
    // The sheet is read as UTF-16: the first two bytes, the place of the byte order mark, are
    // skipped, and the remaining bytes are halved to get the number of code units, so a file of
    // 202 bytes gives 100.
    QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(sheet.constData() + 2), (sheet.size() - 2) / 2)
                .contains(shown.guid));
}

void TestShell::disabledChannelSkippedButSyncedByHand()
{
    startForm({{"/a.xml", true}, {"/c.xml", false}});

    QVERIFY(syncAll());
    QCOMPARE(m_server->hits("/c.xml"), 0);
    QCOMPARE(reportTexts(m_form->report()), QStringList{"Uaktualniono Kanał 1"});

    // Selecting it synchronises it (it has no store yet), and so does the command.
    m_form->selectNode(m_form->channelTree().nodeAt(2));
    // Being disabled keeps a channel out of the runs over all channels only; choosing it by hand
    // still downloads it.
    QCOMPARE(m_server->hits("/c.xml"), 1);
    QVERIFY(action("acSyncSelected")->isEnabled());
    action("acSyncSelected")->trigger();
    QCOMPARE(m_server->hits("/c.xml"), 2);
    QVERIFY(QFile::exists(m_fixture->storePath(2)));
}

void TestShell::timedRunNeverShowsDialog()
{
    startForm({{"/a.xml", true}});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(!windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm").dontShow());
    // The signal is counted because isVisible() after the run would miss a window that opened and
    // closed again during it.
    QSignalSpy shown(&windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm"), &TfmUpdateProgressFrm::shown);
    const int before = m_server->hits("/a.xml"); // the first show put the channel on view

    timerRunsOut();

    // Compared with the count taken before, as showing the window has already caused a request of
    // its own.
    QCOMPARE(m_server->hits("/a.xml"), before + 1);
    QCOMPARE(shown.size(), 0);
    QVERIFY(!windowPart<TfmUpdateProgressFrm>(*m_form, "fmUpdateProgressFrm").dontShow());

    // A close request in the middle of a timed run stores the user's own choice.
    HttpTestServer::Endpoint slow = HttpTestServer::ok(feed("A", 1));
    // The stalled answer keeps the run open for 300 ms, so the timer set to 50 ms below fires
    // while it is still in progress.
    slow.stallMs = 300;
    m_server->setEndpoint("/a.xml", slow);
    bool savedDuringRun = false;
    QTimer::singleShot(50, m_form.get(), [&] {
        // Records that the run really was in progress at the moment of saving; otherwise the check
        // of the stored value would prove nothing about a save during a run.
        savedDuringRun = syncingAll(*m_form);
        m_form->SaveState();
    });
    timerRunsOut();
    QVERIFY(savedDuringRun);
    const IniFile ini(m_fixture->data() + "config.ini");
    // The fallback "?" makes a missing key fail the comparison, so "0" must really have been
    // written.
    QCOMPARE(ini.readString(QStringLiteral("config"), QStringLiteral("cbDontShow"), QStringLiteral("?")),
             QStringLiteral("0"));
    QCOMPARE(shown.size(), 0);

    // A run on command shows it.
    QVERIFY(syncAll());
    // The spy is still the same one, so a count of 1 means that neither timed run added to it.
    QCOMPARE(shown.size(), 1);
}

void TestShell::timerDuringHandSyncRunsAfterIt()
{
    HttpTestServer::Endpoint slow = HttpTestServer::ok(feed("A", 1));
    // The stall leaves time for the countdown to run out while the first download is waiting.
    slow.stallMs = 300;
    m_server->setEndpoint("/slow.xml", slow);
    startForm({{"/slow.xml", true}, {"/c.xml", true}});
    bool timerRan = false;
    connect(m_server.get(), &HttpTestServer::requestReceived, this, [this, &timerRan] {
        // The signal comes for every request, those of the timed run included; without this guard
        // each of them would start the countdown again. The flag is set before the call so that a
        // nested request finds it set.
        if (timerRan)
            return;
        timerRan = true;
        timerRunsOut(); // fires while the hand synchronisation downloads
    });

    m_form->selectNode(m_form->channelTree().nodeAt(1)); // no store yet: synchronised by hand

    QVERIFY(timerRan);
    QCOMPARE(m_server->hits("/c.xml"), 0); // never inside the hand synchronisation
    QCOMPARE(m_server->hits("/slow.xml"), 1);
    QVERIFY(QFile::exists(m_fixture->storePath(1)));
    QVERIFY(!syncingAll(*m_form));
    // The tick is not lost: its run follows.
    QTRY_COMPARE(m_server->hits("/c.xml"), 1);
    QTRY_VERIFY(!syncingAll(*m_form));
    // One hit from the hand synchronisation and one from the timed run. The slow channel comes
    // first in the tree, so its second request precedes the one for /c.xml awaited above.
    QCOMPARE(m_server->hits("/slow.xml"), 2);
}

void TestShell::noticesOnlyWithBalloonOn_data()
{
    QTest::addColumn<bool>("balloon");
    QTest::newRow("notifications-on") << true;
    QTest::newRow("notifications-off") << false;
}

void TestShell::noticesOnlyWithBalloonOn()
{
    QFETCH(bool, balloon);
    IniFile ini(m_fixture->data() + "config.ini");
    // Written before startForm, so that the window finds the setting when it is built.
    QVERIFY(ini.writeBool("config", "cbBalloon", balloon));
    startForm({{"/a.xml", true}, {"/c.xml", true}});
    m_form->notifyWindow().setAnimated(false);
    auto* tray = m_form->findChild<QSystemTrayIcon*>("tiTray");

    // The channels' first synchronisation: their items are their start, no notice at all.
    QVERIFY(syncAll());
    QTRY_VERIFY(!syncingAll(*m_form));
    // The titles stay empty on a first synchronisation although the items are stored; this differs
    // from newItemCount(), which syncAllReportsEveryChannel expects to count them.
    QVERIFY(m_form->synchronizer().newItemTitles().isEmpty());
    QVERIFY(!m_form->notifyWindow().isShowingNotice());
    QCOMPARE(tray->toolTip(), QStringLiteral("Newsling - praca w tle"));

    // Channel A grows from 4 items to 8 and C from 2 to 3, so 4 + 1 = 5 items are new.
    m_server->setEndpoint("/a.xml", HttpTestServer::ok(feed("A", 8)));
    m_server->setEndpoint("/c.xml", HttpTestServer::ok(feed("C", 3)));
    QTRY_VERIFY(action("acSyncAll")->isEnabled());
    QVERIFY(syncAll());

    // Only the first three of A's four new titles are listed, "A 8" being left out, while the
    // tray's text below gives the full count of 5. The list is the same whether notices are on or
    // off.
    QCOMPARE(m_form->synchronizer().newItemTitles(), (QStringList{"A 5", "A 6", "A 7", "C 3"}));
    QCOMPARE(m_form->notifyWindow().isShowingNotice(), balloon);
    QCOMPARE(tray->toolTip(),
             balloon ? QStringLiteral("Nowych wiadomości: 5") : QStringLiteral("Newsling - praca w tle"));
    m_form->notifyWindow().closeNotices();
}

void TestShell::closeDecision_data()
{
    // NoButton marks the row in which no question may appear; the other two rows each expect
    // exactly one.
    QTest::addColumn<bool>("closeHides");
    QTest::addColumn<int>("answer"); // to "Czy chcesz zakończyć pracę programu?"
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<bool>("timersStopped");
    QTest::newRow("close-action-hides") << true << int(QMessageBox::NoButton) << false << false;
    QTest::newRow("question-no-keeps-window") << false << int(QMessageBox::No) << true << false;
    QTest::newRow("question-yes-ends") << false << int(QMessageBox::Yes) << false << true;
}

void TestShell::closeDecision()
{
    QFETCH(bool, closeHides);
    QFETCH(int, answer);
    QFETCH(bool, visibleAfter);
    QFETCH(bool, timersStopped);
    IniFile ini(m_fixture->data() + "config.ini");
    QVERIFY(ini.writeBool("config", "cbCloseAction", closeHides));
    // Turns the periodic countdown on, so that finding it stopped after "Yes" and active after the
    // other two outcomes means something.
    QVERIFY(ini.writeBool("config", "cbUpdates", true));
    startForm({{"/a.xml", true}});
    // Set by hand, so that the result does not depend on whether the desktop running the test has
    // a notification area.
    m_form->setNotificationAreaAvailable(true);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // startForm has just written this file; with it removed, finding it again below proves that
    // closing saved the tree.
    QFile::remove(m_fixture->data() + "tvChannels.xml");
    // The answer must be queued before close(), which asks its question and waits for the answer
    // before returning.
    if (answer != QMessageBox::NoButton)
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));

    m_form->close();

    QCOMPARE(m_form->isVisible(), visibleAfter);
    QCOMPARE(MessageBox::shownTexts().size(), closeHides ? 0 : 1);
    QCOMPARE(!windowPart<SyncSchedule>(*m_form, "tmUpdates").isActive(), timersStopped);
    // The saving step ran in every branch.
    QVERIFY(QFile::exists(m_fixture->data() + "tvChannels.xml"));
    QVERIFY(ini.readString("config", "fmMainState", QString()) == QLatin1String("0"));
}

void TestShell::secondInstanceFromSamePathEnds()
{
    // The real program: one started from the build folder keeps running, a second start from the
    // same path ends at once, a copy in another folder runs beside it.
    const QString program = QStringLiteral(FEEDWATCH_PROGRAM);
    // The child processes get their own XDG folders, so they neither read nor change the data of
    // the user running the test, and the offscreen platform spares them a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", m_fixture->folders.root() + "first-data");
    env.insert("XDG_CONFIG_HOME", m_fixture->folders.root() + "first-config");
    env.insert("XDG_RUNTIME_DIR", m_fixture->folders.root() + "runtime");
    for (const char* folder : {"runtime", "first-data", "copy-data"})
        QDir().mkpath(m_fixture->folders.root() + folder);
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {"hid"});
    QVERIFY(first.waitForStarted());
    // A program that was going to give up needs a moment to do so; checking at once would find it
    // running in either case.
    QTest::qWait(1500);
    QCOMPARE(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {"hid"});
    // The second start has to end by itself, with exit code 0, and must leave the first one
    // running.
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    const QString copyFolder = m_fixture->folders.root() + "copy/";
    QDir().mkpath(copyFolder);
    QVERIFY(QFile::copy(program, copyFolder + "Feedwatch"));
    QFile::setPermissions(copyFolder + "Feedwatch", QFile::permissions(program));
    QDir().mkpath(copyFolder + "data");
    // The program's data files lie in a folder beside it, so a copy needs them beside its new
    // place.
    for (const QString& name : QDir(QFileInfo(program).path() + "/data").entryList(QDir::Files))
        QFile::copy(QFileInfo(program).path() + "/data/" + name, copyFolder + "data/" + name);
    // Only the data folder differs. The runtime and configuration folders stay shared with the
    // first process, so the copy can run beside it only because its path is different.
    QProcessEnvironment other = env;
    other.insert("XDG_DATA_HOME", m_fixture->folders.root() + "copy-data");
    QProcess copy;
    copy.setProcessEnvironment(other);
    copy.start(copyFolder + "Feedwatch", {"hid"});
    QVERIFY(copy.waitForStarted());
    QTest::qWait(1500);
    QCOMPARE(copy.state(), QProcess::Running);

    // SIGTERM saves and ends both.
    first.terminate();
    copy.terminate();
    QVERIFY(first.waitForFinished(15000));
    QVERIFY(copy.waitForFinished(15000));
    // A process killed by an unhandled SIGTERM would be reported as CrashExit; NormalExit shows
    // that the program caught the signal and ended by its own steps.
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QVERIFY(QFile::exists(m_fixture->folders.root() + "first-data/Newsling/data/tvChannels.xml"));
}

void TestShell::terminationEndsEvenWithQuestionOpen()
{
    // A first run shows the window and asks whether to add a channel; SIGTERM still saves and ends.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", m_fixture->folders.root() + "term-data");
    env.insert("XDG_CONFIG_HOME", m_fixture->folders.root() + "term-config");
    env.insert("XDG_RUNTIME_DIR", m_fixture->folders.root() + "term-runtime");
    for (const char* folder : {"term-data", "term-runtime"})
        QDir().mkpath(m_fixture->folders.root() + folder);
    QProcess program;
    program.setProcessEnvironment(env);
    // Started without "hid", unlike the processes in the test above, and with an empty data
    // folder, so the window and its question come up.
    program.start(QStringLiteral(FEEDWATCH_PROGRAM));
    QVERIFY(program.waitForStarted());
    // Leaves time for the question to open, so that the signal arrives while the program is
    // waiting for an answer.
    QTest::qWait(2000);
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();

    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(QFile::exists(m_fixture->folders.root() + "term-data/Newsling/data/config.ini"));
    IniFile ini(m_fixture->folders.root() + "term-data/Newsling/data/config.ini");
    QCOMPARE(ini.readString("config", "fmMainState", QString()), QStringLiteral("0")); // the saving step ran
}

void TestShell::placementStoredByEverySavingStep_data()
{
    QTest::addColumn<bool>("fromOutside"); // SIGTERM; otherwise the saving step alone, as at log-off
    QTest::newRow("termination-signal") << true;
    QTest::newRow("log-off-saving-step") << false;
}

void TestShell::placementStoredByEverySavingStep()
{
    QFETCH(bool, fromOutside);
    QSettings store(QStringLiteral("Vellora"), QStringLiteral("RSS feedlark 1.0"));
    // Removes the whole group, so that values left by an earlier test or row cannot satisfy the
    // checks at the end.
    store.remove(QStringLiteral("fmMainFrm"));
    store.sync();
    startForm({{"/a.xml", true}});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->setGeometry(40, 50, 900, 600);

    if (fromOutside)
        m_form->terminateFromOutside();
    else
        m_form->SaveState();

    // The window writes through a settings object of its own; sync() makes this one take in what
    // was stored since.
    store.sync();
    // The stored bytes are compared with the window's present geometry, so neither saving step may
    // move or resize the window.
    QCOMPARE(store.value(QStringLiteral("fmMainFrm/Geometry")).toByteArray(), m_form->saveGeometry());
    QVERIFY(store.contains(QStringLiteral("fmMainFrm/pcLeftPanel.Width")));
}

// The left button shows or hides the window and opens no menu (the menu is the right button's);
// a double click, which begins with a click, leaves it shown.
void TestShell::trayIconClick_data()
{
    // The activations the tray icon reports, in order. A double click arrives as Trigger and then
    // DoubleClick: on a shown window the first hides it and the second must bring it back, on a
    // hidden one the first shows it and the second must leave it so.
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<bool>("shownAfter");
    QTest::newRow("click-shows-a-hidden-window") << QList<int>{QSystemTrayIcon::Trigger} << false << true;
    QTest::newRow("click-hides-a-shown-window") << QList<int>{QSystemTrayIcon::Trigger} << true << false;
    QTest::newRow("double-click-on-a-hidden-window")
        << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick} << false << true;
    QTest::newRow("double-click-on-a-shown-window")
        << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick} << true << true;
}

void TestShell::trayIconClick()
{
    QFETCH(QList<int>, reasons);
    QFETCH(bool, shownBefore);
    QFETCH(bool, shownAfter);
    startForm({{"/a.xml", true}});
    QVERIFY(!m_form->isVisible()); // as after a start with "hid"
    if (shownBefore) {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    QSystemTrayIcon* tray = m_form->findChild<QSystemTrayIcon*>("tiTray");
    auto* menu = m_form->findChild<QMenu*>("mnTray");
    QVERIFY(tray && menu);
    QCOMPARE(tray->contextMenu(), menu);

    // The signal is emitted directly, so the test needs no real notification area to click in.
    for (int reason : reasons)
        emit tray->activated(QSystemTrayIcon::ActivationReason(reason));

    QCOMPARE(m_form->isVisible(), shownAfter);
    QVERIFY(!menu->isVisible());
}

// Starting the program again while it lives in the notification area shows its window.
void TestShell::secondStartShowsTheWindow()
{
    startForm({{"/a.xml", true}});
    QVERIFY(!m_form->isVisible());
    const QString program = m_fixture->folders.root() + "Feedwatch";
    // The path alone identifies the program here: no file is created there, and both objects live
    // in this one process.
    SingleInstance first(program);
    QVERIFY(first.claim());
    // As the program wires its first instance.
    connect(&first, &SingleInstance::anotherStartRequested, m_form.get(), &TfmMainFrm::bringForward);

    SingleInstance second(program);
    // A failed claim is what tells a later start that it is not the first; it then notifies the
    // first and shows nothing itself.
    QVERIFY(!second.claim());
    second.notifyFirst();

    // The request reaches the first instance through the event loop, so the window's appearance is
    // waited for.
    QTRY_VERIFY(m_form->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// The next start shows the window as it was left: maximised again, or a stored frame larger
// than the screen (a smaller screen, a larger scale since) brought within the available area,
// status bar included.
void TestShell::placementComesBackFittedToTheScreen_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QSize>("size"); // the normal size left at the close
    QTest::newRow("maximised") << true << QSize(900, 600);
    QTest::newRow("larger-than-the-screen") << false << QSize(5000, 4000);
}

void TestShell::placementComesBackFittedToTheScreen()
{
    QFETCH(bool, maximised);
    QFETCH(QSize, size);
    QSettings store(QStringLiteral("Vellora"), QStringLiteral("RSS feedlark 1.0"));
    store.remove(QStringLiteral("fmMainFrm"));
    store.sync();
    startForm({{"/a.xml", true}});
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const QRect available = m_form->screen()->availableGeometry();
    m_form->setGeometry(QRect(available.topLeft() + QPoint(20, 20), size));
    if (maximised)
        m_form->setWindowState(Qt::WindowMaximized);
    // The window system may apply the state later than the call, and saving before that would
    // store the wrong one.
    QTRY_COMPARE(m_form->isMaximized(), maximised);
    m_form->SaveState();
    // The first window is gone before the next is built, so the placement can come only from what
    // was stored.
    m_form.reset();
    store.sync();

    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    QTRY_COMPARE(m_form->isMaximized(), maximised);
    // Within the available area, as far as the window's minimum width allows.
    const auto inside = [&] {
        // The frame includes the window's decoration and minimumWidth() does not, so the
        // difference is added: with a frame of 910 around a window of 900, the limit is the
        // minimum width plus 10. On a screen narrower than that limit the frame may be wider than
        // the available area, but its top, left and bottom must still lie within it.
        const QRect frame = m_form->frameGeometry();
        const int frameWidth = frame.width() - m_form->width();
        return available.top() <= frame.top() && available.left() <= frame.left() &&
               frame.bottom() <= available.bottom() &&
               frame.width() <= qMax(available.width(), m_form->minimumWidth() + frameWidth);
    };
    QTRY_VERIFY(inside());
    auto* status = m_form->findChild<QWidget*>("sbStatus");
    // QRect::bottom() is the last row inside the area, while the mapped point lies just below the
    // status bar. With an area 600 high starting at 0, bottom() is 599 and a bar ending flush with
    // it maps to 600, hence the + 1.
    QVERIFY(status->mapToGlobal(QPoint(0, status->height())).y() <= available.bottom() + 1);
}

// QTEST_MAIN creates the QApplication that the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
