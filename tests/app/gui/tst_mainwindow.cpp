/*
 * Starts the main window on folders supplied by TestFolders and checks what start-up, showing, the
 * settings and closing do to the window, its message boxes and the files on disk. A test lays out
 * the folders first and then constructs the form, because start-up runs inside the constructor and
 * reports its outcome through created(). Message boxes go through static state in MessageBox, so
 * an answer is set before the step that asks, and the recorded texts are compared afterwards. The
 * tests' own vaults use the window's key file path, so saved trees can pass either way.
 */
#include "BannerPanel.h"
#include "BaseFolderLock.h"
#include "ChannelTreeModel.h"
#include "FileSizeLimit.h"
#include "HeaderListModel.h"
#include "HeadersPresenter.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "PasswordVault.h"
#include "ReadingPane.h"
#include "SyncSchedule.h"
#include "TestFolders.h"
#include "TfmConfigFrm.h"
#include "TfmMainFrm.h"
#include "TfmNewChannelFrm.h"
#include "TreeFile.h"
#include "WindowParts.h"
#include "WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>

namespace {

// The key file path is the same one the tests give to their own PasswordVault. If the two
// differed, trees saved by a test and loaded by the window, or the reverse, would no longer go
// through one key file.
StartupOptions optionsFor(const TestFolders& folders)
{
    StartupOptions options;
    options.appDataFolder = folders.appDataFolder();
    options.programFolder = folders.programFolder();
    options.keyFilePath = folders.configFolder() + "password.key";
    return options;
}

// The result ends in a slash, so file names are appended directly. It fits a base folder under the
// per-user location; the tests that move that location ask the form or TestFolders for the path
// instead.
QString dataFolder(const TestFolders& folders)
{
    return folders.appDataFolder() + "Newsling/data/";
}

// A first run has happened: the per-user data folder holds the shipped files.
void prepareBase(const TestFolders& folders)
{
    // The shipped files go in first, so that choosing the base folder has something to fill the
    // per-user folder with. Tests that need another tree or config.ini overwrite it after this
    // call.
    folders.installShippedData();
    chooseBaseFolder(folders.appDataFolder(), folders.programFolder());
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around every function, so the
// rows of one table do not see each other's recorded message boxes.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // The recorded boxes are static and pile up; without this, a comparison of the whole
    // shownTexts() list would include boxes of an earlier test.
    void init() { MessageBox::clearShown(); }
    // A failed check returns from the test at once, but cleanup() still runs, so auto-answering
    // does not leak into tests that queue their own answers.
    void cleanup() { MessageBox::setAutoAnswer(false); }

    void firstRunShowsShippedTree();
    void showsLoadedTreeWithImages();
    void brokenTreeEndsStartUp_data();
    void brokenTreeEndsStartUp();
    void startUpSettings_data();
    void startUpSettings();
    void mainMenuCaptions();
    void settingsOkKeepsCountdownOfUnchangedInterval_data();
    void settingsOkKeepsCountdownOfUnchangedInterval();
    void closeSavesTreeAndCloseKeys();
    void closeTellsOfTreeNotSaved();
    void refusesBaseFolderInUse();
    void lockThatCannotBeWrittenIsNoFolderInUse();
    void lockPathThatIsAFolderIsSaidSo();
    void newAccountWithoutDataLocationStarts();
    void lockInProgramFolderSaysWhyThatFolder();
    void firstShowOffersNewChannel_data();
    void firstShowOffersNewChannel();
    void toolbarGrowsWithALargerFont_data();
    void toolbarGrowsWithALargerFont();
};

void TestMainWindow::firstRunShowsShippedTree()
{
    // prepareBase() is left out on purpose of the test: the shipped files exist, but the per-user
    // folder has not been filled yet, so the constructor itself has to do that before it can load
    // the tree.
    TestFolders folders;
    folders.installShippedData();

    TfmMainFrm form(optionsFor(folders));

    QVERIFY(form.created());
    QCOMPARE(form.windowTitle(), QStringLiteral("Newsling"));
    QVERIFY(QFile::exists(dataFolder(folders) + "tvChannels.xml"));
    // The root counts as a node, so 1 means a tree with no groups or channels.
    QCOMPARE(form.channelTree().nodeCount(), 1);
    QCOMPARE(form.channelTree().root()->name, QStringLiteral("Moje kanały"));
    QCOMPARE(statusPanelText(form, 0), QStringLiteral("Gotowe."));
    QVERIFY(statusPanelText(form, 2).isEmpty());
}

void TestMainWindow::showsLoadedTreeWithImages()
{
    TestFolders folders;
    prepareBase(folders);
    {
        // The inner scope ends the vault and the tree before the window starts, so what the window
        // shows can come from the saved file alone.
        PasswordVault vault(folders.configFolder() + "password.key");
        ChannelTree tree;
        ChannelNode* group = tree.addGroup(tree.root(), "Wiadomości");
        auto record = std::make_unique<TtvChannel>();
        record->GUID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
        tree.addChannel(group, "Kanał", std::move(record));
        QVERIFY(TreeFile(vault).save(dataFolder(folders) + "tvChannels.xml", tree));
    }

    TfmMainFrm form(optionsFor(folders));

    QVERIFY(form.created());
    auto* view = form.findChild<QTreeView*>("tvChannels");
    QVERIFY(view);
    // The model has one visible root at the top, so the walk is root, then group, then channel.
    // Image 0 is expected for a group and 1 for a channel.
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(model->rowCount(root), 1);
    const QModelIndex group = model->index(0, 0, root);
    const QModelIndex channel = model->index(0, 0, group);
    QCOMPARE(group.data().toString(), QStringLiteral("Wiadomości"));
    QCOMPARE(group.data(ChannelTreeModel::ImageIndexRole).toInt(), 0);
    QCOMPARE(channel.data().toString(), QStringLiteral("Kanał"));
    QCOMPARE(channel.data(ChannelTreeModel::ImageIndexRole).toInt(), 1);
    QCOMPARE(form.channelTree().records().size(), size_t(1));
}

void TestMainWindow::brokenTreeEndsStartUp_data()
{
    QTest::addColumn<QByteArray>("contents");
    // When this is false the contents column is ignored and no file is written, nor is a .broken
    // copy expected.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("limitReason"); // empty: the message of a broken file
    QTest::newRow("not-well-formed") << QByteArray("<tree><treenodes>") << true << QString();
    QTest::newRow("parent-names-no-node")
        << QByteArray("<tree><treenodes><node><name>R</name><type>0</type></node>"
                      "<node><name>G</name><type>0</type><parent>7</parent></node></treenodes></tree>")
        << true << QString();
    QTest::newRow("missing-file") << QByteArray() << false << QString();
    // Parents are named by position in the file, with the root as 0. The group appended at a given
    // level gets position level + 1 and names the node just before it, which makes a single chain.
    // The loop runs MaxDepth + 1 times, one group deeper than the limit. In the row above, parent
    // 7 names nothing because the file has two nodes.
    QByteArray deep = "<tree><treenodes><node><name>R</name><type>0</type></node>";
    for (int level = 0; level <= TreeFile::MaxDepth; ++level)
        deep += "<node><name>G</name><type>0</type><parent>" + QByteArray::number(level) + "</parent></node>";
    QTest::newRow("groups-nested-too-deep")
        << deep + "</treenodes></tree>" << true << "grupy są w nim zagnieżdżone na ponad 1000 poziomach";
}

// Covers both halves of the recovery: the failing start shows one message and swaps the tree file
// for the empty one, keeping the old bytes beside it, and the following start then succeeds
// without a message. The expected text depends on limitReason: a depth limit names the file and
// the .broken copy, while other damage or a missing file gets the general message.
void TestMainWindow::brokenTreeEndsStartUp()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    QFETCH(QString, limitReason);
    TestFolders folders;
    prepareBase(folders);
    const QString treePath = dataFolder(folders) + "tvChannels.xml";
    // prepareBase() has put a good tree here; it has to go, or the missing-file row would start
    // normally.
    QFile::remove(treePath);
    if (present)
        QVERIFY(TestFolders::writeFile(treePath, contents));
    MessageBox::setAutoAnswer(true);

