/*
 * Exercises the choice and filling of the base folder, the privacy of what is put there, and the
 * lock that keeps a second writer out, all against real files. Tests that touch the disk build
 * their own TestFolders, so nothing passes from one to the next. A test with a _data twin runs
 * once per row, and QFETCH takes that row's columns by name. Modes, competing locks and pipes are
 * set up or checked by direct system calls, so the code needs a POSIX system.
 */
#include "BaseFolder.h"
#include "BaseFolderLock.h"
#include "FileSizeLimit.h"
#include "FolderRoutines.h"
#include "SaveFileCommit.h"
#include "TestFolders.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is no test of its own but supplies the rows for its namesake, so both names must change
// together. Q_OBJECT in a .cpp file needs the .moc include at the end.
class TestBaseFolder : public QObject
{
    Q_OBJECT

private slots:
    void firstRunCreatesAndCopies();
    void dataFolderIsTheUsersAlone();
    void savedFileInAPrivateFolderIsPrivate();
    void secondRunCopiesNothing();
    void existingFilesAreNeverOverwritten();
    void missingAppDataFolderIsMade();
    void appDataFolderThatCannotBeMadeUsesProgramFolder_data();
    void appDataFolderThatCannotBeMadeUsesProgramFolder();
    void folderWriteProblemSaysWhy_data();
    void folderWriteProblemSaysWhy();
    void copyStopsAtFirstFailure();
    void lockRemovesLeftoverSaveFiles();
    void lockFileNamingNoOwner_data();
    void lockFileNamingNoOwner();
    void lockPathThatIsNoFile_data();
    void lockPathThatIsNoFile();
    void textToFlag_data();
    void textToFlag();
};

void TestBaseFolder::firstRunCreatesAndCopies()
{
    TestFolders folders;
    folders.installShippedData();
    // A file in temp and a nested one in data go beyond the shipped files, so the checks below
    // cover both folders and a level below the first.
    QVERIFY(TestFolders::writeFile(folders.programFolder() + "temp/leftover.txt", "x"));
    QDir().mkpath(folders.programFolder() + "data/sub");
    QVERIFY(TestFolders::writeFile(folders.programFolder() + "data/sub/nested.txt", "nested"));

    const BaseFolderChoice choice = chooseBaseFolder(folders.appDataFolder(), folders.programFolder());

    QVERIFY(choice.error.isEmpty());
    QVERIFY(choice.firstRun);
    // The three folder paths end in a slash, which lets callers append a file name directly, as
    // base() + lockFileName() does further down.
    QCOMPARE(choice.folder.base(), folders.appDataFolder() + "Newsling/");
    QCOMPARE(choice.folder.data(), folders.appDataFolder() + "Newsling/data/");
    QCOMPARE(choice.folder.temp(), folders.appDataFolder() + "Newsling/temp/");
    for (const char* name : {"tvChannels.xml", "tvChannels_e.xml", "config.ini"}) {
        const QString shipped = folders.programFolder() + "data/" + name;
        QCOMPARE(TestFolders::readFile(choice.folder.dataFile(name)), TestFolders::readFile(shipped));
    }
    QCOMPARE(TestFolders::readFile(choice.folder.dataFile("sub/nested.txt")), QByteArray("nested"));
    QVERIFY(QFile::exists(choice.folder.tempFile("leftover.txt")));
}

namespace {

// Returns the permission bits of path, or -1 when it cannot be examined. No expected mode is -1,
// so a missing file fails the comparison instead of passing unnoticed. lstat looks at the path
// itself and does not follow a symbolic link.
int modeOf(const QString& path)
{
    // The word struct is needed because stat is also the name of a function.
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits: a regular file with st_mode 0100600 gives 0600, a folder with 040700 gives 0700.
    return int(info.st_mode & 07777);
}

} // namespace

