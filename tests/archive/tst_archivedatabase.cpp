/*
 * Runs Qt Test cases against the archive connection, its table, dataset and command classes, the
 * query builders and ArchivePage, on a copy of the shipped archive file. init() makes that copy
 * and an unopened connection, and cleanup() drops both, so tests share no records. A typical test
 * calls openArchive(), writes through add() or TMyAdoTable, then opens a TMyAdoDataSet and
 * compares its rows, often with titles(). Tests of opening or damage change the file before m_db
 * opens it. The last test writes from a forked child process and needs m_db closed whenever it
 * forks.
 */
#include "ArchiveDatabase.h"
#include "ArchivePage.h"
#include "ArchiveQueries.h"
#include "ArchiveRows.h"
#include "PolishText.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Derives link, guid and the default description from the title: record("a") gets the guid {G-a}
// and the description "Opis a". Two records of one title therefore share a guid whatever their
// channel, which the deletion tests use. Within one channel they also share the link, so the
// archive would take the second for the same item. feedGuid is left unset.
ArchiveRecord record(const QString& title, const QString& chGuid = QStringLiteral("{C1}"),
                     const QString& channelName = QStringLiteral("Kanał"), const QString& description = QString())
{
    ArchiveRecord r;
    r.title = title;
    // Only a null description gets the default text. A test that passes its own, such as "-",
    // keeps the title out of the description, so a keyword can then match in the title alone.
    r.description = description.isNull() ? QStringLiteral("Opis ") + title : description;
    r.author = QStringLiteral("Autor");
    r.date = QStringLiteral("2003-06-10");
    r.link = QStringLiteral("http://127.0.0.1/") + title;
    r.guid = QStringLiteral("{G-") + title + QLatin1Char('}');
    r.chGuid = chGuid;
    r.channelName = channelName;
    r.channelLink = QStringLiteral("http://127.0.0.1/kanal");
    r.channelImage = QStringLiteral("http://127.0.0.1/logo.png");
    return r;
}

// Reads the rows in dataset order and turns stored bars back into double quotes, so expected lists
// are written as the text is shown. It goes through record() for the whole list, so on a long one
// it also makes the dataset read its later pages.
QStringList titles(const TMyAdoDataSet& view)
{
    QStringList result;
    for (int i = 0; i < view.recordCount(); ++i)
        result << archive::fromStoredForm(view.record(i).title);
    return result;
}

} // namespace

// The archive database on a real file: opening rules, the stored form, batches, the Polish LIKE
// and order, the snapshot dataset, commands and the archive page document.
class TestArchiveDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two by name around a test function, and around each row of a data-driven
    // one, so a row may ruin its file without touching the next row.
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending;
    // QFETCH there must use the same column names and types.
    void opening_data();
    void opening();
    void damagedArchiveSaysWhat_data();
    void damagedArchiveSaysWhat();
    void damagedArchiveMovedAside_data();
    void damagedArchiveMovedAside();
    void openingNeverCreatesTheFile();
    void storedFormRoundTrip_data();
    void storedFormRoundTrip();
    void newRecordTakesTheDefaultReadMark();
    void failingRecordInBatchLeavesNothing();
    void keywordLike_data();
    void keywordLike();
    void keywordFindsEverySpellingOfItsFirstLetter_data();
    void keywordFindsEverySpellingOfItsFirstLetter();
    void scanInHalvesGivesTheRowsOfOneScan_data();
    void scanInHalvesGivesTheRowsOfOneScan();
    void viewOfOneChannel();
    void channelListInPolishOrder();
    void snapshotKeepsPositionsAfterDeletion();
    void itemIsArchivedOnce_data();
    void itemIsArchivedOnce();
    void olderArchiveGetsTheFeedGuidColumn();
    void deletingARowDeletesItsRecordOnly();
    void snapshotPagesReadLaterShowTheirRecords();
    void readMarksReachTheDatabase();
    void pageDocumentFilledAndSaved();
    void survivesKillDuringWrites();

private:
    bool openArchive();
    void add(const QList<ArchiveRecord>& records);

    // Declared before m_db, so that even without cleanup() the connection would be destroyed
    // before the folders.
    std::unique_ptr<TestFolders> m_folders;
    QString m_path;
    // Exists from init() on but is not open: tests call openArchive() when the file is in the
    // state they want.
    std::unique_ptr<ArchiveConnection> m_db;
};

void TestArchiveDatabase::init()
{
    m_folders = std::make_unique<TestFolders>();
    // The name is appended without a separator, so root() has to end with one.
    m_path = m_folders->root() + "archive.db";
    QVERIFY(QFile::copy(QStringLiteral(FEEDWATCH_SHIPPED_ARCHIVE), m_path));
    // QFile::copy takes over the permissions of the source. From a read-only source the copy would
    // be refused as Unwritable by every test that opens it.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_db = std::make_unique<ArchiveConnection>();
}

void TestArchiveDatabase::cleanup()
{
    // The connection goes first, while the folder object that its file belongs to is still there.
    m_db.reset();
    m_folders.reset();
}