    TfmMainFrm form(optionsFor(folders));

    QVERIFY(!form.created());
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Błąd:"});
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{limitReason.isEmpty()
                             ? "Nie można załadować listy kanałów RSS z powodu uszkodzenia/braku pliku "
                               "konfiguracyjnego. Po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. "
                               "Program kończy działanie."
                             : "Nie można załadować listy kanałów RSS z pliku " + treePath + ": " + limitReason +
                                   ". Plik zostanie zachowany jako " + treePath +
                                   ".broken, a po ponownym uruchomieniu lista kanałów zostanie wyczyszczona. "
                                   "Program kończy działanie."});
    // The replacement happens during the failed start itself: the tree file already equals the
    // shipped empty tree, tvChannels_e.xml, while the failed form still exists.
    QCOMPARE(TestFolders::readFile(treePath), TestFolders::readFile(dataFolder(folders) + "tvChannels_e.xml"));
    if (present)
        QCOMPARE(TestFolders::readFile(treePath + ".broken"), contents);

    // The next start loads the empty tree.
    MessageBox::clearShown();
    // The failed form is still in scope, so this start also shows that the first one has let go of
    // the base folder's lock; a lock still held would make the second form refuse to start.
    TfmMainFrm next(optionsFor(folders));
    QVERIFY(next.created());
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(next.channelTree().nodeCount(), 1);
}

