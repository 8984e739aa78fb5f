// The reading pane's headers list: a channel of 10,000 items listed from its store, the same
// rows sorted by a column, and 100,000 archive rows put on the list (the database side of the
// archive is bench_archive's).
#include "BaseFolder.h"
#include "ChannelDocument.h"
#include "ChannelStoreSource.h"
#include "ChannelTree.h"
#include "DocumentDisposal.h"
#include "HeadersPresenter.h"
#include "HeapTuning.h"
#include "ReadingPane.h"
#include "TestFolders.h"
#include "TtvChannel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kGuid = QStringLiteral("{00000000-0000-4000-8000-000000000001}");

// A store of items, the last kept of them gone from the feed and kept by the store.
QByteArray store(int items, int kept = 0)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
                      "<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    for (int i = 0; i < items; ++i) {
        body += "<item GUID=\"{10000000-0000-4000-8000-" + QByteArray::number(i).rightJustified(12, '0') +
                "}\"><title>Wiadomość " + QByteArray::number((i * 7919) % items) + "</title><link>http://127.0.0.1/" +
                QByteArray::number(i) + "</link><description>" + QByteArray(300, 'x') +
                "</description><pubDate>2024-05-17</pubDate><unread>1</unread>" +
                (i >= items - kept ? "<nl:left xmlns:nl=\"urn:newsling:store\">2027-01-01T00:00:00Z</nl:left>"
                                   : QByteArray()) +
                "</item>\n";
    }
    return body + "</channel></rss>\n";
}

struct Pane
{
    TestFolders folders;
    BaseFolder base;
    ChannelTree tree;
    QWidget window;
    ReadingPane* pane = nullptr;

    explicit Pane(int kept = 0)
    {
        folders.installShippedData();
        base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
        auto record = std::make_unique<TtvChannel>();
        record->GUID = kGuid;
        tree.addChannel(tree.root(), QStringLiteral("Kanał"), std::move(record));
        TestFolders::writeFile(base.dataFile(kGuid + QStringLiteral(".xml")), store(10000, kept));
        pane = new ReadingPane(base, tree, &window);
    }
};

// What a listing let go of (the old document, the old rows) is freed in the window's next turns;
// a bench runs them untimed.
void runLaterTurns()
{
    QCoreApplication::processEvents();
    for (int turn = 0; turn < 100000 && xml::documentsAwaitingDisposal() > 0; ++turn)
        QCoreApplication::processEvents();
}

// Made at first use and gone before the application: its widgets must not outlive it.
std::unique_ptr<Pane> g_pane;
std::unique_ptr<Pane> g_historyPane;

Pane& pane()
{
    if (!g_pane)
        g_pane = std::make_unique<Pane>();
    return *g_pane;
}

void BM_ListChannel10000(benchmark::State& state)
{
    Pane& p = pane();
    for (auto _ : state) {
        p.pane->listChannel(kGuid);
        state.PauseTiming();
        runLaterTurns();
        state.ResumeTiming();
    }
    state.counters["rows"] = p.pane->headers().rowCount();
}

// The same store with history: half of its items left the feed and are kept, marked so.
void BM_ListChannel10000WithHistory(benchmark::State& state)
{
    if (!g_historyPane)
        g_historyPane = std::make_unique<Pane>(5000);
    Pane& p = *g_historyPane;
    for (auto _ : state) {
        p.pane->listChannel(kGuid);
        state.PauseTiming();
        runLaterTurns();
        state.ResumeTiming();
    }
    state.counters["rows"] = p.pane->headers().rowCount();
}

// The store's part of the listing alone: parsed and walked into rows, no widget.
void BM_StoreRows10000(benchmark::State& state)
{
    Pane& p = pane();
    ChannelStoreSource source(p.base);
    QList<HeaderRow> rows;
    double freeing = 0;
    for (auto _ : state) {
        source.fill(kGuid, QStringLiteral("Kanał"), QString(), false, false, rows);
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        runLaterTurns();
        freeing += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows.size());
    // The old document freed in the turns after each listing, summed over them.
    state.counters["free_ms"] = benchmark::Counter(freeing, benchmark::Counter::kAvgIterations);
}

// The parse alone, the part of the store's listing that is libxml2's.
void BM_ParseStore10000(benchmark::State& state)
{
    Pane& p = pane();
    ChannelDocument doc;
    for (auto _ : state)
        doc.open(p.base.dataFile(kGuid + QStringLiteral(".xml")));
}

void BM_SortRows10000(benchmark::State& state)
{
    Pane& p = pane();
    p.pane->listChannel(kGuid);
    for (auto _ : state)
        p.pane->headers().lvHeadersColumnClick(0); // ascending and descending in turn
    state.counters["rows"] = p.pane->headers().rowCount();
}

void BM_ShowArchiveRows100000(benchmark::State& state)
{
    Pane& p = pane();
    QList<HeaderRow> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        HeaderRow row;
        row.title = QStringLiteral("Wiadomość %1").arg(i);
        row.date = QStringLiteral("2024-05-17");
        row.author = QStringLiteral("b.d.");
        row.id = i;
        row.guid = QStringLiteral("{10000000-0000-4000-8000-%1}").arg(i, 12, 10, QLatin1Char('0'));
        row.chGuid = kGuid;
        row.version = QStringLiteral("1.0");
        row.channelName = QStringLiteral("Kanał");
        rows.append(row);
    }
    for (auto _ : state) {
        p.pane->showArchiveRows(QString(), rows);
        state.PauseTiming();
        runLaterTurns();
        state.ResumeTiming();
    }
    state.counters["rows"] = p.pane->headers().rowCount();
}

} // namespace

BENCHMARK(BM_ListChannel10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListChannel10000WithHistory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreRows10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStore10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRows10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowArchiveRows100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    tuneHeapForStores(); // as the programs do
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the headers list is a widget
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pane.reset();
    g_historyPane.reset();
    return 0;
}
