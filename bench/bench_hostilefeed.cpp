// Not a Google Benchmark: the peak resident memory of both programs on the worst documents the
// download limit admits (each about 60 MB). For each: feedwatch-sync run on a channel served from
// 127.0.0.1, then the store it wrote opened and listed as the window does (ChannelDocument and
// fillHeaderRows in a process of their own). The window merges with the same code as
// feedwatch-sync, in its own process. Peaks are VmHWM, read from /proc while the child runs.
//
//   bench_hostilefeed [--sync-tool PATH] [CASE...]
//
// --sync-tool runs another build of feedwatch-sync (an older one, for figures before a change).
// Every child runs under an 8 GB address-space limit, so that an unbounded one fails there.
#include "BenchChild.h"
#include "ChannelDocument.h"
#include "FeedLimits.h"
#include "HeaderRows.h"
#include "HttpTestServer.h"
#include "PasswordVault.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// Names the channel and its store file, and is passed to the listing in the child, which has the
// same value because it is this same executable.
const QString kGuid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
constexpr qsizetype Size = 60 * 1000 * 1000; // under the download limit of 64 MiB

// Adds piece while the text with one more piece and the tail still fits in size, so the result
// stays within size unless head and tail alone exceed it. With a head of 10 bytes, a piece of 4, a
// tail of 3 and a size of 20, one piece goes in (17 bytes), as a second would make 21. piece must
// not be empty, or the loop would not end.
QByteArray repeated(const QByteArray& head, const QByteArray& piece, const QByteArray& tail, qsizetype size = Size)
{
    QByteArray text = head;
    text.reserve(size + tail.size() + piece.size());
    while (text.size() + piece.size() + tail.size() <= size)
        text += piece;
    return text + tail;
}

// An RSS 2.0 feed whose one item holds piece as often as fits.
QByteArray rssItem(const QByteArray& piece, const QByteArray& doctype = {})
{
    return repeated("<?xml version=\"1.0\"?>" + doctype +
                        "<rss version=\"2.0\"><channel><title>K</title><item><title>T</title>",
                    piece, "</item></channel></rss>");
}

// Puts the index in place of every # in pattern: b#="" with a count of 3 and a space as joiner
// gives b0="" b1="" b2="". The differing names matter, since XML forbids an element to repeat an
// attribute. The joiner goes between the pieces, not after the last.
QByteArray numbered(const QByteArray& pattern, int count, const QByteArray& joiner = {})
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QByteArray(pattern).replace("#", QByteArray::number(i)) + (i + 1 < count ? joiner : QByteArray());
    return text;
}

// The name is both what the command line selects by and what the table prints. make is a function
// so that a document of tens of megabytes exists only while its own case runs, not all of them at
// once.
struct Case
{
    const char* name;
    std::function<QByteArray()> make;
};