void TestMainWindow::startUpSettings_data()
{
    QTest::addColumn<QByteArray>("config");
    // Milliseconds, while seInterval in the file is in minutes: 15 minutes become 15 * 60000 =
    // 900000.
    QTest::addColumn<int>("interval"); // 0: timer stopped
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("listUrl");
    QTest::newRow("no-keys-at-all") << QByteArray("[config]\r\n") << 0 << 0 << false << QString();
    QTest::newRow("updates-every-15-minutes")
        << QByteArray("[config]\r\ncbUpdates=1\r\nseInterval=15\r\n") << 900000 << 0 << false << QString();
    QTest::newRow("updates-with-interval-0")
        << QByteArray("[config]\r\ncbUpdates=1\r\nseInterval=0\r\n") << 0 << 0 << false << QString();
    QTest::newRow("interval-ignored-when-updates-off")
        << QByteArray("[config]\r\ncbUpdates=0\r\nseInterval=15\r\n") << 0 << 0 << false << QString();
    // Section and key names are written in another case and the numbers in hexadecimal: $1 reads
    // as 1 and 0x0A as 10, so the timer gets 10 * 60000 = 600000.
    QTest::newRow("hand-edited-interval-below-range-kept")
        << QByteArray("[CONFIG]\r\ncbupdates=$1\r\nSEINTERVAL=0x0A\r\n") << 600000 << 0 << false << QString();
    // 35791 * 60000 = 2147460000 still fits a signed 32-bit int, whose maximum is 2147483647. One
    // minute more gives 2147520000, which would overflow, so the next row expects the interval to
    // be held at the maximum.
    QTest::newRow("interval-35791-minutes-just-fits")
        << QByteArray("[config]\r\ncbUpdates=1\r\nseInterval=35791\r\n") << 2147460000 << 0 << false << QString();
    QTest::newRow("interval-35792-minutes-held-at-the-timer-maximum")
        << QByteArray("[config]\r\ncbUpdates=1\r\nseInterval=35792\r\n") << 2147483647 << 0 << false << QString();
    // A negative value counts like 0: updates are switched on, yet the timer must not run.
    QTest::newRow("negative-interval-stops-the-timer")
        << QByteArray("[config]\r\ncbUpdates=1\r\nseInterval=-5\r\n") << 0 << 0 << false << QString();
    // The address is quoted in the file and expected without the quotes, and the sort keys must
    // reach the header list as column 2, descending.
    QTest::newRow("sort-and-list-address")
        << QByteArray("[Channels]\r\nChannelsListURL=\"http://127.0.0.1/lista.xml\"\r\n[config]\r\nnColumnToSort=2\r\n"
                      "bDescendingSort=1\r\n")
        << 0 << 2 << true << QStringLiteral("http://127.0.0.1/lista.xml");
}