// Channels, read marks and protected passwords are the user's alone: folders 0700 and files 0600,
// what the first run copies too; a folder an older version made readable by all is closed.
void TestBaseFolder::dataFolderIsTheUsersAlone()
{
    TestFolders folders;
    folders.installShippedData();
    QVERIFY(TestFolders::writeFile(folders.programFolder() + "temp/leftover.txt", "x"));
    QDir().mkpath(folders.programFolder() + "data/sub");
    QVERIFY(TestFolders::writeFile(folders.programFolder() + "data/sub/nested.txt", "nested"));
    // The source is readable by everyone (0644), so a copy that took over the mode of its source
    // would fail the 0600 check below.
    QVERIFY(QFile::setPermissions(folders.programFolder() + "data/tvChannels.xml",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    const BaseFolder base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
    for (const QString& folder : {base.base(), base.data(), base.temp(), base.dataFile("sub")})
        QCOMPARE(modeOf(folder), 0700);
    for (const QString& file : {base.dataFile("tvChannels.xml"), base.dataFile("config.ini"),
                                base.dataFile("sub/nested.txt"), base.tempFile("leftover.txt")})
        QCOMPARE(modeOf(file), 0600);

    // The lock file is not among the copied files; it is there once tryLock has succeeded, so its
    // mode is checked separately.
    BaseFolderLock lock(base.base());
    QVERIFY(lock.tryLock());
    QCOMPARE(modeOf(base.base() + BaseFolderLock::lockFileName()), 0600);

    // Opens the folder and one file to others again. The next choice copies nothing, as firstRun
    // is false, yet it must still bring both back to owner-only.
    QVERIFY(::chmod(QFile::encodeName(base.data()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(base.dataFile("config.ini")).constData(), 0644) == 0);
    QVERIFY(!chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).firstRun);
    QCOMPARE(modeOf(base.data()), 0700);
    QCOMPARE(modeOf(base.dataFile("config.ini")), 0600);
}

// A file saved for the first time takes the mode of its folder's privacy: owner-only in a folder
// of its owner alone, the process's default elsewhere (an export to the user's documents).
void TestBaseFolder::savedFileInAPrivateFolderIsPrivate()
{
    TestFolders folders;
    const QString closed = folders.root() + "closed/";
    const QString open = folders.root() + "open/";
    QVERIFY(QDir().mkdir(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkdir(open));
    // mkdir is subject to the process's umask, so the mode is set outright; under a umask of 077
    // the folder would otherwise be as private as the closed one.
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0755) == 0);
    QVERIFY(SaveBytesToFile(closed + "store.xml", "<rss/>"));
    QVERIFY(SaveBytesToFile(open + "export.xml", "<rss/>"));
    // The umask can be read only by setting a new one, so it is set to 0 and put back at once. No
    // file may be created between the two calls, as it would get its mode unmasked.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(modeOf(closed + "store.xml"), 0600);
    // With the common mask 022 this expects 0666 & ~022 = 0644. The mask is read at run time so
    // that the test holds under other settings too.
    QCOMPARE(modeOf(open + "export.xml"), int(0666 & ~mask));
}

void TestBaseFolder::secondRunCopiesNothing()
{
    TestFolders folders;
    folders.installShippedData();
    const BaseFolder base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
    // These two removals are the probe: if the second run copied again, config.ini and temp would
    // come back. The base folder itself stays, and that is enough for a later run.
    QVERIFY(QFile::remove(base.dataFile("config.ini")));
    QVERIFY(QDir(base.temp()).removeRecursively());

    const BaseFolderChoice again = chooseBaseFolder(folders.appDataFolder(), folders.programFolder());

    QVERIFY(!again.firstRun);
    QCOMPARE(again.folder.base(), base.base());
    QVERIFY(!QFile::exists(base.dataFile("config.ini")));
    QVERIFY(!QDir(base.temp()).exists());
}

void TestBaseFolder::existingFilesAreNeverOverwritten()
{
    TestFolders folders;
    QDir().mkpath(folders.programFolder() + "data");
    QVERIFY(TestFolders::writeFile(folders.programFolder() + "data/a.txt", "shipped"));
    const QString destination = folders.root() + "dest/";
    QDir().mkpath(destination);
    QVERIFY(TestFolders::writeFile(destination + "a.txt", "user's own"));

    // The clash is reported by returning false, not skipped in silence. The source goes in without
    // a trailing separator here and with one in copyStopsAtFirstFailure, so both forms must work.
    QVERIFY(!folders::copyFolder((folders.programFolder() + "data").toStdString(), destination.toStdString()));
    QCOMPARE(TestFolders::readFile(destination + "a.txt"), QByteArray("user's own"));
}

void TestBaseFolder::missingAppDataFolderIsMade()
{
    // A new account: not even the parents of the data location exist.
    TestFolders folders;
    folders.installShippedData();
    // Three levels, home, .local and share, have to be made before the base folder can be.
    const QString appData = folders.root() + "home/.local/share/";

    const BaseFolderChoice choice = chooseBaseFolder(appData, folders.programFolder());

    QVERIFY(choice.error.isEmpty());
    // An empty reason means that the app data folder is in use; it is filled when the choice falls
    // back to the program folder.
    QVERIFY(choice.programFolderReason.isEmpty());
    QVERIFY(choice.firstRun);
    QCOMPARE(choice.folder.base(), appData + "Newsling/");
    QCOMPARE(TestFolders::readFile(choice.folder.dataFile("tvChannels.xml")),
             TestFolders::readFile(folders.programFolder() + "data/tvChannels.xml"));
    QVERIFY(QDir(choice.folder.temp()).exists());
    QVERIFY(!QFile::exists(folders.programFolder() + "data/" + BaseFolderLock::lockFileName()));
}

void TestBaseFolder::appDataFolderThatCannotBeMadeUsesProgramFolder_data()
{
    QTest::addColumn<QString>("appData"); // under the test's root; empty: none at all
    QTest::addColumn<QString>("reason");
    QTest::newRow("no-app-data-folder") << QString() << "system nie podaje folderu danych użytkownika";
    // The test writes plik as an ordinary file, so no folder share can be made beneath it. The %1
    // stands for the refused path.
    QTest::newRow("path-runs-through-a-file")
        << "plik/share" << "nie można utworzyć folderu danych użytkownika %1: w ścieżce jest plik o tej nazwie "
                           "zamiast folderu";
}

void TestBaseFolder::appDataFolderThatCannotBeMadeUsesProgramFolder()
{
    QFETCH(QString, appData);
    QFETCH(QString, reason);
    TestFolders folders;
    QVERIFY(TestFolders::writeFile(folders.root() + "plik", "not a folder"));
    // An empty value must reach chooseBaseFolder empty. With the root put in front it would name
    // an existing folder, and the row would no longer test the case of no folder at all.
    if (!appData.isEmpty())
        appData = folders.root() + appData;
    const QString program = folders.root() + "prog"; // no trailing separator on purpose

    const BaseFolderChoice choice = chooseBaseFolder(appData, program);

    QVERIFY(!choice.firstRun);
    // Falling back is no error: error stays empty, and the explanation goes into
    // programFolderReason instead.
    QVERIFY(choice.error.isEmpty());
    QCOMPARE(choice.folder.base(), program + "/");
    // The reason of the first row has no %1; arg then returns the text unchanged and only logs a
    // warning, so one expression serves both rows.
    QCOMPARE(choice.programFolderReason, reason.arg(QDir::toNativeSeparators(appData)));
    QVERIFY(!QDir(program).exists()); // nothing created or copied
}

void TestBaseFolder::folderWriteProblemSaysWhy_data()
{
    QTest::addColumn<QString>("folder"); // under the test's root
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("cause");
    // The null QString stands for no problem. QString compares null and empty as equal, so either
    // answer passes.
    QTest::newRow("writable") << "ok" << false << QString();
    QTest::newRow("full-disk") << "ok" << true << "brak wolnego miejsca na dysku";
    QTest::newRow("missing-folder") << "brak" << false << "No such file or directory";
    QTest::newRow("file-in-path") << "plik/ok" << false << "w ścieżce jest plik o tej nazwie zamiast folderu";
}

void TestBaseFolder::folderWriteProblemSaysWhy()
{
    QFETCH(QString, folder);
    QFETCH(bool, fullDisk);
    QFETCH(QString, cause);
    TestFolders folders;
    QVERIFY(QDir().mkpath(folders.root() + "ok"));
    QVERIFY(TestFolders::writeFile(folders.root() + "plik", "not a folder"));

    QString problem;
    {
        // The optional lets only the full-disk row create a limit, and the surrounding block ends
        // its life before the results are checked.
        std::optional<FileSizeLimit> noRoom;
        // Without the isSet check, a limit that could not be put in place would leave this row
        // testing an ordinary writable folder.
        if (fullDisk)
            QVERIFY(noRoom.emplace(0).isSet());
        problem = folderWriteProblem(folders.root() + folder);
    }

    if (cause.startsWith("No such")) // the system's own words, in its language
        QVERIFY(!problem.isEmpty());
    else
        QCOMPARE(problem, cause);
    // Hidden files are listed too, so a probe whose name begins with a dot would be found. The
    // folder is checked in all rows, also those that ask about another path.
    QCOMPARE(QDir(folders.root() + "ok").entryList(QDir::Files | QDir::Hidden), QStringList()); // the probe went
}

void TestBaseFolder::copyStopsAtFirstFailure()
{
    // Entries are visited in directory order, so find out which one comes first and make it fail.
    TestFolders folders;
    const QString source = folders.root() + "src/";
    QDir().mkpath(source);
    QVERIFY(TestFolders::writeFile(source + "one.txt", "1"));
    QVERIFY(TestFolders::writeFile(source + "two.txt", "2"));
    std::vector<std::string> order;
    for (const auto& entry : std::filesystem::directory_iterator(source.toStdString()))
        order.push_back(entry.path().filename().string());
    // Both order[0] and order[1] are used below; a failed comparison leaves the test before they
    // are indexed.
    QCOMPARE(order.size(), size_t(2));

    const QString destination = folders.root() + "dst/";
    QDir().mkpath(destination);
    // Only the first entry meets an existing file, which copyFolder refuses to overwrite. Nothing
    // stands in the way of the second, so its absence shows that the copy stopped rather than went
    // on.
    QVERIFY(TestFolders::writeFile(destination + QString::fromStdString(order[0]), "already here"));

    QVERIFY(!folders::copyFolder(source.toStdString(), destination.toStdString()));
    QVERIFY(!QFile::exists(destination + QString::fromStdString(order[1])));
}

void TestBaseFolder::textToFlag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("flag");
    QTest::newRow("one") << "1" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("YES-any-case") << "YES" << true;
    QTest::newRow("true-lower") << "true" << true;
    // The text is not read as a number: 1 counts as true, but other non-zero numbers do not.
    QTest::newRow("two-is-false") << "2" << false;
    QTest::newRow("empty-is-false") << "" << false;
    QTest::newRow("False") << "False" << false;
    // Surrounding spaces are not trimmed before the comparison.
    QTest::newRow("yes-with-space") << " yes" << false;
}