// Prints the error and returns a bool rather than checking by itself, so that the caller's QVERIFY
// ends the test. Tests that expect a failure call m_db->open() directly and look at the error and
// failure().
bool TestArchiveDatabase::openArchive()
{
    QString error;
    const bool ok = m_db->open(m_path, &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

// Writes the records as one batch, in list order; on an empty archive the positions in a later
// view follow that order. m_db must be open. A QVERIFY that fails here marks the test as failed
// but returns from this helper only, so the caller's next lines still run.
void TestArchiveDatabase::add(const QList<ArchiveRecord>& records)
{
    TMyAdoTable table(*m_db);
    QVERIFY(table.open());
    QVERIFY(table.beginBatch());
    for (const ArchiveRecord& r : records)
        QVERIFY(table.append(r));
    QVERIFY(table.endBatch());
}

void TestArchiveDatabase::opening_data()
{
    QTest::addColumn<QByteArray>("schema"); // SQL run on a fresh file; "" keeps the shipped one
    QTest::addColumn<QByteArray>("bytes");  // written over the file instead, when not empty
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason"); // what a failure says, in part

    QTest::newRow("shipped-empty-archive") << QByteArray() << QByteArray() << true << "";
    // SQLite compares table and column names without regard to case, and opening has to do the
    // same. A column it does not know, here extra, is no obstacle either.
    QTest::newRow("column-names-in-other-case")
        << QByteArray("CREATE TABLE ARCHIVE (stitle, SDESCRIPTION, sauthor, sdate, slink, sguid, schguid, "
                      "schannelname, schannellink, schannelimage, bunread, extra)")
        << QByteArray() << true << "";
    QTest::newRow("empty-file") << QByteArray() << QByteArray() << false << "jest pusty";
    QTest::newRow("not-a-database") << QByteArray() << QByteArray("To nie jest baza danych, tylko tekst.\n") << false
                                    << "nie jest bazą danych";
    QTest::newRow("no-archive-table") << QByteArray("CREATE TABLE other (sTitle)") << QByteArray() << false
                                      << "nie ma tabeli archive";
    // Against the accepted table above, bUnread is gone, and the message has to name that column
    // instead of only refusing the file.
    QTest::newRow("column-missing")
        << QByteArray("CREATE TABLE archive (sTitle, sDescription, sAuthor, sDate, sLink, sGUID, sChGUID, "
                      "sChannelName, sChannelLink, sChannelImage)")
        << QByteArray() << false << "w tabeli archive brak kolumny bUnread";
}

// Prepares the file in one of three ways: built anew from schema, overwritten with bytes, or left
// as shipped. Then open(), isOpen(), the error text and failure() must agree with one another: a
// refused file leaves the connection closed, an error set and the kind Damaged, and a good one
// leaves no error.
void TestArchiveDatabase::opening()
{
    QFETCH(QByteArray, schema);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(QString, reason);

    if (!schema.isEmpty()) {
        QVERIFY(QFile::remove(m_path));
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &raw), SQLITE_OK);
        // Takes over the raw handle and closes it at the end of this block, before m_db opens the
        // same file.
        sqlite::DbPtr db(raw);
        QVERIFY(sqlite::exec(db.get(), schema.constData()));
    } else if (QTest::currentDataTag() != QLatin1String("shipped-empty-archive")) {
        // The empty-file row comes here with empty bytes, which cuts the file to nothing. Its
        // schema and bytes are the same as those of the shipped row, so only the row's name can
        // tell the two apart.
        QVERIFY(TestFolders::writeFile(m_path, bytes));
    }
    QString error;
    QCOMPARE(m_db->open(m_path, &error), opens);
    QCOMPARE(m_db->isOpen(), opens);
    QCOMPARE(error.isEmpty(), opens);
    QCOMPARE(m_db->failure(), opens ? ArchiveConnection::Failure::None : ArchiveConnection::Failure::Damaged);
    // The rows that open have an empty reason, which any text contains, so this check holds for
    // them too.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A file that is there but no usable archive is damaged, and says how; it is never taken for a
// missing one, nor opened to show rows that read as nothing.
void TestArchiveDatabase::damagedArchiveSaysWhat_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder" << "w miejscu pliku %1 jest folder";
    QTest::newRow("cut-short") << "truncated" << "plik %1 jest niekompletny lub ma uszkodzone dane";
    QTest::newRow("page-overwritten") << "overwritten" << "plik %1 jest niekompletny lub ma uszkodzone dane";
    QTest::newRow("unreadable") << "unreadable" << "nie można odczytać pliku %1";
}

// Fills the archive, closes it, damages the file in the way the row names and expects open() to
// refuse it. The whole message is compared, path included, not just a part of it as in opening().
void TestArchiveDatabase::damagedArchiveSaysWhat()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    // Enough records for pages beyond the schema's.
    QVERIFY(openArchive());
    QList<ArchiveRecord> records;
    for (int i = 0; i < 300; ++i)
        records << record(QString::number(i), "{C1}", "Kanał", QString(2000, QLatin1Char('x')));
    add(records);
    m_db->close(); // the last connection puts the log into the file
    // Pages still waiting in the log would be missing from the file that is damaged below, so the
    // damage could miss the records.
    QVERIFY(!QFile::exists(m_path + "-wal"));
    QFile file(m_path);
    const qint64 size = file.size();
    // The 300 descriptions of 2000 characters alone come to 600,000 bytes, more than the 409,600
    // asked for here, so the middle of the file lies far beyond the first pages.
    QVERIFY(size > 100 * 4096);
    if (damage == "folder") {
        QVERIFY(file.remove());
        QVERIFY(QDir().mkdir(m_path));
    } else if (damage == "truncated") {
        QVERIFY(file.resize(size / 2));
    } else if (damage == "overwritten") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Rounds the middle down to a multiple of 4096. For a size of 700,000 the half is 350,000,
        // which holds 85 whole blocks, so the write starts at 348,160 and replaces one block from
        // its start to its end. The size of the file does not change, so the damage shows only in
        // the content.
        QVERIFY(file.seek(size / 2 / 4096 * 4096));
        QCOMPARE(file.write(QByteArray(4096, '\xFF')), 4096);
        file.close();
    } else {
        // Permissions do not stop root, so the file would open and the row could not show the
        // failure. The other kinds of damage are still tried.
        if (geteuid() == 0)
            QSKIP("root reads any file");
        QVERIFY(file.setPermissions({}));
    }

    QString error;
    QVERIFY(!m_db->open(m_path, &error));
    QCOMPARE(m_db->failure(), ArchiveConnection::Failure::Damaged);
    QCOMPARE(error, reason.arg(m_path));
}

void TestArchiveDatabase::damagedArchiveMovedAside_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("log"); // a write-ahead log beside it
    QTest::addColumn<bool>("olderAside");
    QTest::newRow("file") << false << false << false;
    // Here the aside name is taken already, by a file and its log; both have to give way to the
    // newer damaged ones.
    QTest::newRow("file-with-its-log-over-an-older-one") << false << true << true;
    QTest::newRow("folder-over-an-older-folder") << true << false << true;
}

