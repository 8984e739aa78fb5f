/*
 * Checks how ini files are read and written, down to the exact bytes, and then the settings table
 * and password storage that rest on them. Cases that need a file get a fresh name in one shared
 * temporary folder, run IniFile or the settings functions on it, and compare the values read back
 * or the raw bytes left on disk. Small helpers pick the reader, writer or default by a key's
 * declared type, which lets loops over the key tables treat keys of different types alike.
 */
#include "IniFile.h"
#include "PasswordVault.h"
#include "SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns the raw bytes, with line ends untouched since the file is not opened as text. A file
// that cannot be opened gives the same empty array as an empty file, so a caller for whom that
// matters has to check, as closeRequestWritesInItsOrder does.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. Without the Text flag, \r\n and \n reach the disk as given, which
// the byte comparisons depend on. The result tells whether QFile took all the bytes; the file is
// closed on return.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString fixture(const QString& name)
{
    // The macro has to expand to a string literal, since it is joined with the next literal before
    // QStringLiteral sees it.
    return QStringLiteral(FEEDWATCH_TEST_DATA "/inifile/") + name;
}

QString shippedConfig()
{
    return QStringLiteral(FEEDWATCH_SHIPPED_DATA "/config.ini");
}

// Reads a key by its declared type and wraps the result, so the variant's own type follows
// key.type: QString, bool or int. keyTableReads relies on this when it compares types.
QVariant readKey(const IniFile& ini, const settings::Key& key)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a KeyType is added. The same holds for the two switches below.
    switch (key.type) {
    case settings::KeyType::Text:
        return settings::readText(ini, key);
    case settings::KeyType::Flag:
        return settings::readFlag(ini, key);
    case settings::KeyType::Integer:
        return settings::readInt(ini, key);
    }
    // Reached only with a type outside the three cases; the invalid variant then matches no
    // expected value.
    return {};
}

// The counterpart of readKey. The value is converted to the key's type, and an invalid variant
// becomes empty text, false or 0, so a value forgotten by the caller is written as such and not
// refused.
bool writeKey(IniFile& ini, const settings::Key& key, const QVariant& value)
{
    switch (key.type) {
    case settings::KeyType::Text:
        return settings::writeText(ini, key, value.toString());
    case settings::KeyType::Flag:
        return settings::writeFlag(ini, key, value.toBool());
    case settings::KeyType::Integer:
        return settings::writeInt(ini, key, value.toInt());
    }
    return false;
}

// Meant for keys with hasDefault set; shippedFileIsTheDefaultsAsWritten skips the others before it
// calls this.
QVariant defaultOf(const settings::Key& key)
{
    switch (key.type) {
    case settings::KeyType::Text:
        return key.defaultText();
    case settings::KeyType::Flag:
        return key.defaultFlag();
    case settings::KeyType::Integer:
        return key.defaultInt();
    }
    return {};
}

