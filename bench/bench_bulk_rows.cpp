// Bulk commands on 1,000 rows in the main window, shown on the offscreen platform: Ctrl+A then
// Ctrl+U (and back), "Dodaj do archiwum" and "Usuń z archiwum". Each figure is the whole command
// as the user waits for it, from the action's trigger to the return of the event loop.
#include "BaseFolder.h"
#include "ChannelTree.h"
#include "ContentView.h"
#include "EngineSandbox.h"
#include "MessageBox.h"
#include "PasswordVault.h"
#include "ReadingPane.h"
#include "StartupOptions.h"
#include "TestFolders.h"
#include "TfmMainFrm.h"
#include "TreeFile.h"
#include "TtvChannel.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 1000;

// Builds a channel's store file with every item marked unread. The index is padded to twelve
// digits to fill the last group of the GUID, so item 7 ends in 000000000007 and no two items share
// one.
QByteArray store(int items)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" "
                      "href=\"rss_xslt.xsl\"?>\n<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    for (int i = 0; i < items; ++i) {
        body += "<item GUID=\"{10000000-0000-4000-8000-" + QByteArray::number(i).rightJustified(12, '0') +
                "}\"><title>Wiadomość " + QByteArray::number(i) + "</title><link>http://127.0.0.1/" +
                QByteArray::number(i) + "</link><description>" + QByteArray(600, 'x') +
                "</description><pubDate>2024-05-17</pubDate><unread>1</unread></item>\n";
    }
    return body + "</channel></rss>\n";
}

// One main window over its own temporary folders, listing a single channel of Rows items. The
// folders are declared first, so they outlast the form that works in them. The form is held by
// pointer so that it can be destroyed earlier than the rest.
struct Window
{
    TestFolders folders;
    std::unique_ptr<TfmMainFrm> form;

    Window()
    {
        folders.installShippedData();
        chooseBaseFolder(folders.appDataFolder(), folders.programFolder());
        const QString data = folders.appDataFolder() + QStringLiteral("Newsling/data/");
        const QString guid = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
        // This tree serves only to write the channel file. The form gets its own, which is why the
        // node selected below is taken from the form.
        ChannelTree tree;
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guid;
        record->enabled = true;
        tree.addChannel(tree.root(), QStringLiteral("Kanał"), std::move(record));
        // The same key path goes into the options below, so the form opens the channel file with
        // the key it was saved with.
        const PasswordVault vault(folders.configFolder() + QStringLiteral("password.key"));
        TreeFile(vault).save(data + QStringLiteral("tvChannels.xml"), tree);
        // The tree and the store have to be on disk before the form is made, and the store's file
        // name has to be the channel's GUID.
        TestFolders::writeFile(data + guid + QStringLiteral(".xml"), store(Rows));

        StartupOptions options;
        options.appDataFolder = folders.appDataFolder();
        options.programFolder = folders.programFolder();
        options.keyFilePath = folders.configFolder() + QStringLiteral("password.key");
        form = std::make_unique<TfmMainFrm>(options);
        form->resize(1024, 700);
        form->show();
        form->selectNode(form->channelTree().nodeAt(1));
        waitForPage();
    }

    // The first row's page rendered, as the user sees it before a bulk command.
    void waitForPage()
    {
        // Returns at the first completed page or after ten seconds, without telling which. A page
        // completed before the connection is made goes unnoticed, so call this straight after the
        // step that starts the page. The timer is tied to the loop and cannot fire once the loop
        // is gone.
        QEventLoop loop;
        QObject::connect(&form->readingPane().content(), &ContentView::pageCompleted, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTreeView* list() const { return form->findChild<QTreeView*>(QStringLiteral("lvHeaders")); }
    // Runs a command by its action's object name, which must exist in the form. The actions are
    // updated first because triggering a disabled action does nothing, and the selection has
    // usually just changed. The events handled afterwards bring work the command posted into the
    // measured time.
    void trigger(const char* name)
    {
        form->updateActions();
        form->findChild<QAction*>(QLatin1String(name))->trigger();
        QCoreApplication::processEvents();
    }
    void showChannel()
    {
        auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("pcLeftPanel"));
        // With the channel tab already in front no new page would come, and the wait would run to
        // its full ten seconds.
        if (tabs->currentIndex() == 0)
            return;
        tabs->setCurrentIndex(0);
        waitForPage();
    }
    void showWholeArchive()
    {
        form->findChild<QTabWidget*>(QStringLiteral("pcLeftPanel"))->setCurrentIndex(1);
        form->findChild<QToolButton*>(QStringLiteral("TntSpeedButton1"))->click();
        QCoreApplication::processEvents();
    }
};

// Built at first use, inside the first benchmark and so after the application object exists. All
// the benchmarks share it, along with whatever state the previous one left.
Window& window()
{
    static Window w;
    return w;
}

void BM_MarkAllUnreadThenRead(benchmark::State& state)
{
    Window& w = window();
    w.showChannel();
    // One selection serves both commands. Ending on the read mark gives each pass after the first
    // the same starting point.
    for (auto _ : state) {
        w.trigger("acSelectAll");
        w.trigger("acMarkAsUnread");
        w.trigger("acMarkAsRead");
    }
    state.counters["rows"] = w.list()->model()->rowCount();
}

void BM_ArchiveAllRows(benchmark::State& state)
{
    Window& w = window();
    w.showChannel();
    // The archive is not emptied between passes, so later ones add the same rows to an archive
    // that already has them.
    for (auto _ : state) {
        w.trigger("acSelectAll");
        w.trigger("acAddToArchive");
    }
    state.counters["rows"] = w.list()->model()->rowCount();
}

void BM_DeleteArchiveRows(benchmark::State& state)
{
    Window& w = window();
    for (auto _ : state) {
        // Deleting uses up its rows, so they are archived, listed and selected again before each
        // pass with the clock stopped. The figure covers the delete command alone.
        state.PauseTiming();
        w.showChannel();
        w.trigger("acSelectAll");
        w.trigger("acAddToArchive");
        w.showWholeArchive();
        // Counted before the deletion, which shortens the list. The number may include rows that
        // the archiving benchmark left behind.
        const int listed = w.list()->model()->rowCount();
        w.trigger("acSelectAll");
        state.ResumeTiming();
        w.trigger("acArchiveDelete");
        state.counters["rows"] = listed;
    }
}

} // namespace

BENCHMARK(BM_MarkAllUnreadThenRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveAllRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteArchiveRows)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // A platform already set in the environment wins, so the window can be watched on a real
    // screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    turnEngineSandboxOffForRoot(runningAsRoot());
    QApplication app(argc, argv);
    MessageBox::setAutoAnswer(true); // the deletion's question: its default, Yes
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shared window is a static object that lives until after main returns, but widgets must
    // not outlive the application, so the form is destroyed here.
    window().form.reset();
    return 0;
}
