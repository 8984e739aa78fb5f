// Not a Google Benchmark: the main window's resident memory, its own and its child processes'
// (the browser engine's) summed from /proc/<pid>/smaps_rollup. Three points: 200 channels loaded
// and the window not shown, as it starts into the notification area; shown with its first page;
// after ten more pages.
#include "BaseFolder.h"
#include "ChannelTree.h"
#include "ContentView.h"
#include "EngineSandbox.h"
#include "HeapTuning.h"
#include "PasswordVault.h"
#include "ProcessFigures.h"
#include "ReadingPane.h"
#include "StartupOptions.h"
#include "TestFolders.h"
#include "TfmMainFrm.h"
#include "TreeFile.h"
#include "TtvChannel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

// With the 50 items and 400-byte descriptions below, the stores hold 200 * 50 * 400 = 4,000,000
// bytes of description text, so changing either count shifts the memory figures.
constexpr int Channels = 200;
constexpr int Items = 50;

// Item GUIDs start at 10000000 plus the channel number, which keeps them apart from each other and
// from the channels' own: item 3 of channel 7 gets {10000007-0000-4000-8000-000000000003}. Every
// item is written as unread.
QByteArray store(int channel)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
                      "<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    for (int i = 0; i < Items; ++i) {
        body += "<item GUID=\"{" + QByteArray::number(10000000 + channel).rightJustified(8, '0') + "-0000-4000-8000-" +
                QByteArray::number(i).rightJustified(12, '0') + "}\"><title>Wiadomość " + QByteArray::number(i) +
                "</title><link>http://127.0.0.1/" + QByteArray::number(i) + "</link><description>" +
                QByteArray(400, 'x') + "</description><pubDate>2024-05-17</pubDate><unread>1</unread></item>\n";
    }
    return body + "</channel></rss>\n";
}

// Pads n to 12 decimal digits, so 7 ends in 000000000007. The record's GUID and the name of its
// store file both come from here and have to agree.
QString guid(int n)
{
    return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// Sums over the processes measured. Rss counts a page shared by several processes once in each of
// them, while Pss divides it among them, so only the Pss total is free of double counting.
struct Memory
{
    int processes = 0;
    double rssMb = 0;
    double pssMb = 0;
};

Memory measure()
{
    Memory memory;
    for (int pid : processTree(static_cast<int>(QCoreApplication::applicationPid()))) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        // A process can end between being listed and being read; it is then left out of both the
        // sums and the count.
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        ++memory.processes;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            // Collapses the column padding: "Rss:   20480 kB" becomes three words and adds 20 MB.
            // Comparing the whole first word keeps rows such as "Pss_Anon:" out of the Pss sum.
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() >= 2 && words.at(0) == "Rss:")
                memory.rssMb += words.at(1).toDouble() / 1024;
            else if (words.size() >= 2 && words.at(0) == "Pss:")
                memory.pssMb += words.at(1).toDouble() / 1024;
        }
    }
    return memory;
}

// The window idles: timers and the engine's messages run for a while.
void idle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Only a completion signalled while this loop runs is seen, so call it right after the action that
// loads a page, before events are processed again. Returns false after 30 seconds without one. The
// loop is the connection's context, so the lambda cannot run once the locals it refers to are
// gone.
bool waitForPage(ContentView& view)
{
    QEventLoop loop;
    bool completed = false;
    QObject::connect(&view, &ContentView::pageCompleted, &loop, [&] {
        completed = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return completed;
}

void print(const char* point, const Memory& memory, bool engine)
{
    // CPU since the start, all processes and the main thread's alone.
    std::printf("%-28s processes=%d rss_mb=%.0f pss_mb=%.0f engine=%s cpu_s=%.2f main_thread_cpu_s=%.2f\n", point,
                memory.processes, memory.rssMb, memory.pssMb, engine ? "started" : "not started",
                wholeProcessCpuSeconds(), threadCpuSeconds());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    tuneHeapForStores(); // as the programs do
    turnEngineSandboxOffForRoot(runningAsRoot());
    QApplication app(argc, argv);

    TestFolders folders;
    folders.installShippedData();
    // Called for its effect: on a first run it creates the base folder and its data folder and
    // copies the shipped data there, which the writes below rely on.
    chooseBaseFolder(folders.appDataFolder(), folders.programFolder());
    const QString data = folders.appDataFolder() + QStringLiteral("Newsling/data/");
    ChannelTree tree;
    for (int n = 1; n <= Channels; ++n) {
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guid(n);
        record->enabled = true;
        tree.addChannel(tree.root(), QStringLiteral("Kanał %1").arg(n), std::move(record));
        TestFolders::writeFile(data + guid(n) + QStringLiteral(".xml"), store(n));
    }
    // The window gets the same key file path in its options, so the tree is saved and loaded with
    // one key.
    const PasswordVault vault(folders.configFolder() + QStringLiteral("password.key"));
    TreeFile(vault).save(data + QStringLiteral("tvChannels.xml"), tree);

    StartupOptions options;
    options.appDataFolder = folders.appDataFolder();
    options.programFolder = folders.programFolder();
    options.keyFilePath = folders.configFolder() + QStringLiteral("password.key");
    TfmMainFrm form(options);
    if (!form.created())
        return 1;
    ContentView& view = form.readingPane().content();

    idle(3000);
    print("200 channels, not shown:", measure(), view.engineStarted());

    form.resize(1024, 700);
    form.show();
    // A timeout is only reported; the measurement still follows.
    if (!waitForPage(view))
        std::fprintf(stderr, "the first page did not complete\n");
    idle(3000);
    print("shown, first page:", measure(), view.engineStarted());

    // 2 to 11 makes ten selections, each waiting for its page before the next one starts.
    for (int n = 2; n <= 11; ++n) {
        form.selectNode(form.channelTree().nodeAt(n));
        if (!waitForPage(view))
            std::fprintf(stderr, "page %d did not complete\n", n);
    }
    idle(3000);
    print("after ten more pages:", measure(), view.engineStarted());
    return 0;
}