// The damaged file is kept as archive.db.broken, its log with it, and the empty archive takes
// its place.
void TestArchiveDatabase::damagedArchiveMovedAside()
{
    // Lays out the damaged archive, optionally with a log and with something already under the
    // aside name, then checks what was kept, what was replaced and that the new archive opens
    // empty.
    QFETCH(bool, folder);
    QFETCH(bool, log);
    QFETCH(bool, olderAside);
    const QString aside = m_path + ".broken";
    QVERIFY(QFile::remove(m_path));
    if (folder) {
        // The folder inside makes this a folder with content, which cannot be removed as an empty
        // one and shows afterwards that the content moved along.
        QVERIFY(QDir().mkpath(m_path + "/inside"));
    } else {
        QVERIFY(TestFolders::writeFile(m_path, "uszkodzony"));
    }
    if (log)
        QVERIFY(TestFolders::writeFile(m_path + "-wal", "log"));
    // Written in every row: the shared-memory file has to disappear from beside the new archive
    // even when there was no log.
    QVERIFY(TestFolders::writeFile(m_path + "-shm", "shm"));
    if (olderAside) {
        QVERIFY(folder ? QDir().mkpath(aside + "/old") : TestFolders::writeFile(aside, "starszy"));
        QVERIFY(TestFolders::writeFile(aside + "-wal", "stary log"));
    }

    QString error;
    QVERIFY2(ArchiveRecovery::moveDamagedArchiveAside(m_path, QStringLiteral(FEEDWATCH_SHIPPED_ARCHIVE), &error),
             qPrintable(error));
    if (folder) {
        QVERIFY(QFileInfo::exists(aside + "/inside"));
        // The older folder must be replaced, not merged with: its content may not turn up next to
        // that of the newer one.
        QVERIFY(!QFileInfo::exists(aside + "/old"));
    } else {
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("uszkodzony"));
    }
    // An older log under the aside name must not stay when the damaged archive had none, as in the
    // folder row. SQLite pairs a log with a database by file name, so it would look like part of
    // the kept archive.
    QCOMPARE(QFileInfo::exists(aside + "-wal"), log);
    // For the same reason nothing may be left beside the new file: SQLite would take the old log
    // for the log of the empty archive.
    QVERIFY(!QFileInfo::exists(m_path + "-wal"));
    QVERIFY(!QFileInfo::exists(m_path + "-shm"));
    QVERIFY(openArchive());
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open("SELECT * FROM archive", {}));
    QCOMPARE(view.recordCount(), 0);
}

// A missing file and a file without write permission are two failures apart from Damaged, which
// matters because moving an archive aside is meant for damaged ones. The check on the disk after
// the failed open is needed because SQLite's plain open call creates a missing file.
void TestArchiveDatabase::openingNeverCreatesTheFile()
{
    const QString missing = m_folders->root() + "missing.db";
    QString error;
    QVERIFY(!m_db->open(missing, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_db->failure(), ArchiveConnection::Failure::Missing);
    QVERIFY(!QFile::exists(missing));

    // Comes after the missing-file checks, so root still gets those before the rest is skipped.
    if (geteuid() == 0)
        QSKIP("root writes read-only files, so a read-only archive cannot be tried");
    QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
    QVERIFY(!m_db->open(m_path, &error));
    QCOMPARE(m_db->failure(), ArchiveConnection::Failure::Unwritable);
}

void TestArchiveDatabase::storedFormRoundTrip_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("double-quotes") << "Powiedział \"tak\""
                                   << "Powiedział |tak|";
    // The conversion cannot be undone for text that had bars itself: "a | b" is stored unchanged
    // and shown as a, a double quote and b.
    QTest::newRow("bars-already-there-read-as-quotes") << "a | b"
                                                       << "a | b";
    QTest::newRow("polish-letters") << "Zażółć gęślą jaźń ŻÓŁW"
                                    << "Zażółć gęślą jaźń ŻÓŁW";
    // The letter takes two bytes in UTF-8, so the stored value is 400,001 bytes with its bar, far
    // more than one database page. The quote at the very end shows that nothing was cut off.
    QTest::newRow("long-text") << QString(200000, QChar(0x0105)) + "\"" << QString(200000, QChar(0x0105)) + "|";
}

// Checks both directions: the bytes in the database against the stored column, then the row made
// for the list against the stored text turned back.
void TestArchiveDatabase::storedFormRoundTrip()
{
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QVERIFY(openArchive());
    ArchiveRecord r = record(QStringLiteral("x"));
    r.title = r.description = r.author = r.channelName = shown;
    add({r});

    TMyAdoDataSet view(*m_db);
    // Without a channel and a keyword the query has no parameters to bind, so the empty list is
    // enough.
    QVERIFY(view.open(archivequery::view(std::nullopt, QString()).sql, {}));
    QCOMPARE(view.recordCount(), 1);
    StoredRecord got;
    QVERIFY(view.fullRecord(0, got));
    for (const QByteArray& column : {got.title, got.description, got.author, got.channelName})
        QCOMPARE(QString::fromUtf8(column), stored);
    const HeaderRow row = archiveHeaderRow(got, 0);
    QCOMPARE(row.title, archive::fromStoredForm(stored));
    QCOMPARE(row.author, archive::fromStoredForm(stored));
    QCOMPARE(row.channelName, archive::fromStoredForm(stored));
    QCOMPARE(row.version, QStringLiteral("1.0"));
}

void TestArchiveDatabase::newRecordTakesTheDefaultReadMark()
{
    QVERIFY(openArchive());
    add({record("a")});
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open("SELECT * FROM archive", {}));
    // add() was given no read mark, so the 0 comes from the archive and not from the record.
    QCOMPARE(view.record(0).unread, 0);
}

