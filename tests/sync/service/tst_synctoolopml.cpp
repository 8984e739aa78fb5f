/*
 * Runs feedwatch-sync with its OPML options on a base folder that init() makes anew for each test,
 * so no test depends on another. A test saves a tree through TreeFile, runs the tool, then reads
 * the tree back to check what was added or compares the file's bytes to show that nothing was. The
 * exit codes seen here are 0 for success, 2 for bad usage, 3 for a folder in use and 5 for an
 * import or export that failed.
 */
#include "BaseFolderLock.h"
#include "ChannelTree.h"
#include "PasswordVault.h"
#include "SyncToolRun.h"
#include "TestFolders.h"
#include "TreeFile.h"

#include <QDir>
#include <QTest>

namespace {

// FEEDWATCH_TEST_DATA has to be a string literal, since it is joined with the rest at compile
// time.
const QString opmlData = QStringLiteral(FEEDWATCH_TEST_DATA "/channels/opml/");

} // namespace

// feedwatch-sync --import-opml and --export-opml: the real program on a base folder.
class TestSyncToolOpml : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void importAddsIntoTheRootAndSavesOnce();
    void importBeyondTheTreeFileLimitChangesNothing();
    void importOfUnreadableFileChangesNothing_data();
    void importOfUnreadableFileChangesNothing();
    void exportLeavesCredentialsOutAndImportsBack();
    void exportRunsBesideTheWindowOthersWait();
    void helpNamesTheOptions();
    void optionsTogetherAreAUsageError();

private:
    QString base() const { return m_folders->root() + "base/"; }
    QString treePath() const { return base() + "data/tvChannels.xml"; }
    // Each call makes a new vault on the same key file, so a tree saved through one can be loaded
    // through another.
    PasswordVault vault() const { return PasswordVault(m_folders->configFolder() + "Newsling/password.key"); }
    void writeTree(const ChannelTree& tree);
    ChannelTree loadTree();
    SyncToolRun runTool(const QStringList& arguments)
    {
        return runSyncTool(QStringLiteral(FEEDWATCH_SYNC_TOOL), *m_folders, arguments);
    }

    std::unique_ptr<TestFolders> m_folders;
};

// QTest calls this before every test function and every data row. The tool's data and temp folders
// are made here, while the tree file is left to the test.
void TestSyncToolOpml::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(QDir().mkpath(base() + "data"));
    QVERIFY(QDir().mkpath(base() + "temp"));
}

void TestSyncToolOpml::writeTree(const ChannelTree& tree)
{
    QVERIFY(TreeFile(vault()).save(treePath(), tree));
}

// QVERIFY returns without a value, so it cannot be used in a function that returns a tree. A
// failed load is therefore logged, and the caller's checks on the tree have to show it.
ChannelTree TestSyncToolOpml::loadTree()
{
    ChannelTree tree;
    const TreeLoadResult loaded = TreeFile(vault()).load(treePath(), tree);
    if (!loaded.ok)
        qWarning() << loaded.errorText;
    return tree;
}