void TestMainWindow::startUpSettings()
{
    QFETCH(QByteArray, config);
    QFETCH(int, interval);
    QFETCH(int, sortColumn);
    QFETCH(bool, descending);
    QFETCH(QString, listUrl);
    TestFolders folders;
    prepareBase(folders);
    // Written after prepareBase() and before the form is built, since the settings are read while
    // the form is being constructed.
    QVERIFY(TestFolders::writeFile(dataFolder(folders) + "config.ini", config));

    TfmMainFrm form(optionsFor(folders));

    QVERIFY(form.created());
    // For the rows with 0, being inactive is the whole expectation; the interval of a stopped
    // timer is not compared.
    QCOMPARE(windowPart<SyncSchedule>(form, "tmUpdates").isActive(), interval > 0);
    if (interval > 0)
        QCOMPARE(windowPart<SyncSchedule>(form, "tmUpdates").interval(), interval);
    QCOMPARE(form.readingPane().headers().sortColumn(), sortColumn);
    QCOMPARE(form.readingPane().headers().sortDescending(), descending);
    QCOMPARE(form.channelsListUrl(), listUrl);
    auto* headers = form.findChild<QTreeView*>("lvHeaders");
    QVERIFY(headers);
    // The sort arrow is the column's decoration icon. The comparison demands an icon on the sorted
    // column and none on the other sortable ones; with sortColumn 2, columns 0 and 1 must have a
    // null icon.
    for (int column = 0; column < HeaderListModel::SortableColumns; ++column)
        QCOMPARE(headers->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull(),
                 column != sortColumn);
}

void TestMainWindow::mainMenuCaptions()
{
    TestFolders folders;
    prepareBase(folders);
    TfmMainFrm form(optionsFor(folders));
    QVERIFY(form.created());
    // The list is compared as a whole, so a top-level menu that is added, dropped or moved fails
    // the test. The ampersand marks the keyboard mnemonic and is part of the text.
    QStringList captions;
    for (const QAction* menu : form.menuBar()->actions())
        captions << menu->text();
    QCOMPARE(captions, (QStringList{"&Plik", "&Narzędzia", "Pomo&c"}));
}

void TestMainWindow::settingsOkKeepsCountdownOfUnchangedInterval_data()
{
    // The test starts with seInterval=60, so 60 is the unchanged value and 45 a new one.
    QTest::addColumn<int>("newInterval"); // minutes typed before OK
    QTest::addColumn<bool>("restarted");
    QTest::newRow("same-interval-keeps-the-countdown") << 60 << false;
    QTest::newRow("new-interval-starts-afresh") << 45 << true;
}