// A refused record costs only itself: the batch stays usable, later records go in and endBatch()
// keeps the ones that succeeded. In SQLite, ABORT undoes the statement that failed but leaves the
// transaction and its earlier rows alone.
void TestArchiveDatabase::failingRecordInBatchLeavesNothing()
{
    QVERIFY(openArchive());
    // The database refuses one record the way a full disk or a constraint would, after the
    // row itself was written.
    QVERIFY(sqlite::exec(m_db->handle(), "CREATE TRIGGER refuse AFTER INSERT ON archive WHEN NEW.sTitle = 'zły' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TMyAdoTable table(*m_db);
    QVERIFY(table.open());
    QVERIFY(table.beginBatch());
    QVERIFY(table.append(record("pierwszy")));
    QString error;
    QVERIFY(!table.append(record("zły"), &error));
    QVERIFY(error.contains("refused"));
    QVERIFY(table.append(record("trzeci")));
    QVERIFY(table.endBatch());

    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open("SELECT * FROM archive", {}));
    QCOMPARE(titles(view), (QStringList{"pierwszy", "trzeci"}));
}

void TestArchiveDatabase::keywordLike_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    // The order is that in which the records were added.
    QTest::newRow("empty-lists-all") << ""
                                     << QStringList{"żółw morski", "Cytat \"dnia\"", "ABC", "a%c", "x_y", "C:\\dir",
                                                    "Inny"};
    QTest::newRow("polish-capitals-find-small") << "ŻÓŁW" << QStringList{"żółw morski"};
    QTest::newRow("ascii-case") << "abc" << QStringList{"ABC"};
    // Case is folded but diacritics are not, so z does not stand for ż, nor o for ó.
    QTest::newRow("no-folding-of-diacritics") << "zolw" << QStringList{};
    // Every character of the keyword is itself: no wildcards.
    QTest::newRow("underscore-is-an-underscore") << "_" << QStringList{"x_y"};
    // As a wildcard the underscore would find both "ABC" and "a%c".
    QTest::newRow("underscore-is-no-any-character") << "a_c" << QStringList{};
    QTest::newRow("percent-is-a-percent") << "%" << QStringList{"a%c"};
    // As a wildcard the percent sign would find "żółw morski".
    QTest::newRow("percent-is-no-any-run") << "ż%morski" << QStringList{};
    QTest::newRow("escape-character-is-itself") << "\\d" << QStringList{"C:\\dir"};
    // Taken as an escape this would mean a plain underscore and find "x_y"; taken literally it
    // needs a backslash in the text.
    QTest::newRow("escaped-wildcard-spelled-out") << "\\_" << QStringList{};
    // The text is stored with bars, so the keyword has to be put into the stored form before it is
    // compared.
    QTest::newRow("double-quote-finds-quoted-text") << "\"dnia\"" << QStringList{"Cytat \"dnia\""};
    QTest::newRow("description-only") << "ukryte" << QStringList{"Inny"};
    QTest::newRow("nothing") << "brak" << QStringList{};
}

// Runs one keyword through the archive view, which looks in titles and descriptions, and then
// through the search in descriptions alone. Both must give the same rows.
void TestArchiveDatabase::keywordLike()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    QVERIFY(openArchive());
    add({record("żółw morski"), record("Cytat \"dnia\""), record("ABC"), record("a%c"), record("x_y"),
         record("C:\\dir"), record("Inny", "{C2}", "Drugi", "słowo UKRYTE w opisie")});

    const ArchiveQuery query = archivequery::view(std::nullopt, keyword);
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open(query));
    QCOMPARE(titles(view), found);
    // Any text contains the empty string, so for the empty keyword a character that cannot occur
    // in the query is looked for instead.
    QVERIFY(!query.sql.contains(keyword.isEmpty() ? QStringLiteral("\x01") : keyword)); // bound, not pasted
    // The search dialog reads the keyword the same way (every description holds its title).
    QVERIFY(view.open(archivequery::search(archivequery::Field::Description, keyword)));
    QCOMPARE(titles(view), found);
}

// The search looks only where the keyword's first letter can stand: in any case, and where another
// character folds to it.
void TestArchiveDatabase::keywordFindsEverySpellingOfItsFirstLetter_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("two-byte-letter-in-both-cases") << "żÓŁ" << QStringList{"Żółw", "mały ŻÓŁW", "żółty"};
    // "żółty" begins to match at its ó and ł but goes on with t. In the other two titles the match
    // starts after a letter that does not belong to the keyword.
    QTest::newRow("first-letter-after-a-false-start") << "ółw" << QStringList{"Żółw", "mały ŻÓŁW"};
    // The Kelvin sign U+212A folds to k, yet takes three bytes in UTF-8 where k takes one, so a
    // match may differ in length from the keyword.
    QTest::newRow("kelvin-sign-folds-to-k") << "5 k" << QStringList{"5 \u212A", "5 k"};
    QTest::newRow("ascii-letter-in-both-cases") << "M" << QStringList{"mały ŻÓŁW", "Mmm"};
    // A one-letter match in the last position, where a scan that stops one character early would
    // miss it.
    QTest::newRow("match-at-the-very-end") << "w" << QStringList{"Żółw", "mały ŻÓŁW"};
}

void TestArchiveDatabase::keywordFindsEverySpellingOfItsFirstLetter()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    QVERIFY(openArchive());
    QList<ArchiveRecord> records;
    for (const QString& title : {QStringLiteral("Żółw"), QStringLiteral("mały ŻÓŁW"), QStringLiteral("żółty"),
                                 QStringLiteral("5 \u212A"), QStringLiteral("5 k"), QStringLiteral("Mmm")})
        records << record(title, QStringLiteral("{C1}"), QStringLiteral("Kanał"), QStringLiteral("-"));
    add(records);

    const ArchiveQuery query = archivequery::view(std::nullopt, keyword);
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open(query));
    QCOMPARE(titles(view), found);
}

