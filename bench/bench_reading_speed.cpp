// Reading at speed on 200 channels, one of 10,000 items (about 23 MB) and the others of 50: the
// unread counts of every store at start-up with the tree on screen (wall time and the main
// thread's longest stall, seen by a 5 ms timer), marking everything read, and a search of all
// stores. Run the release build; the figures are printed per benchmark.
#include "ChannelTree.h"
#include "ChannelTreeModel.h"
#include "StoreMarks.h"
#include "StoreSearch.h"
#include "TtvChannel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

constexpr int Channels = 200;
// A zero-based index that has to stay below Channels. Otherwise no store gets BigItems and the
// total expected by the checks, 199 × 50 + 10,000 = 19,950, is never reached.
constexpr int BigChannel = 100;
constexpr int BigItems = 10000;
constexpr int SmallItems = 50;
constexpr int TickMs = 5;

// Pads the number to twelve digits, so guid(7) ends in 000000000007. The store's file name and the
// GUID in the tree record both come from here, which is what ties a channel to its file.
QString guid(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// A store as the merge writes it: every item unread, with its GUID and list date.
QByteArray store(int channel, int items, int descriptionBytes)
{
    // Whole sentences are appended, so a multi-byte Polish letter is never cut in half. The text
    // may run past the requested size by less than one sentence.
    QByteArray description;
    while (description.size() < descriptionBytes)
        description += "Zażółć gęślą jaźń, wiadomości dnia opisane szerzej w artykule. ";
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss version=\"2.0\"><channel><title>Kanał " +
                      QByteArray::number(channel) + "</title><link>http://127.0.0.1/</link>\r\n";
    // Reserves once to avoid repeated regrowth: 10,000 × (2,000 + 300) is 23,000,000 bytes for the
    // big store.
    body.reserve(qsizetype(items) * (descriptionBytes + 300));
    for (int i = 1; i <= items; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each hundredth title carries the phrase that the title search looks for: 100 titles in
        // the big store and none in the stores of 50. Item GUIDs are unique only within one store,
        // as the channel number is not part of them.
        body += "<item GUID=\"{10000000-0000-4000-8000-" + n.rightJustified(12, '0') + "}\"><title>Wiadomość " + n +
                (i % 100 == 0 ? " z Łodzi" : "") + " kanału " + QByteArray::number(channel) +
                "</title><link>http://127.0.0.1/" + n + "</link><description>" + description +
                "</description><pubDate>2003-06-10</pubDate><unread>1</unread></item>\r\n";
    }
    return body + "</channel></rss>\r\n";
}

// Keeps each store's original bytes in memory beside the files, bytes[i] belonging to path(i). A
// benchmark that changes the files can thus get them back by write() without generating the text
// again.
struct Stores
{
    QTemporaryDir dir;
    QList<QByteArray> bytes;

    Stores()
    {
        for (int i = 0; i < Channels; ++i)
            bytes.append(i == BigChannel ? store(i, BigItems, 2000) : store(i, SmallItems, 400));
        write();
    }
    QString path(int i) const { return dir.filePath(guid(i) + QStringLiteral(".xml")); }
    void write() const
    {
        // Opening for writing truncates, so whatever a benchmark left in the file is replaced. A
        // short write ends the program, since figures from partial stores would mean nothing.
        for (int i = 0; i < Channels; ++i) {
            QFile file(path(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes[i]) != bytes[i].size())
                qFatal("cannot write the stores");
        }
    }
};

Stores& stores()
{
    // Built on the first call and shared by all the benchmarks here, so one that alters the files
    // has to restore them. The folder goes when the program exits.
    static Stores instance;
    return instance;
}

void buildTree(ChannelTree& tree)
{
    ChannelNode* group = nullptr;
    for (int i = 0; i < Channels; ++i) {
        // A new group starts at every twentieth channel, ten in all. Channel 0 opens the first, so
        // group is set before addChannel() uses it.
        if (i % 20 == 0)
            group = tree.addGroup(tree.root(), QStringLiteral("Grupa %1").arg(i / 20));
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guid(i);
        record->enabled = true;
        tree.addChannel(group, QStringLiteral("Kanał %1").arg(i), std::move(record));
    }
}

void BM_StartupCounts(benchmark::State& state)
{
    // Generates the files before the loop, if no earlier benchmark has done so.
    stores();
    double maxStall = 0;
    for (auto _ : state) {
        ChannelTree tree;
        buildTree(tree);
        ChannelTreeModel model(tree);
        model.setStoreFolder(stores().dir.path());
        QTreeView view;
        view.setModel(&model);
        view.expandAll();
        view.resize(300, 800);
        view.show();
        // Lets the show and layout events run first, so they are not counted as a stall of the
        // counting.
        QCoreApplication::processEvents();

        QEventLoop loop;
        QObject::connect(&model, &ChannelTreeModel::countsKnown, &loop, &QEventLoop::quit);
        QElapsedTimer tick;
        qint64 last = 0;
        double stall = 0;
        QTimer ticker;
        ticker.setInterval(TickMs);
        // A tick's lateness is the gap since the previous one less the interval: ticks 12 ms apart
        // give a stall of 7 ms. The captured locals are declared before the ticker and so outlive
        // it.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = tick.nsecsElapsed();
            stall = std::max(stall, (now - last) / 1e6 - TickMs);
            last = now;
        });
        QElapsedTimer wall;
        wall.start();
        tick.start();
        ticker.start();
        model.countAll();
        loop.exec();
        const double ms = wall.nsecsElapsed() / 1e6;
        ticker.stop();
        if (model.unreadCount(tree.root()) != (Channels - 1) * SmallItems + BigItems)
            state.SkipWithError("wrong total");
        // Manual time is given in seconds and covers only countAll() up to countsKnown; building
        // the tree and showing the view are left out.
        state.SetIterationTime(ms / 1000);
        maxStall = std::max(maxStall, stall);
    }
    state.counters["max_stall_ms"] = maxStall;
}
BENCHMARK(BM_StartupCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarkEverythingRead(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration left everything marked read, so the unread stores are written
        // back with the clock stopped. Without this, later iterations would not have the full
        // 19,950 items to mark.
        stores().write();
        state.ResumeTiming();
        QStringList paths;
        for (int i = 0; i < Channels; ++i)
            paths.append(stores().path(i));
        int marked = 0;
        for (const StoreMarkResult& result : markStoresRead(paths))
            marked += result.marked;
        if (marked != (Channels - 1) * SmallItems + BigItems)
            state.SkipWithError("wrong number marked");
    }
    // Leaves the shared stores unread for whichever benchmark runs next.
    stores().write();
}
BENCHMARK(BM_MarkEverythingRead)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchAllStores(benchmark::State& state)
{
    // Benchmark arguments are integers, so the registration below casts the field to int and it is
    // cast back here.
    const auto field = static_cast<SearchField>(state.range(0));
    QList<SearchedStore> searched;
    for (int i = 0; i < Channels; ++i)
        searched.append({guid(i), QStringLiteral("Kanał %1").arg(i), stores().path(i)});
    qsizetype hits = 0;
    for (auto _ : state) {
        // Polish capitals against small letters: the titles say "z Łodzi", the descriptions "jaźń".
        hits = searchStores(searched, field,
                            field == SearchField::Title ? QStringLiteral("Z ŁODZI") : QStringLiteral("JAŹŃ"))
                   .size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_SearchAllStores)
    ->Arg(static_cast<int>(SearchField::Title))
    ->Arg(static_cast<int>(SearchField::Description))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which picks the platform. It replaces any
    // value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The view in BM_StartupCounts is a widget and needs a QApplication, hence a main() of its
    // own. Qt takes its own options out of argv first, then the benchmark library reads what is
    // left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
