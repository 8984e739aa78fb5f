/*
 * Checks that the validators of a download, its address, its credentials fingerprint and the
 * moment before which not to ask again go through an ini file unchanged. Tests write through one
 * HttpValidators object and mostly read back through a fresh one, so that the comparison covers
 * the file and not what the object remembers. Other tests let a second writer change the file in
 * between, put unusable text in it, or ask whether an entry still fits an address and a user.
 * init() must have made the data folder before a test touches the file.
 */
#include "HttpValidators.h"
#include "PasswordVault.h"
#include "TestFolders.h"
#include "TreeOperations.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// In braces and upper case. The rows that write the file by hand use this text as it stands for
// the section name, so its form is part of what is tested.
const QString kGuidA = QStringLiteral("{AAAAAAAA-0000-4000-8000-000000000001}");
const QString kGuidB = QStringLiteral("{BBBBBBBB-0000-4000-8000-000000000002}");

// Leaves credentials empty. A test that needs a fingerprint sets that field afterwards.
HttpValidators::Entry entryOf(const QString& address, const QByteArray& etag, const QByteArray& lastModified,
                              const QDateTime& notBefore = {})
{
    HttpValidators::Entry entry;
    entry.address = address;
    entry.etag = etag;
    entry.lastModified = lastModified;
    entry.notBefore = notBefore;
    return entry;
}

} // namespace

// data/validators.ini: what one download leaves for the next, kept apart from the tree file and
// the stores, and gone with the channel's store.
class tst_HttpValidators : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so no row sees
    // the file another one left.
    void init();

    void entriesComeBackAsWritten();
    void changesOfAnotherWriterAreSeen();
    void unusableFileMeansNoValidators_data();
    void unusableFileMeansNoValidators();
    void valueThatCannotBeKeptIsNotWritten();
    void takenForAddressAndCredentials_data();
    void takenForAddressAndCredentials();
    void removedStoreTakesItsSectionAlong();
    void waitIsHeldToADayFromNow_data();
    void waitIsHeldToADayFromNow();

private:
    // A folder below the root of the current TestFolders, so it changes with every init().
    QString data() const { return m_folders->root() + QStringLiteral("data"); }
    QString file() const { return data() + QStringLiteral("/validators.ini"); }

    // Owned here and replaced by init(). The new object is made before the old one is destroyed,
    // so for a moment two exist side by side.
    std::unique_ptr<TestFolders> m_folders;
};

void tst_HttpValidators::init()
{
    m_folders = std::make_unique<TestFolders>();
    QVERIFY(QDir().mkpath(data()));
}

void tst_HttpValidators::entriesComeBackAsWritten()
{
    // Whole seconds, because the file keeps the moment as 2031-02-03T04:05:06Z. Milliseconds would
    // not fit that form and could not compare equal.
    const QDateTime later = QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC);
    HttpValidators written(data());
    // The bytes are W/"v\"1": a weak tag with a backslash and an inner quote, which an ini writer
    // that escapes or strips quotes would change.
    const HttpValidators::Entry a = entryOf("http://127.0.0.1/a.xml", "W/\"v\\\"1\"", "Tue, 10 Jun 2003 04:00:00 GMT");
    // In the file this line has three equals signs, and only the first one parts the key from the
    // value.
    HttpValidators::Entry b = entryOf("http://127.0.0.1/b.xml?x=1&y=2", "\"b\"", {}, later);
    // Plain text will do for the fingerprint, as this test opens none and asks only that it come
    // back unchanged.
    b.credentials = QStringLiteral("chronione");
    QVERIFY(written.setEntry(kGuidA, a));
    QVERIFY(written.setEntry(kGuidB, b));
    QVERIFY(!QFile::exists(data() + "/tvChannels.xml"));

    // Another run of the program reads them back, the GUID's case aside; quotes stay.
    const HttpValidators read(data());
    QCOMPARE(read.entry(kGuidA), a);
    QCOMPARE(read.entry(kGuidB.toLower()), b);
    QVERIFY(read.entry(QStringLiteral("{CCCCCCCC-0000-4000-8000-000000000003}")).isEmpty());
    const QByteArray text = TestFolders::readFile(file());
    // The line breaks on both sides pin the whole line: no quotes or escapes added around the
    // value, and CRLF at both ends.
    QVERIFY2(text.contains("\r\nETag=W/\"v\\\"1\"\r\n"), text.constData());
    QVERIFY2(text.contains("NotBefore=2031-02-03T04:05:06Z"), text.constData());

    // An entry with nothing left to send or honour takes its section away.
    QVERIFY(written.setEntry(kGuidA, entryOf("http://127.0.0.1/a.xml", {}, {})));
    // The address was passed along, but it does not keep an entry alive by itself: without ETag,
    // Last-Modified or NotBefore the entry reads back empty.
    QVERIFY(HttpValidators(data()).entry(kGuidA).isEmpty());
    QCOMPARE(HttpValidators(data()).entry(kGuidB), b);
}

