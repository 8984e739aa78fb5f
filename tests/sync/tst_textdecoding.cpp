#include "TextDecoding.h"

#include <QRegularExpression>
#include <QTest>

class TestTextDecoding : public QObject
{
    Q_OBJECT

private slots:
    void decodeCharRefs_data();
    void decodeCharRefs();
    void convertPubDate_data();
    void convertPubDate();
    void newGuidStringHasTheRegistryShape();
};

void TestTextDecoding::decodeCharRefs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("ampersands") << "A &#38;&#38; B" << true << "A && B";
    QTest::newRow("adjacent-letters") << "&#65;&#66;" << true << "AB";
    QTest::newRow("no-reference-unchanged") << "Tom & Jerry; #1" << true << "Tom & Jerry; #1";
    QTest::newRow("polish-letter-is-a-code-point") << "Pi&#261;tek" << true << "Piątek";
    QTest::newRow("code-above-255-is-a-code-point") << "&#8364;5" << true << "€5";
    // 128512 lies above 65535, so the QString must hold it as a surrogate pair, two UTF-16 units
    // for the one character.
    QTest::newRow("supplementary-plane") << "&#128512;!" << true << QString::fromUtf8("😀!");
    // The first reference yields an ampersand that forms a new reference with the text after it. A
    // second pass would turn the result into A.
    QTest::newRow("inserted-text-is-not-decoded-again") << "&#38;#65;" << true << "&#65;";
    QTest::newRow("tab-is-a-character") << "a&#9;b" << true << "a\tb";
    // The valid first reference does not survive: one bad reference makes the whole call return no
    // value.
    QTest::newRow("hexadecimal-fails-whole-call") << "&#65; &#x26;" << false << QString();
    QTest::newRow("missing-semicolon-fails") << "A &#38 B" << false << QString();
    QTest::newRow("empty-number-fails") << "&#;" << false << QString();
    QTest::newRow("sign-fails") << "&#-5;" << false << QString();
    QTest::newRow("zero-fails") << "a&#0;b" << false << QString();
    QTest::newRow("control-character-fails") << "a&#1;b" << false << QString();
    QTest::newRow("surrogate-fails") << "&#55357;" << false << QString();
    // 1114112 is 0x110000, one past the last Unicode code point.
    QTest::newRow("beyond-unicode-fails") << "&#1114112;" << false << QString();
    QTest::newRow("overflowing-number-fails") << "&#99999999999999999999999;" << false << QString();
}

void TestTextDecoding::decodeCharRefs()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, decoded);
    const std::optional<QString> result = DecodeCharRefs(text);
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(*result, decoded);
}

void TestTextDecoding::convertPubDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");

    QTest::newRow("rfc-822") << "Tue, 10 Jun 2003 04:00:00 GMT"
                             << "2003-06-10";
    QTest::newRow("one-digit-day-gets-zero") << "Wed, 2 Jul 2003 08:30:00 +0200"
                                             << "2003-07-02";
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        QTest::addRow("month-%s", months[i])
            << QStringLiteral("Sun, 31 %1 2000 23:59:59 GMT").arg(QLatin1String(months[i]))
            << QStringLiteral("2000-%1-31").arg(i + 1, 2, 10, QLatin1Char('0'));
    }
    QTest::newRow("unknown-month-kept") << "Tue, 10 June 2003 04:00:00 GMT"
                                        << "2003-June-10";
    QTest::newRow("month-compared-with-case") << "Tue, 10 JUN 2003 04:00:00 GMT"
                                              << "2003-JUN-10";
    QTest::newRow("double-space-encloses-empty-piece") << "Tue,  10 Jun 2003 04:00:00"
                                                       << "Jun-10-";
    QTest::newRow("year-without-closing-space-is-empty") << "Tue, 10 Jun 2003"
                                                         << "-06-10";
    QTest::newRow("iso-8601-utc") << "2003-06-10T04:00:00Z"
                                  << "2003-06-10";
    QTest::newRow("iso-8601-offset-keeps-the-date-as-written") << "2025-05-29T23:30:00-05:00"
                                                               << "2025-05-29";
    QTest::newRow("iso-8601-offset-without-colon") << "2025-05-29T00:30:00+0200"
                                                   << "2025-05-29";
    QTest::newRow("iso-8601-fraction") << "2025-05-29T14:00:00.123456Z"
                                       << "2025-05-29";
    QTest::newRow("iso-8601-minutes-only") << "2025-05-29T14:00Z"
                                           << "2025-05-29";
    QTest::newRow("rfc-3339-space-and-lower-case") << " 2025-05-29 14:00:00z\n"
                                                   << "2025-05-29";
    QTest::newRow("iso-8601-date-alone") << "2025-05-29"
                                         << "2025-05-29";
    QTest::newRow("iso-month-out-of-range-is-cut-as-before") << "2025-13-01T00:00:00Z"
                                                             << "--";
    QTest::newRow("iso-with-trailing-text-is-cut-as-before") << "2025-05-29T14:00:00Z and more"
                                                             << "--and";
    QTest::newRow("no-spaces") << "20030610"
                               << "--";
    QTest::newRow("empty") << ""
                           << "--";
}

void TestTextDecoding::convertPubDate()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    QCOMPARE(ConvertPubDate(text), date);
}

void TestTextDecoding::newGuidStringHasTheRegistryShape()
{
    static const QRegularExpression shape(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString first = NewGuidString();
    const QString second = NewGuidString();
    // 32 hexadecimal digits, four hyphens and two braces make 38.
    QCOMPARE(first.size(), 38);
    QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
    QVERIFY2(shape.match(second).hasMatch(), qPrintable(second));
    QVERIFY(first != second);
}

QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"