// A keyword scan of a big archive runs as two halves of the table at once: it must give the rows
// one scan gives, in the same order, matches at both ends and on either side of the cut included.
void TestArchiveDatabase::scanInHalvesGivesTheRowsOfOneScan_data()
{
    QTest::addColumn<QString>("chGuid"); // empty: every channel
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("field"); // -1: the archive view; else the search dialog's field
    QTest::addColumn<int>("found");

    QTest::newRow("title-at-the-ends-and-on-both-sides-of-the-cut") << ""
                                                                    << "ŻÓŁW" << -1 << 5;
    QTest::newRow("description-only") << ""
                                      << "ukryte" << -1 << 3;
    // Of the five turtle records only numbers 0 and 3000 are in this channel, one on each side of
    // the cut.
    QTest::newRow("one-channel") << "{C2}"
                                 << "żółw" << -1 << 2;
    QTest::newRow("search-dialog-title") << ""
                                         << "żółw" << int(archivequery::Field::Title) << 5;
    QTest::newRow("search-dialog-description") << ""
                                               << "UKRYTE" << int(archivequery::Field::Description) << 3;
    QTest::newRow("nothing-found") << ""
                                   << "brak" << -1 << 0;
}

// Opens the same query twice, as one scan by its plain SQL and as an ArchiveQuery that may be
// split, and compares count and order. Afterwards it deletes the found records, to show that the
// made list stays and a new one is empty.
void TestArchiveDatabase::scanInHalvesGivesTheRowsOfOneScan()
{
    QFETCH(QString, chGuid);
    QFETCH(QString, keyword);
    QFETCH(int, field);
    QFETCH(int, found);
    QVERIFY(openArchive());
    // More records than one reader is given alone, matches on both sides of the cut (rowids 3000
    // and 3001) and a gap in the rowids before it.
    const int count = 6000;
    QList<ArchiveRecord> records;
    for (int i = 0; i < count; ++i) {
        // Rowids start at 1, so record 2999 has rowid 3000, the last before the cut, and record
        // 3000 has rowid 3001, the first after it. With 0, 3001 and 5999 this makes the five
        // titles the data expects.
        const bool turtle = i == 0 || i == 2999 || i == 3000 || i == 3001 || i == count - 1;
        const bool hidden = i == 1 || i == 2998 || i == count - 2;
        const QString title = (turtle ? QStringLiteral("Żółw ") : QStringLiteral("Wpis ")) + QString::number(i);
        records << record(title, i == 0 || i == 3000 ? QStringLiteral("{C2}") : QStringLiteral("{C1}"),
                          QStringLiteral("Kanał"),
                          hidden ? QStringLiteral("słowo UKRYTE w opisie") : QStringLiteral("-"));
    }
    add(records);
    ArchiveCommand command(*m_db);
    // Removes rowids 2991 to 2994. They hold neither a turtle nor a hidden description, so the
    // expected counts stay as they are.
    for (int i = 2990; i < 2994; ++i)
        QVERIFY(command.deleteByGuid(QStringLiteral("{G-Wpis %1}").arg(i)));

    const ArchiveQuery query =
        field < 0 ? archivequery::view(chGuid.isEmpty() ? std::nullopt : std::optional<QString>(chGuid), keyword)
                  : archivequery::search(static_cast<archivequery::Field>(field), keyword);
    // The split needs this range form of the query. Were it empty, both datasets might do the same
    // single scan and the comparison would prove nothing.
    QVERIFY(!query.rangeSql.isEmpty());
    TMyAdoDataSet oneScan(*m_db);
    QVERIFY(oneScan.open(query.sql, query.parameters));
    TMyAdoDataSet halves(*m_db);
    for (int round = 0; round < 2; ++round) { // the second reader is kept for the next search
        QVERIFY(halves.open(query));
        QCOMPARE(halves.recordCount(), found);
        QCOMPARE(titles(halves), titles(oneScan));
    }
    // The rows stay what they were when the list was made.
    const QStringList listed = titles(halves);
    // Works on the copied titles; the guid is built the way record() builds it.
    for (const QString& title : listed)
        QVERIFY(command.deleteByGuid(QStringLiteral("{G-") + title + QLatin1Char('}')));
    QCOMPARE(titles(halves), listed);
    // A reader kept from the earlier rounds has to see the deletions made since, not the state it
    // read before.
    QVERIFY(halves.open(query));
    QCOMPARE(halves.recordCount(), 0);
}

// The channel and the keyword both narrow the view. The title that looks like SQL is found by its
// apostrophe, which is also the whole keyword, so either one would break a query built by pasting
// text. The second view shows that the table and its rows are still there.
void TestArchiveDatabase::viewOfOneChannel()
{
    QVERIFY(openArchive());
    add({record("a", "{C1}"), record("b", "{C2}"), record("c", "{C1}"), record("d'); DROP TABLE archive; --", "{C1}")});
    const ArchiveQuery query = archivequery::view(QStringLiteral("{C1}"), QStringLiteral("'"));
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open(query.sql, query.parameters));
    QCOMPARE(titles(view), (QStringList{"d'); DROP TABLE archive; --"}));
    const ArchiveQuery all = archivequery::view(QStringLiteral("{C1}"), QString());
    QVERIFY(view.open(all.sql, all.parameters));
    QCOMPARE(titles(view), (QStringList{"a", "c", "d'); DROP TABLE archive; --"}));
}

