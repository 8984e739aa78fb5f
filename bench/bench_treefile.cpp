/*
 * Measures how the time to save and to load a channel tree grows with the number of channels. Both
 * benchmarks work on a generated tree of 1,000 or 2,000 channels and a fixture with its own
 * temporary folder. Saving writes the same tree over the same file in each iteration, while
 * loading reads a file written once before the loop into a new tree each time. Both report the
 * channel count, from which the library fits a linear cost.
 */
#include "ChannelTree.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// channels channels spread over 50 groups below the root, each with every field filled and
// every fourth with a password.
std::unique_ptr<ChannelTree> makeTree(int channels)
{
    auto tree = std::make_unique<ChannelTree>();
    constexpr int groups = 50;
    std::vector<ChannelNode*> groupNodes;
    // The & and < in names and descriptions have to be escaped in XML, so that work is part of the
    // timing.
    for (int g = 0; g < groups; ++g)
        groupNodes.push_back(tree->addGroup(tree->root(), QStringLiteral("Grupa %1 & <inne>").arg(g)));
    for (int c = 0; c < channels; ++c) {
        auto record = std::make_unique<TtvChannel>();
        record->url = QStringLiteral("http://example.com/feed.php?id=%1&lang=pl").arg(c);
        record->link = QStringLiteral("http://example.com/");
        record->image = QStringLiteral("archive.jpg");
        record->enabled = c % 2 == 0;
        record->description = QStringLiteral("Opis kanału numer %1 & więcej <b>tekstu</b>").arg(c);
        record->username = c % 4 == 0 ? QStringLiteral("użytkownik") : QString();
        // The password differs from channel to channel, and 1,000 channels give 250 of them. The
        // other channels keep a null user name and password.
        record->password = c % 4 == 0 ? QStringLiteral("hasło%1").arg(c) : QString();
        // The remainder keeps the seconds within 0 to 59; a larger value would make the time
        // invalid.
        record->lastupdate = QDateTime(QDate(2024, 3, 5), QTime(14, 7, c % 60));
        record->copyright = QStringLiteral("© Wydawca");
        record->lastbuild = QStringLiteral("Tue, 05 Mar 2024 14:07:09 +0100");
        record->alerts = c % 3 == 0;
        record->GUID = QStringLiteral("{0A1B2C3D-4E5F-6071-8293-%1}").arg(c, 12, 10, QLatin1Char('0'));
        // Channels go round the groups in turn: channel 51 lands in group 1, and 1,000 channels
        // put 20 in each.
        tree->addChannel(groupNodes[size_t(c % groups)], QStringLiteral("Kanał %1").arg(c), std::move(record));
    }
    return tree;
}

// The order of the members matters, as they are initialised from top to bottom: the vault and the
// path need the folder, and the tree file needs the vault. The fixed Polish locale keeps the
// machine's own settings out of the result.
struct Fixture
{
    QTemporaryDir dir;
    PasswordVault vault{dir.filePath(QStringLiteral("password.key"))};
    TreeFile treeFile{vault, QLocale(QLocale::Polish, QLocale::Poland)};
    QString path = dir.filePath(QStringLiteral("tvChannels.xml"));
};

void BM_SaveTree(benchmark::State& state)
{
    Fixture fixture;
    const auto tree = makeTree(int(state.range(0)));
    for (auto _ : state) {
        if (!fixture.treeFile.save(fixture.path, *tree))
            state.SkipWithError("save failed");
    }
    state.SetComplexityN(state.range(0));
}

void BM_LoadTree(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.treeFile.save(fixture.path, *makeTree(int(state.range(0)))))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        // A new tree for each iteration, so channels do not pile up. Its construction and
        // destruction are inside the timed part.
        ChannelTree tree;
        const TreeLoadResult result = fixture.treeFile.load(fixture.path, tree, [] {});
        if (!result.ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(tree.records().size());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// The linear fit uses the count each benchmark passes to SetComplexityN().
BENCHMARK(BM_SaveTree)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadTree)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
