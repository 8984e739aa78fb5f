/*
 * Times an archive database and the list that shows it, over archives of 100,000 and 200,000
 * records. Each benchmark takes its archive from archiveOf(), which fills a size once and shares
 * it, so benchmarks of one size work on the same open connection and file. The reading benchmarks
 * reopen a query in every iteration, while the adding one appends to the shared archive of
 * 100,000. It is registered last, so the rows it stores are not among those the others read and
 * count in a default run.
 */
#include "ArchiveDatabase.h"
#include "ArchiveQueries.h"
#include "ArchiveRows.h"
#include "HeadersPresenter.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// An archive of `records` records over 500 channels, descriptions of about 1 KB; one in fifty
// holds the word the keyword benchmark looks for.
struct Archive
{
    // Declared first because path is built from it, and so destroyed last: the connection is gone
    // before the folder is removed with the file in it.
    QTemporaryDir dir;
    ArchiveConnection db;
    QString path = dir.filePath(QStringLiteral("archive.db"));

    explicit Archive(int records)
    {
        QFile::copy(QStringLiteral(FEEDWATCH_SHIPPED_ARCHIVE), path);
        // QFile::copy carries over the source's permissions, so a read-only shipped file would
        // otherwise give a copy that cannot be filled.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db.open(path);
        TMyAdoTable table(db);
        table.open();
        table.beginBatch();
        const QString filler = QStringLiteral("Zażółć gęślą jaźń, a potem opisz wydarzenia dnia w kilku zdaniach. ");
        for (int i = 0; i < records; ++i)
            table.append(record(i, filler));
        table.endBatch();
        // As the program finds it at its next start.
        db.close();
        db.open(path);
    }

    static ArchiveRecord record(int i, const QString& filler)
    {
        ArchiveRecord r;
        // Records 7 and 507 both fall in channel 7; 100,000 records give each channel 200.
        const int channel = i % 500;
        r.title = QStringLiteral("Wiadomość numer %1 \"z cytatem\"").arg(i);
        // The word is in records 0, 50, 100 and so on, 2,000 of 100,000. As 500 is a multiple of
        // 50, they all belong to ten channels: 0, 50, up to 450.
        r.description = QStringLiteral("<p>") + filler.repeated(15) +
                        (i % 50 == 0 ? QStringLiteral("Żółw ") : QString()) + QStringLiteral("</p>");
        r.author = QStringLiteral("Autor %1").arg(i % 37);
        r.date = QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        r.link = QStringLiteral("https://example.com/wiadomosci/%1").arg(i);
        // Padding i to twelve digits keeps the guid unique for each record, which
        // BM_AddSelectedRows needs for its items to count as new.
        r.guid = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-%1}").arg(i, 12, 10, QLatin1Char('0'));
        r.chGuid = QStringLiteral("{00000000-0000-4000-8000-%1}").arg(channel, 12, 10, QLatin1Char('0'));
        r.channelName = QStringLiteral("Kanał %1").arg(channel);
        r.channelLink = QStringLiteral("https://example.com/");
        r.channelImage = QStringLiteral("https://example.com/logo.png");
        return r;
    }
};

Archive& archiveOf(int records)
{
    static std::map<int, std::unique_ptr<Archive>> archives;
    auto& slot = archives[records];
    if (!slot)
        slot = std::make_unique<Archive>(records);
    return *slot;
}

void BM_ListWholeArchive(benchmark::State& state)
{
    Archive& archive = archiveOf(int(state.range(0)));
    // Declared before headers, whose row callback refers to it, and so destroyed after it.
    TMyAdoDataSet view(archive.db);
    QTreeView list;
    list.resize(800, 600);
    QLineEdit keyword;
    QPushButton filter;
    HeadersPresenter headers(&list, &keyword, &filter);
    const ArchiveQuery query = archivequery::view(std::nullopt, QString());
    for (auto _ : state) {
        // As the window lists it: rows are made for what comes on screen.
        view.open(query);
        headers.showFetchedRows(view.recordCount(), [&view](const QList<int>& positions) {
            QList<HeaderRow> rows;
            rows.reserve(positions.size());
            for (int position : positions)
                rows.append(archiveHeaderRow(view.record(position), position));
            return rows;
        });
        benchmark::DoNotOptimize(headers.row(0));
    }
    state.counters["rows"] = headers.rowCount();
    state.SetComplexityN(state.range(0));
}

void BM_KeywordSearch(benchmark::State& state)
{
    Archive& archive = archiveOf(int(state.range(0)));
    TMyAdoDataSet view(archive.db);
    // The stored word is "Żółw", so a match needs letter case ignored beyond ASCII; the "found"
    // counter shows whether it was.
    const ArchiveQuery query = archivequery::view(std::nullopt, QStringLiteral("ŻÓŁW"));
    for (auto _ : state) {
        view.open(query);
        benchmark::DoNotOptimize(view.recordCount());
    }
    state.counters["found"] = view.recordCount();
    state.SetComplexityN(state.range(0));
}

void BM_AddSelectedRows(benchmark::State& state)
{
    Archive& archive = archiveOf(int(state.range(0)));
    TMyAdoTable table(archive.db);
    table.open();
    const QString filler = QStringLiteral("Zażółć gęślą jaźń, a potem opisz wydarzenia dnia w kilku zdaniach. ");
    // Items not archived yet, new ones for every round: an item archived already is not stored.
    int next = int(state.range(0)) + 1000000;
    for (auto _ : state) {
        // Making the records stays out of the time, which covers the batch and its appends.
        state.PauseTiming();
        std::vector<ArchiveRecord> records;
        // next runs on across the rounds: for 100,000 it starts at 1,100,000, and the second round
        // at 1,101,000.
        for (int i = 0; i < 1000; ++i)
            records.push_back(Archive::record(next++, filler));
        state.ResumeTiming();
        table.beginBatch();
        for (const ArchiveRecord& r : records)
            table.append(r);
        table.endBatch();
    }
    state.SetComplexityN(state.range(0));
}

void BM_FillArchiveChannels(benchmark::State& state)
{
    Archive& archive = archiveOf(int(state.range(0)));
    TMyAdoDataSet channels(archive.db);
    for (auto _ : state) {
        channels.open(archivequery::channels(), {});
        benchmark::DoNotOptimize(channels.recordCount());
    }
    state.counters["channels"] = channels.recordCount();
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ListWholeArchive)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordSearch)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillArchiveChannels)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
// Every round leaves its records behind, so the fixed count bounds the growth: five rounds of
// 1,000 take the archive from 100,000 to 105,000.
BENCHMARK(BM_AddSelectedRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the headers list is a widget
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
