// feedwatch-sync run twice in a row over 200 channels of 50 items against a server on 127.0.0.1
// whose feeds do not change between the runs and carry an ETag and a Last-Modified: the second
// run asks conditionally and gets 304s. Per iteration a fresh base folder; the counters give the
// wall time and the body bytes the server sent for each run, and the second run's share of the
// first's. The iteration time is the second run's. Args: channels, server latency in ms.
#include "BenchFeeds.h"
#include "ChannelTree.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The run's wall time in ms, or -1 when it failed.
double runTool(const QString& base, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    // The server answers from this thread's event loop, which sleeps between its events.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(FEEDWATCH_SYNC_TOOL), {"--base", base});
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1;
}

void BM_UnchangedFeedsTwice(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const int latencyMs = static_cast<int>(state.range(1));
    const int items = 50;
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);

    HttpTestServer server;
    for (int c = 0; c < channels; ++c) {
        HttpTestServer::Endpoint endpoint = HttpTestServer::ok(newsFeed(items, 600, "\n"));
        endpoint.latencyMs = latencyMs;
        endpoint.etag = "\"feed-" + QByteArray::number(c) + "-v1\"";
        endpoint.lastModified = "Tue, 10 Jun 2003 04:00:00 GMT";
        server.setEndpoint(QStringLiteral("/feed%1.xml").arg(c), endpoint);
    }

    double firstMs = 0, secondMs = 0, firstBytes = 0, secondBytes = 0;
    int notModified = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString base = dir.path() + "/base/";
        QDir().mkpath(base + "data");
        QDir().mkpath(base + "temp");
        const PasswordVault vault(dir.path() + "/config/Newsling/password.key");
        ChannelTree tree;
        for (int c = 0; c < channels; ++c) {
            auto record = std::make_unique<TtvChannel>();
            record->url = server.url(QStringLiteral("/feed%1.xml").arg(c));
            record->GUID = QStringLiteral("{00000000-0000-0000-0000-%1}").arg(c, 12, 10, QLatin1Char('0'));
            record->enabled = true;
            tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(c), std::move(record));
        }
        TreeFile(vault).save(base + "data/tvChannels.xml", tree);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");

        const qint64 bytesAtStart = server.bodyBytesSent();
        const int notModifiedAtStart = server.notModifiedAnswers();
        const double first = runTool(base, env);
        const qint64 bytesAfterFirst = server.bodyBytesSent();
        const double second = runTool(base, env);
        if (first < 0 || second < 0) {
            state.SkipWithError("feedwatch-sync failed");
            break;
        }
        state.SetIterationTime(second / 1000);
        firstMs += first;
        secondMs += second;
        firstBytes += double(bytesAfterFirst - bytesAtStart);
        secondBytes += double(server.bodyBytesSent() - bytesAfterFirst);
        notModified += server.notModifiedAnswers() - notModifiedAtStart;
    }
    const double runs = double(state.iterations());
    state.counters["first_ms"] = firstMs / runs;
    state.counters["second_ms"] = secondMs / runs;
    state.counters["first_body_bytes"] = firstBytes / runs;
    state.counters["second_body_bytes"] = secondBytes / runs;
    state.counters["second_304s"] = notModified / runs;
    state.counters["bytes_%"] = firstBytes > 0 ? 100 * secondBytes / firstBytes : 0;
    state.counters["time_%"] = firstMs > 0 ? 100 * secondMs / firstMs : 0;
    state.SetLabel("second run of " + std::to_string(channels) + " unchanged feeds, latency " +
                   std::to_string(latencyMs) + " ms");
}

} // namespace

BENCHMARK(BM_UnchangedFeedsTwice)
    ->Args({200, 0})
    ->Args({200, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
