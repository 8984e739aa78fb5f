// The main window's "Synchronizuj wszystkie" beside feedwatch-sync on the same tree: 200 feeds of
// 50 items from a server on 127.0.0.1 that answers each request 50 ms late, or as "--latency" says (in a thread of
// its own, whose CPU is not counted). Each side runs twice, the first run making the stores and the second finding every feed unchanged (each
// answers 304 to the tag of its first answer); every run prints its wall time and the CPU time of the whole process
// (every thread, and for the window the browser engine's processes too, the main thread's beside it); the medians
// over a few rounds, each on fresh bases, give the window's figures as a multiple of the tool's.
#include "BaseFolder.h"
#include "ChannelTree.h"
#include "ContentView.h"
#include "EngineSandbox.h"
#include "HeapTuning.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"
#include "ProcessFigures.h"
#include "ReadingPane.h"
#include "StartupOptions.h"
#include "SyncReport.h"
#include "TestFolders.h"
#include "TfmMainFrm.h"
#include "TreeFile.h"
#include "TtvChannel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Feeds = 200;
constexpr int Items = 50;
// Each answer's delay, as from a server on the network; "--latency MS" sets another (0: none).
int latencyMs = 50;

QByteArray feedOf(int channel)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Kanał " +
                      QByteArray::number(channel) + "</title><link>http://127.0.0.1/</link>\n";
    for (int i = 0; i < Items; ++i) {
        feed += "<item><title>Wiadomość " + QByteArray::number(i) + " kanału " + QByteArray::number(channel) +
                "</title><link>http://127.0.0.1/" + QByteArray::number(channel) + "/" + QByteArray::number(i) +
                "</link><description>" + QByteArray(600, 'x') +
                "</description><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n";
    }
    return feed + "</channel></rss>\n";
}

// The feed as a store the program wrote: its style sheet named, each item with an identity of its own.
QByteArray storeOf(int channel)
{
    QByteArray store = feedOf(channel);
    store.insert(store.indexOf('\n') + 1, "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n");
    for (int i = 0, at = 0; (at = store.indexOf("<item>", at)) >= 0; ++i, ++at) {
        store.replace(
            at, 6, "<item GUID=\"{10000000-0000-4000-8000-" + QByteArray::number(i).rightJustified(12, '0') + "}\">");
    }
    return store;
}

QString guidOf(int channel)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(channel, 12, 10, QLatin1Char('0'));
}

// The server answers from a thread of its own, so that its sending is neither the window's work
// nor held up by it.
class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        m_context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                m_server = new HttpTestServer;
                for (int n = 1; n <= Feeds; ++n) {
                    HttpTestServer::Endpoint endpoint = HttpTestServer::ok(feedOf(n));
                    endpoint.latencyMs = latencyMs;
                    endpoint.etag = "\"" + QByteArray::number(n) + "\"";
                    m_server->setEndpoint(QStringLiteral("/%1.xml").arg(n), endpoint);
                }
                m_url = m_server->url(QString());
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            m_context.get(), [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url(const QString& path) const { return m_url + path; }
    double cpuSeconds()
    {
        double seconds = 0;
        QMetaObject::invokeMethod(
            m_context.get(), [&seconds] { seconds = threadCpuSeconds(); }, Qt::BlockingQueuedConnection);
        return seconds;
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
    HttpTestServer* m_server = nullptr;
    QString m_url;
};

struct Figures
{
    double wall = 0;
    double cpu = 0;           // every thread and child process
    double mainThreadCpu = 0; // the window's: what its own thread spent
    double engineCpu = 0;     // the window's: the browser engine's processes
};

// A base folder as the program makes it, with the shipped data and the bench's channel tree.
struct Base
{
    TestFolders folders;
    QString base;

    explicit Base(ServerThread& server)
    {
        folders.installShippedData();
        base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder.base();
        ChannelTree tree;
        for (int n = 1; n <= Feeds; ++n) {
            auto record = std::make_unique<TtvChannel>();
            record->GUID = guidOf(n);
            record->url = server.url(QStringLiteral("/%1.xml").arg(n));
            record->enabled = true;
            tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(n), std::move(record));
        }
        const PasswordVault vault(keyFile());
        if (!TreeFile(vault).save(BaseFolder(base).dataFile(QStringLiteral("tvChannels.xml")), tree))
            std::fprintf(stderr, "the channel tree could not be written\n");
        // The first channel has its store already, on both sides: the window starts with its first item's
        // page on view, as after an earlier session, so that the browser engine's start is not the sync-all's.
        TestFolders::writeFile(BaseFolder(base).dataFile(guidOf(1) + QStringLiteral(".xml")), storeOf(1));
    }
    QString keyFile() const { return folders.configFolder() + QStringLiteral("Newsling/password.key"); }
};