// The auto parameter makes this a template, so it takes any range of Key pointers, whatever its
// type or length. The names keep the order of the range, which is what writeOrders checks.
QStringList names(const auto& keys)
{
    QStringList list;
    for (const settings::Key* key : keys)
        list << key->keyName();
    return list;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run and is deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
    // Raised before use, so the first name is config1.ini.
    int m_count = 0;

    // A fresh file name per case, so no case sees what another left behind.
    QString newPath() { return m_dir.filePath(QStringLiteral("config%1.ini").arg(++m_count)); }
    // Returns the path of a new file with this content. QVERIFY leaves a function by a bare return
    // and so cannot be used where a value is returned; qFatal ends the whole run instead.
    QString fileWith(const QByteArray& content)
    {
        const QString path = newPath();
        if (!writeAll(path, content))
            qFatal("cannot write the test file");
        return path;
    }

private slots:
    // Runs ahead of the other tests, and if it fails they are not run, so none of them works with
    // an unusable folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readString_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // The reader is called with the text default as its default value, so a row expecting that
        // word says that the key was not found.
        QTest::addColumn<QString>("expected");

        QTest::newRow("section-and-key-names-ignore-case")
            << QByteArray("[CONFIG]\r\nEDPROXYSERVER=host\r\n") << "config"
            << "edProxyServer"
            << "host";
        QTest::newRow("whitespace-around-names-and-values-dropped")
            << QByteArray("  [ config ]  \r\n\t edProxyServer  =  proxy.local \t\r\n") << "config"
            << "edProxyServer"
            << "proxy.local";
        // Trimming comes first and the removal of quotes second, so spaces inside the quotes
        // survive.
        QTest::newRow("double-quotes-around-value-dropped") << QByteArray("[a]\r\nk=\"  two words  \"\r\n") << "a"
                                                            << "k"
                                                            << "  two words  ";
        QTest::newRow("only-quotes-give-empty") << QByteArray("[a]\r\nk=\"\"\r\n") << "a"
                                                << "k"
                                                << "";
        // Quotes go only as a pair; one without its partner is part of the value.
        QTest::newRow("lone-quote-kept") << QByteArray("[a]\r\nk=\"abc\r\n") << "a"
                                         << "k"
                                         << "\"abc";
        QTest::newRow("single-quotes-kept") << QByteArray("[a]\r\nk='abc'\r\n") << "a"
                                            << "k"
                                            << "'abc'";
        QTest::newRow("inner-quotes-kept") << QByteArray("[a]\r\nk=a\"b\"c\r\n") << "a"
                                           << "k"
                                           << "a\"b\"c";
        QTest::newRow("value-may-hold-equals-sign") << QByteArray("[a]\r\nk=a=b\r\n") << "a"
                                                    << "k"
                                                    << "a=b";
        QTest::newRow("present-but-empty-gives-empty-not-default") << QByteArray("[a]\r\nk=\r\n") << "a"
                                                                   << "k"
                                                                   << "";
        QTest::newRow("missing-key-gives-default") << QByteArray("[a]\r\nother=1\r\n") << "a"
                                                   << "k"
                                                   << "default";
        QTest::newRow("missing-section-gives-default") << QByteArray("[b]\r\nk=1\r\n") << "a"
                                                       << "k"
                                                       << "default";
        // The search for a key ends at the next section header, and it does not fall back to an
        // earlier section.
        QTest::newRow("key-of-next-section-not-seen") << QByteArray("[a]\r\nk=1\r\n[b]\r\nother=2\r\n") << "b"
                                                      << "k"
                                                      << "default";
        QTest::newRow("key-before-any-section-not-seen") << QByteArray("k=1\r\n[a]\r\n") << "a"
                                                         << "k"
                                                         << "default";
        // K counts as the same key as k, since names ignore case, and the later line is ignored
        // rather than overriding the first.
        QTest::newRow("first-of-two-equal-keys-wins") << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << "a"
                                                      << "k"
                                                      << "1";
        QTest::newRow("commented-out-key-not-read") << QByteArray("[a]\r\n;k=old\r\n") << "a"
                                                    << "k"
                                                    << "default";
        QTest::newRow("line-without-equals-is-no-key") << QByteArray("[a]\r\nk\r\n") << "a"
                                                       << "k"
                                                       << "default";
        QTest::newRow("lf-line-ends") << QByteArray("[a]\nk=v\n") << "a"
                                      << "k"
                                      << "v";
        QTest::newRow("last-line-without-line-end") << QByteArray("[a]\r\nk=v") << "a"
                                                    << "k"
                                                    << "v";
        QTest::newRow("utf8-byte-order-mark-before-first-section") << QByteArray("\xEF\xBB\xBF[a]\r\nk=v\r\n") << "a"
                                                                   << "k"
                                                                   << "v";
        QTest::newRow("polish-letters-in-utf8")
            << QByteArray("[a]\r\nk=Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85\r\n") << "a"
            << "k" << QStringLiteral("Zażółć gęślą");
        // The line is k= plus maxLineLength bytes, two over the limit. It is passed over as a
        // whole, not cut and used.
        QTest::newRow("over-long-line-is-no-key")
            << QByteArray("[a]\r\nk=" + QByteArray(IniFile::maxLineLength, 'x') + "\r\n") << "a"
            << "k"
            << "default";
        // The key stands at the very top, well within the limit, so getting the default shows that
        // the file is refused as a whole and not read up to the limit.
        QTest::newRow("file-over-the-size-limit-is-not-read")
            << QByteArray("[a]\r\nk=v\r\n;" + QByteArray(IniFile::maxFileSize, 'x') + "\r\n") << "a"
            << "k"
            << "default";
        // The value is cut from 3000 to 2047 characters, while its line of 3002 bytes still counts
        // as a key. There are thus two separate limits, one on the line and one on the text
        // returned.
        QTest::newRow("at-most-2047-characters-come-back")
            << QByteArray("[a]\r\nk=" + QByteArray(3000, 'x') + "\r\n") << "a"
            << "k" << QString(2047, QLatin1Char('x'));
        // The letter takes two bytes in UTF-8, so 2100 of them fill 4200 bytes. A cut at 2047
        // bytes would leave 1023 whole letters; the row expects 2047.
        QTest::newRow("limit-counts-characters-not-bytes")
            << QByteArray("[a]\r\nk=" + QString(2100, QChar(u'ż')).toUtf8() + "\r\n") << "a"
            << "k" << QString(2047, QChar(u'ż'));
    }

    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);

        const IniFile ini(fileWith(content));
        const QString value = ini.readString(section, key, QStringLiteral("default"));
        // Comparing the sizes first gives a short, readable failure for the rows with thousands of
        // characters.
        QCOMPARE(value.size(), expected.size());
        QCOMPARE(value, expected);
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");

        // The default is 7 in every row.
        QTest::newRow("decimal") << QByteArray("60") << 60;
        QTest::newRow("decimal-with-plus-sign") << QByteArray("+15") << 15;
        QTest::newRow("decimal-with-minus-sign") << QByteArray("-7000") << -7000;
        // $3C is 3 * 16 + 12 = 60; the dollar sign and 0x are two spellings of the same base.
        QTest::newRow("dollar-means-hexadecimal") << QByteArray("$3C") << 60;
        QTest::newRow("0x-means-hexadecimal") << QByteArray("0x3C") << 60;
        QTest::newRow("0X-with-lower-case-digits") << QByteArray("0X3c") << 60;
        // A prefix or a sign with no digit after it is not taken as zero but gives the default.
        QTest::newRow("0x-alone-is-no-integer") << QByteArray("0x") << 7;
        QTest::newRow("dollar-alone-is-no-integer") << QByteArray("$") << 7;
        QTest::newRow("sign-alone-is-no-integer") << QByteArray("-") << 7;
        QTest::newRow("yes-is-no-integer") << QByteArray("yes") << 7;
        QTest::newRow("empty-value-gives-default") << QByteArray("") << 7;
        QTest::newRow("trailing-letters-give-default") << QByteArray("12abc") << 7;
        QTest::newRow("decimal-point-gives-default") << QByteArray("1.5") << 7;
        QTest::newRow("non-hex-digit-gives-default") << QByteArray("$3G") << 7;
        // Unicode has digits in other scripts too; only 0 to 9 count here.
        QTest::newRow("non-ascii-digit-gives-default") << QByteArray("\xD9\xA3") << 7;
        QTest::newRow("spaces-around-dropped") << QByteArray("  42  ") << 42;
        QTest::newRow("quoted-integer") << QByteArray("\"60\"") << 60;
        QTest::newRow("largest-int") << QByteArray("2147483647") << 2147483647;
        // Written as a sum because 2147483648 does not fit an int, so -2147483648 would be an
        // expression of a wider type.
        QTest::newRow("smallest-int") << QByteArray("-2147483648") << int(-2147483647 - 1);
        // One more than the largest int. The value neither wraps round nor stops at the limit.
        QTest::newRow("overflow-gives-default") << QByteArray("2147483648") << 7;
        // Hexadecimal digits are taken as a 32-bit pattern, so eight F's set all the bits and give
        // -1, although a decimal number of that size would be refused.
        QTest::newRow("hexadecimal-covers-32-bits") << QByteArray("$FFFFFFFF") << -1;
        // Needs a 33rd bit, so it is refused rather than cut down to 0.
        QTest::newRow("hexadecimal-past-32-bits-gives-default") << QByteArray("$100000000") << 7;
    }

    void readInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);

        const IniFile ini(fileWith("[config]\r\nseInterval=" + text + "\r\n"));
        QCOMPARE(ini.readInteger(QStringLiteral("config"), QStringLiteral("seInterval"), 7), expected);
    }

    void readBool_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");

        QTest::newRow("1-is-true") << QByteArray("1") << false << true;
        QTest::newRow("0-is-false") << QByteArray("0") << true << false;
        // A flag is read as an integer and then compared with zero, so the integer notations work
        // for flags as well.
        QTest::newRow("any-non-zero-is-true") << QByteArray("-2") << false << true;
        QTest::newRow("hexadecimal-zero-is-false") << QByteArray("$0") << true << false;
        // The same text is tried with both defaults, which shows that the default comes back and
        // not a fixed answer.
        QTest::newRow("yes-gives-default-true") << QByteArray("yes") << true << true;
        QTest::newRow("yes-gives-default-false") << QByteArray("yes") << false << false;
        // Words are no flags in an ini file, although text::textToFlag accepts True.
        QTest::newRow("True-gives-default") << QByteArray("True") << false << false;
        QTest::newRow("empty-gives-default") << QByteArray("") << true << true;
    }

    void readBool()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);

        const IniFile ini(fileWith("[config]\r\ncbBalloon=" + text + "\r\n"));
        QCOMPARE(ini.readBool(QStringLiteral("config"), QStringLiteral("cbBalloon"), defaultValue), expected);
    }

    void missingFileGivesDefaults()
    {
        const IniFile ini(newPath());
        QCOMPARE(ini.readString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), -3), -3);
        QCOMPARE(ini.readBool(QStringLiteral("a"), QStringLiteral("k"), true), true);
        // Reading must not create the file; only a write may.
        QVERIFY(!QFile::exists(ini.path()));
    }

    void everyReadGoesToTheFile()
    {
        const QString path = fileWith("[a]\r\nk=1\r\n");
        IniFile ini(path);
        QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 1);

        // The file is changed without the knowledge of ini, so a value kept in memory would still
        // be 1.
        QVERIFY(writeAll(path, "[a]\r\nk=2\r\n"));
        QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 2);

        // Two objects on one path see each other's writes, because neither holds on to the
        // content.
        IniFile other(path);
        QVERIFY(other.writeInteger(QStringLiteral("a"), QStringLiteral("k"), 3));
        QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 3);

        // With the file gone the next read falls back to the default, 0, and not to the 3 read
        // before.
        QVERIFY(QFile::remove(path));
        QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 0), 0);
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // The type held by the variant selects writeBool, writeInteger or writeString in the test,
        // so a literal's type is part of the row.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("after");

        // The last line keeps its odd spacing and trailing blank, since a write changes only the
        // line of its own key.
        QTest::newRow("replace-in-place-keeps-other-lines")
            << QByteArray("; Newsling\r\n[Channels]\r\nChannelsListURL=http://127.0.0.1/l.xml\r\n\r\n[config]\r\n"
                          "seInterval=60\r\ncbUpdates=0\r\nunknown = kept as is \r\n")
            << "config"
            << "cbUpdates" << QVariant(true)
            << QByteArray("; Newsling\r\n[Channels]\r\nChannelsListURL=http://127.0.0.1/l.xml\r\n\r\n[config]\r\n"
                          "seInterval=60\r\ncbUpdates=1\r\nunknown = kept as is \r\n");
        // The mark is dropped only at the start of a file. Inside a value it is an ordinary
        // character and has to survive both writing and reading back.
        QTest::newRow("value-beginning-with-a-byte-order-mark-keeps-it")
            << QByteArray("[a]\r\n") << "a"
            << "k" << QVariant(QStringLiteral("\uFEFFwartość"))
            << QByteArray("[a]\r\nk=\xEF\xBB\xBFwarto\xC5\x9B\xC4\x87\r\n");
        // The over-long line is no key, so it is not replaced. The section counts as having none,
        // and the new line goes right below the header, where the reader finds it.
        QTest::newRow("over-long-line-kept-byte-for-byte")
            << QByteArray("[a]\r\nk=" + QByteArray(IniFile::maxLineLength, 'x') + "\r\n") << "a"
            << "k" << QVariant(QStringLiteral("v"))
            << QByteArray("[a]\r\nk=v\r\nk=" + QByteArray(IniFile::maxLineLength, 'x') + "\r\n");
        // The line is rebuilt as name=value: the spelling SEINTERVAL stays, but the indent and the
        // blanks around the equals sign go.
        QTest::newRow("replace-keeps-the-file-spelling-of-the-name")
            << QByteArray("[Config]\r\n  SEINTERVAL = 60 \r\nx=1\r\n") << "config"
            << "seInterval" << QVariant(90) << QByteArray("[Config]\r\nSEINTERVAL=90\r\nx=1\r\n");
        // The first of the two is also the one that a read returns; changing the second would have
        // no visible effect.
        QTest::newRow("only-first-of-two-equal-keys-replaced")
            << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << "a"
            << "k" << QVariant(QStringLiteral("9")) << QByteArray("[a]\r\nk=9\r\nK=2\r\n");
        // The new line goes after the last key and before the blank line, so the gap between the
        // sections is preserved.
        QTest::newRow("append-at-end-of-its-section-not-of-file")
            << QByteArray("[Channels]\r\nChannelsListURL=\r\n\r\n[config]\r\nseInterval=60\r\n") << "Channels"
            << "Extra" << QVariant(QStringLiteral("v"))
            << QByteArray("[Channels]\r\nChannelsListURL=\r\nExtra=v\r\n\r\n[config]\r\nseInterval=60\r\n");
        // A comment after the last key may belong to the following section, so the new key goes
        // above it.
        QTest::newRow("append-after-last-key-line-before-comment")
            << QByteArray("[a]\r\nk=1\r\n; about b\r\n[b]\r\n") << "a"
            << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\nk=1\r\nn=2\r\n; about b\r\n[b]\r\n");
        QTest::newRow("append-to-section-without-keys")
            << QByteArray("[a]\r\n[b]\r\nk=1\r\n") << "a"
            << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\nn=2\r\n[b]\r\nk=1\r\n");
        QTest::newRow("section-found-ignoring-case")
            << QByteArray("[CONFIG]\r\nk=1\r\n") << "config"
            << "n" << QVariant(QStringLiteral("2")) << QByteArray("[CONFIG]\r\nk=1\r\nn=2\r\n");
        // The last line is given its line end first; otherwise the new key would run on from the
        // old value.
        QTest::newRow("append-after-last-line-without-line-end")
            << QByteArray("[a]\r\nk=1") << "a"
            << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\nk=1\r\nn=2\r\n");
        // The new section follows the closing comment directly, with no blank line put between
        // them.
        QTest::newRow("missing-section-created-at-end-of-file")
            << QByteArray("[a]\r\nk=1\r\n\r\n; last words\r\n") << "b"
            << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\nk=1\r\n\r\n; last words\r\n[b]\r\nn=2\r\n");
        QTest::newRow("missing-section-after-last-line-without-line-end")
            << QByteArray("[a]\r\nk=1") << "b"
            << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\nk=1\r\n[b]\r\nn=2\r\n");
        // New lines take the line ends the file already has; \r\n is used when there are none to
        // follow, as in the next row.
        QTest::newRow("lf-file-stays-lf") << QByteArray("[a]\nk=1\n") << "b"
                                          << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\nk=1\n[b]\nn=2\n");
        QTest::newRow("empty-file-gets-crlf") << QByteArray() << "a"
                                              << "n" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\nn=2\r\n");
        QTest::newRow("utf8-byte-order-mark-kept")
            << QByteArray("\xEF\xBB\xBF[a]\r\nk=1\r\n") << "a"
            << "k" << QVariant(QStringLiteral("2")) << QByteArray("\xEF\xBB\xBF[a]\r\nk=2\r\n");
        // The bytes \xFF\xFE are not valid UTF-8, so decoding and encoding the file again would
        // change them. The file also mixes line ends: its first lines end in \r\n, but the
        // replaced line keeps its own \n.
        QTest::newRow("other-bytes-kept-exactly")
            << QByteArray("[a]\r\n\xFF\xFE raw\r\n\tindented = x \nk=1\n") << "a"
            << "k" << QVariant(QStringLiteral("2")) << QByteArray("[a]\r\n\xFF\xFE raw\r\n\tindented = x \nk=2\n");
        // The letter d is written as \x64 because a hex escape takes in the hex digits that
        // follow, and a plain d after \xB3 would become part of it.
        QTest::newRow("polish-value-written-as-utf8")
            << QByteArray("[a]\r\n") << "a"
            << "k" << QVariant(QStringLiteral("Łódź")) << QByteArray("[a]\r\nk=\xC5\x81\xC3\xB3\x64\xC5\xBA\r\n");
        // The notation is not kept: a key that held $3C is written back in decimal.
        QTest::newRow("integer-written-in-decimal") << QByteArray("[a]\r\nk=$3C\r\n") << "a"
                                                    << "k" << QVariant(-5) << QByteArray("[a]\r\nk=-5\r\n");
        QTest::newRow("flag-false-written-as-0") << QByteArray("[a]\r\nk=1\r\n") << "a"
                                                 << "k" << QVariant(false) << QByteArray("[a]\r\nk=0\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, after);

        IniFile ini(fileWith(before));
        bool written = false;
        if (value.typeId() == QMetaType::Bool)
            written = ini.writeBool(section, key, value.toBool());
        else if (value.typeId() == QMetaType::Int)
            written = ini.writeInteger(section, key, value.toInt());
        else
            written = ini.writeString(section, key, value.toString());
        QVERIFY2(written, qPrintable(ini.lastError()));
        QCOMPARE(readAll(ini.path()), after);
        // A flag stands in the file as 1 or 0, while a bool variant turned into text gives true or
        // false. It therefore goes through a number first.
        QCOMPARE(ini.readString(section, key, QString()),
                 value.typeId() == QMetaType::Bool ? QString::number(value.toInt()) : value.toString());
    }

    // What the reader would take out of quotation marks is written inside a pair of its own.
    void valueReadsBackAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("line"); // as the file holds it
        // The reader takes off the outermost pair of quotes only, so the added pair goes and the
        // value's own stays.
        QTest::newRow("quoted-bracket") << "\"]\"" << QByteArray("k=\"\"]\"\"");
        QTest::newRow("only-quotes") << "\"\"" << QByteArray("k=\"\"\"\"");
        QTest::newRow("quoted-word") << "\"abc\"" << QByteArray("k=\"\"abc\"\"");
        // Written bare, the value would lose its outer spaces to trimming and then its quotes, and
        // read back as a b.
        QTest::newRow("quoted-with-spaces-outside") << "  \"a b\" " << QByteArray("k=\"  \"a b\" \"");
        // A single quote is both the first and the last character, yet it is no pair. Reader and
        // writer have to agree on this, or the value would come back empty.
        QTest::newRow("lone-quote-as-is") << "\"" << QByteArray("k=\"");
        QTest::newRow("quote-at-start-only-as-is") << "\"abc" << QByteArray("k=\"abc");
        QTest::newRow("inner-quotes-as-is") << "a\"b\"c" << QByteArray("k=a\"b\"c");
        QTest::newRow("single-quotes-as-is") << "'abc'" << QByteArray("k='abc'");
        QTest::newRow("plain-as-is") << "Zażółć" << QByteArray("k=Zażółć");
    }

    void valueReadsBackAsWritten()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, line);
        IniFile ini(fileWith(QByteArray("[a]\r\nk=old\r\n")));
        QVERIFY2(ini.writeString("a", "k", value), qPrintable(ini.lastError()));
        QCOMPARE(readAll(ini.path()), "[a]\r\n" + line + "\r\n");
        QCOMPARE(ini.readString("a", "k", QString()), value);
        // Appended as a new key, the same.
        QVERIFY(ini.writeString("b", "k", value));
        QCOMPARE(ini.readString("b", "k", QString()), value);
    }

    void writeCreatesMissingFileWithCrLf()
    {
        IniFile ini(newPath());
        // The first write makes both the file and the section; the second has to find that section
        // and add to it, not start another.
        QVERIFY(ini.writeInteger(QStringLiteral("config"), QStringLiteral("seInterval"), 60));
        QVERIFY(ini.writeBool(QStringLiteral("config"), QStringLiteral("cbUpdates"), true));
        QCOMPARE(readAll(ini.path()), QByteArray("[config]\r\nseInterval=60\r\ncbUpdates=1\r\n"));
    }

    void refusedWriteLeavesFileAsItWas_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        // Written as it is, the value would end after proxy, and cbAutorun=1 would stand as a
        // setting of its own on the next line.
        QTest::newRow("value-with-line-feed-cannot-add-lines")
            << "config"
            << "edProxyServer" << QStringLiteral("proxy\ncbAutorun=1");
        // A carriage return is refused on its own as well, without a line feed after it.
        QTest::newRow("value-with-carriage-return") << "config"
                                                    << "edProxyServer" << QStringLiteral("proxy\r[x]");
        // The line would be a=b=1, which reads back as key a with the value b=1.
        QTest::newRow("key-with-equals-sign") << "config"
                                              << "a=b" << QStringLiteral("1");
        QTest::newRow("key-that-would-read-as-section") << "config"
                                                        << "[x]" << QStringLiteral("1");
        // Names are trimmed on reading, so a key of blanks could never be found again.
        QTest::newRow("blank-key") << "config"
                                   << "  " << QStringLiteral("1");
        QTest::newRow("section-with-closing-bracket") << "a]b"
                                                      << "k" << QStringLiteral("1");
        QTest::newRow("blank-section") << ""
                                       << "k" << QStringLiteral("1");
    }

    void refusedWriteLeavesFileAsItWas()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);

        const QByteArray before("[config]\r\nedProxyServer=old\r\n");
        IniFile ini(fileWith(before));
        QVERIFY(!ini.writeString(section, key, value));
        // A refusal has to say why, since false alone gives the caller nothing to show.
        QVERIFY(!ini.lastError().isEmpty());
        QCOMPARE(readAll(ini.path()), before);
    }

    void oversizedFileIsNotWritten()
    {
        const QByteArray before("[a]\r\nk=v\r\n;" + QByteArray(IniFile::maxFileSize, 'x') + "\r\n");
        IniFile ini(fileWith(before));
        // The size limit holds for writing too. A file over it cannot be read, and a writer that
        // took it for empty would replace its content with a single key.
        QVERIFY(!ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("w")));
        QVERIFY2(ini.lastError().contains(QStringLiteral("zbyt duży")), qPrintable(ini.lastError()));
        QCOMPARE(readAll(ini.path()), before);
    }

    // The file's name is part of the message as it is, also when it holds a placeholder of Qt's.
    void oversizedFileIsNamedAsItIs()
    {
        // The folder name holds %1 and %2. If the path were put into the message and arg called on
        // the result, the next argument would land inside the path.
        QDir(m_dir.path()).mkpath(QStringLiteral("dane %1 %2"));
        const QString path = m_dir.filePath(QStringLiteral("dane %1 %2/config.ini"));
        QVERIFY(writeAll(path, "[a]\r\nk=v\r\n;" + QByteArray(IniFile::maxFileSize, 'x') + "\r\n"));
        IniFile ini(path);
        QVERIFY(!ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("w")));
        // The whole beginning is compared, so a path altered anywhere or a wrong number in its
        // place would fail.
        QVERIFY2(ini.lastError().startsWith(QStringLiteral("Plik ") + path + QStringLiteral(" jest zbyt duży (ponad ")),
                 qPrintable(ini.lastError()));
    }

    void writeIntoMissingFolderFails()
    {
        IniFile ini(m_dir.filePath(QStringLiteral("no-such-folder/config.ini")));
        QVERIFY(!ini.writeBool(QStringLiteral("config"), QStringLiteral("cbDontShow"), true));
        QVERIFY(!ini.lastError().isEmpty());
        // A write creates a missing file but not a missing folder.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("no-such-folder"))));

        // A later successful write clears the reason.
        IniFile good(newPath());
        QVERIFY(good.writeBool(QStringLiteral("config"), QStringLiteral("cbDontShow"), true));
        QVERIFY(good.lastError().isEmpty());
    }

    void closeRequestWritesInItsOrder_data()
    {
        // Both columns hold paths of files, not their content; the test reads them itself.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        QTest::newRow("older-file-gets-keys-at-end-of-config-section")
            << fixture(QStringLiteral("close-before-old.ini")) << fixture(QStringLiteral("close-after-old.ini"));
        QTest::newRow("shipped-file-replaced-in-place-fmMainState-appended")
            << shippedConfig() << fixture(QStringLiteral("close-after-shipped.ini"));
        QTest::newRow("lf-file-without-config-section-gets-one")
            << fixture(QStringLiteral("close-before-lf.ini")) << fixture(QStringLiteral("close-after-lf.ini"));
    }

    void closeRequestWritesInItsOrder()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);

        const QByteArray original = readAll(before);
        // A file that cannot be read gives an empty array, and the case would then go on with an
        // empty ini file instead of its own.
        QVERIFY(!original.isEmpty());
        IniFile ini(fileWith(original));
        // Keys are looked up by name, since the order of writing comes from closeRequestOrder and
        // not from this table.
        const QHash<QString, QVariant> values{
            {QStringLiteral("fmMainState"), 2},
            {QStringLiteral("cbDontShow"), true},
            {QStringLiteral("bDescendingSort"), true},
            {QStringLiteral("nColumnToSort"), 1},
        };
        // Keys the file lacks are appended as they come, so this order shows in the result. A key
        // added to closeRequestOrder needs a value above as well; without one it is written as 0,
        // false or empty text.
        for (const settings::Key* key : settings::closeRequestOrder)
            QVERIFY2(writeKey(ini, *key, values.value(key->keyName())), qPrintable(ini.lastError()));
        QCOMPARE(readAll(ini.path()), readAll(after));
    }

    // Pins the order in which keys are written. As missing keys are appended in that order,
    // changing either list changes the files that users get, and for closeRequestOrder the
    // expected fixtures too.
    void writeOrders()
    {
        QCOMPARE(names(settings::dialogOkOrder),
                 QStringList({"seInterval", "cbUpdates", "cbBalloon", "cbAutorun", "cbCloseAction", "cbEnableProxy",
                              "edProxyServer", "edProxyPort", "edProxyUser", "edProxyPassword", "cbKeepItems",
                              "seKeepDays", "seKeepCap"}));
        QCOMPARE(names(settings::closeRequestOrder),
                 QStringList({"fmMainState", "cbDontShow", "bDescendingSort", "nColumnToSort"}));
    }

    void shippedFileIsTheDefaultsAsWritten()
    {
        // Every key that has a default, written in table order into a new file; the shipped
        // channel list address names the list shipped in the data folder.
        IniFile ini(newPath());
        // Starts from a missing file, so the order of keyTable alone decides where sections and
        // keys stand.
        for (const settings::Key& key : settings::keyTable) {
            if (!key.hasDefault)
                continue;
            // The key is recognised by its address, not its name, so keyTable has to hold the very
            // object that settings::key::ChannelsListURL names; an equal copy would get its plain
            // default.
            if (&key == &settings::key::ChannelsListURL)
                QVERIFY(ini.writeString(key.sectionName(), key.keyName(), QStringLiteral("channels.xml")));
            else
                QVERIFY(writeKey(ini, key, defaultOf(key)));
        }
        // The comparison covers order, line ends and values, so a changed default, or a new key
        // that has one, needs the same change in the shipped config.ini.
        QCOMPARE(readAll(shippedConfig()), readAll(ini.path()));
    }

    void keyTableReads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");

        // Holds only the channel list address. There is no config section at all, so the rows on
        // its keys expect the defaults of the key table.
        const QByteArray firstRun("[Channels]\r\nChannelsListURL=http://127.0.0.1/list.xml\r\n");
        QTest::newRow("first-run-notifications-on") << firstRun << "cbBalloon" << QVariant(true);
        QTest::newRow("first-run-close-hides-to-tray") << firstRun << "cbCloseAction" << QVariant(true);
        QTest::newRow("first-run-no-periodic-sync") << firstRun << "cbUpdates" << QVariant(false);
        QTest::newRow("first-run-interval-60") << firstRun << "seInterval" << QVariant(60);
        QTest::newRow("first-run-no-autorun") << firstRun << "cbAutorun" << QVariant(false);
        // The expected 0 is an int and not false: despite its name this key is declared as an
        // integer, and the test compares types too.
        QTest::newRow("first-run-keeps-items-that-left-for-days") << firstRun << "cbKeepItems" << QVariant(0);
        QTest::newRow("first-run-keeps-read-ones-30-days") << firstRun << "seKeepDays" << QVariant(30);
        QTest::newRow("first-run-keeps-up-to-1000") << firstRun << "seKeepCap" << QVariant(1000);
        QTest::newRow("first-run-no-proxy") << firstRun << "cbEnableProxy" << QVariant(false);
        QTest::newRow("first-run-proxy-server-empty") << firstRun << "edProxyServer" << QVariant(QString());
        // The port is kept as text, so its default is the string 0.
        QTest::newRow("first-run-proxy-port-0") << firstRun << "edProxyPort" << QVariant(QStringLiteral("0"));
        QTest::newRow("first-run-sorted-by-title") << firstRun << "nColumnToSort" << QVariant(0);
        QTest::newRow("first-run-sorted-ascending") << firstRun << "bDescendingSort" << QVariant(false);
        QTest::newRow("first-run-progress-dialog-shown") << firstRun << "cbDontShow" << QVariant(false);
        QTest::newRow("first-run-lists-every-row") << firstRun << "cbUnreadOnly" << QVariant(false);
        QTest::newRow("channel-list-address-read")
            << firstRun << "ChannelsListURL" << QVariant(QStringLiteral("http://127.0.0.1/list.xml"));
        QTest::newRow("missing-channel-list-address-is-empty")
            << QByteArray("[config]\r\nseInterval=60\r\n") << "ChannelsListURL" << QVariant(QString());
        // A text that is no integer gives the key's own default, here on, and not simply false.
        QTest::newRow("cbBalloon-yes-gives-default-on")
            << QByteArray("[config]\r\ncbBalloon=yes\r\n") << "cbBalloon" << QVariant(true);
        QTest::newRow("cbCloseAction-0-is-off")
            << QByteArray("[config]\r\ncbCloseAction=0\r\n") << "cbCloseAction" << QVariant(false);
        QTest::newRow("seInterval-0x3C-is-60")
            << QByteArray("[config]\r\nseInterval=0x3C\r\n") << "seInterval" << QVariant(60);
        QTest::newRow("seInterval-dollar-3C-is-60")
            << QByteArray("[config]\r\nseInterval=$3C\r\n") << "seInterval" << QVariant(60);
        // Reading applies no range: what the settings dialog would not offer still comes through,
        // and a caller that needs limits has to apply them.
        QTest::newRow("seInterval-out-of-dialog-range-kept")
            << QByteArray("[config]\r\nseInterval=5\r\n") << "seInterval" << QVariant(5);
        // An empty value is a value. The default, 0, is used only when the key is missing.
        QTest::newRow("edProxyPort-present-but-empty-is-empty")
            << QByteArray("[config]\r\nedProxyPort=\r\n") << "edProxyPort" << QVariant(QString());
    }

    void keyTableReads()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);

        const settings::Key* key = settings::findKey(name);
        // findKey gives a pointer that is dereferenced below, so a misspelt name in a row has to
        // stop here.
        QVERIFY(key);
        const QVariant value = readKey(IniFile(fileWith(content)), *key);
        // Variants holding different number types can compare as equal, such as 0 and false, so
        // the types are compared on their own first.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    void proxyPasswordOfOlderFileIsStoredProtected()
    {
        const PasswordVault vault(m_dir.filePath(QStringLiteral("keys/password.key")));
        IniFile ini(fileWith("[config]\r\nedProxyUser=jan\r\nedProxyPassword=stare hasło\r\ncbDontShow=0\r\n"));

        // A stored password without the protected form is handed back as it stands, which keeps
        // older files usable.
        const QString plain = settings::readPassword(ini, settings::key::edProxyPassword, vault);
        QCOMPARE(plain, QStringLiteral("stare hasło"));

        QVERIFY(settings::writePassword(ini, settings::key::edProxyPassword, plain, vault));
        // readText returns the stored form without unprotecting it, so this sees what the file
        // really holds.
        const QString stored = settings::readText(ini, settings::key::edProxyPassword);
        QVERIFY(PasswordVault::isProtected(stored));
        // Searches the whole file and not just the key's line, so a copy of the old password left
        // elsewhere would be found too. The word is plain ASCII, which keeps encoding out of the
        // question.
        QVERIFY(!readAll(ini.path()).contains("stare"));
        QCOMPARE(settings::readPassword(ini, settings::key::edProxyPassword, vault), plain);
    }

    void passwordThatCannotBeProtectedIsNotWritten()
    {
        // An ordinary file stands where the key's folder would have to be, so no key file can be
        // made beneath it.
        const QString blocker = fileWith("not a folder");
        const PasswordVault vault(blocker + QStringLiteral("/password.key"));
        const QByteArray before("[config]\r\nedProxyPassword=\r\n");
        IniFile ini(fileWith(before));

        QString error;
        QVERIFY(!settings::writePassword(ini, settings::key::edProxyPassword, QStringLiteral("tajne"), vault, &error));
        QVERIFY(!error.isEmpty());
        // When protection fails, the password is not written in plain form instead; the file keeps
        // its former, empty value.
        QCOMPARE(readAll(ini.path()), before);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
