// The main window's "Synchronizuj wszystkie" beside feedwatch-sync on the same tree: 200 feeds of
// 50 items from a server on 127.0.0.1 that answers each request 50 ms late (in a thread of its own, whose CPU is not
// counted). Each side runs twice, the first run making the stores and the second merging into them; every run prints
// its wall time and CPU time, and the window's figures as a multiple of the tool's.
#include "BaseFolder.h"
#include "ChannelTree.h"
#include "EngineSandbox.h"
#include "HeapTuning.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"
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
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Feeds = 200;
constexpr int Items = 50;
constexpr int LatencyMs = 50; // each answer's delay, as from a server on the network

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

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
                    endpoint.latencyMs = LatencyMs;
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
    double cpu = 0;
    double mainThreadCpu = 0; // the window's: what its own thread spent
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
            record->GUID = QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
            record->url = server.url(QStringLiteral("/%1.xml").arg(n));
            record->enabled = true;
            tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(n), std::move(record));
        }
        const PasswordVault vault(keyFile());
        if (!TreeFile(vault).save(BaseFolder(base).dataFile(QStringLiteral("tvChannels.xml")), tree))
            std::fprintf(stderr, "the channel tree could not be written\n");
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
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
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
    return {elapsed, cpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

Figures runWindow(TfmMainFrm& form, ServerThread& server)
{
    auto* syncAll = form.findChild<QAction*>(QStringLiteral("acSyncAll"));
    form.updateActions();
    if (!syncAll || !syncAll->isEnabled()) {
        std::fprintf(stderr, "\"Synchronizuj wszystkie\" is not enabled\n");
        return {};
    }
    const double serverBefore = server.cpuSeconds();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const double mainBefore = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    syncAll->trigger();
    const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore - (server.cpuSeconds() - serverBefore);
    int updated = 0;
    for (const ReportLine& line : form.report().lines())
        updated += line.text.startsWith(QStringLiteral("Uaktualniono ")) ? 1 : 0;
    if (updated != Feeds)
        std::fprintf(stderr, "the window updated %d of %d channels\n", updated, Feeds);
    return {elapsed, cpu, threadCpuSeconds() - mainBefore};
}

void print(const char* what, int run, const Figures& figures, const Figures& tool)
{
    std::printf("%-6s run %d: wall %.2f s, cpu %.2f s", what, run, figures.wall, figures.cpu);
    if (figures.mainThreadCpu > 0)
        std::printf(" (main thread %.2f s)", figures.mainThreadCpu);
    if (tool.wall > 0 && tool.cpu > 0 && &figures != &tool)
        std::printf("  (%.2fx wall, %.2fx cpu of the tool)", figures.wall / tool.wall, figures.cpu / tool.cpu);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    tuneHeapForStores(); // as the programs do
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    turnEngineSandboxOffForRoot(runningAsRoot());
    QApplication app(argc, argv);
    ServerThread server;

    Base toolBase(server);
    Base windowBase(server);

    Figures tool[2];
    for (int run = 0; run < 2; ++run) {
        tool[run] = runTool(toolBase);
        print("tool", run + 1, tool[run], tool[run]);
    }

    StartupOptions options;
    options.appDataFolder = windowBase.folders.appDataFolder();
    options.programFolder = windowBase.folders.programFolder();
    options.keyFilePath = windowBase.keyFile();
    TfmMainFrm form(options);
    if (!form.created())
        return 1;
    form.resize(1024, 700);
    form.show();
    // The start's own work (the first channel put on view) is not the sync-all's.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    for (int run = 0; run < 2; ++run)
        print("window", run + 1, runWindow(form, server), tool[run]);
    return 0;
}
