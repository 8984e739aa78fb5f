/*
 * Drives the OPML import and export of the main window through its menu actions and checks the
 * tree view, the tree in memory, the tree file and the messages. init() saves a small known tree
 * before a test builds its form, so the window starts from one group with one channel. A test
 * queues a file name in FileDialog and then triggers the action, which has finished by the time
 * trigger() returns. loadSavedTree() reads the file again from disk, so a change held only in
 * memory does not pass for a saved one.
 */
#include "ChannelTreeModel.h"
#include "FileDialog.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "TfmMainFrm.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

namespace {

// FEEDWATCH_TEST_DATA has to be a macro that expands to a string literal, because the two literals
// are joined at compile time. The path ends in a slash for the file names that follow.
const QString opmlData = QStringLiteral(FEEDWATCH_TEST_DATA "/channels/opml/");

// Names are kept in menu order. An action without an object name, as separators usually are, gives
// an empty string, so positions in the list match those in the menu.
QStringList actionNames(const QList<QAction*>& actions)
{
    QStringList names;
    for (const QAction* action : actions)
        names.append(action->objectName());
    return names;
}

// Finds the menu by its caption, ampersand included. The result is null when no caption matches,
// so the caller checks it before use.
QMenu* fileMenu(TfmMainFrm& form)
{
    for (QAction* entry : form.menuBar()->actions()) {
        if (entry->text() == QStringLiteral("&Plik"))
            return entry->menu();
    }
    return nullptr;
}

} // namespace

// The OPML commands of the main window: menus, the one-step import and the export.
class TestOpmlWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandsStandInBothMenus();
    void importGoesIntoChosenGroupAndWritesTheTreeAtOnce();
    void importOfBrokenFileAddsNothing();
    void importOfTenThousandOutlines();
    void importKeepsTheTreeFileLoadable_data();
    void importKeepsTheTreeFileLoadable();
    void exportWritesSelectedGroupOrWholeTree();

private:
    ChannelTree loadSavedTree() const;
    // Made anew in init() and dropped in cleanup(), so changes to the tree file do not carry over
    // to the next test. The forms are locals of the tests and are gone before the fixture goes.
    std::unique_ptr<MainWindowFixture> m_fixture;
    QAbstractItemModel* m_model = nullptr;
};

void TestOpmlWindow::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    ChannelTree tree;
    ChannelNode* group = tree.addGroup(tree.root(), "Grupa");
    // The one address already in the list. The import test relies on it to get a channel skipped
    // as known, and the counts elsewhere include this record.
    tree.addChannel(group, "Znany", MainWindowFixture::record(1, "http://known.example.net/rss"));
    QVERIFY(m_fixture->saveTree(tree));
    MessageBox::clearShown();
    MessageBox::setAutoAnswer(true);
    FileDialog::clearShown();
}

void TestOpmlWindow::cleanup()
{
    MessageBox::setAutoAnswer(false);
    MessageBox::clearShown();
    FileDialog::clearShown();
    m_fixture.reset();
}

// Reads the tree file through a vault of its own on the same key file, independent of any open
// form, and so works while the window is still running.
ChannelTree TestOpmlWindow::loadSavedTree() const
{
    const PasswordVault vault(m_fixture->folders.configFolder() + "password.key");
    ChannelTree tree;
    TreeFile(vault).load(m_fixture->data() + "tvChannels.xml", tree);
    return tree;
}

void TestOpmlWindow::commandsStandInBothMenus()
{
    TfmMainFrm form(m_fixture->options());
    QVERIFY(form.created());
    QMenu* file = fileMenu(form);
    QVERIFY(file);
    const QStringList fileActions = actionNames(file->actions());
    // In the file menu the first four places and their order are fixed; in the tree's menu the
    // commands need only be present.
    QCOMPARE(fileActions.mid(0, 4),
             (QStringList{"acChannelsAdd", "acChannelsGroupAdd", "acChannelsImport", "acChannelsExport"}));
    auto* treeMenu = form.findChild<QMenu*>("mnChannels");
    QVERIFY(treeMenu);
    QVERIFY(actionNames(treeMenu->actions()).contains("acChannelsImport"));
    QVERIFY(actionNames(treeMenu->actions()).contains("acChannelsExport"));
    auto* import = form.findChild<QAction*>("acChannelsImport");
    QCOMPARE(import->text(), QStringLiteral("&Importuj kanały z pliku OPML..."));
    QCOMPARE(form.findChild<QAction*>("acChannelsExport")->text(),
             QStringLiteral("&Eksportuj kanały do pliku OPML..."));
}