const QList<Case>& cases()
{
    static const QList<Case> all = {
        {"json-tags",
         [] {
             // Each further tag costs four bytes, so the one item gets about 15 million of them.
             return repeated(R"({"version":"https://jsonfeed.org/version/1.1","items":[{"id":"1","tags":["t")",
                             ",\"a\"", "]}]}");
         }},
        {"json-items",
         [] {
             QByteArray text = R"({"version":"https://jsonfeed.org/version/1.1","items":[)";
             for (int i = 0; i < 1000000; ++i)
                 text += "{\"id\":\"" + QByteArray::number(i) + "\",\"title\":\"t\"},";
             // Drops the comma after the last item, which JSON does not allow before the closing
             // bracket.
             text.chop(1);
             return text + "]}";
         }},
        {"json-deep", [] { return repeated(R"({"version":"https://jsonfeed.org/version/1","items":[)", "[", ""); }},
        {"json-long-string",
         [] {
             // The opposite of many small values: a single string of nearly the whole size.
             return repeated(R"({"version":"https://jsonfeed.org/version/1","items":[{"id":"1","content_text":")", "x",
                             "\"}]}");
         }},
        {"rss-categories", [] { return rssItem("<category>a</category>"); }},
        {"rss-empty-elements", [] { return rssItem("<a/>"); }},
        {"rss-items",
         [] {
             // At seven bytes each, about 8.5 million items with nothing in them.
             return repeated("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title>", "<item/>",
                             "</channel></rss>");
         }},
        {"rss-deep", [] { return rssItem(QByteArray("<a>").repeated(250) + QByteArray("</a>").repeated(250)); }},
        {"rss-attributes", [] { return rssItem("<a " + numbered("b#=\"\"", 100, " ") + "/>"); }},
        {"rss-namespaces", [] { return rssItem("<a " + numbered("xmlns:n#=\"u\"", 100, " ") + "/>"); }},
        // One element of 300,000 attributes (3.6 MB): libxml2 compares them pairwise.
        {"rss-attributes-of-one-element",
         [] {
             return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title><item><title>T</title><a " +
                    numbered("b#=\"\"", 300000, " ") + "/></item></channel></rss>";
         }},
        {"rss-long-text", [] { return rssItem("x"); }},
        {"rss-comments", [] { return rssItem("<!---->"); }},
        {"rss-entity-references", [] { return rssItem("&e;", "<!DOCTYPE rss [<!ENTITY e \"x\">]>"); }},
        {"rss-entity-references-in-attribute",
         [] {
             // About 20 million three-byte references, here inside one attribute value instead of
             // an item's content. The DOCTYPE has to declare the entity for them to be
             // well-formed.
             return repeated("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"x\">]><rss version=\"2.0\"><channel>"
                             "<title>K</title><item><title a=\"",
                             "&e;", "\">T</title></item></channel></rss>");
         }},
        {"atom-categories",
         [] {
             return repeated("<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>K</title>"
                             "<entry><id>1</id><title>T</title>",
                             "<category term=\"a\"/>", "</entry></feed>");
         }},
        // The largest documents taken: as many nodes and bytes as the limits let through.
        {"rss-nodes-at-the-limit",
         [] {
             // Each piece makes two nodes, the element and its text, hence the half; the ten held
             // back leave room for the elements and texts around them. A limit of 1,000 would give
             // 495 pieces, or 990 nodes.
             return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title><item><title>T</title>" +
                    ("<c>" + QByteArray(110, 'x') + "</c>").repeated((MaxFeedNodes - 10) / 2) +
                    "</item></channel></rss>";
         }},
        {"rss-items-at-the-limit",
         [] {
             QByteArray text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>K</title>\n";
             // An item takes about 1,220 bytes, so 50,000 of them come to about 61 MB, still under
             // the 64 MiB (67.1 MB) of the download limit. Longer descriptions or more items could
             // cross it.
             for (int i = 0; i < 50000; ++i) {
                 const QByteArray n = QByteArray::number(i);
                 text += "<item><title>Wiadomość " + n + "</title><link>http://example.com/" + n +
                         "</link><description>" + QByteArray(1000, 'x') +
                         "</description><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><guid>" + n +
                         "</guid><category>a</category><category>b</category></item>\n";
             }
             return text + "</channel></rss>";
         }},
        {"json-values-at-the-limit",
         [] {
             // Passes its own size instead of Size: 240,000 * 224 is 53,760,000 bytes, and with
             // pieces of 223 bytes that makes about 241,000 tags.
             return repeated(R"({"version":"https://jsonfeed.org/version/1.1","items":[{"id":"1","tags":["t")",
                             ",\"" + QByteArray(220, 'a') + "\"", "]}]}", 240000 * 224);
         }},
        {"atom-entries-at-the-limit",
         [] {
             QByteArray text = "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>K</title>\n";
             // About 1,180 bytes an entry, 59 MB in all.
             for (int i = 0; i < 50000; ++i) {
                 const QByteArray n = QByteArray::number(i);
                 text += "<entry><title>Wpis " + n + "</title><link href=\"http://example.com/" + n + "\"/><id>" + n +
                         "</id><updated>2026-12-01T10:00:00Z</updated><content type=\"html\">" + QByteArray(1000, 'x') +
                         "</content><category term=\"a\"/></entry>\n";
             }
             return text + "</feed>";
         }},
        {"atom-entries",
         [] {
             // Eight bytes an entry, so about 7.5 million, without even an id or a title.
             return repeated("<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>K</title>",
                             "<entry/>", "</feed>");
         }},
    };
    return all;
}

// The child's part: the store opened and listed as the window lists it.
int openStore(const QString& path)
{
    ChannelDocument doc;
    QString error;
    // The exit code of 1 is what the parent sees and prints as a failed open; the reason itself
    // goes only to standard error.
    if (!doc.open(path, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const FillResult rows = fillHeaderRows(doc, {}, kGuid, QStringLiteral("K"));
    // The child inherits the parent's standard output, so this line appears there before the row
    // of its case.
    std::printf("rows=%lld\n", static_cast<long long>(rows.rows.size()));
    return rows.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The program starts itself again with these arguments to measure the listing. That child must
    // return here, before it would go on to run the cases itself.
    if (argc == 3 && qstrcmp(argv[1], "--open-store") == 0) {
        QCoreApplication app(argc, argv);
        return openStore(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    QByteArray tool = FEEDWATCH_SYNC_TOOL;
    // Recognised only as the first argument. What remains are case names: with none every case
    // runs, and a name that matches no case selects nothing.
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--sync-tool")) {
        tool = QFile::encodeName(arguments.at(1));
        arguments = arguments.mid(2);
    }
    // 8ull << 30 is 8,589,934,592 bytes, as both the soft and the hard limit. It is set on this
    // process and passed on to each child it spawns, so the feeds built here and the server live
    // under it too.
    const rlimit limit{8ull << 30, 8ull << 30};
    setrlimit(RLIMIT_AS, &limit);

    std::printf("%-36s %9s %8s %10s %8s %9s %10s %8s\n", "case", "feed_MB", "sync", "sync_MB", "sync_s", "store_MB",
                "window_MB", "open");
    for (const Case& c : cases()) {
        if (!arguments.isEmpty() && !arguments.contains(QLatin1String(c.name)))
            continue;
        // A new folder for each case, so a store found later can only come from this case's run;
        // it is deleted at the end of the turn.
        QTemporaryDir dir;
        // Children get this process's environment, so it must be set before they are spawned for
        // their settings to stay in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
        const PasswordVault vault(dir.path() + "/config/Newsling/password.key");
        HttpTestServer server;
        // Held by this process, which also serves it, so these bytes are not part of the child's
        // peak.
        const QByteArray feed = c.make();
        server.setEndpoint(QStringLiteral("/feed"), HttpTestServer::ok(feed));
        const QString base = dir.path() + "/base/";
        const QString store = base + "data/" + kGuid + ".xml";
        writeOneChannelBase(base, server.url(QStringLiteral("/feed")), kGuid, QStringLiteral("K"), vault);

        // Ten minutes at most: a run beyond that is killed and keeps status -1, which is printed
        // as failed, not as refused.
        const ChildRun sync = runChild({tool, "--base", QFile::encodeName(base)}, 600000);
        const double storeMB = QFileInfo(store).size() / 1e6;
        // Stays at its defaults when no store was written; the row then shows a peak of 0 and "-".
        ChildRun open;
        // Listed in a fresh process, so the peak holds neither the feed kept here nor anything
        // left from earlier cases.
        if (QFile::exists(store))
            open = runChild(
                {QFile::encodeName(QCoreApplication::applicationFilePath()), "--open-store", QFile::encodeName(store)},
                600000);
        // Exit code 0 reads as stored and 1 as refused. Anything else is failed, such as 134 for a
        // child ended by SIGABRT (128 + 6).
        std::printf("%-36s %9.1f %8s %10.1f %8.1f %9.1f %10.1f %8s\n", c.name, feed.size() / 1e6,
                    sync.ok ? "stored" : (sync.status == 1 ? "refused" : "failed"), sync.peakMB, sync.seconds, storeMB,
                    open.peakMB, QFile::exists(store) ? (open.ok ? "ok" : "failed") : "-");
        // Output to a file or pipe is buffered, so without this the finished rows would be held
        // back and mix out of order with the children's own lines.
        std::fflush(stdout);
    }
    return 0;
}
