// feedwatch-sync end to end on one big channel: a 10,000-item feed of about 23 MB from a server on
// 127.0.0.1, the whole program run per iteration. Reports the wall time and the child's peak
// resident memory. Arg 0: a first synchronisation (no store yet); arg 1: the store of an earlier
// run is there, so its read marks are read first. Arg 1 of each pair: the same items as Atom 1.0,
// which is converted as it streams and must cost about what RSS costs.
#include "BenchFeeds.h"
#include "ChannelTree.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

const QString kGuid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");

struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // the child's user and system time: a loaded machine hardly changes it
    double peakMB = 0;
};

// The child's peak resident memory so far (VmHWM), 0 when it cannot be read.
double highWaterMB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024 / 1e6; // in kB
    }
    return 0;
}

// Runs the tool on base while this thread's event loop serves the feed. The peak resident memory
// is read from the child while it runs: wait4's figure would include this process's own, which
// the spawned child shares until its exec.
ChildRun runTool(const QString& base)
{
    ChildRun run;
    const QByteArray tool = FEEDWATCH_SYNC_TOOL;
    const QByteArray baseArg = QFile::encodeName(base);
    char* argv[] = {const_cast<char*>(tool.constData()), const_cast<char*>("--base"),
                    const_cast<char*>(baseArg.constData()), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.constData(), nullptr, nullptr, argv, environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    double peakMB = 0;
    for (;;) {
        peakMB = std::max(peakMB, highWaterMB(pid));
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return run;
        if (clock.elapsed() > 300000) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            return run;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.peakMB = peakMB;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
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
    ChannelTree tree;
    auto record = std::make_unique<TtvChannel>();
    record->url = server.url(QStringLiteral("/big.xml"));
    record->GUID = kGuid;
    record->enabled = true;
    tree.addChannel(tree.root(), QStringLiteral("Kanał duży"), std::move(record));

    const QString base = dir.path() + "/base/";
    const QString store = base + "data/" + kGuid + ".xml";
    QDir().mkpath(base + "data");
    QDir().mkpath(base + "temp");
    TreeFile(vault).save(base + "data/tvChannels.xml", tree);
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
