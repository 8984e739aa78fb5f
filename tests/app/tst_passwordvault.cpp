/*
 * Checks that PasswordVault gives back what it protected, passes plain text through, and answers
 * text it cannot open with an empty string and a false flag. The key lives in a file that the
 * first protect of a non-empty password creates, so most tests pick a subfolder of their own to
 * start without one; the damaged-text rows share theirs on purpose. Where a test looks at the
 * flag, it first sets it to the opposite of what it expects, so a call that leaves it alone fails.
 * File modes are read through POSIX stat.
 */
#include "PasswordVault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the permission bits along with the set-ID and sticky bits, without the file type. A failed
// stat gives -1, which no real mode can equal, so a missing file fails the comparison.
int modeOf(const QString& path)
{
    // The struct keyword is needed because a function has the name stat too.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Has to match the alphabet and missing padding of the vault's own output, since flipped decodes
// that output and encodes it again.
constexpr auto base64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The protected text with one byte of its payload changed.
QString flipped(const QString& text, qsizetype index)
{
    // Counts the colon as part of the prefix: for "sbx1:" the colon is at 4, so the payload starts
    // at 5.
    const qsizetype prefix = text.indexOf(QLatin1Char(':')) + 1;
    QByteArray payload = QByteArray::fromBase64(text.mid(prefix).toLatin1(), base64Options);
    // A negative index counts from the end, so -1 is the last byte. Changing one bit of the
    // decoded bytes keeps both the length and the encoding valid, and just the content is wrong.
    payload[index < 0 ? payload.size() + index : index] ^= 0x01;
    return text.left(prefix) + QString::fromLatin1(payload.toBase64(base64Options));
}

} // namespace

class TestPasswordVault : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Only builds the path; the folder does not exist yet, and creating it is left to the vault.
    QString keyPath(const QString& name) const { return m_dir.filePath(name + QStringLiteral("/password.key")); }

