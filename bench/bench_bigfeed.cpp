// feedwatch-sync end to end on one big channel: a 10,000-item feed of about 23 MB from a server on
// 127.0.0.1, the whole program run per iteration. Reports the wall time and the child's peak
// resident memory. Arg 0: a first synchronisation (no store yet); arg 1: the store of an earlier
// run is there, so its read marks are read first. Arg 1 of each pair: the same items as Atom 1.0,
// which is converted as it streams and must cost about what RSS costs.
#include "BenchChild.h"
#include "BenchFeeds.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kGuid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");

// Runs the tool on base while this thread's event loop serves the feed.
ChildRun runTool(const QString& base)
{
    return runChild({FEEDWATCH_SYNC_TOOL, "--base", QFile::encodeName(base)}, 300000);
}

void BM_BigFeedSync(benchmark::State& state)
{
    const bool withStore = state.range(0) != 0;
    const bool atom = state.range(1) != 0;
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);

    HttpTestServer server;
    const QByteArray feed = atom ? atomNewsFeed(10000, 2000, "\r\n") : newsFeed(10000, 2000, "\r\n");
    server.setEndpoint(QStringLiteral("/big.xml"), HttpTestServer::ok(feed));
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
    const PasswordVault vault(dir.path() + "/config/Newsling/password.key");
    const QString base = dir.path() + "/base/";
    const QString store = base + "data/" + kGuid + ".xml";
    writeOneChannelBase(base, server.url(QStringLiteral("/big.xml")), kGuid, QStringLiteral("Kanał duży"), vault);
    if (withStore && !runTool(base).ok)
        state.SkipWithError("the first run failed");

    double peakMB = 0;
    double cpuSeconds = 0;
    int runs = 0;
    for (auto _ : state) {
        if (!withStore)
            QFile::remove(store);
        const ChildRun run = runTool(base);
        if (!run.ok || !QFile::exists(store)) {
            state.SkipWithError("feedwatch-sync failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        peakMB = std::max(peakMB, run.peakMB);
        cpuSeconds += run.cpuSeconds;
        ++runs;
    }
    state.counters["feed_MB"] = double(feed.size()) / 1e6;
    state.counters["peak_rss_MB"] = peakMB;
    state.counters["child_cpu_s"] = runs ? cpuSeconds / runs : 0;
}

} // namespace

BENCHMARK(BM_BigFeedSync)
    ->ArgNames({"store", "atom"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