void TestBaseFolder::textToFlag()
{
    QFETCH(QString, text);
    QFETCH(bool, flag);
    // The local variable text does not hide the namespace, because a lookup in front of :: ignores
    // variables.
    QCOMPARE(text::textToFlag(text), flag);
}

void TestBaseFolder::lockRemovesLeftoverSaveFiles()
{
    TestFolders folders;
    const QString base = folders.root() + "base/";
    // Leftovers have the name of a file the program saves, then a dot and six letters or digits.
    const QStringList leftovers{"data/tvChannels.xml.aB3dE9", "data/config.ini.Qw12Er",
                                "data/{0A1B2C3D-0000-4000-8000-00000000ABCD}.xml.x0Y1z2",
                                "temp/{0A1B2C3D-0000-4000-8000-00000000ABCD}.xml.ZZ99aa"};
    // Two names here are near misses. The ending broken also has six letters, so the shape of the
    // ending alone must not decide, and notes.txt.aB3dE9 has a leftover's ending on a name that is
    // none of the program's.
    const QStringList kept{"data/tvChannels.xml",
                           "data/tvChannels.xml.broken",
                           "data/config.ini",
                           "data/archive.db",
                           "data/{0A1B2C3D-0000-4000-8000-00000000ABCD}.xml",
                           "data/notes.txt.aB3dE9",
                           "temp/{0A1B2C3D-0000-4000-8000-00000000ABCD}.xml"};
    QVERIFY(QDir().mkpath(base + "data") && QDir().mkpath(base + "temp"));
    for (const QString& name : leftovers + kept)
        QVERIFY(TestFolders::writeFile(base + name, "x"));

    {
        // Only the holder of the lock cleans up: a live writer may be saving these right now.
        BaseFolderLock running(base);
        QVERIFY(running.tryLock());
        // Taking the lock has just removed the leftovers, so they are written anew to stand for
        // saves in progress.
        for (const QString& name : leftovers)
            QVERIFY(TestFolders::writeFile(base + name, "x"));
        BaseFolderLock second(base);
        QVERIFY(!second.tryLock());
        for (const QString& name : leftovers)
            QVERIFY2(QFile::exists(base + name), qPrintable(name));
    }

    // Both locks above ended with their block, so this one can be taken and does the cleaning.
    BaseFolderLock lock(base);
    QVERIFY(lock.tryLock());
    for (const QString& name : leftovers)
        QVERIFY2(!QFile::exists(base + name), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFile::exists(base + name), qPrintable(name));
}