// A channel is listed once for each pair of name and guid: the two records of {M} give one line,
// while {R}, which was renamed, gives two. The order is that of the Polish alphabet, with ć after
// c, ł after l and ź before ż. By character codes Łódź would come after Mazury and ćma after
// Zakopane.
void TestArchiveDatabase::channelListInPolishOrder()
{
    QVERIFY(openArchive());
    add({record("1", "{M}", "Mazury"), record("2", "{L}", "Łódź"), record("3", "{U}", "Lublin"),
         record("4", "{Z}", "Żywiec"), record("5", "{Y}", "Zakopane"), record("6", "{X}", "Źródło"),
         record("7", "{R}", "Stary \"Kanał\""), record("8", "{R}", "Nowy \"Kanał\""), record("9", "{M}", "Mazury"),
         record("10", "{C}", "ćma"), record("11", "{D}", "Czarny")});
    TMyAdoDataSet channels(*m_db);
    QVERIFY(channels.open(archivequery::channels(), {}));
    QStringList names;
    for (int i = 0; i < channels.recordCount(); ++i)
        names << archive::fromStoredForm(channels.record(i).channelName) + " " +
                     QString::fromUtf8(channels.record(i).chGuid);
    QCOMPARE(names, (QStringList{"Czarny {D}", "ćma {C}", "Lublin {U}", "Łódź {L}", "Mazury {M}", "Nowy \"Kanał\" {R}",
                                 "Stary \"Kanał\" {R}", "Zakopane {Y}", "Źródło {X}", "Żywiec {Z}"}));
    // The comparison function itself must agree with the order of the list: Ł stands after L and
    // before M.
    QVERIFY(polishtext::compare("Łódź", "Lublin") > 0);
    QVERIFY(polishtext::compare("Łódź", "Mazury") < 0);
}

// An open view is a fixed list: deletions and new read marks do not shift or change its rows until
// it is opened again. Both records titled b have the guid {G-b}, so one call removes positions 1
// and 2, and c moves from 3 to 1 in the next view.
void TestArchiveDatabase::snapshotKeepsPositionsAfterDeletion()
{
    QVERIFY(openArchive());
    add({record("a"), record("b"), record("b", "{C2}"), record("c")});
    TMyAdoDataSet view(*m_db);
    const ArchiveQuery all = archivequery::view(std::nullopt, QString());
    QVERIFY(view.open(all.sql, all.parameters));
    ArchiveCommand command(*m_db);
    QVERIFY(command.deleteByGuid("{G-b}")); // both records of one GUID go
    QVERIFY(command.setUnread("{G-c}", true));
    QCOMPARE(titles(view), (QStringList{"a", "b", "b", "c"}));
    QCOMPARE(view.record(3).unread, 0);
    StoredRecord deleted;
    QVERIFY(view.fullRecord(2, deleted)); // a deleted record's page can still be shown
    QCOMPARE(deleted.description, "Opis b");

    QVERIFY(view.open(all.sql, all.parameters));
    QCOMPARE(titles(view), (QStringList{"a", "c"}));
    QCOMPARE(view.record(1).unread, 1);
}

// A list of many records reads them a page at a time as it is scrolled: pages read after the
// database changed show the records as they stood when the list was made, in the order of archiving.
// An item is archived once: the same channel and identity (feed guid, else link, else title) is
// the same item, archived before or earlier in the same batch.
void TestArchiveDatabase::itemIsArchivedOnce_data()
{
    QTest::addColumn<QStringList>("first");  // chGuid, feed guid, link, title
    QTest::addColumn<QStringList>("second"); // the same
    QTest::addColumn<bool>("same");

    const QString c1 = "{C1}";
    // When both have a feed guid it alone decides, so an item whose link and title were edited is
    // still the same one.
    QTest::newRow("same-feed-guid-other-link-and-title")
        << QStringList{c1, "urn:1", "http://127.0.0.1/a", "A"} << QStringList{c1, "urn:1", "http://127.0.0.1/b", "B"}
        << true;
    QTest::newRow("other-feed-guid-same-link-and-title")
        << QStringList{c1, "urn:1", "http://127.0.0.1/a", "A"} << QStringList{c1, "urn:2", "http://127.0.0.1/a", "A"}
        << false;
    QTest::newRow("no-guid-same-link-other-title")
        << QStringList{c1, "", "http://127.0.0.1/a", "A"} << QStringList{c1, "", "http://127.0.0.1/a", "B"} << true;
    // The title counts only when there is no link either.
    QTest::newRow("no-guid-other-link-same-title")
        << QStringList{c1, "", "http://127.0.0.1/a", "A"} << QStringList{c1, "", "http://127.0.0.1/b", "A"} << false;
    // The identity of the first is its link and that of the second its feed guid; the two kinds
    // are not matched with each other although the links are equal.
    QTest::newRow("guid-against-link-alone")
        << QStringList{c1, "", "http://127.0.0.1/a", "A"} << QStringList{c1, "urn:1", "http://127.0.0.1/a", "A"}
        << false;
    // The title is stored with bars, so the check has to compare it in the stored form; otherwise
    // the second record would look new.
    QTest::newRow("title-alone-with-a-double-quote")
        << QStringList{c1, "", "", "Cytat \"dnia\""} << QStringList{c1, "", "", "Cytat \"dnia\""} << true;
    QTest::newRow("title-alone-other-title")
        << QStringList{c1, "", "", "A"} << QStringList{c1, "", "", "B"} << false;
    QTest::newRow("same-item-other-channel")
        << QStringList{c1, "urn:1", "http://127.0.0.1/a", "A"}
        << QStringList{"{C2}", "urn:1", "http://127.0.0.1/a", "A"} << false;
}

void TestArchiveDatabase::itemIsArchivedOnce()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, same);
    // The fields are in the order of the data rows: channel guid, feed guid, link, title. The link
    // that record() made from the title is replaced, so it cannot decide the result.
    const auto make = [](const QStringList& fields) {
        ArchiveRecord r = record(fields[3], fields[0]);
        r.feedGuid = fields[1];
        r.link = fields[2];
        return r;
    };
    QVERIFY(openArchive());
    TMyAdoTable table(*m_db);
    QVERIFY(table.open());
    // The second record must be recognised both when the first is still in the open batch and when
    // it is committed. The same open table serves both passes, so the rows are deleted in between.
    for (const bool oneBatch : {true, false}) {
        QVERIFY(sqlite::exec(m_db->handle(), "DELETE FROM archive"));
        QVERIFY(table.beginBatch());
        // Set to the opposite of what is expected, so that append() has to write the answer for a
        // new item too.
        bool there = true;
        QVERIFY(table.append(make(first), nullptr, &there));
        QVERIFY(!there);
        if (!oneBatch) {
            QVERIFY(table.endBatch());
            QVERIFY(table.beginBatch());
        }
        QString error;
        // A repeated item is refused like a failure, with false and an error text; only the last
        // argument tells it from a record the database would not take.
        QCOMPARE(table.append(make(second), &error, &there), !same);
        QCOMPARE(there, same);
        QCOMPARE(error.isEmpty(), !same);
        QVERIFY(table.endBatch()); // an item there already spoils nothing of the batch

        TMyAdoDataSet view(*m_db);
        QVERIFY(view.open("SELECT * FROM archive", {}));
        QCOMPARE(view.recordCount(), same ? 1 : 2);
    }
}

