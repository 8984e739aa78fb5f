/*
 * Feeds RTF snippets to parseRtf and compares the result, flattened by describe() into one
 * marked-up string, with what a row expects. The rows of snippets_data() drive snippets(), while
 * two further tests build input too large for a row. Paragraph spacing, which describe() leaves
 * out, is checked in fillsTextDocument(), where the parsed text goes on through fillTextDocument
 * into a QTextDocument.
 */
#include "RtfReader.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Paragraphs joined by "|"; a run in a format other than the default is marked: *bold*, /italic/,
// _underline_, and [n] for a font size of n half points other than 24.
QString describe(const RtfDocument& doc)
{
    QStringList paragraphs;
    for (const RtfParagraph& paragraph : doc.paragraphs) {
        QString text;
        for (const RtfRun& run : paragraph.runs) {
            QString piece = run.text;
            if (run.underline)
                piece = '_' + piece + '_';
            if (run.italic)
                piece = '/' + piece + '/';
            if (run.bold)
                piece = '*' + piece + '*';
            if (run.halfPoints != 24)
                piece = QStringLiteral("[%1]").arg(run.halfPoints) + piece;
            text += piece;
        }
        paragraphs.append(text);
    }
    return paragraphs.join('|');
}

} // namespace

// The licence file's reader: what a word processor writes, and what broken files do to it.
class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name: snippets() runs once for each row that snippets_data() adds.
    void snippets_data();
    void snippets();
    void hugePictureGroupIsSkipped();
    void deepNestingEnds();
    void fillsTextDocument();
};

void TestRtfReader::snippets_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain-paragraphs") << QByteArray("{\\rtf1\\ansi Ala\\par ma kota\\par}") << "Ala|ma kota";
    QTest::newRow("last-paragraph-without-par") << QByteArray("{\\rtf1 a\\par b}") << "a|b";
    QTest::newRow("file-line-ends-are-no-text") << QByteArray("{\\rtf1 Ala\r\n ma\nkota}") << "Ala makota";
    // One space after a control word ends the word and is no text. Hence the double spaces: the
    // second one is what shows.
    QTest::newRow("bold-italic-underline")
        << QByteArray("{\\rtf1 n \\b b\\b0  \\i i\\i0  \\ul u\\ulnone  \\ul v\\ul0 .}") << "n *b* /i/ _u_ _v_.";
    // A closing brace brings back the format from before its opening brace: d is bold again but
    // not italic, and e is plain.
    QTest::newRow("group-restores-format") << QByteArray("{\\rtf1 a{\\b b{\\i c}d}e}") << "a*b**/c/**d*e";
    QTest::newRow("plain-resets") << QByteArray("{\\rtf1\\b\\i a\\plain b}") << "*/a/*b";
    QTest::newRow("font-size") << QByteArray("{\\rtf1\\fs32 duzy\\fs20 maly}") << "[32]duzy[20]maly";
    QTest::newRow("hex-in-cp1250") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 za\\'bf\\'f3\\'b3\\'e6}")
                                   << QString::fromUtf8("zażółć");
    QTest::newRow("hex-in-default-cp1252") << QByteArray("{\\rtf1\\ansi caf\\'e9}") << QString::fromUtf8("café");
    QTest::newRow("raw-8-bit-in-code-page") << QByteArray("{\\rtf1\\ansicpg1250 \xb9}") << QString::fromUtf8("ą");
    QTest::newRow("unicode-skips-fallback")
        << QByteArray("{\\rtf1\\uc1 \\u321?\\u243\\'f3d\\u378z}") << QString::fromUtf8("Łódź");
    // The parameter is a signed 16-bit number: -3913 + 65536 = 61623, which is 0xF0B7.
    QTest::newRow("unicode-negative") << QByteArray("{\\rtf1 \\u-3913?}") << QString(QChar(0xF0B7));
    QTest::newRow("uc0-skips-nothing") << QByteArray("{\\rtf1\\uc0 \\u322 x}") << QString::fromUtf8("łx");
    QTest::newRow("uc2-skips-two") << QByteArray("{\\rtf1\\uc2 \\u322\\'b3\\'b3x}") << QString::fromUtf8("łx");
    // Three fallback characters are due, but the group ends first, so a and b are kept.
    QTest::newRow("brace-ends-fallback") << QByteArray("{\\rtf1\\uc3 {\\u322}ab}") << QString::fromUtf8("łab");
    QTest::newRow("escaped-symbols") << QByteArray("{\\rtf1 \\{a\\}\\\\ b\\~c\\tab d\\line e}")
                                     << QString::fromUtf8("{a}\\ b\u00a0c\td\u2028e");
    QTest::newRow("tables-are-skipped") << QByteArray(
                                               "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                                               "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}tekst}")
                                        << "tekst";
    QTest::newRow("optional-destination-skipped")
        << QByteArray("{\\rtf1 a{\\*\\generator Writer 1.0;}{\\*\\unknown{x}y}b}") << "ab";
    QTest::newRow("picture-skipped") << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}b}") << "ab";
    // The 4 bytes after the space are }{\}; read as RTF they would upset the brace count, so they
    // have to be skipped by number.
    QTest::newRow("binary-data-skipped") << QByteArray("{\\rtf1 a{\\pict\\bin4 }{\\}}b}") << "ab";
    QTest::newRow("field-result-shown") << QByteArray(
                                               "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}")
                                        << "link";
    QTest::newRow("unknown-words-ignored") << QByteArray("{\\rtf1\\viewkind4\\sa120 a\\qj b}") << "ab";

    // Broken input reads as far as it makes sense.
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("not-rtf-at-all") << QByteArray("plain text") << "plain text";
    QTest::newRow("unbalanced-open") << QByteArray("{\\rtf1 {\\b a {{{") << "*a *";
    QTest::newRow("unbalanced-close") << QByteArray("{\\rtf1 a}}}\\b b}") << "a*b*";
    QTest::newRow("truncated-hex-escape") << QByteArray("{\\rtf1 a\\'4") << "a";
    QTest::newRow("hex-escape-at-end") << QByteArray("{\\rtf1 a\\'") << "a";
    // Only the escape itself is dropped; the two characters that aren't hex digits stay as text.
    QTest::newRow("bad-hex-escape") << QByteArray("{\\rtf1 a\\'zzb}") << "azzb";
    QTest::newRow("backslash-at-end") << QByteArray("{\\rtf1 a\\") << "a";
    QTest::newRow("word-at-end") << QByteArray("{\\rtf1 a\\b") << "a";
    QTest::newRow("huge-parameter") << QByteArray("{\\rtf1\\fs99999999999999999999 a\\u99999999999 b}")
                                    << "[400]a"; // the code is no character, the b its fallback
    QTest::newRow("huge-binary-count") << QByteArray("{\\rtf1 a\\bin99999999999 xyz}") << "a";
    QTest::newRow("negative-binary-count") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";
    QTest::newRow("truncated-unicode") << QByteArray("{\\rtf1 a\\u") << "a";
    // The length is given because a C string would end at the NUL; 10 bytes reach up to the b.
    QTest::newRow("nul-bytes") << QByteArray("{\\rtf1 a\0b}", 10) << QString::fromUtf8("a\0b", 3);
}