Figures runTool(Base& base)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), base.folders.configFolder());
    process.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit); // bounded
    const double cpuBefore = rusageCpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer wall;
    wall.start();
    process.start(QStringLiteral(FEEDWATCH_SYNC_TOOL), {QStringLiteral("--base"), base.base});
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        std::fprintf(stderr, "feedwatch-sync did not finish\n");
    } else if (process.exitCode() != 0) {
        std::fprintf(stderr, "feedwatch-sync failed: %s\n", process.readAllStandardError().constData());
    }
    return {elapsed, rusageCpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

Figures runWindow(TfmMainFrm& form, ServerThread& server, int run)
{
    auto* syncAll = form.findChild<QAction*>(QStringLiteral("acSyncAll"));
    form.updateActions();
    if (!syncAll || !syncAll->isEnabled()) {
        std::fprintf(stderr, "\"Synchronizuj wszystkie\" is not enabled\n");
        return {};
    }
    const double serverBefore = server.cpuSeconds();
    const double engineBefore = descendantsCpuSeconds();
    const double cpuBefore = wholeProcessCpuSeconds();
    const double mainBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    syncAll->trigger();
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double mainThread = threadCpuSeconds() - mainBefore;
    const double engine = descendantsCpuSeconds() - engineBefore;
    const double cpu = wholeProcessCpuSeconds() - cpuBefore - (server.cpuSeconds() - serverBefore);
    // The first run updates every channel, the second finds each unchanged.
    const QString expected = run == 0 ? QStringLiteral("Uaktualniono ") : QStringLiteral("Bez zmian: ");
    int done = 0;
    for (const ReportLine& line : form.report().lines())
        done += line.text.startsWith(expected) ? 1 : 0;
    if (done != Feeds)
        std::fprintf(stderr, "run %d: \"%s\" for %d of %d channels\n", run + 1, qPrintable(expected), done, Feeds);
    return {elapsed, cpu, mainThread, engine};
}

void print(const char* what, int run, const Figures& figures)
{
    std::printf("%-6s run %d: wall %.2f s, cpu %.2f s", what, run, figures.wall, figures.cpu);
    if (figures.mainThreadCpu > 0)
        std::printf(" (main thread %.2f s, engine processes %.2f s)", figures.mainThreadCpu, figures.engineCpu);
    std::printf("\n");
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The window on a base of its own: made, shown, and let finish its start.
std::unique_ptr<TfmMainFrm> startWindow(const Base& base)
{
    StartupOptions options;
    options.appDataFolder = base.folders.appDataFolder();
    options.programFolder = base.folders.programFolder();
    options.keyFilePath = base.keyFile();
    auto form = std::make_unique<TfmMainFrm>(options);
    if (!form->created())
        return nullptr;
    form->resize(1024, 700);
    form->show();
    // The start's own work (the first channel put on view, the browser engine started for its page)
    // is not the sync-all's: the runs begin once that page is complete.
    QEventLoop settle;
    bool pageShown = false;
    ContentView& view = form->readingPane().content();
    QObject::connect(&view, &ContentView::pageCompleted, &settle, [&] {
        // A blank page may complete first, before the engine is started for the item's.
        pageShown = view.engineStarted();
        if (pageShown)
            settle.quit();
    });
    QTimer::singleShot(30000, &settle, &QEventLoop::quit); // bounded
    settle.exec();
    if (!pageShown)
        std::fprintf(stderr, "the first channel's page was not shown\n");
    return form;
}

// One round in a process of its own, as the window runs: the tool's two runs and the window's, each side on a base of
// its own. The side that goes second finds the file system after the first side's hundreds of new and replaced files
// (a new file's inode is found past those just freed): the sides take turns to go first, round by round.
int runRound(bool windowFirst)
{
    ServerThread server;
    const auto tool = [&server] {
        Base toolBase(server);
        for (int run = 0; run < 2; ++run)
            print("tool", run + 1, runTool(toolBase));
    };
    if (!windowFirst)
        tool();
    {
        Base windowBase(server);
        const std::unique_ptr<TfmMainFrm> form = startWindow(windowBase);
        if (!form)
            return 1;
        for (int run = 0; run < 2; ++run)
            print("window", run + 1, runWindow(*form, server, run));
    }
    if (windowFirst)
        tool();
    return 0;
}

// The figures of one side's run from a round's output: "wall W s, cpu C s", and the window's "(main thread M s".
bool parseRun(const QString& line, const QString& side, int& run, double& wall, double& cpu, double& mainThread)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\w+) +run (\\d): wall ([0-9.]+) s, cpu ([0-9.]+) s(?: \\(main thread ([0-9.]+) s)?"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch() || match.captured(1) != side)
        return false;
    run = match.captured(2).toInt() - 1;
    wall = match.captured(3).toDouble();
    cpu = match.captured(4).toDouble();
    mainThread = match.captured(5).toDouble();
    return run == 0 || run == 1;
}

} // namespace