void tst_HttpValidators::changesOfAnotherWriterAreSeen()
{
    // This object lives through the whole test and stands for a running window. The static call
    // and the temporaries below are the other writers.
    HttpValidators window(data());
    QVERIFY(window.setEntry(kGuidA, entryOf("http://a", "\"1\"", {})));
    QVERIFY(window.setEntry(kGuidB, entryOf("http://b", "\"1\"", {})));
    QCOMPARE(window.entry(kGuidA).etag, QByteArray("\"1\""));

    // A channel removed meanwhile (through the file) does not come back with the next write.
    QVERIFY(HttpValidators::removeChannel(data(), kGuidA));
    // The object had already read A, so an answer from memory would still give its ETag.
    QVERIFY(window.entry(kGuidA).isEmpty());
    QVERIFY(window.setEntry(kGuidB, entryOf("http://b", "\"2\"", {})));
    QVERIFY(HttpValidators(data()).entry(kGuidA).isEmpty());
    QCOMPARE(HttpValidators(data()).entry(kGuidB).etag, QByteArray("\"2\""));

    // A change of the same size right after: the file's time stamp need not have moved.
    QVERIFY(HttpValidators(data()).setEntry(kGuidB, entryOf("http://b", "\"3\"", {})));
    // Both ETags are three bytes long, so the file's size tells the change no better than its time
    // stamp.
    QCOMPARE(window.entry(kGuidB).etag, QByteArray("\"3\""));
}

void tst_HttpValidators::unusableFileMeansNoValidators_data()
{
    QTest::addColumn<QByteArray>("content");

    // The length is given since the text starts with a zero byte, at which a constructor without
    // it would stop. The 20 bytes are the 19 written ones and the literal's closing zero.
    QTest::newRow("not-ini-text") << QByteArray("\x00\x01\xFF garbage [[[ ===", 20);
    QTest::newRow("keys-outside-any-section") << QByteArray("ETag=\"x\"\r\nAddress=http://a\r\n");
    QTest::newRow("unreadable-time-and-no-validators")
        << ("[" + kGuidA.toLatin1() + "]\r\nAddress=http://a\r\nNotBefore=jutro\r\n");
    // Section and ETag would be good by themselves. The comment line of MaxFileSize bytes takes
    // the file over the limit, so an empty entry can come only from its size.
    QTest::newRow("over-the-size-limit") << ("[" + kGuidA.toLatin1() + "]\r\nETag=\"x\"\r\n;" +
                                             QByteArray(HttpValidators::MaxFileSize, 'x'));
}

void tst_HttpValidators::unusableFileMeansNoValidators()
{
    QFETCH(QByteArray, content);
    QVERIFY(TestFolders::writeFile(file(), content));

    HttpValidators validators(data());
    QVERIFY(validators.entry(kGuidA).isEmpty());

    // The next write makes it a good file again.
    QVERIFY(validators.setEntry(kGuidB, entryOf("http://b", "\"b\"", {})));
    QCOMPARE(HttpValidators(data()).entry(kGuidB).etag, QByteArray("\"b\""));
    // One short section is all that may be left. Had the old content been carried along, the row
    // over the limit would stay unreadable.
    QVERIFY(TestFolders::readFile(file()).size() < 200);
}