void TestOpmlWindow::importGoesIntoChosenGroupAndWritesTheTreeAtOnce()
{
    TfmMainFrm form(m_fixture->options());
    QVERIFY(form.created());
    auto* view = form.findChild<QTreeView*>("tvChannels");
    QAbstractItemModel* model = view->model();
    const QModelIndex root = model->index(0, 0);
    QCOMPARE(model->rowCount(root), 1);
    const QModelIndex chosen = model->index(0, 0, root);
    // The channel selected: its group receives the file's outlines, with no group of the file's title.
    view->setCurrentIndex(model->index(0, 0, chosen));

    // The queued name takes the place of the user's choice and must be set before the action is
    // triggered.
    FileDialog::setNextFileName(opmlData + "nested.opml");
    form.findChild<QAction*>("acChannelsImport")->trigger();

    QCOMPARE(FileDialog::shown().size(), 1);
    QCOMPARE(FileDialog::shown().at(0).nameFilters, QStringList{"Pliki OPML (*.opml *.xml)"});
    QCOMPARE(FileDialog::shown().at(0).acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"Zaimportowano kanałów: 6, grup: 3. Pominięto: 5."});
    // The file writes the host as Known and the tree has known: case in the host does not make an
    // address new, and the details still quote the file's own spelling.
    QVERIFY(
        MessageBox::shownDetails().value(0).contains("http://Known.example.net/rss — ten kanał już jest na liście"));

    QCOMPARE(model->rowCount(root), 1);
    // Znany stays first and three rows follow it. Together with the single child of the root, this
    // shows that the outlines went straight into the group of the selected channel.
    QCOMPARE(model->rowCount(chosen), 4);
    QVERIFY(view->isExpanded(chosen));
    QCOMPARE(model->index(0, 0, chosen).data().toString(), QStringLiteral("Znany"));
    const QModelIndex technika = model->index(1, 0, chosen);
    QCOMPARE(technika.data().toString(), QStringLiteral("Technika"));
    QVERIFY(view->isExpanded(technika));
    QCOMPARE(model->index(0, 0, technika).data().toString(), QStringLiteral("Linux & Open Source"));
    // One record from init() and six imported ones.
    QCOMPARE(form.channelTree().records().size(), size_t(7));

    // On disk already, before any close.
    const ChannelTree saved = loadSavedTree();
    QCOMPARE(saved.records().size(), size_t(7));
    QCOMPARE(saved.root()->childCount(), 1);
    QCOMPARE(saved.root()->child(0)->child(1)->name, QStringLiteral("Technika"));

    // A second import of the same file, into the root this time, finds every address known and
    // adds nothing.
    MessageBox::clearShown();
    MessageBox::setAutoAnswer(true);
    view->setCurrentIndex(QModelIndex());
    FileDialog::setNextFileName(opmlData + "nested.opml");
    form.findChild<QAction*>("acChannelsImport")->trigger();
    // The 5 outlines skipped before and the 6 imported then make 11. No group is added either, so
    // groups whose channels are all known do not come in empty.
    QCOMPARE(MessageBox::shownTexts(), QStringList{"Zaimportowano kanałów: 0, grup: 0. Pominięto: 11."});
    QCOMPARE(model->rowCount(root), 1);
    QCOMPARE(model->rowCount(chosen), 4);
}