// Pressing OK applies the settings again, and the point is what happens to a countdown already
// under way. With the interval unchanged, the remaining time must not go up; otherwise each visit
// to the settings would put off the next update.
void TestMainWindow::settingsOkKeepsCountdownOfUnchangedInterval()
{
    QFETCH(int, newInterval);
    QFETCH(bool, restarted);
    TestFolders folders;
    prepareBase(folders);
    QVERIFY(TestFolders::writeFile(dataFolder(folders) + "config.ini", "[config]\r\ncbUpdates=1\r\nseInterval=60\r\n"));
    TfmMainFrm form(optionsFor(folders));
    QVERIFY(form.created());
    SyncSchedule* timer = &windowPart<SyncSchedule>(form, "tmUpdates");
    QVERIFY(timer->isActive());
    // Let the countdown run a little, so a restart would be seen.
    timer->setManualClock();
    // The manual clock is moved instead of waiting. From a full hour, at most 3600000 - 200 =
    // 3599800 ms may remain.
    timer->advance(200);
    QVERIFY(timer->remainingTime() <= 3600000 - 200);
    // Taken before the dialog opens. For an unchanged 60 minutes a restart would lift the
    // remaining time back to 3600000, above this value, and the last check would fail.
    const int before = timer->remainingTime();

    TfmConfigFrm& config = windowPart<TfmConfigFrm>(form, "fmConfigFrm");
    config.open();
    auto* interval = config.findChild<QSpinBox*>("seInterval");
    QVERIFY(interval);
    interval->setValue(newInterval);
    QTest::mouseClick(config.findChild<QPushButton*>("btOK"), Qt::LeftButton);
    QVERIFY(!config.isVisible());

    QVERIFY(timer->isActive());
    // For 45 minutes the interval becomes 2700000 ms, and the remaining time must lie above
    // 2699000, which leaves a second of slack.
    QCOMPARE(timer->interval(), newInterval * 60000);
    if (restarted)
        QVERIFY(timer->remainingTime() > newInterval * 60000 - 1000);
    else
        QVERIFY2(timer->remainingTime() <= before, qPrintable(QString::number(timer->remainingTime())));
}

// Closing writes two files: the tree with the group added in memory, and config.ini with the
// window's own keys. The rest of config.ini has to survive, including the empty ChannelsListURL
// and the unrelated section.
void TestMainWindow::closeSavesTreeAndCloseKeys()
{
    TestFolders folders;
    prepareBase(folders);
    const QString configPath = dataFolder(folders) + "config.ini";
    QVERIFY(TestFolders::writeFile(configPath, "[Channels]\r\nChannelsListURL=\r\n[config]\r\nseInterval=60\r\n\r\n"
                                               "[other]\r\nx=1\r\n"));
    {
        TfmMainFrm form(optionsFor(folders));
        QVERIFY(form.created());
        // The group is added straight to the tree in memory, so it can reach the disk only through
        // the save at closing.
        form.channelTree().addGroup(form.channelTree().root(), "Dodana grupa");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        MessageBox::setNextAnswer(QMessageBox::Yes); // no notification area here: the close asks
        QVERIFY(form.close());
    }

    // New keys go after the last key of [config] and before the blank line that ends the section;
    // seInterval keeps its place and [other] stays untouched. The comparison is by bytes, so line
    // ends count too.
    QCOMPARE(
        TestFolders::readFile(configPath),
        QByteArray("[Channels]\r\nChannelsListURL=\r\n[config]\r\nseInterval=60\r\nfmMainState=0\r\ncbDontShow=0\r\n"
                   "bDescendingSort=0\r\nnColumnToSort=0\r\n\r\n[other]\r\nx=1\r\n"));
    // Read back with a fresh vault and tree after the form is gone. Two nodes are expected: the
    // root at 0 and the new group at 1.
    PasswordVault vault(folders.configFolder() + "password.key");
    ChannelTree reloaded;
    QVERIFY(TreeFile(vault).load(dataFolder(folders) + "tvChannels.xml", reloaded).ok);
    QCOMPARE(reloaded.nodeCount(), 2);
    QCOMPARE(reloaded.nodeAt(1)->name, QStringLiteral("Dodana grupa"));
}