void TestSyncToolOpml::importAddsIntoTheRootAndSavesOnce()
{
    ChannelTree tree;
    auto known = std::make_unique<TtvChannel>();
    // The import file has the same address with a capital K in the host. It must be recognised as
    // known, so hosts are compared without regard to case.
    known->url = "http://known.example.net/rss";
    known->GUID = "{11111111-1111-1111-1111-111111111111}";
    tree.addChannel(tree.root(), "Znany", std::move(known));
    writeTree(tree);

    const SyncToolRun run = runTool({"--base", base(), "--import-opml", opmlData + "nested.opml"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("Zaimportowano kanałów: 6, grup: 3. Pominięto: 5."));
    // The summary and one line for each of the 5 skipped entries.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines.contains("javascript:alert(1) — to nie jest adres http ani https"));
    QVERIFY(lines.contains("http://Known.example.net/rss — ten kanał już jest na liście kanałów"));

    ChannelTree saved = loadTree();
    // The channel already there and the 6 imported ones.
    QCOMPARE(saved.records().size(), size_t(7));
    // The file's groups go straight below the root, with no group named after the file.
    QCOMPARE(saved.root()->childCount(), 4);
    // Znany keeps index 0, as imported nodes are added after the existing ones.
    const ChannelNode* group = saved.root()->child(1);
    QCOMPARE(group->name, QStringLiteral("Technika"));
    QCOMPARE(group->child(0)->record()->url, QStringLiteral("http://example.com/linux.xml"));
    QVERIFY(group->child(0)->record()->enabled);

    // The same file again adds nothing: every address is known by now.
    const QByteArray before = TestFolders::readFile(treePath());
    const SyncToolRun again = runTool({"--base", base(), "--import-opml", opmlData + "nested.opml"});
    QCOMPARE(again.exitCode, 0);
    // The 6 channels imported before are now skipped along with the 5 refused the first time,
    // which makes 11.
    QCOMPARE(again.out.split('\n').value(0), QStringLiteral("Zaimportowano kanałów: 0, grup: 0. Pominięto: 11."));
    QCOMPARE(TestFolders::readFile(treePath()), before);
}

// 100,000 plain outlines are 7.5 MB of OPML, within the reader's limits, but some 80 MB of tree
// file, which the next start would refuse.
void TestSyncToolOpml::importBeyondTheTreeFileLimitChangesNothing()
{
    // An empty tree is saved so that there is a file to compare with afterwards.
    writeTree(ChannelTree());
    const QByteArray before = TestFolders::readFile(treePath());
    QByteArray file = "<?xml version=\"1.0\"?>\n<opml version=\"2.0\"><body>\n";
    // The number makes each address different; repeated ones would be skipped as known and the
    // tree would stay small.
    for (int i = 0; i < 100000; ++i)
        file += "<outline type=\"rss\" text=\"K\" xmlUrl=\"http://h.example/" + QByteArray::number(i) + "\"/>\n";
    file += "</body></opml>\n";
    const QString path = m_folders->root() + "duzy.opml";
    QVERIFY(TestFolders::writeFile(path, file));

    const SyncToolRun run = runTool({"--base", base(), "--import-opml", path});
    // The size has to be noticed before the tree file is replaced, as the last check compares its
    // bytes.
    QCOMPARE(run.exitCode, 5);
    QVERIFY2(run.err.contains("lista kanałów byłaby większa niż 64 MB"), qPrintable(run.err));
    QCOMPARE(TestFolders::readFile(treePath()), before);
}

void TestSyncToolOpml::importOfUnreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not OPML") << "not-opml.xml"
                              << "to nie jest plik OPML";
    QTest::newRow("cut short") << "cut-short.opml"
                               << "błąd w wierszu 6";
    QTest::newRow("missing") << "none.opml"
                             << "nie można otworzyć pliku";
}

// Whether the file is of another kind, broken off or absent, the message must give both its path
// and the reason, and the tree file must stay as it was.
void TestSyncToolOpml::importOfUnreadableFileChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    writeTree(ChannelTree());
    const QByteArray before = TestFolders::readFile(treePath());

    const SyncToolRun run = runTool({"--base", base(), "--import-opml", opmlData + file});
    QCOMPARE(run.exitCode, 5);
    // The tool prints the path with the platform's own separators, so the expected text is
    // converted too.
    QVERIFY2(run.err.contains(QDir::toNativeSeparators(opmlData + file)), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QCOMPARE(TestFolders::readFile(treePath()), before);
}