void tst_HttpValidators::valueThatCannotBeKeptIsNotWritten()
{
    HttpValidators validators(data());
    QVERIFY(validators.setEntry(kGuidA, entryOf("http://a", "\"a\"", {})));
    const QByteArray before = TestFolders::readFile(file());

    // A line break would start a line of its own: such an address is not kept at all.
    QVERIFY(!validators.setEntry(kGuidB, entryOf("http://b\r\n[x]", "\"b\"", {})));
    // The GUID becomes the section name. This one would close the bracket early and put an ETag
    // key on a line of its own.
    QVERIFY(!validators.setEntry(QStringLiteral("{x]\r\nETag=1"), entryOf("http://b", "\"b\"", {})));
    QCOMPARE(TestFolders::readFile(file()), before);

    // A validator that cannot be kept is left out; the other one stays.
    QVERIFY(validators.setEntry(kGuidB, entryOf("http://b", "\"b\nNotBefore=2099\"", "Tue, 10 Jun 2003 04:00:00 GMT")));
    const HttpValidators::Entry read = HttpValidators(data()).entry(kGuidB);
    QVERIFY(read.etag.isEmpty());
    // Had the ETag been written with its line break, its second half would now stand there as a
    // NotBefore key.
    QVERIFY(!read.notBefore.isValid());
    QCOMPARE(read.lastModified, QByteArray("Tue, 10 Jun 2003 04:00:00 GMT"));
}

void tst_HttpValidators::takenForAddressAndCredentials_data()
{
    // takenUser and takenPassword make the stored fingerprint. user and password are those of the
    // request that would use it.
    QTest::addColumn<QString>("takenUser");
    QTest::addColumn<QString>("takenPassword");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("otherKey"); // the fingerprint was protected with a key this user lacks
    QTest::addColumn<bool>("taken");

    const QString same = QStringLiteral("http://127.0.0.1/feed.xml");
    QTest::newRow("same-address-without-credentials") << ""
                                                      << "" << same << ""
                                                      << "" << false << true;
    QTest::newRow("other-address") << ""
                                   << "" << same + "?page=2"
                                   << ""
                                   << "" << false << false;
    QTest::newRow("same-credentials") << "jan"
                                      << "tajne hasło" << same << "jan"
                                      << "tajne hasło" << false << true;
    QTest::newRow("password-changed") << "jan"
                                      << "tajne hasło" << same << "jan"
                                      << "nowe hasło" << false << false;
    QTest::newRow("user-changed") << "jan"
                                  << "tajne hasło" << same << "ola"
                                  << "tajne hasło" << false << false;
    // An empty fingerprint means a download without credentials, so it fits only a request that
    // has none. This row and the next try both directions.
    QTest::newRow("credentials-added") << ""
                                       << "" << same << "jan"
                                       << "tajne hasło" << false << false;
    QTest::newRow("credentials-removed") << "jan"
                                         << "tajne hasło" << same << ""
                                         << "" << false << false;
    // A fingerprint that cannot be opened counts as a different one: the answer is no, although
    // address, user and password are all the same.
    QTest::newRow("fingerprint-this-user-cannot-open") << "jan"
                                                       << "tajne hasło" << same << "jan"
                                                       << "tajne hasło" << true << false;
}

void tst_HttpValidators::takenForAddressAndCredentials()
{
    QFETCH(QString, takenUser);
    QFETCH(QString, takenPassword);
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, otherKey);
    QFETCH(bool, taken);

    const PasswordVault vault(m_folders->configFolder() + "Newsling/password.key");
    const PasswordVault other(m_folders->configFolder() + "Other/password.key");
    // No value at all would mean failure, while an empty string is the good answer for an empty
    // user. QVERIFY leaves the function on failure, so the dereferences below are reached only
    // with a value.
    const std::optional<QString> fingerprint =
        HttpValidators::credentialsFingerprint(takenUser, takenPassword, otherKey ? other : vault);
    QVERIFY(fingerprint);
    QCOMPARE(fingerprint->isEmpty(), takenUser.isEmpty());
    // Not even the protected text holds the password.
    QVERIFY(takenPassword.isEmpty() || !vault.unprotect(*fingerprint).contains(takenPassword));

    HttpValidators::Entry entry = entryOf(QStringLiteral("http://127.0.0.1/feed.xml"), "\"1\"", {});
    entry.credentials = *fingerprint;
    QCOMPARE(HttpValidators::takenFor(entry, address, user, password, vault), taken);
}