// A save that fails must not lose anything: the user is told, can keep the window open, the old
// file stays as it was, and a later close writes the change still held in memory.
void TestMainWindow::closeTellsOfTreeNotSaved()
{
    TestFolders folders;
    prepareBase(folders);
    const QString treePath = dataFolder(folders) + "tvChannels.xml";
    const QByteArray oldTree = TestFolders::readFile(treePath);
    {
        TfmMainFrm form(optionsFor(folders));
        QVERIFY(form.created());
        form.channelTree().addGroup(form.channelTree().root(), "Dodana grupa");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Starts as true so that the check below passes only through the result of close(). The
        // value is carried out of the block because the checks run after the size limit has been
        // lifted.
        bool closed = true;
        {
            const FileSizeLimit noRoom(0); // every save fails as on a full disk
            QVERIFY(noRoom.isSet());
            // Answers are used in the order they are queued: Ok goes to the message about the
            // failed save and No to the question about quitting, matching the order of the texts
            // compared below.
            MessageBox::setNextAnswer(QMessageBox::Ok);
            MessageBox::setNextAnswer(QMessageBox::No); // stays open: space can be made and the close tried again
            closed = form.close();
        }

        QVERIFY(!closed);
        QCOMPARE(MessageBox::shownCaptions().value(0), QStringLiteral("Błąd:"));
        QCOMPARE(MessageBox::shownTexts(),
                 QStringList({windowtexts::treeNotSavedText(treePath), "Czy chcesz zakończyć pracę programu?"}));
        QCOMPARE(TestFolders::readFile(treePath), oldTree);

        // With room again, the next close saves.
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // The window refused to close the first time, so the added group is still in its tree and
        // this save can write it.
        QVERIFY(form.close());
        QCOMPARE(MessageBox::shownTexts().size(), 1); // the question only
    }
    PasswordVault vault(folders.configFolder() + "password.key");
    ChannelTree reloaded;
    QVERIFY(TreeFile(vault).load(treePath, reloaded).ok);
    QCOMPARE(reloaded.nodeCount(), 2);
}

void TestMainWindow::refusesBaseFolderInUse()
{
    TestFolders folders;
    prepareBase(folders);
    // The lock stands for another program working in the same base folder. It is taken on the base
    // folder, not on data/ below it, and stays held until the test ends, so it covers the whole
    // start of the form.
    BaseFolderLock syncTool(folders.appDataFolder() + "Newsling/");
    QVERIFY(syncTool.tryLock());
    MessageBox::setAutoAnswer(true);

    TfmMainFrm form(optionsFor(folders));

    QVERIFY(!form.created());
    QCOMPARE(MessageBox::shownTexts(), QStringList{windowtexts::baseFolderBusyText()});
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Błąd:"});
}

// A lock file that cannot be written also stops the start, but the message must give the real
// cause rather than claim that the folder is in use.
void TestMainWindow::lockThatCannotBeWrittenIsNoFolderInUse()
{
    TestFolders folders;
    prepareBase(folders);
    MessageBox::setAutoAnswer(true);

    // The form lives and dies under the size limit, so its result is copied out and checked after
    // the limit is lifted. Starting as true, it can turn false only through created().
    bool created = true;
    {
        const FileSizeLimit noRoom(0); // the lock file's first write fails as on a full disk
        QVERIFY(noRoom.isSet());
        TfmMainFrm form(optionsFor(folders));
        created = form.created();
    }

    QVERIFY(!created);
    const QString base = folders.appDataFolder() + "Newsling/";
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{windowtexts::lockNotWrittenText(base, "brak wolnego miejsca na dysku")});
    // The check above compares with the helper that words the message; this one spells the text
    // out, so a change inside the helper is noticed.
    QCOMPARE(MessageBox::shownTexts().constFirst(),
             "Nie można zapisać pliku blokady w folderze " + base + ": brak wolnego miejsca na dysku.");
}

void TestMainWindow::lockPathThatIsAFolderIsSaidSo()
{
    TestFolders folders;
    prepareBase(folders);
    const QString lockPath = folders.appDataFolder() + "Newsling/" + BaseFolderLock::lockFileName();
    // A folder with the lock file's own name blocks the path, so no lock file can be opened there.
    // This is a third cause beside a lock that is held and one that cannot be written, and it has
    // its own text.
    QVERIFY(QDir().mkdir(lockPath));
    MessageBox::setAutoAnswer(true);

    TfmMainFrm form(optionsFor(folders));

    QVERIFY(!form.created());
    QCOMPARE(MessageBox::shownTexts(), QStringList{BaseFolderLock(folders.appDataFolder() + "Newsling/").notAFileText()});
    QVERIFY(MessageBox::shownTexts().constFirst().startsWith("W miejscu pliku blokady " + lockPath + " jest folder"));
}

