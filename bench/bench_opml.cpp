#include "ChannelTree.h"
#include "OpmlImport.h"
#include "OpmlReader.h"
#include "OpmlWriter.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 99; // 100 groups and 9,900 feeds: 10,000 outlines

// An OPML file as other readers write it: groups of feeds with text, title, xmlUrl and htmlUrl.
QByteArray tenThousandOutlines()
{
    QByteArray file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n<head><title>Subskrypcje"
                      "</title></head>\n<body>\n";
    for (int g = 0; g < kGroups; ++g) {
        file += "<outline text=\"Grupa " + QByteArray::number(g) + " &amp; inne\" title=\"Grupa\">\n";
        for (int c = 0; c < kPerGroup; ++c) {
            const QByteArray n = QByteArray::number(g * kPerGroup + c);
            file += "  <outline type=\"rss\" text=\"Kana\xC5\x82 " + n + "\" title=\"Kana\xC5\x82 " + n +
                    "\" xmlUrl=\"https://host" + QByteArray::number(g) + ".example.com/feed.php?id=" + n +
                    "&amp;lang=pl\" htmlUrl=\"https://host" + QByteArray::number(g) + ".example.com/\"/>\n";
        }
        file += "</outline>\n";
    }
    return file + "</body>\n</opml>\n";
}

// What the window does on an import: read the file, plan it against the tree, graft it and write
// the tree file once.
void BM_ImportTenThousandOutlines(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString opmlPath = dir.filePath(QStringLiteral("subskrypcje.opml"));
    QFile file(opmlPath);
    file.open(QIODevice::WriteOnly);
    file.write(tenThousandOutlines());
    file.close();
    const PasswordVault vault(dir.filePath(QStringLiteral("password.key")));
    const TreeFile treeFile(vault);
    for (auto _ : state) {
        ChannelTree tree;
        const OpmlDocument document = opml::readFile(opmlPath);
        OpmlImport import = opml::planImport(document, tree);
        tree.graftChildren(tree.root(), std::move(import.staged));
        if (import.channels != kGroups * kPerGroup || !treeFile.save(dir.filePath(QStringLiteral("tv.xml")), tree))
            state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ImportTenThousandOutlines)->Unit(benchmark::kMillisecond);

// An export of the same tree, written atomically; site links come from the records.
void BM_ExportTenThousandOutlines(benchmark::State& state)
{
    QTemporaryDir dir;
    ChannelTree tree;
    OpmlImport import = opml::planImport(opml::read(tenThousandOutlines()), tree);
    tree.graftChildren(tree.root(), std::move(import.staged));
    const QString path = dir.filePath(QStringLiteral("eksport.opml"));
    const opml::SiteLookup site = opml::siteFromRecordOrStore(dir.path());
    for (auto _ : state) {
        if (!opml::save(path, opml::write(*tree.root(), site, QDateTime::currentDateTimeUtc())))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportTenThousandOutlines)->Unit(benchmark::kMillisecond);

} // namespace
