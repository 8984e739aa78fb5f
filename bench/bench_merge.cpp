#include "BenchFeeds.h"
#include "ItemStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Replaces the whole file. A failed open or a short write gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A channel whose store already holds the same items as the download.
struct Channel
{
    // The members below are initialised before this body runs, so the paths are ready. The steps
    // are chained: a failure stops the later ones and leaves ok false. The first merge gets no
    // marks, as there is no earlier store to read them from.
    explicit Channel(int items)
    {
        download = prepareDownloadedText(newsFeed(items, 700, "\n"));
        ok =
            writeFile(tempPath, download) && mergeDownload(tempPath, {}, false).ok && replaceStore(tempPath, storePath);
    }

    // Must stay above the two paths, which are built from it.
    QTemporaryDir dir;
    QString storePath = dir.filePath(QStringLiteral("store.xml"));
    QString tempPath = dir.filePath(QStringLiteral("temp.xml"));
    QByteArray download;
    bool ok = false;
};

// The reference route: the prepared download parsed whole, then merged.
void BM_MergeDownload(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const ReadMarks marks = readOldMarks(channel.storePath);
    // Without marks the merge would have nothing to match and the time would mean little, so an
    // empty set counts as a failed setup. An error reported here keeps the timed loop from
    // running.
    if (!channel.ok || marks.isEmpty())
        state.SkipWithError("setup failed");
    for (auto _ : state) {
        // The previous pass left its merged result in this file, so the download is put back with
        // the clock stopped.
        state.PauseTiming();
        writeFile(channel.tempPath, channel.download);
        state.ResumeTiming();
        const MergeResult result = mergeDownload(channel.tempPath, marks, true);
        // Store and download hold the same items, so a new one means that the matching failed and
        // a different job was timed.
        if (!result.ok || result.newItems != 0)
            state.SkipWithError("merge failed");
    }
    state.SetComplexityN(state.range(0));
    state.counters["feed_MB"] = double(channel.download.size()) / 1e6;
}

// The same merge in one pass from the download as it arrives.
void BM_MergeDownloadedFile(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    // The bytes as a server would send them, without the preparation that the other route gets in
    // its setup. This route does that work inside the measured time.
    const QByteArray raw = newsFeed(int(state.range(0)), 700, "\n");
    const ReadMarks marks = readOldMarks(channel.storePath);
    if (!channel.ok || marks.isEmpty())
        state.SkipWithError("setup failed");
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(channel.tempPath, raw);
        state.ResumeTiming();
        const MergeResult result = mergeDownloadedFile(channel.tempPath, marks, true);
        if (!result.ok || result.newItems != 0)
            state.SkipWithError("merge failed");
    }
    state.SetComplexityN(state.range(0));
    state.counters["feed_MB"] = double(raw.size()) / 1e6;
}

// Reading leaves the store as it was, so the passes need no setup between them.
void BM_ReadOldMarks(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    for (auto _ : state) {
        if (readOldMarks(channel.storePath).isEmpty())
            state.SkipWithError("no marks");
    }
    state.SetComplexityN(state.range(0));
}

// The whole file work of one channel's synchronisation after the download, on the route it runs.
void BM_SyncFiles(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const QByteArray raw = newsFeed(int(state.range(0)), 700, "\n");
    if (!channel.ok)
        state.SkipWithError("setup failed");
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(channel.tempPath, raw);
        state.ResumeTiming();
        // Unlike in the merge benchmarks, the marks are read inside the measured time. Each pass
        // replaces the store, so the next one reads what this one wrote.
        const ReadMarks marks = readOldMarks(channel.storePath);
        if (!mergeDownloadedFile(channel.tempPath, marks, true).ok || !replaceStore(channel.tempPath, channel.storePath))
            state.SkipWithError("sync failed");
    }
    state.SetComplexityN(state.range(0));
}