void TestMainWindow::newAccountWithoutDataLocationStarts()
{
    // ~/.local/share of a new account does not exist yet: it is made, and the first run goes on
    // there; the program's folder gets nothing.
    TestFolders folders;
    folders.installShippedData();
    StartupOptions options = optionsFor(folders);
    // Several levels of this path are missing, so the start has to create the whole chain and not
    // just the last folder.
    options.appDataFolder = folders.root() + "home/.local/share/";

    TfmMainFrm form(options);

    QVERIFY(form.created());
    QCOMPARE(form.baseFolder().base(), options.appDataFolder + "Newsling/");
    QVERIFY(QFile::exists(form.baseFolder().dataFile("tvChannels.xml")));
    QVERIFY(QFile::exists(form.baseFolder().dataFile("archive.db")));
    // Neither lock file may appear in the program folder: the start must not have fallen back to
    // it, even for a moment that leaves a file behind.
    QVERIFY(!QFile::exists(folders.programFolder() + "feedwatch.lock"));
    QVERIFY(!QFile::exists(folders.programFolder() + "data/config.ini.lock"));
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestMainWindow::lockInProgramFolderSaysWhyThatFolder()
{
    TestFolders folders;
    folders.installShippedData();
    // A plain file named home makes home/.local/share/ impossible to create, which forces the
    // fallback to the program folder. It has to be written before the size limit is set, as that
    // write would fail too.
    QVERIFY(TestFolders::writeFile(folders.root() + "home", "a file where the home folder should be"));
    StartupOptions options = optionsFor(folders);
    options.appDataFolder = folders.root() + "home/.local/share/";
    MessageBox::setAutoAnswer(true);

    bool created = true;
    {
        const FileSizeLimit noRoom(0);
        QVERIFY(noRoom.isSet());
        TfmMainFrm form(options);
        created = form.created();
    }

    QVERIFY(!created);
    // Two failures meet in one message: the lock could not be written, and the folder is the
    // program's because the user's own could not be made. Without the second half the reader would
    // not know why the program folder is involved.
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{"Nie można zapisać pliku blokady w folderze " + folders.programFolder() +
                         ": brak wolnego miejsca na dysku. To folder programu, używany, ponieważ nie można utworzyć "
                         "folderu danych użytkownika " +
                         options.appDataFolder + ": w ścieżce jest plik o tej nazwie zamiast folderu."});
}

void TestMainWindow::firstShowOffersNewChannel_data()
{
    QTest::addColumn<bool>("withGroup");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("wizardOpened");
    QTest::newRow("root-alone-yes-opens-wizard") << false << int(QMessageBox::Yes) << true << true;
    QTest::newRow("root-alone-no") << false << int(QMessageBox::No) << true << false;
    // Even an empty group is enough to suppress the question; no channel is needed.
    QTest::newRow("a-group-asks-nothing") << true << int(QMessageBox::Yes) << false << false;
}