void TestBaseFolder::lockFileNamingNoOwner_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("writerAlive");
    QTest::addColumn<bool>("taken");

    // A writer killed between creating the lock file and writing its owner into it.
    QTest::newRow("empty-writer-killed") << QByteArray() << false << true;
    QTest::newRow("garbled-writer-killed") << QByteArray("no pid\n") << false << true;
    // A writer that has created the file and holds it, about to write.
    QTest::newRow("empty-writer-alive") << QByteArray() << true << false;
}

void TestBaseFolder::lockFileNamingNoOwner()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, writerAlive);
    QFETCH(bool, taken);

    TestFolders folders;
    const QString base = folders.root() + "base/";
    QVERIFY(QDir().mkpath(base + "data"));
    const QString lockPath = base + BaseFolderLock::lockFileName();
    QVERIFY(TestFolders::writeFile(lockPath, content));
    // This file tells whether the cleaning ran: it must vanish when the lock is taken and survive
    // when it is refused.
    const QByteArray leftover = "data/tvChannels.xml.Ab12Cd";
    QVERIFY(TestFolders::writeFile(base + leftover, "x"));

    // The native lock QLockFile takes right after creating its file.
    const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR);
    QVERIFY(held >= 0);
    // A flock belongs to the open file description, so it conflicts with a lock through another
    // open of the same file even inside one process. This lets the test play the other writer
    // itself. LOCK_NB makes a conflict fail at once instead of waiting.
    if (writerAlive)
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    // The second pass matters for the refused row: a failed attempt must not disturb the file, or
    // the next one would succeed. When the lock is taken, the loop ends after its first pass.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        BaseFolderLock lock(base);
        QCOMPARE(lock.tryLock(), taken);
        QCOMPARE(lock.isLocked(), taken);
        QCOMPARE(lock.inUse(), !taken);
        QCOMPARE(QFile::exists(base + leftover), !taken);
        if (taken) {
            // Held now as any lock: a second writer waits.
            BaseFolderLock second(base);
            QVERIFY(!second.tryLock());
            QVERIFY(second.inUse());
            break;
        }
    }
    ::close(held);
}