private slots:
    void initTestCase()
    {
        // Moves the standard locations to test folders, so the default key path does not point
        // into the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("plain");

        QTest::newRow("ascii-word") << QStringLiteral("secret");
        QTest::newRow("polish-letters") << QStringLiteral("Zażółć gęślą jaźń ŁÓDŹ");
        QTest::newRow("characters-that-need-escaping-elsewhere") << QStringLiteral("p&ss<w>\"o'r;d= #[x]");
        QTest::newRow("spaces-around-kept") << QStringLiteral("  x  ");
        // One character here, but two QChars and four bytes in UTF-8, so a conversion that handles
        // QChars singly would break it.
        QTest::newRow("character-outside-the-bmp") << QStringLiteral("klucz🔑");
        QTest::newRow("long-password") << QString(1000, QLatin1Char('q'));
    }

    void roundTrip()
    {
        QFETCH(QString, plain);

        // The rows share this key file: the first one to run creates it and the later ones load
        // it.
        const PasswordVault vault(keyPath(QStringLiteral("round-trip")));
        bool ok = false;
        const QString text = vault.protect(plain, &ok);
        QVERIFY(ok);
        QVERIFY(PasswordVault::isProtected(text));
        QVERIFY(!text.contains(plain));
        // Safe unescaped in an INI value, an XML attribute or text, and a URL.
        static const QRegularExpression safe(QStringLiteral("^[a-z0-9]+:[A-Za-z0-9_-]+$"));
        // The pattern also demands at least one payload character and leaves no room for padding
        // signs.
        QVERIFY2(safe.match(text).hasMatch(), qPrintable(text));

        // Cleared again so the value left by protect cannot pass for the result of unprotect.
        ok = false;
        QCOMPARE(vault.unprotect(text, &ok), plain);
        QVERIFY(ok);
    }

    // An empty result is therefore no proof of failure; just the flag tells an empty password from
    // one that could not be protected. Nothing needs a key here, so none is made.
    void emptyPasswordStaysEmpty()
    {
        const PasswordVault vault(keyPath(QStringLiteral("empty")));
        bool ok = false;
        QCOMPARE(vault.protect(QString(), &ok), QString());
        QVERIFY(ok);
        QVERIFY(!QFile::exists(vault.keyFilePath()));
    }

    void plainValuePassesThrough_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("plain-password-of-older-file") << QStringLiteral("oldplain");
        QTest::newRow("plain-polish-password") << QStringLiteral("hasło-żółw");
        QTest::newRow("empty") << QString();
        // The prefix is matched with its exact case, so an older password that merely resembles it
        // is still returned unchanged.
        QTest::newRow("prefix-in-other-letter-case-is-plain") << QStringLiteral("SBX1:abc");
    }

    void plainValuePassesThrough()
    {
        QFETCH(QString, text);

        // No key file is needed for a plain value.
        const PasswordVault vault(keyPath(QStringLiteral("never-made")));
        QVERIFY(!PasswordVault::isProtected(text));
        bool ok = false;
        QCOMPARE(vault.unprotect(text, &ok), text);
        QVERIFY(ok);
        QVERIFY(!QFile::exists(vault.keyFilePath()));
    }

    void isProtected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");

        QTest::newRow("sodium-form") << QStringLiteral("sbx1:AAAA") << true;
        // Both forms count as protected on either system, even though the form of the other one
        // cannot be opened here. Treating it as plain would hand the stored text out as the
        // password.
        QTest::newRow("windows-form") << QStringLiteral("dpapi1:AAAA") << true;
        QTest::newRow("plain") << QStringLiteral("password") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("prefix-not-at-start") << QStringLiteral(" sbx1:AAAA") << false;
    }

    void isProtected()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(PasswordVault::isProtected(text), expected);
    }

    void otherKeyGivesEmpty()
    {
        const PasswordVault mine(keyPath(QStringLiteral("mine")));
        const PasswordVault other(keyPath(QStringLiteral("other")));
        const QString text = mine.protect(QStringLiteral("tajne"));
        // Without a key of its own, the other vault would fail for lack of a key file, and the
        // wrong-key case would go untested.
        QVERIFY(!other.protect(QStringLiteral("x")).isEmpty()); // makes the other key

        bool ok = true;
        QCOMPARE(other.unprotect(text, &ok), QString());
        QVERIFY(!ok);
    }

    // Opening must not create a key: a new one could not open the old text, and it would hide the
    // fact that the old key is gone.
    void missingKeyFileGivesEmptyAndMakesNoKey()
    {
        const PasswordVault mine(keyPath(QStringLiteral("lost")));
        const QString text = mine.protect(QStringLiteral("tajne"));
        QVERIFY(QFile::remove(mine.keyFilePath()));

        bool ok = true;
        QCOMPARE(mine.unprotect(text, &ok), QString());
        QVERIFY(!ok);
        QVERIFY(!QFile::exists(mine.keyFilePath()));
    }

    void damagedTextGivesEmpty_data()
    {
        QTest::addColumn<QString>("text");

        // Uses the same path as the test below, so the rows are opened with the key that made them
        // and fail because of the damage alone.
        const PasswordVault vault(keyPath(QStringLiteral("damaged")));
        const QString good = vault.protect(QStringLiteral("hasło do proxy"));
        // Confirms that the undamaged text opens, otherwise the rows made from it would prove
        // nothing.
        QVERIFY(vault.unprotect(good) == QStringLiteral("hasło do proxy"));

        QTest::newRow("bad-base64") << QStringLiteral("sbx1:!!not*base64!!");
        QTest::newRow("prefix-only") << QStringLiteral("sbx1:");
        // The 30 bytes decode without error but are too few to hold nonce and tag, so the length
        // has to be checked before the payload is split.
        QTest::newRow("shorter-than-nonce-and-tag")
            << QStringLiteral("sbx1:") + QString::fromLatin1(QByteArray(30, 'a').toBase64(base64Options));
        // Four base64 characters stand for three bytes, so the payload loses bytes at its end.
        QTest::newRow("cut-short") << good.chopped(4);
        QTest::newRow("flipped-ciphertext-byte") << flipped(good, -1);
        QTest::newRow("flipped-nonce-byte") << flipped(good, 0);
        QTest::newRow("non-latin-characters-in-payload") << QStringLiteral("sbx1:żółw");
        QTest::newRow("text-protected-on-the-other-system") << QStringLiteral("dpapi1:AQAAANCMnd8BFdERjHoAwE");
    }

    void damagedTextGivesEmpty()
    {
        QFETCH(QString, text);

        const PasswordVault vault(keyPath(QStringLiteral("damaged")));
        bool ok = true;
        QCOMPARE(vault.unprotect(text, &ok), QString());
        QVERIFY(!ok);
    }

    void keyFileIsPrivate()
    {
        // Two folder levels are missing here, and both have to be created with access for the
        // owner alone, not just the inner one.
        const QString path = m_dir.filePath(QStringLiteral("private/Newsling/password.key"));
        const PasswordVault vault(path);
        QVERIFY(!vault.protect(QStringLiteral("tajne")).isEmpty());

        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("private/Newsling"))), 0700);
        QCOMPARE(modeOf(m_dir.filePath(QStringLiteral("private"))), 0700);
        QCOMPARE(readAll(path).size(), 32);
        // Nothing but the key is left in the folder.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("private/Newsling"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("password.key")});
    }

    void keyFileIsReused()
    {
        const QString path = keyPath(QStringLiteral("reused"));
        // This vault is gone at the end of the statement, so the later one can know the key just
        // from the file.
        const QString text = PasswordVault(path).protect(QStringLiteral("pierwsze"));
        const QByteArray key = readAll(path);

        const PasswordVault later(path);
        QCOMPARE(later.unprotect(text), QStringLiteral("pierwsze"));
        QCOMPARE(later.unprotect(later.protect(QStringLiteral("drugie"))), QStringLiteral("drugie"));
        // Protecting with an existing key must not rewrite it, or texts stored earlier would no
        // longer open.
        QCOMPARE(readAll(path), key);
    }

    // Equal passwords give different texts, so stored forms cannot be compared to find out whether
    // a password has changed.
    void sameProtectedTwiceDiffers()
    {
        const PasswordVault vault(keyPath(QStringLiteral("nonce")));
        const QString first = vault.protect(QStringLiteral("tajne"));
        const QString second = vault.protect(QStringLiteral("tajne"));
        QVERIFY(first != second);
        QCOMPARE(vault.unprotect(first), vault.unprotect(second));
    }

    // The file holds 9 bytes where a key has 32. It is left alone and not replaced, because a new
    // key could not open anything protected with the old one.
    void damagedKeyFileIsKeptAndNothingIsProtected()
    {
        const QString path = keyPath(QStringLiteral("short-key"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        {
            // The inner block closes the file, so its bytes are on disk before the vault reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("too short");
        }
        const PasswordVault vault(path);
        bool ok = true;
        QCOMPARE(vault.protect(QStringLiteral("tajne"), &ok), QString());
        QVERIFY(!ok);
        QCOMPARE(readAll(path), QByteArray("too short"));
    }

    void keyFileThatCannotBeMadeFailsProtect()
    {
        // An ordinary file takes the place of a parent folder, so creating the key's folder fails
        // whatever the user's rights are.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const PasswordVault vault(blocker + QStringLiteral("/Newsling/password.key"));
        bool ok = true;
        QCOMPARE(vault.protect(QStringLiteral("tajne"), &ok), QString());
        QVERIFY(!ok);
    }

    // Only paths are compared and no key is created. Both sides are resolved in test mode, so they
    // agree without touching the real location.
    void defaultKeyFileInUserConfigFolder()
    {
        QCOMPARE(PasswordVault::defaultKeyFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Newsling/password.key"));
        QCOMPARE(PasswordVault().keyFilePath(), PasswordVault::defaultKeyFilePath());
    }
};

QTEST_GUILESS_MAIN(TestPasswordVault)
#include "tst_passwordvault.moc"
