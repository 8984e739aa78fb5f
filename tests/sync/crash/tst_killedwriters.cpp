/*
 * Kills three kinds of writer at seeded random moments and checks the files they leave behind. The
 * sync tool runs as a separate program against an HTTP server in this process, while the settings
 * and archive writers run in forked copies of the test. Each round goes the same way: start a
 * writer, wait, send SIGKILL, reap the process, then read the files afresh. State carries over
 * from round to round, so each writer starts from what the last killed one left.
 */
#include "ArchiveDatabase.h"
#include "ChannelTree.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "ItemStore.h"
#include "PasswordVault.h"
#include "Sqlite.h"
#include "SyncToolRun.h"
#include "TestFolders.h"
#include "TreeFile.h"
#include "XmlDocument.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kChannels = 200;
constexpr int kKills = 50;
// Each test adds its own offset to the seed, so its kill moments do not depend on which other
// tests ran.
constexpr quint32 kSeed = 20261215;

// Pads the number to 12 decimal digits: channel 7 gives {00000000-0000-0000-0000-000000000007}.
// The result is both the channel's GUID in the tree and the base name of its store file.
QString guidOf(int channel)
{
    return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(channel, 12, 10, QLatin1Char('0'));
}

// Each generation of a channel's feed has other titles, so every run really replaces the stores.
QByteArray feedOf(int channel, int generation)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Kanał " +
                      QByteArray::number(channel) + "</title>\n";
    // Titles combine generation and item, so generation 3 runs from 3.0 to 3.29. Thirty items of
    // about 370 bytes make a feed of some 11 KB.
    for (int i = 0; i < 30; ++i)
        feed += "<item><title>Wiadomość " + QByteArray::number(generation) + '.' + QByteArray::number(i) +
                "</title><description>" + QByteArray(300, 'x') + "</description></item>\n";
    return feed + "</channel></rss>\n";
}

// A cut-off or empty file is not well-formed XML, and the root check also turns down a whole
// document that is not a feed.
bool storeParses(const QString& path)
{
    const XmlDocument doc = XmlDocument::fromFile(path);
    return !doc.isNull() && isFeedRoot(doc.root());
}

// Leftovers of atomic writes: the next run must have cleaned them away.
QStringList tempLeftovers(const QString& folder)
{
    QStringList found;
    // A finished store ends in ".xml" and does not match; only a name that goes on after a further
    // dot counts, such as "a.xml.Qw12".
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.contains(QStringLiteral(".xml.")) || name.startsWith(QStringLiteral("tvChannels.xml.")))
            found << name;
    return found;
}

// Runs body in a child process, kills it with SIGKILL after delayMs and reaps it.
template <typename Body> void runAndKill(int delayMs, Body body)
{
    // The child works on a copy of this process's memory, so body may capture the caller's
    // variables by reference without changing them here.
    const pid_t child = fork();
    if (child == 0) {
        body();
        // _exit skips the exit handlers and static destructors, which belong to the parent and
        // must not run a second time in the copy.
        _exit(0);
    }
    QVERIFY(child > 0);
    QTest::qSleep(delayMs);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child guarantees that it is gone, and its file locks with it, before the
    // caller looks at the files.
    QCOMPARE(waitpid(child, &status, 0), child);
}

} // namespace

// Writers killed at random moments (SIGKILL: no handler runs) never leave a file truncated,
// empty or unreadable, and the next run completes. Seeded, so a failure can be replayed.
class TestKilledWriters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSyncLosesNothing();
    void killedSettingsWriteKeepsOneWholeFile();
    void killedArchiveWriteKeepsTheDatabaseSound();

private:
    // The path helpers read m_folders, so they may be used only after initTestCase() has created
    // it.
    QString base() const { return m_folders->root() + QStringLiteral("base/"); }
    QString treePath() const { return base() + QStringLiteral("data/tvChannels.xml"); }
    QString storePath(int channel) const { return base() + QStringLiteral("data/") + guidOf(channel) + ".xml"; }
    void serveGeneration(int generation);
    void startTool(QProcess& process);
    int runToEnd();
    void checkBaseFolder(const QString& when);

    std::unique_ptr<TestFolders> m_folders;
    // Answers only while this thread's event loop runs, so a test must not block while the tool is
    // fetching.
    HttpTestServer m_server;
};