// An archive of an earlier version, without the feed guid column, gets it when opened.
void TestArchiveDatabase::olderArchiveGetsTheFeedGuidColumn()
{
    // Replaces the shipped archive by a table without sFeedGUID that already holds one record.
    // Opening must add the column, and the old record must go on being recognised by its link.
    QVERIFY(QFile::remove(m_path));
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(m_path.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite::DbPtr db(raw);
        QVERIFY(sqlite::exec(db.get(), "CREATE TABLE archive (nID INTEGER PRIMARY KEY, sTitle, sDescription, sAuthor, "
                                       "sDate, sLink, sGUID, sChGUID, sChannelName, sChannelLink, sChannelImage, "
                                       "bUnread INTEGER NOT NULL DEFAULT 0);"
                                       "INSERT INTO archive (sTitle, sLink, sGUID, sChGUID) "
                                       "VALUES ('Stary', 'http://127.0.0.1/stary', '{G-stary}', '{C1}')"));
    }
    QVERIFY(openArchive());
    TMyAdoTable table(*m_db);
    QVERIFY(table.open());
    ArchiveRecord old = record("Stary");
    old.link = "http://127.0.0.1/stary";
    bool there = false;
    // The record has no feed guid and the link of the old row, so they are the same item though
    // the old guid, {G-stary}, is another one.
    QVERIFY(!table.append(old, nullptr, &there)); // the old record is the same item
    QVERIFY(there);
    ArchiveRecord fresh = record("Nowy");
    fresh.feedGuid = "urn:nowy";
    QVERIFY(table.append(fresh));
    QVERIFY(!table.append(fresh, nullptr, &there));
    QVERIFY(there);

    TMyAdoDataSet view(*m_db);
    // The feed guid is read under the name sLink, so it arrives in the link field of the row.
    QVERIFY(view.open("SELECT sTitle, sFeedGUID AS sLink FROM archive ORDER BY nID", {}));
    QCOMPARE(titles(view), (QStringList{"Stary", "Nowy"}));
    // The row from before the column existed reads as empty, not as a copy of its link.
    QCOMPARE(view.record(0).link, "");
    QCOMPARE(view.record(1).link, "urn:nowy");
}

// Records of one GUID (an older archive holds such twins): a row's deletion takes its own record.
void TestArchiveDatabase::deletingARowDeletesItsRecordOnly()
{
    // Deletes by the position in a view, through rowid(), where deleteByGuid() would take both
    // records of the guid.
    QVERIFY(openArchive());
    ArchiveRecord twin = record("b", "{C2}");
    twin.guid = record("b").guid;
    add({record("a"), record("b"), twin});
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open(archivequery::view(std::nullopt, QString())));
    // Positions before the first row and past the last give -1 and no other record's rowid.
    QCOMPARE(view.rowid(-1), -1);
    QCOMPARE(view.rowid(3), -1);

    ArchiveCommand command(*m_db);
    QVERIFY(command.deleteRecord(view.rowid(1)));
    QVERIFY(view.open(archivequery::view(std::nullopt, QString())));
    QCOMPARE(titles(view), (QStringList{"a", "b"}));
    // The row left over is the twin, which shows that the first b was deleted and not the second.
    QCOMPARE(view.record(1).chGuid, "{C2}");
    QVERIFY(command.deleteRecord(view.rowid(1)));
    // The view was not opened again, so position 1 still gives the rowid of the deleted record.
    // Deleting it once more counts as success.
    QVERIFY(command.deleteRecord(view.rowid(1))); // gone already: nothing to delete
    QVERIFY(view.open(archivequery::view(std::nullopt, QString())));
    QCOMPARE(titles(view), QStringList{"a"});
}

// Opens a view of 700 records, reads only near its start, then deletes record 600, marks 601 as
// unread and adds a new one. Rows read for the first time after that must still show the state at
// the time of opening, and the new record must not join the list.
void TestArchiveDatabase::snapshotPagesReadLaterShowTheirRecords()
{
    QVERIFY(openArchive());
    QList<ArchiveRecord> records;
    QStringList expected;
    for (int i = 0; i < 700; ++i) {
        records << record(QString::number(i), i % 2 ? QStringLiteral("{C1}") : QStringLiteral("{C2}"));
        expected << QString::number(i);
    }
    add(records);
    TMyAdoDataSet view(*m_db);
    const ArchiveQuery all = archivequery::view(std::nullopt, QString());
    QVERIFY(view.open(all.sql, all.parameters));
    QCOMPARE(archive::fromStoredForm(view.record(3).title), QStringLiteral("3")); // the first page only
    ArchiveCommand command(*m_db);
    QVERIFY(command.deleteByGuid("{G-600}"));
    QVERIFY(command.setUnread("{G-601}", true));
    add({record("nowy", QStringLiteral("{C3}"))});

    QCOMPARE(view.recordCount(), 700);
    QCOMPARE(archive::fromStoredForm(view.record(600).title), QStringLiteral("600"));
    QCOMPARE(QString::fromUtf8(view.record(601).guid), QStringLiteral("{G-601}"));
    QCOMPARE(view.record(601).unread, 0);
    QCOMPARE(titles(view), expected);
    StoredRecord far;
    // The full record can be had as well, description included, although its row is gone from the
    // table.
    QVERIFY(view.fullRecord(600, far));
    QCOMPARE(far.description, "Opis 600");
    QVERIFY(view.record(700).title.isEmpty()); // outside the range

    const ArchiveQuery one = archivequery::view(QStringLiteral("{C1}"), QString());
    // Odd numbers went to {C1}, which makes 350 of the 700. Position 300 is number 2 * 300 + 1 =
    // 601, so a position in a filtered view is not a position in the table. The deleted 600 was in
    // the other channel.
    QVERIFY(view.open(one.sql, one.parameters));
    QCOMPARE(view.recordCount(), 350);
    QCOMPARE(archive::fromStoredForm(view.record(300).title), QStringLiteral("601"));
}