void TestRtfReader::snippets()
{
    QFETCH(QByteArray, rtf);
    QTEST(describe(parseRtf(rtf)), "expected");
}

void TestRtfReader::hugePictureGroupIsSkipped()
{
    QByteArray rtf = "{\\rtf1\\ansi przed{\\pict\\pngblip ";
    rtf += QByteArray(10 * 1024 * 1024, 'a');
    rtf += "}po\\par}";
    QCOMPARE(describe(parseRtf(rtf)), QStringLiteral("przedpo"));

    // The same picture without its closing brace: nothing after it is text.
    rtf = "{\\rtf1 przed{\\pict ";
    rtf += QByteArray(10 * 1024 * 1024, '7');
    QCOMPARE(describe(parseRtf(rtf)), QStringLiteral("przed"));
}

void TestRtfReader::deepNestingEnds()
{
    QByteArray rtf = "{\\rtf1 a";
    // The x sits inside a million groups and is dropped. The b after them must still come out, and
    // in plain format, which shows that the depth was counted back down.
    rtf += QByteArray(1000000, '{') + "\\b x" + QByteArray(1000000, '}') + "b}";
    // Past the depth limit text is dropped, and the braces still balance.
    QCOMPARE(describe(parseRtf(rtf)), QStringLiteral("ab"));
}

void TestRtfReader::fillsTextDocument()
{
    QTextDocument doc;
    doc.setPlainText("old");
    // The old text must go. \pard clears the spacing again, so the margin of 6 points (20 twips to
    // a point) belongs to the title alone.
    fillTextDocument(
        parseRtf("{\\rtf1\\ansicpg1250\\sa120 \\b\\fs28 Tytu\\'b3\\b0\\fs24\\par\\pard zwyk\\i \\'b3y\\par}"), doc);
    QCOMPARE(doc.blockCount(), 2);
    QCOMPARE(doc.toPlainText(), QString::fromUtf8("Tytuł\nzwykły"));
    const QTextBlock title = doc.firstBlock();
    QCOMPARE(title.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(title.begin().fragment().charFormat().fontPointSize(), 14.0);
    QCOMPARE(title.blockFormat().bottomMargin(), 6.0); // 120 twips
    QCOMPARE(title.next().blockFormat().bottomMargin(), 0.0);
    // A fragment is a stretch of text in one format, so turning on italics inside the word splits
    // it in two.
    QTextBlock::iterator body = title.next().begin();
    QCOMPARE(body.fragment().text(), QStringLiteral("zwyk"));
    QVERIFY(!body.fragment().charFormat().fontItalic());
    ++body;
    QCOMPARE(body.fragment().text(), QString::fromUtf8("ły"));
    QVERIFY(body.fragment().charFormat().fontItalic());
    QCOMPARE(body.fragment().charFormat().fontWeight(), int(QFont::Normal));
}

// The Q_OBJECT class is declared in this .cpp, so its moc code has to be included below for it to
// link.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