// A channel of 50 items whose store holds, after them, kept items that left the feed; the whole
// file work of its synchronisation on the route it runs (old marks and items read, the merge).
// kept 0: the same merge without history (no item is kept, none is read for it); kept -1000: a
// store of the same size without history, its 1,050 items all in the feed.
void BM_MergeWithHistory(benchmark::State& state)
{
    const int inFeed = state.range(0) < 0 ? 50 - int(state.range(0)) : 50;
    const int kept = std::max(0, int(state.range(0)));
    const QDateTime now(QDate(2027, 1, 5), QTime(6, 0), Qt::UTC);
    const Retention retention{kept > 0 ? 30 : 0, 1000, now};
    QTemporaryDir dir;
    const QString storePath = dir.filePath(QStringLiteral("store.xml"));
    const QString tempPath = dir.filePath(QStringLiteral("temp.xml"));
    // The kept items are the older ones of a longer feed, gone from it a day before.
    const QByteArray older = newsFeed(inFeed + kept, 700, "\n");
    bool ok =
        writeFile(tempPath, older) && mergeDownloadedFile(tempPath, {}, false).ok && replaceStore(tempPath, storePath);
    const QByteArray raw = newsFeed(inFeed, 700, "\n");
    ok = ok && writeFile(tempPath, raw);
    if (ok) {
        const ReadMarks marks = readOldMarks(storePath, {}, retention.keeps());
        const MergeResult result =
            mergeDownloadedFile(tempPath, marks, false, {}, {}, {retention.days, 1000, now.addDays(-1)});
        ok = result.ok && result.keptItems == kept && replaceStore(tempPath, storePath);
    }
    if (!ok)
        state.SkipWithError("setup failed");
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(tempPath, raw);
        state.ResumeTiming();
        const ReadMarks marks = readOldMarks(storePath, {}, retention.keeps());
        const MergeResult result = mergeDownloadedFile(tempPath, marks, true, {}, {}, retention);
        if (!result.ok || result.keptItems != kept || result.newItems != 0)
            state.SkipWithError("merge failed");
        state.PauseTiming();
        QFile::remove(tempPath); // the store stays as it was for the next round
        state.ResumeTiming();
    }
    state.counters["kept"] = kept;
}

// Reads one figure from the process status, or -1 if the field is absent or the file cannot be
// read. The name must include its colon, because the rest of the line is parsed as a number:
// "VmHWM:   1234 kB" gives 1234, the blanks being skipped and the unit ignored.
long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// Peak resident memory of one readOldMarks + merge, over the resident memory before it; arg 1:
// prepared file and mergeDownload, arg 2: mergeDownloadedFile from the raw download.
// Writing 5 to clear_refs resets the peak (VmHWM) to the current resident size.
void BM_MergePeakMemory(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const bool onePass = state.range(1) == 2;
    const QByteArray raw = newsFeed(int(state.range(0)), 700, "\n");
    // The prepared size is the divisor on both routes, so their ratios can be compared.
    const double feedBytes = double(channel.download.size());
    for (auto _ : state) {
        writeFile(channel.tempPath, onePass ? raw : channel.download);
#ifdef __GLIBC__
        malloc_trim(0); // memory freed by the setup would otherwise hide part of the peak
#endif
        // The temporary stream is closed at the end of this statement, so the reset has taken
        // place before the next line reads the baseline. Anything allocated earlier belongs to
        // that baseline.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        const ReadMarks marks = readOldMarks(channel.storePath);
        const bool ok = onePass ? mergeDownloadedFile(channel.tempPath, marks, true).ok
                                : mergeDownload(channel.tempPath, marks, true).ok;
        // The peak stays recorded after memory is freed, so reading it once the merge has returned
        // is enough.
        const long peak = statusKiB("VmHWM:");
        if (!ok || before < 0 || peak < 0)
            state.SkipWithError("measurement failed");
        state.counters["feed_MB"] = feedBytes / 1e6;
        // The status figures are in units of 1,024 bytes: a rise of 51,200 gives 52.4 MB. Over a
        // feed of 10 MB the ratio below would be 5.24.
        state.counters["peak_MB"] = double(peak - before) * 1024 / 1e6;
        state.counters["peak_per_feed"] = double(peak - before) * 1024 / feedBytes;
    }
}

} // namespace

BENCHMARK(BM_MergeDownload)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SyncFiles)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MergeDownloadedFile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadOldMarks)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_MergeWithHistory)->Arg(0)->Arg(1000)->Arg(-1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePeakMemory)
    ->Args({10000, 1})
    ->Args({20000, 1})
    ->Args({10000, 2})
    ->Args({20000, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