void TestArchiveDatabase::readMarksReachTheDatabase()
{
    QVERIFY(openArchive());
    add({record("a"), record("b")});
    ArchiveCommand command(*m_db);
    QVERIFY(command.setUnread("{G-b}", true));
    // Closing and opening again makes the mark come from the file rather than from anything the
    // connection or a view still holds.
    m_db->close();

    QVERIFY(openArchive()); // after a restart
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open("SELECT * FROM archive", {}));
    QCOMPARE(view.record(0).isUnread(), false);
    QCOMPARE(view.record(1).isUnread(), true);
}

// Fills the page from a stored row and reads the saved file back. The title, description and
// channel name must come out with their double quotes, so the stored form does not reach the page.
void TestArchiveDatabase::pageDocumentFilledAndSaved()
{
    QVERIFY(openArchive());
    ArchiveRecord r = record("Tytuł \"cytat\"");
    r.description = "<p>Opis &amp; \"więcej\"</p>";
    r.guid = "{11111111-2222-4333-8444-555555555555}";
    r.channelName = "Kanał \"usunięty\"";
    add({r});
    TMyAdoDataSet view(*m_db);
    QVERIFY(view.open("SELECT * FROM archive", {}));

    ArchivePage page;
    QVERIFY(page.load());
    xmlNode* item = page.fill(view.record(0));
    QVERIFY(item);
    // Filling again must overwrite the item's values and not add a second set of elements; the
    // count of channel names below checks this.
    page.fill(view.record(0)); // the channel children are added once and reused
    const QString path = m_folders->root() + "arch_item.xml";
    QVERIFY(page.save(path));
    QVERIFY(page.save(path)); // the document keeps exactly one item

    const XmlDocument saved = XmlDocument::fromFile(path);
    QVERIFY2(!saved.isNull(), qPrintable(saved.errorString()));
    QCOMPARE(xml::qualifiedName(saved.root()), QStringLiteral("rdf:RDF"));
    QCOMPARE(xmlChildElementCount(saved.root()), 1UL);
    xmlNode* savedItem = xmlFirstElementChild(saved.root());
    QCOMPARE(xml::attribute(savedItem, "GUID"), r.guid);
    QCOMPARE(xml::textContent(xml::childElement(savedItem, "title")), r.title);
    // The markup of the description comes back as plain text, character by character, so it is one
    // text value in the document and not child elements.
    QCOMPARE(xml::textContent(xml::childElement(savedItem, "description")), r.description);
    QCOMPARE(xml::textContent(xml::childElement(savedItem, "dc:creator")), r.author);
    // The element says 1 although the mark of the newly added record is 0, so it is not a copy of
    // the mark.
    QCOMPARE(xml::textContent(xml::childElement(savedItem, "unread")), QStringLiteral("1"));
    int channelNames = 0;
    // Walks through the children by hand, since a lookup by name would not show whether there is
    // more than one.
    for (xmlNode* child = savedItem->children; child; child = child->next) {
        if (xml::hasLocalName(child, "sChannelName")) {
            ++channelNames;
            QCOMPARE(xml::chars(child->ns->href), "http://purl.org/rss/1.0/");
            QCOMPARE(xml::textContent(child), r.channelName);
        }
    }
    QCOMPARE(channelNames, 1);
    QVERIFY(TestFolders::readFile(path).contains("<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>"));
}

void TestArchiveDatabase::survivesKillDuringWrites()
{
    // A child adds batches of ten records as fast as it can and is killed at some moment; the
    // database must open intact, holding whole batches only.
    for (int run = 0; run < 8; ++run) {
        // m_db is closed here, in the first run because it was not opened yet. SQLite connections
        // must not be carried over a fork, so the child opens its own.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ArchiveConnection db;
            if (!db.open(m_path))
                _exit(2);
            TMyAdoTable table(db);
            table.open();
            // Has no end of its own; the child stops only when it is killed.
            for (int batch = 0;; ++batch) {
                table.beginBatch();
                for (int i = 0; i < 10; ++i)
                    table.append(record(QStringLiteral("r%1-%2").arg(batch).arg(i)));
                table.endBatch();
            }
        }
        // The product is taken modulo 90 before 30 is added, so the waits are 30, 67, 104, 51, 88,
        // 35, 72 and 109 ms and the kill lands at different points of the work.
        QTest::qWait(30 + 37 * run % 90);
        QCOMPARE(kill(child, SIGKILL), 0);
        int status = 0;
        // Waits until the child is really gone, and with it its locks, before the file is opened
        // again.
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child that could not open the archive leaves through _exit(2), without running the
        // test's own cleanup, and is caught here because no signal ended it.
        QVERIFY(WIFSIGNALED(status));

        // Opening after the kill lets SQLite recover from the log left behind, so the checks below
        // see the recovered state.
        QVERIFY(openArchive());
        sqlite::Statement check(m_db->handle(), "PRAGMA integrity_check");
        QCOMPARE(check.step(), SQLITE_ROW);
        QCOMPARE(check.text(0), QStringLiteral("ok"));
        sqlite::Statement count(m_db->handle(), "SELECT count(*) FROM archive");
        QCOMPARE(count.step(), SQLITE_ROW);
        // A remainder would mean that part of a batch was kept.
        QCOMPARE(count.integer(0) % 10, 0);
        m_db->close();
    }
}

// The tests need no windows, so the main function made here runs without a GUI application. The
// include after it is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestArchiveDatabase)
#include "tst_archivedatabase.moc"