void TestOpmlWindow::importOfBrokenFileAddsNothing()
{
    TfmMainFrm form(m_fixture->options());
    QVERIFY(form.created());
    // Kept as bytes to show that a failed import does not even rewrite the tree file.
    const QByteArray before = TestFolders::readFile(m_fixture->data() + "tvChannels.xml");

    FileDialog::setNextFileName(opmlData + "cut-short.opml");
    form.findChild<QAction*>("acChannelsImport")->trigger();

    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Błąd:"});
    const QString text = MessageBox::shownTexts().value(0);
    // The message gives the path with the platform's own separators, hence the conversion, and
    // names the line of the file where reading stopped.
    QVERIFY2(text.startsWith("Nie można zaimportować kanałów z pliku " + QDir::toNativeSeparators(opmlData) +
                             "cut-short.opml: błąd w wierszu 6"),
             qPrintable(text));
    QCOMPARE(form.channelTree().records().size(), size_t(1));
    QCOMPARE(form.channelTree().root()->childCount(), 1);
    QCOMPARE(TestFolders::readFile(m_fixture->data() + "tvChannels.xml"), before);

    // Cancelling the file dialog does nothing at all.
    MessageBox::clearShown();
    MessageBox::setAutoAnswer(true);
    FileDialog::setNextFileName(QString());
    form.findChild<QAction*>("acChannelsImport")->trigger();
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestOpmlWindow::importOfTenThousandOutlines()
{
    QByteArray file = "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><head><title>Duży</title></head><body>\n";
    // 100 groups of 99 channels make 10000 outlines. The group number goes into the host and the
    // channel number into the path, so no address repeats; the channel names do repeat between
    // groups, and still nothing may be skipped.
    for (int group = 0; group < 100; ++group) {
        file += "<outline text=\"Grupa " + QByteArray::number(group) + "\">\n";
        for (int channel = 0; channel < 99; ++channel)
            file += "<outline type=\"rss\" text=\"Kanał " + QByteArray::number(channel) + "\" xmlUrl=\"http://h" +
                    QByteArray::number(group) + ".example/" + QByteArray::number(channel) + ".xml\"/>\n";
        file += "</outline>\n";
    }
    file += "</body></opml>\n";
    const QString path = m_fixture->folders.root() + "big.opml";
    QVERIFY(TestFolders::writeFile(path, file));

    TfmMainFrm form(m_fixture->options());
    QVERIFY(form.created());
    auto* view = form.findChild<QTreeView*>("tvChannels");
    view->setCurrentIndex(QModelIndex()); // nothing selected: the root receives them
    FileDialog::setNextFileName(path);
    form.findChild<QAction*>("acChannelsImport")->trigger();

    QCOMPARE(MessageBox::shownTexts(), QStringList{"Zaimportowano kanałów: 9900, grup: 100. Pominięto: 0."});
    const QModelIndex root = view->model()->index(0, 0);
    // Grupa from init() keeps row 0, so the new groups take rows 1 to 100 and Grupa 0 is found at
    // row 1. The saved file holds 9900 + 1 records.
    QCOMPARE(view->model()->rowCount(root), 101);
    QCOMPARE(view->model()->index(1, 0, root).data().toString(), QStringLiteral("Grupa 0"));
    QCOMPARE(view->model()->rowCount(view->model()->index(100, 0, root)), 99);
    QCOMPARE(loadSavedTree().records().size(), size_t(9901));

    // The tree still takes commands: a group added after the import lands under the root.
    view->setCurrentIndex(QModelIndex());
    form.findChild<QAction*>("acChannelsGroupAdd")->trigger();
    QCOMPARE(form.channelTree().root()->childCount(), 102);
}

void TestOpmlWindow::importKeepsTheTreeFileLoadable_data()
{
    QTest::addColumn<int>("outlines");
    QTest::addColumn<int>("textLength"); // of the first outline's text, in '>' (8 bytes each in the tree file)
    QTest::addColumn<bool>("refused");
    // 7.5 MB of OPML, within the reader's limits, but a tree file of some 80 MB.
    QTest::newRow("100,000 plain outlines are refused") << 100000 << 0 << true;
    // At 8 bytes for each '>', the name would take 72,000,000 bytes in the tree file, above the 64
    // MB limit. Cut to 250 characters it takes 2000, so the import can go ahead.
    QTest::newRow("a name of 9,000,000 '>' is cut") << 1 << 9000000 << false;
}

// The tree file has a size limit of its own, and an import must not write one that the next start
// could not load. Either the whole import is refused and nothing changes, or the saved file loads
// again.
void TestOpmlWindow::importKeepsTheTreeFileLoadable()
{
    QFETCH(int, outlines);
    QFETCH(int, textLength);
    QFETCH(bool, refused);
    QByteArray file = "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><body>\n";
    for (int i = 0; i < outlines; ++i) {
        // Only the first outline can get the long text; the others, and the first when textLength
        // is 0, are named K plus their number. The number in the address keeps the outlines apart.
        const QByteArray text = i == 0 && textLength > 0 ? QByteArray(textLength, '>') : "K" + QByteArray::number(i);
        file +=
            "<outline type=\"rss\" text=\"" + text + "\" xmlUrl=\"http://h.example/" + QByteArray::number(i) + "\"/>\n";
    }
    file += "</body></opml>\n";
    const QString path = m_fixture->folders.root() + "large.opml";
    QVERIFY(TestFolders::writeFile(path, file));
    const QByteArray before = TestFolders::readFile(m_fixture->data() + "tvChannels.xml");

    TfmMainFrm form(m_fixture->options());
    QVERIFY(form.created());
    FileDialog::setNextFileName(path);
    form.findChild<QAction*>("acChannelsImport")->trigger();

    if (refused) {
        QCOMPARE(MessageBox::shownCaptions(), QStringList{"Błąd:"});
        QVERIFY2(MessageBox::shownTexts().value(0).contains("byłaby większa niż 64 MB"),
                 qPrintable(MessageBox::shownTexts().value(0)));
        // After a refusal neither the tree in memory nor the file has changed: a partly imported
        // tree would otherwise be written at the next save.
        QCOMPARE(form.channelTree().records().size(), size_t(1));
        QCOMPARE(TestFolders::readFile(m_fixture->data() + "tvChannels.xml"), before);
        return;
    }
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Informacja:"});
    const ChannelTree saved = loadSavedTree();
    QCOMPARE(saved.records().size(), size_t(1 + outlines));
    // The imported record is the last one, and its GUID leads to the node that carries the name.
    // The pointer belongs to saved, which has to stay alive while it is used.
    const ChannelNode* added = saved.channelByGuid(saved.records().back()->GUID);
    QCOMPARE(added->name, QString(250, u'>'));
}

// What is selected decides what is written: a group gives that group, and a channel gives the
// whole tree. Success is reported in the status bar and not in a message box.
void TestOpmlWindow::exportWritesSelectedGroupOrWholeTree()
{
    TfmMainFrm form(m_fixture->options());
    QVERIFY(form.created());
    auto* view = form.findChild<QTreeView*>("tvChannels");
    const QModelIndex group = view->model()->index(0, 0, view->model()->index(0, 0));

    const QString groupFile = m_fixture->folders.root() + "grupa.opml";
    view->setCurrentIndex(group);
    FileDialog::setNextFileName(groupFile);
    form.findChild<QAction*>("acChannelsExport")->trigger();
    QCOMPARE(FileDialog::shown().value(0).acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(FileDialog::shown().value(0).defaultSuffix, QStringLiteral("opml"));
    const QByteArray written = TestFolders::readFile(groupFile);
    QVERIFY(written.contains("<title>Grupa</title>"));
    QVERIFY(written.contains(
        "<outline type=\"rss\" text=\"Znany\" title=\"Znany\" xmlUrl=\"http://known.example.net/rss\"/>"));
    // A group exported by itself gives the file its title and its contents become the top-level
    // outlines; it must not appear as an outline too. In the export of the whole tree below, the
    // same group is an outline.
    QVERIFY(!written.contains("<outline text=\"Grupa\""));
    QStringList panels;
    // The texts of all labels are gathered, so the check does not depend on which panel shows the
    // result.
    for (const QLabel* panel : form.statusBar()->findChildren<QLabel*>())
        panels.append(panel->text());
    QVERIFY2(panels.contains("Wyeksportowano kanałów: 1 do pliku " + QDir::toNativeSeparators(groupFile)),
             qPrintable(panels.join('|')));

    // With a channel selected the whole tree goes out.
    const QString treeFile = m_fixture->folders.root() + "drzewo.opml";
    view->setCurrentIndex(view->model()->index(0, 0, group));
    FileDialog::setNextFileName(treeFile);
    form.findChild<QAction*>("acChannelsExport")->trigger();
    const QByteArray whole = TestFolders::readFile(treeFile);
    QVERIFY(whole.contains("<title>Moje kanały</title>"));
    QVERIFY(whole.contains("<outline text=\"Grupa\" title=\"Grupa\">"));
    // Covers both exports, since the recorded boxes were last cleared in init().
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

QTEST_MAIN(TestOpmlWindow)
#include "tst_opmlwindow.moc"