void TestBaseFolder::lockPathThatIsNoFile_data()
{
    QTest::addColumn<bool>("folder"); // else a named pipe, which a read of its owner would wait on
    QTest::addColumn<QString>("said");
    QTest::newRow("folder") << true << "jest folder";
    QTest::newRow("named-pipe") << false << "jest coś, co nie jest zwykłym plikiem";
}

// Something other than a file where the lock goes is no program holding it: it is named as what
// it is, every time, until the user moves it.
void TestBaseFolder::lockPathThatIsNoFile()
{
    QFETCH(bool, folder);
    QFETCH(QString, said);
    TestFolders folders;
    const QString base = folders.root() + "base/";
    QVERIFY(QDir().mkpath(base + "data"));
    const QString lockPath = base + BaseFolderLock::lockFileName();
    if (folder)
        QVERIFY(QDir().mkdir(lockPath));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);

    // Repeating the attempt shows that the first one neither removed the obstacle nor changed the
    // answer.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        BaseFolderLock lock(base);
        QVERIFY(!lock.tryLock());
        QVERIFY(lock.notAFile());
        // notAFile and inUse exclude each other here, so a caller can tell an obstacle to be moved
        // from another program to wait for.
        QVERIFY(!lock.inUse());
        QVERIFY2(lock.notAFileText().contains(lockPath + " " + said), qPrintable(lock.notAFileText()));
    }
    // The removal succeeds only if the folder or pipe is still there, so it also shows that the
    // attempts left it alone.
    QVERIFY(folder ? QDir().rmdir(lockPath) : QFile::remove(lockPath));
    BaseFolderLock lock(base);
    QVERIFY(lock.tryLock());
    QVERIFY(!lock.notAFile());
}

// Supplies main with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBaseFolder)
#include "tst_basefolder.moc"