void TestMainWindow::firstShowOffersNewChannel()
{
    QFETCH(bool, withGroup);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, wizardOpened);
    TestFolders folders;
    prepareBase(folders);
    if (withGroup) {
        PasswordVault vault(folders.configFolder() + "password.key");
        ChannelTree tree;
        tree.addGroup(tree.root(), "Pusta grupa");
        QVERIFY(TreeFile(vault).save(dataFolder(folders) + "tvChannels.xml", tree));
    }
    TfmMainFrm form(optionsFor(folders));
    QVERIFY(form.created());
    QDialog& wizard = windowPart<TfmNewChannelFrm>(form, "fmNewChannelFrm");
    // Counts the wizard's closings. As the timer below rejects a visible wizard, one finished
    // signal proves that it had been opened, and none that it stayed shut.
    QSignalSpy finished(&wizard, &QDialog::finished);
    QTimer closer;
    connect(&closer, &QTimer::timeout, &wizard, [&wizard] {
        if (wizard.isVisible())
            wizard.reject();
    });
    // Looks every 50 ms while events are processed. Without it an opened wizard would stay up,
    // because nothing else in the test closes it.
    closer.start(50);
    MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));

    form.show();

    // Not from inside the show: the window is on screen first, and the question comes after.
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (asked) {
        // Runs the event loop until the text appears or the time is up, since the question arrives
        // some time after show() has returned.
        QTRY_COMPARE(MessageBox::shownTexts(), QStringList{"Czy chcesz dodać nowy kanał informacyjny?"});
        QCOMPARE(MessageBox::shownCaptions().constFirst(), QStringLiteral("Newsling"));
        QTRY_COMPARE(finished.size(), wizardOpened ? 1 : 0);
    } else {
        QCoreApplication::processEvents(); // what the exposure set going has run
    }
    QCOMPARE(MessageBox::shownTexts().contains("Czy chcesz dodać nowy kanał informacyjny?"), asked);
    QCOMPARE(finished.size(), wizardOpened ? 1 : 0);
    MessageBox::clearShown();
}

// The designed sizes hold at the default font; a larger one widens the buttons instead of
// cutting their captions.
void TestMainWindow::toolbarGrowsWithALargerFont_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("default font") << 1.0;
    QTest::newRow("font half as large again") << 1.5;
}

void TestMainWindow::toolbarGrowsWithALargerFont()
{
    QFETCH(qreal, scale);
    // The font is changed for the whole application and before the form is built, so the form lays
    // itself out with it. A 10 pt default would become 15 pt in the second row.
    const QFont original = QApplication::font();
    QFont larger = original;
    larger.setPointSizeF(original.pointSizeF() * scale);
    QApplication::setFont(larger);
    TestFolders folders;
    folders.installShippedData();
    {
        TfmMainFrm form(optionsFor(folders));
        QVERIFY(form.created());
        auto* toolbar = form.findChild<QWidget*>(QStringLiteral("pnToolbar"));
        QVERIFY(toolbar);
        const QList<QToolButton*> buttons = toolbar->findChildren<QToolButton*>();
        // Also keeps the loop from passing with nothing to check, should no buttons be found.
        QCOMPARE(buttons.size(), 3);
        for (const QToolButton* button : buttons) {
            // A button smaller than its size hint would cut its caption, so both directions are
            // compared. The fixed width below it is a lower bound that holds at either font.
            QVERIFY2(button->width() >= button->sizeHint().width() && button->height() >= button->sizeHint().height(),
                     qPrintable(button->text()));
            QVERIFY(button->width() >= 147);
            QVERIFY(toolbar->height() >= button->height());
        }
        // The banner's name and subtitle, its links and the status line keep their text whole.
        auto* banner = form.findChild<BannerPanel*>(QStringLiteral("pnBanner"));
        QVERIFY(banner);
        QVERIFY(banner->height() >= 81);
        // Rebuilds the title font, bold and twice the banner's size, to work out the least height:
        // one title line, one subtitle line in the plain font, and 16 pixels besides.
        QFont title = banner->font();
        title.setPointSizeF(title.pointSizeF() * 2.0);
        title.setBold(true);
        QVERIFY(banner->height() >= 16 + QFontMetrics(title).height() + banner->fontMetrics().height());
        QVERIFY(banner->firstLinkArea().width() >= banner->fontMetrics().horizontalAdvance("Serwis wydawcy"));
        QVERIFY(banner->secondLinkArea().width() >= banner->fontMetrics().horizontalAdvance("Pomoc techniczna"));
        // Wider captions must push the two link areas apart; overlapping areas would make a click
        // ambiguous.
        QVERIFY(!banner->firstLinkArea().intersects(banner->secondLinkArea()));
        auto* status = form.findChild<QWidget*>(QStringLiteral("sbStatus"));
        QVERIFY(status->height() >= status->fontMetrics().height());
    }
    // The form's scope has closed by now, so the window is gone before the application font
    // changes back.
    QApplication::setFont(original);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