void TestKilledWriters::initTestCase()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(m_server.isListening());
    QVERIFY(QDir().mkpath(base() + "data"));
    QVERIFY(QDir().mkpath(base() + "temp"));
    // The key lies under the folder that the tool receives as XDG_CONFIG_HOME, and
    // checkBaseFolder() opens the tree with the same path.
    const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
    ChannelTree tree;
    ChannelNode* group = tree.addGroup(tree.root(), QStringLiteral("Grupa"));
    for (int c = 0; c < kChannels; ++c) {
        auto record = std::make_unique<TtvChannel>();
        record->url = m_server.url(QStringLiteral("/feed%1.xml").arg(c));
        record->GUID = guidOf(c);
        record->enabled = true;
        // Odd channels go into the group and even ones directly under the root, so both levels of
        // the tree are covered.
        tree.addChannel(c % 2 ? group : tree.root(), QStringLiteral("Kanał %1").arg(c), std::move(record));
    }
    QVERIFY(TreeFile(vault).save(treePath(), tree));
}

void TestKilledWriters::serveGeneration(int generation)
{
    for (int c = 0; c < kChannels; ++c)
        m_server.setEndpoint(QStringLiteral("/feed%1.xml").arg(c), HttpTestServer::ok(feedOf(c, generation)));
}

// Returns without waiting for the end, unlike runToEnd(), so that the caller can kill the process
// midway.
void TestKilledWriters::startTool(QProcess& process)
{
    process.setProcessEnvironment(syncToolEnvironment(*m_folders));
    process.start(QStringLiteral(FEEDWATCH_SYNC_TOOL), {QStringLiteral("--base"), base()});
}

int TestKilledWriters::runToEnd()
{
    return runSyncTool(QStringLiteral(FEEDWATCH_SYNC_TOOL), *m_folders, {QStringLiteral("--base"), base()}, -1, 90000)
        .exitCode;
}

// A failed check here returns only from this function; a caller that must stop has to ask
// QTest::currentTestFailed().
void TestKilledWriters::checkBaseFolder(const QString& when)
{
    const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
    ChannelTree tree;
    QVERIFY2(TreeFile(vault).load(treePath(), tree).ok, qPrintable(when + ": the tree file does not load"));
    // The two extra nodes are the root and the one group: 200 channels make 202.
    QCOMPARE(tree.nodeCount(), kChannels + 2);
    for (int c = 0; c < kChannels; ++c)
        QVERIFY2(storeParses(storePath(c)), qPrintable(when + ": store " + guidOf(c)));
}