int main(int argc, char** argv)
{
    tuneHeapForStores(); // as the programs do
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    turnEngineSandboxOffForRoot(runningAsRoot());
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype latencyAt = arguments.indexOf(QStringLiteral("--latency"));
    if (latencyAt > 0 && latencyAt + 1 < arguments.size())
        latencyMs = std::max(0, arguments.at(latencyAt + 1).toInt());
    if (arguments.contains(QStringLiteral("--round")))
        return runRound(arguments.contains(QStringLiteral("--window-first")));
    std::printf("answers %d ms late\n", latencyMs);

    // The CPU of both sides swings from round to round on a shared machine, and a second window in
    // the same process costs more than the first: each round runs in a process of its own, and the
    // medians are compared.
    constexpr int Rounds = 6; // as many with the window first as with the tool first
    std::vector<double> wall[2][2], cpu[2][2], mainThread[2][2]; // [tool, window][first run, second run]
    for (int round = 0; round < Rounds; ++round) {
        std::printf("round %d\n", round + 1);
        std::fflush(stdout);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList roundArguments{QStringLiteral("--round"), QStringLiteral("--latency"), QString::number(latencyMs)};
        if (round % 2)
            roundArguments << QStringLiteral("--window-first");
        process.start(QCoreApplication::applicationFilePath(), roundArguments);
        if (!process.waitForFinished(300000) || process.exitCode() != 0) { // bounded
            process.kill();
            std::fprintf(stderr, "round %d failed\n", round + 1);
            return 1;
        }
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            int run = 0;
            double w = 0, c = 0, m = 0;
            for (int side = 0; side < 2; ++side) {
                if (parseRun(line, side ? QStringLiteral("window") : QStringLiteral("tool"), run, w, c, m)) {
                    wall[side][run].push_back(w);
                    cpu[side][run].push_back(c);
                    mainThread[side][run].push_back(m);
                }
            }
            if (!line.isEmpty())
                std::printf("  %s\n", qPrintable(line));
        }
    }
    for (int run = 0; run < 2; ++run) {
        if (wall[0][run].size() != Rounds || wall[1][run].size() != Rounds) {
            std::fprintf(stderr, "a round gave no figures for run %d\n", run + 1);
            return 1;
        }
        const double toolWall = median(wall[0][run]), toolCpu = median(cpu[0][run]);
        const double windowWall = median(wall[1][run]), windowCpu = median(cpu[1][run]);
        std::printf("run %d, medians of %d: tool wall %.2f s, cpu %.2f s; window wall %.2f s, cpu %.2f s"
                    " (main thread %.2f s)  (%.2fx wall, %.2fx cpu of the tool)\n",
                    run + 1, Rounds, toolWall, toolCpu, windowWall, windowCpu, median(mainThread[1][run]),
                    windowWall / toolWall, windowCpu / toolCpu);
    }
    return 0;
}
