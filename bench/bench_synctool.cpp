// feedwatch-sync end to end: 200 channels of 50 items each from a server on 127.0.0.1 that
// answers every request 50 ms late, the whole program run per iteration (start, tree load,
// downloads, merges, tree save); once downloading one feed at a time, once with the default
// number of downloads at once (no setting written).
#include "ChannelTree.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <string>

namespace {

QByteArray feedOf(int channel, int items)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Kanał " +
                      QByteArray::number(channel) + "</title>\n";
    for (int i = 0; i < items; ++i) {
        feed += "<item><title>Wiadomość " + QByteArray::number(i) + "</title><link>http://127.0.0.1/" +
                QByteArray::number(i) + "</link><description>" + QByteArray(600, 'x') +
                "</description><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item>\n";
    }
    return feed + "</channel></rss>\n";
}

void BM_SyncTool(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int ahead = static_cast<int>(state.range(1)); // 0: the default
    const int latencyMs = 50;
    const int items = 50;
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);

    HttpTestServer server;
    QTemporaryDir dir;
    const QString base = dir.path() + "/base/";
    QDir().mkpath(base + "data");
    QDir().mkpath(base + "temp");
    const PasswordVault vault(dir.path() + "/config/Newsling/password.key");
    ChannelTree tree;
    for (int c = 0; c < channels; ++c) {
        const QString path = QStringLiteral("/feed%1.xml").arg(c);
        HttpTestServer::Endpoint endpoint = HttpTestServer::ok(feedOf(c, items));
        endpoint.latencyMs = latencyMs;
        server.setEndpoint(path, endpoint);
        auto record = std::make_unique<TtvChannel>();
        record->url = server.url(path);
        record->GUID = QStringLiteral("{00000000-0000-0000-0000-%1}").arg(c, 12, 10, QLatin1Char('0'));
        record->enabled = true;
        tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(c), std::move(record));
    }
    TreeFile(vault).save(base + "data/tvChannels.xml", tree);
    if (ahead > 0) {
        QFile config(base + "data/config.ini");
        if (!config.open(QIODevice::WriteOnly) ||
            config.write("[config]\r\nseDownloadsAhead=" + QByteArray::number(ahead) + "\r\n") < 0) {
            state.SkipWithError("config.ini not written");
            return;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        // The server answers from this thread's event loop, which sleeps between its events
        // (processEvents with a time would spin, taking a core from the program measured).
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(300000, &loop, &QEventLoop::quit);
        process.start(QStringLiteral(FEEDWATCH_SYNC_TOOL), {"--base", base});
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            state.SkipWithError("feedwatch-sync did not finish");
            break;
        }
        if (process.exitCode() != 0)
            state.SkipWithError("feedwatch-sync failed");
    }
    state.counters["channels"] = channels;
    std::string label = "downloads at once: ";
    label += ahead > 0 ? std::to_string(ahead) : std::string("default");
    state.SetLabel(label);
}

} // namespace

BENCHMARK(BM_SyncTool)->Args({200, 1})->Args({200, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