void TestKilledWriters::killedSyncLosesNothing()
{
    // A whole run first: every channel has a store, and its duration bounds the kill moments.
    serveGeneration(0);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(runToEnd(), 0);
    // The floor keeps the range of kill moments usable when the run is very quick: 90 ms measured
    // still gives 0 to 199 ms.
    const int fullRunMs = std::max<int>(200, static_cast<int>(clock.elapsed()));
    checkBaseFolder(QStringLiteral("after the first run"));

    QRandomGenerator random(kSeed);
    // Ends the loop early on a very slow machine; the check after the loop then reports that as a
    // failure instead of passing with fewer kills.
    const QDeadlineTimer bound(10 * 60 * 1000);
    for (int run = 1; run <= kKills && !bound.hasExpired(); ++run) {
        serveGeneration(run);
        // Within the run; a slow (sanitizer) build is killed within its first seconds, which hold
        // renames of many stores all the same.
        const int killAfterMs = static_cast<int>(random.bounded(std::min(fullRunMs, 3000)));
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        startTool(process);
        QVERIFY(process.waitForStarted());
        // qWait keeps the event loop turning, so the server goes on feeding the tool until the
        // kill. A plain sleep would leave the tool waiting for its first answer.
        QTest::qWait(killAfterMs);
        // The tool may have finished by itself. Its process id would then be 0, and kill with 0
        // signals the test's own process group.
        if (process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
            QVERIFY(finished.wait(10000));
        }
        checkBaseFolder(QStringLiteral("run %1 killed after %2 of %3 ms").arg(run).arg(killAfterMs).arg(fullRunMs));
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(!bound.hasExpired(), "the killed runs took longer than their bound");

    // The next run completes, writes the newest generation and leaves no temporary file behind.
    serveGeneration(kKills + 1);
    QCOMPARE(runToEnd(), 0);
    checkBaseFolder(QStringLiteral("after the last run"));
    // Looks for "51.29", the last item of the newest generation, in the last channel's store. A
    // store that merely survived from an earlier run would parse but lack this text.
    QVERIFY(TestFolders::readFile(storePath(kChannels - 1)).contains(QByteArray::number(kKills + 1) + ".29"));
    QCOMPARE(tempLeftovers(base() + "data"), QStringList());
    QCOMPARE(tempLeftovers(base() + "temp"), QStringList());
}

void TestKilledWriters::killedSettingsWriteKeepsOneWholeFile()
{
    const QString path = m_folders->root() + QStringLiteral("config.ini");
    // A long file makes each write take a while, so kills land inside writes too.
    const QString first(IniFile::maxValueLength, QLatin1Char('a'));
    // Both values have the same length and differ in each character, so a shortened or mixed value
    // equals neither.
    const QString second(IniFile::maxValueLength, QLatin1Char('b'));
    IniFile ini(path);
    for (int i = 0; i < 100; ++i)
        QVERIFY(ini.writeString(QStringLiteral("filler"), QStringLiteral("key%1").arg(i), first));
    // The key starts with one of the two accepted values, so a child killed before its first write
    // passes as well.
    QVERIFY(ini.writeString(QStringLiteral("config"), QStringLiteral("edValue"), first));
    QVERIFY(ini.writeString(QStringLiteral("config"), QStringLiteral("cbOther"), QStringLiteral("1")));

    QRandomGenerator random(kSeed + 1);
    for (int run = 0; run < kKills; ++run) {
        runAndKill(static_cast<int>(random.bounded(30)), [&] {
            IniFile writer(path);
            // Far more writes than fit into the at most 29 ms before the kill, so the child does
            // not run out of work first.
            for (int i = 0; i < 100000; ++i)
                writer.writeString(QStringLiteral("config"), QStringLiteral("edValue"), i % 2 ? first : second);
        });
        // A lost key would give the empty default, which matches neither value. The untouched keys
        // checked below show that the rest of the file survived too.
        const QString value = IniFile(path).readString(QStringLiteral("config"), QStringLiteral("edValue"), {});
        QVERIFY2(value == first || value == second,
                 qPrintable(QStringLiteral("run %1: %2 characters").arg(run).arg(value.size())));
        QCOMPARE(IniFile(path).readString(QStringLiteral("config"), QStringLiteral("cbOther"), {}),
                 QStringLiteral("1"));
        QCOMPARE(IniFile(path).readString(QStringLiteral("filler"), QStringLiteral("key99"), {}), first);
    }
}

void TestKilledWriters::killedArchiveWriteKeepsTheDatabaseSound()
{
    const QString path = m_folders->root() + QStringLiteral("archive.db");
    QVERIFY(QFile::copy(QStringLiteral(FEEDWATCH_SHIPPED_ARCHIVE), path));
    // QFile::copy carries the permissions over, so the copy of a read-only archive must be made
    // writable first.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

    QRandomGenerator random(kSeed + 2);
    qint64 lastCount = 0;
    for (int run = 0; run < kKills; ++run) {
        runAndKill(static_cast<int>(random.bounded(40)), [&] {
            // Opened after the fork, because an SQLite connection must not be carried into a child
            // process. The parent's own connection closes at the end of each round, before the
            // next fork.
            ArchiveConnection connection;
            if (!connection.open(path))
                _exit(1);
            TMyAdoTable table(connection);
            if (!table.open())
                _exit(1);
            for (int batch = 0; batch < 10000; ++batch) {
                // The 20 records between beginBatch() and endBatch() must appear together or not
                // at all, which the row count below relies on.
                table.beginBatch();
                for (int i = 0; i < 20; ++i) {
                    ArchiveRecord record;
                    record.title = QStringLiteral("Wiadomość %1.%2").arg(batch).arg(i);
                    record.description = QString(500, QLatin1Char('x'));
                    record.guid = QStringLiteral("{%1-%2}").arg(batch).arg(i);
                    record.chGuid = guidOf(1);
                    record.channelName = QStringLiteral("Kanał 1");
                    table.append(record);
                }
                table.endBatch();
            }
        });

        ArchiveConnection connection;
        QString error;
        QVERIFY2(connection.open(path, &error), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(error)));
        sqlite::DbPtr reader = connection.openReader(&error);
        QVERIFY2(reader, qPrintable(error));
        // SQLite answers with a single row "ok" when it finds no damage, otherwise with rows that
        // describe the problems.
        sqlite::Statement check(reader.get(), "PRAGMA integrity_check");
        QCOMPARE(check.step(), SQLITE_ROW);
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        // Whole batches only, and none lost that was committed before.
        sqlite::Statement count(reader.get(), "SELECT COUNT(*) FROM archive");
        QCOMPARE(count.step(), SQLITE_ROW);
        const qint64 rows = count.integer(0);
        // A count of 40 means two whole batches; 47 would mean that part of a third one became
        // visible.
        QVERIFY2(rows % 20 == 0, qPrintable(QString::number(rows)));
        QVERIFY(rows >= lastCount);
        lastCount = rows;
    }
}

QTEST_GUILESS_MAIN(TestKilledWriters)
#include "tst_killedwriters.moc"