// The ampersands and quotes in the names and the address must be escaped on export and come back
// unchanged on import.
void TestSyncToolOpml::exportLeavesCredentialsOutAndImportsBack()
{
    ChannelTree tree;
    ChannelNode* group = tree.addGroup(tree.root(), "Wiadomości & komentarze");
    auto record = std::make_unique<TtvChannel>();
    record->url = "https://example.com/feed?a=1&b=2";
    record->username = "uzytkownik-tajny";
    record->password = "haslo-tajne";
    record->GUID = "{22222222-2222-2222-2222-222222222222}";
    tree.addChannel(group, "Kanał \"pierwszy\"", std::move(record));
    writeTree(tree);

    const QString out = m_folders->root() + "eksport.opml";
    // The file is joined to the option with an equals sign here and passed as a separate argument
    // elsewhere; both forms must work.
    const SyncToolRun run = runTool({"--base", base(), "--export-opml=" + out});
    QCOMPARE(run.exitCode, 0);
    const QByteArray opml = TestFolders::readFile(out);
    QVERIFY(opml.contains("xmlUrl=\"https://example.com/feed?a=1&amp;b=2\""));
    // The whole file is searched, so the credentials may not turn up under any attribute or in a
    // comment.
    QVERIFY(!opml.contains("uzytkownik-tajny"));
    QVERIFY(!opml.contains("haslo-tajne"));

    // Into an empty tree: the same groups, names and addresses.
    writeTree(ChannelTree());
    // The tree was emptied first; otherwise the address would be known and the import would add
    // nothing.
    QCOMPARE(runTool({"--base", base(), "--import-opml", out}).exitCode, 0);
    ChannelTree back = loadTree();
    const ChannelNode* top = back.root();
    QCOMPARE(top->childCount(), 1);
    QCOMPARE(top->child(0)->name, QStringLiteral("Wiadomości & komentarze"));
    QCOMPARE(top->child(0)->child(0)->name, QStringLiteral("Kanał \"pierwszy\""));
    QCOMPARE(top->child(0)->child(0)->record()->url, QStringLiteral("https://example.com/feed?a=1&b=2"));
    QVERIFY(top->child(0)->child(0)->record()->username.isEmpty());

    // An export that cannot be written is a failure with the reason.
    const SyncToolRun failed = runTool({"--base", base(), "--export-opml", base() + "no-such-folder/x.opml"});
    // The folder in the path does not exist, so the output file cannot be created.
    QCOMPARE(failed.exitCode, 5);
    QVERIFY(failed.err.contains("x.opml"));
}

// With the base folder held (as the window holds it), an export only reads the tree file and
// runs; an import, which writes it, is refused as before.
void TestSyncToolOpml::exportRunsBesideTheWindowOthersWait()
{
    ChannelTree tree;
    auto record = std::make_unique<TtvChannel>();
    record->url = "http://example.com/feed";
    record->GUID = "{33333333-3333-3333-3333-333333333333}";
    tree.addChannel(tree.root(), "Kanał", std::move(record));
    writeTree(tree);
    const QByteArray before = TestFolders::readFile(treePath());
    // Held until the end of the test, so both runs below meet a locked folder.
    BaseFolderLock window(base());
    QVERIFY(window.tryLock());

    const QString out = m_folders->root() + "obok.opml";
    const SyncToolRun exported = runTool({"--base", base(), "--export-opml", out});
    QCOMPARE(exported.exitCode, 0);
    QVERIFY2(exported.err.isEmpty(), qPrintable(exported.err));
    QVERIFY(TestFolders::readFile(out).contains("xmlUrl=\"http://example.com/feed\""));

    const SyncToolRun imported = runTool({"--base", base(), "--import-opml", opmlData + "opml10.opml"});
    QCOMPARE(imported.exitCode, 3);
    QVERIFY2(imported.err.contains("jest w tej chwili używany"), qPrintable(imported.err));
    QCOMPARE(TestFolders::readFile(treePath()), before);
    // The refused import must not have taken the lock away from its holder.
    QVERIFY(window.isLocked());
}

void TestSyncToolOpml::helpNamesTheOptions()
{
    const SyncToolRun run = runTool({"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("--import-opml PLIK"));
    QVERIFY(run.out.contains("--export-opml PLIK"));
}

void TestSyncToolOpml::optionsTogetherAreAUsageError()
{
    writeTree(ChannelTree());
    const SyncToolRun run = runTool({"--base", base(), "--import-opml", "a.opml", "--export-opml", "b.opml"});
    // The test creates no a.opml, and an unreadable import file would give 5. Getting 2 shows that
    // the combination is refused before the file is opened.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("nie można użyć razem"));
    // An option left without its file name is a usage error as well.
    const SyncToolRun missing = runTool({"--base", base(), "--import-opml"});
    QCOMPARE(missing.exitCode, 2);
}

QTEST_GUILESS_MAIN(TestSyncToolOpml)
#include "tst_synctoolopml.moc"