void tst_HttpValidators::removedStoreTakesItsSectionAlong()
{
    const QString store = data() + "/" + kGuidA + ".xml";
    QVERIFY(TestFolders::writeFile(store, "<rss/>"));
    HttpValidators validators(data());
    QVERIFY(validators.setEntry(kGuidA, entryOf("http://a", "\"a\"", {})));
    QVERIFY(validators.setEntry(kGuidB, entryOf("http://b", "\"b\"", {})));

    QVERIFY(treeops::deleteItemStore(data(), kGuidA));

    QVERIFY(!QFile::exists(store));
    QVERIFY(validators.entry(kGuidA).isEmpty());
    QCOMPARE(validators.entry(kGuidB).etag, QByteArray("\"b\""));

    // A channel that never had validators leaves the file as it is, and makes none.
    const QByteArray before = TestFolders::readFile(file());
    QVERIFY(!treeops::deleteItemStore(data(), QStringLiteral("{DDDDDDDD-0000-4000-8000-000000000004}")));
    QCOMPARE(TestFolders::readFile(file()), before);
    QVERIFY(QFile::remove(file()));
    // B has no store file and its section went with the ini file. The call finds nothing to delete
    // and must not leave a new ini file behind.
    QVERIFY(!treeops::deleteItemStore(data(), kGuidB));
    QVERIFY(!QFile::exists(file()));
}

void tst_HttpValidators::waitIsHeldToADayFromNow_data()
{
    QTest::addColumn<qint64>("storedAhead"); // seconds after now; -1: no moment stored
    QTest::addColumn<qint64>("heldAhead");   // -1: none

    // Typed qint64 because QtTest checks each cell's type against its column. A day is 86,400
    // seconds, so the year row stores 31,539,600.
    const qint64 day = 24 * 60 * 60;
    QTest::newRow("an-hour-is-kept") << qint64(3600) << qint64(3600);
    QTest::newRow("a-day-is-kept") << day << day;
    // The moment was stored for an hour, and then the clock went back a year.
    QTest::newRow("a-year-ahead-is-brought-back-to-a-day") << 365 * day + 3600 << day;
    QTest::newRow("none-stays-none") << qint64(-1) << qint64(-1);
}

void tst_HttpValidators::waitIsHeldToADayFromNow()
{
    QFETCH(qint64, storedAhead);
    QFETCH(qint64, heldAhead);

    const qint64 day = 24 * 60 * 60;
    // A fixed moment handed in by the test, so the result does not depend on the machine's clock.
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const QDateTime stored = storedAhead < 0 ? QDateTime() : now.addSecs(storedAhead);
    const QDateTime held = heldAhead < 0 ? QDateTime() : now.addSecs(heldAhead);
    HttpValidators validators(data());
    QVERIFY(validators.setEntry(kGuidA, entryOf("http://a", "\"a\"", {}, stored)));

    // The second argument is the latest moment allowed. In the year row 31,539,600 seconds ahead
    // come back as 86,400.
    QCOMPARE(validators.notBeforeHeldTo(kGuidA, now.addSecs(day)), held);

    // What the file keeps is the moment as held, and the rest of the entry as it was.
    QCOMPARE(HttpValidators(data()).entry(kGuidA), entryOf("http://a", "\"a\"", {}, held));
    // So with the clock still behind, a day later the wait is over.
    const QDateTime dayLater = now.addSecs(day + 1);
    // The held moment is at most now plus a day, one second before dayLater. Had the capped value
    // not been written back, the year row would again give a full day here, and so on until the
    // stored year was over.
    const QDateTime next = validators.notBeforeHeldTo(kGuidA, dayLater.addSecs(day));
    QVERIFY(!next.isValid() || next < dayLater);
}

QTEST_GUILESS_MAIN(tst_HttpValidators)
#include "tst_httpvalidators.moc"
