// How long the main thread stalls while the main window synchronises all channels: 200 feeds
// from a local server (one of 10,000 items, about 23 MB; the others 50 items each), the window
// shown on the offscreen platform with the big channel on view; the measured run brings the big
// channel five new items. A 5 ms timer on the main thread records how late each tick fires; the
// run prints "max_stall_ms=... p99_stall_ms=..." and its CPU time: the whole process's (every thread but the server's,
// and the browser engine's processes) and the main thread's.
#include "BaseFolder.h"
#include "ChannelTree.h"
#include "EngineSandbox.h"
#include "HeapTuning.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "PasswordVault.h"
#include "ProcessFigures.h"
#include "StartupOptions.h"
#include "SyncReport.h"
#include "TestFolders.h"
#include "TfmMainFrm.h"
#include "TreeFile.h"
#include "TtvChannel.h"
#include "WindowParts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Feeds = 200;
constexpr int BigFeed = 100; // its position among the feeds
constexpr int BigItems = 10000;
constexpr int SmallItems = 50;
constexpr int NewItems = 5;
constexpr int TickMs = 5;

QByteArray feed(int channel, int items, int descriptionBytes)
{
    const QByteArray description(descriptionBytes, 'x');
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Kanał " +
                      QByteArray::number(channel) + "</title><link>http://127.0.0.1/</link>\n";
    body.reserve(items * (descriptionBytes + 200));
    for (int i = 1; i <= items; ++i) {
        body += "<item><title>Wiadomość " + QByteArray::number(i) + " kanału " + QByteArray::number(channel) +
                "</title><link>http://127.0.0.1/" + QByteArray::number(i) + "</link><description>" + description +
                "</description><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n";
    }
    return body + "</channel></rss>\n";
}

QString guid(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// The server answers from a thread of its own, so its sending is not counted as the window's.
class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        QMetaObject::invokeMethod(
            m_context.get(),
            [this] {
                m_server = new HttpTestServer;
                m_server->setEndpoint(QStringLiteral("/big.xml"), HttpTestServer::ok(feed(BigFeed, BigItems, 2200)));
                const HttpTestServer::Endpoint small = HttpTestServer::ok(feed(0, SmallItems, 200));
                for (int n = 1; n <= Feeds; ++n)
                    m_server->setEndpoint(QStringLiteral("/%1.xml").arg(n), small);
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
    // The big feed as the measured run finds it.
    void setBigFeed(const QByteArray& body)
    {
        QMetaObject::invokeMethod(
            m_context.get(),
            [this, body] { m_server->setEndpoint(QStringLiteral("/big.xml"), HttpTestServer::ok(body)); },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context = [this] {
        auto context = std::make_unique<QObject>();
        context->moveToThread(&m_thread);
        return context;
    }();
    HttpTestServer* m_server = nullptr;
    QString m_url;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    tuneHeapForStores(); // as the programs do
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    turnEngineSandboxOffForRoot(runningAsRoot());
    QApplication app(argc, argv);

    TestFolders folders;
    folders.installShippedData();
    chooseBaseFolder(folders.appDataFolder(), folders.programFolder());
    const QString data = folders.appDataFolder() + QStringLiteral("Newsling/data/");
    ServerThread server;

    ChannelTree tree;
    for (int n = 1; n <= Feeds; ++n) {
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guid(n);
        record->url = server.url(n == BigFeed ? QStringLiteral("/big.xml") : QStringLiteral("/%1.xml").arg(n));
        record->enabled = true;
        tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(n), std::move(record));
    }
    const PasswordVault vault(folders.configFolder() + QStringLiteral("password.key"));
    if (!TreeFile(vault).save(data + QStringLiteral("tvChannels.xml"), tree)) {
        std::fprintf(stderr, "the channel tree could not be written\n");
        return 1;
    }
    IniFile ini(data + QStringLiteral("config.ini"));
    ini.writeBool(QStringLiteral("config"), QStringLiteral("cbBalloon"), false);

    StartupOptions options;
    options.appDataFolder = folders.appDataFolder();
    options.programFolder = folders.programFolder();
    options.keyFilePath = folders.configFolder() + QStringLiteral("password.key");
    TfmMainFrm form(options);
    if (!form.created())
        return 1;
    form.resize(1024, 700);
    form.show();

    // A first run makes the stores; the measured one merges into them, the big channel on view.
    QElapsedTimer wall;
    wall.start();
    form.SyncAllChannels();
    std::fprintf(stderr, "first run: %lld ms\n", static_cast<long long>(wall.elapsed()));
    form.selectNode(form.channelTree().nodeAt(BigFeed));
    // The measured run brings the big channel new items, as a run mostly does: the notices and
    // the relist of the channel on view that follow a run with new items are measured too.
    server.setBigFeed(feed(BigFeed, BigItems + NewItems, 2200));

    std::vector<double> late;
    QElapsedTimer clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(TickMs);
    qint64 last = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - TickMs));
        last = now;
        if (qEnvironmentVariableIsSet("BENCH_UI_STALL_TRACE") && late.back() > 50)
            std::fprintf(stderr, "stall %.0f ms at %.0f ms, %lld report lines, status \"%s\"\n", late.back(),
                         static_cast<double>(now) / 1e6, static_cast<long long>(form.report().lines().size()),
                         qPrintable(statusPanelText(form, 0)));
    });
    const double serverBefore = server.cpuSeconds();
    const double cpuBefore = wholeProcessCpuSeconds();
    const double mainBefore = threadCpuSeconds();
    clock.start();
    tick.start();
    wall.restart();
    form.SyncAllChannels();
    const double mainThread = threadCpuSeconds() - mainBefore;
    const double cpu = wholeProcessCpuSeconds() - cpuBefore - (server.cpuSeconds() - serverBefore);
    // The tick that ends the run's last step counts too.
    const qint64 now = clock.nsecsElapsed();
    late.push_back(std::max(0.0, static_cast<double>(now - last) / 1e6 - TickMs));
    tick.stop();

    int updated = 0;
    for (const ReportLine& line : form.report().lines())
        updated += line.text.startsWith(QStringLiteral("Uaktualniono ")) ? 1 : 0;
    std::fprintf(stderr, "measured run: %lld ms, %d of %d channels updated, %zu ticks, %d rows on view\n",
                 static_cast<long long>(wall.elapsed()), updated, Feeds, late.size(),
                 form.findChild<QTreeView*>(QStringLiteral("lvHeaders"))->model()->rowCount());
    std::printf("max_stall_ms=%.1f p99_stall_ms=%.1f cpu_s=%.2f main_thread_cpu_s=%.2f\n",
                *std::max_element(late.begin(), late.end()), percentile(late, 0.99), cpu, mainThread);
    return 0;
}
