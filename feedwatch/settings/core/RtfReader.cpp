/*
 * Turns rich-text bytes into paragraphs of formatted runs, and those into the blocks of a Qt text
 * document. The parser walks its input once, with the current format in m_state and saved copies
 * of the surrounding groups' formats in m_stack. Plain bytes wait in m_bytes and are flushed
 * before the format, the code page or the group changes, which gives text the format and decoding
 * in force where it stood. endParagraph moves finished runs into the result, which
 * fillTextDocument can then write out.
 */
#include "RtfReader.h"

#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <QStringList>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Groups nested deeper than this are counted instead of saved, so a long row of opening braces
// cannot grow the stack without end.
constexpr int kMaxDepth = 200;
constexpr int kDefaultHalfPoints = 24;

// What an opening brace saves and its closing brace restores. skip travels with the rest, so
// groups inside a skipped one are skipped too, and text shows again once the outer brace closes.
struct GroupState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = kDefaultHalfPoints;
    bool skip = false; // inside a destination whose text is not shown
    int uc = 1;        // fallback characters after \uN
    int spaceAfter = 0;
};

// Groups whose text is never part of the document.
bool isSkippedDestination(const QByteArray& word)
{
    static const std::array<const char*, 24> skipped = {"fonttbl",    "colortbl",
                                                        "stylesheet", "info",
                                                        "pict",       "object",
                                                        "header",     "footer",
                                                        "headerl",    "headerr",
                                                        "headerf",    "footerl",
                                                        "footerr",    "footerf",
                                                        "footnote",   "fldinst",
                                                        "themedata",  "colorschememapping",
                                                        "datastore",  "latentstyles",
                                                        "listtable",  "listoverridetable",
                                                        "rsidtbl",    "xmlnstbl"};
    return std::any_of(skipped.begin(), skipped.end(), [&](const char* name) { return word == name; });
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

class Parser
{
public:
    // The input is held by reference and must outlive the parser. Windows-1252 applies until
    // \ansicpg names another page.
    explicit Parser(const QByteArray& in)
        : m_in(in)
    {
        setCodePage(1252);
    }

    RtfDocument run()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos++);
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                break; // line ends of the file itself are not text
            default:
                m_groupStart = false;
                if (!consumeFallback())
                    addByte(c); // decoded in runs with the code page; ASCII is the same in all of them
                break;
            }
        }
        // Pending bytes are not runs yet, so they are flushed before the test. Text after the last
        // \par still makes a paragraph; input that ends with \par leaves no runs here and adds no
        // empty one.
        flushBytes();
        if (!m_paragraph.runs.isEmpty()) {
            m_paragraph.spaceAfter = m_state.spaceAfter;
            m_doc.paragraphs.append(m_paragraph);
        }
        return m_doc;
    }

private:
    // The state is saved but not reset, so a group starts with the format around it. With 200
    // entries on the stack the next brace only raises m_overflow, and further braces are counted
    // too until it is back at zero, which keeps closing braces paired with their opening ones.
    void openGroup()
    {
        flushBytes();
        m_fallback = 0;
        if (m_overflow > 0 || m_stack.size() >= kMaxDepth) {
            ++m_overflow; // too deep: counted only, its text skipped
            return;
        }
        m_stack.append(m_state);
        m_groupStart = true;
    }

    void closeGroup()
    {
        // Flushed before the state is restored, so in {\b x}y the x is written bold and only y
        // gets the outer format.
        flushBytes();
        m_fallback = 0;
        m_groupStart = false;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (!m_stack.isEmpty()) // a surplus closing brace is ignored
            m_state = m_stack.takeLast();
    }

    void controlSequence()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in.at(m_pos);
        if (std::isalpha(static_cast<unsigned char>(c))) {
            controlWord();
            return;
        }
        ++m_pos;
        // Read before it is cleared, because \* marks a destination only as the first thing in its
        // group.
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        if (c == '\'') {
            hexEscape();
            return;
        }
        if (c == '*') {
            if (groupStart)
                m_state.skip = true; // an optional destination: a reader that does not know it skips it
            return;
        }
        if (consumeFallback())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            addText(QString(QLatin1Char(c)));
            break;
        case '~':
            addText(QString(QChar(0x00A0)));
            break;
        case '_':
            addText(QString(QChar(0x2011)));
            break;
        case '\r':
        case '\n':
            endParagraph();
            break;
        default:
            break; // \- optional hyphen and unknown symbols show nothing
        }
    }

    void hexEscape()
    {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_in.size() && isHex(m_in.at(m_pos))) {
            // \'b9 gives 11 * 16 + 9 = 185, one byte in the document's code page. It is decoded
            // later together with its neighbours, so a character of several bytes stays whole.
            value = value * 16 + hexValue(m_in.at(m_pos++));
            ++digits;
        }
        if (digits < 2)
            return; // a truncated escape stands for nothing
        if (consumeFallback())
            return;
        addByte(static_cast<char>(value));
    }

    void controlWord()
    {
        QByteArray word;
        // Letters past the 32nd are read but not kept, so an overlong word does not spill into the
        // text, and at that length it matches no known word.
        while (m_pos < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in.at(m_pos)))) {
            if (word.size() < 32)
                word.append(m_in.at(m_pos));
            ++m_pos;
        }
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        if (m_pos < m_in.size() && m_in.at(m_pos) == '-' && m_pos + 1 < m_in.size() &&
            std::isdigit(static_cast<unsigned char>(m_in.at(m_pos + 1)))) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in.at(m_pos)))) {
            // The cap keeps param below 10^12, far from overflow, while further digits are still
            // consumed. The clamp below then fits it into an int.
            if (param < 100000000000LL)
                param = param * 10 + (m_in.at(m_pos) - '0');
            hasParam = true;
            ++m_pos;
        }
        if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
            ++m_pos; // the delimiting space belongs to the word
        const int value = static_cast<int>(std::clamp<qint64>(negative ? -param : param, -2147483647LL, 2147483647LL));
        m_groupStart = false;
        applyWord(word, hasParam, value);
    }

    void applyWord(const QByteArray& word, bool hasParam, int value)
    {
        // Handled before the fallback is counted, so the raw bytes are jumped whatever is pending.
        // min keeps the position inside the input when the count exceeds what is left.
        if (word == "bin") {
            // Raw bytes follow; they are never text.
            const qsizetype count = hasParam && value > 0 ? value : 0;
            m_pos = std::min(m_in.size(), m_pos + count);
            return;
        }
        if (word == "u") {
            if (!hasParam)
                return;
            flushBytes();
            if (consumeFallback())
                return;
            const int code = value < 0 ? value + 65536 : value;
            if (code >= 0 && code <= 0xFFFF && !m_state.skip)
                addText(QString(QChar(static_cast<char16_t>(code))));
            m_fallback = m_state.uc;
            return;
        }
        if (consumeFallback())
            return;
        if (isSkippedDestination(word)) {
            m_state.skip = true;
            return;
        }
        flushBytes();
        const bool on = !hasParam || value != 0;
        // \row ends a paragraph and \cell gives a tab, so a table reads as tab-separated lines.
        if (word == "par" || word == "row")
            endParagraph();
        else if (word == "line")
            addText(QString(QChar::LineSeparator));
        else if (word == "tab" || word == "cell")
            addText(QStringLiteral("\t"));
        else if (word == "b")
            m_state.bold = on;
        else if (word == "i")
            m_state.italic = on;
        else if (word == "ul")
            m_state.underline = on;
        else if (word == "ulnone")
            m_state.underline = false;
        else if (word == "fs")
            m_state.halfPoints = hasParam ? std::clamp(value, 2, 400) : kDefaultHalfPoints;
        else if (word == "plain") {
            m_state.bold = m_state.italic = m_state.underline = false;
            m_state.halfPoints = kDefaultHalfPoints;
        } else if (word == "sa")
            m_state.spaceAfter = std::clamp(hasParam ? value : 0, 0, 1440);
        else if (word == "pard")
            m_state.spaceAfter = 0;
        else if (word == "uc")
            m_state.uc = std::clamp(hasParam ? value : 1, 0, 16);
        else if (word == "ansicpg" && hasParam)
            setCodePage(value);
        else if (word == "emdash")
            addText(QString(QChar(0x2014)));
        else if (word == "endash")
            addText(QString(QChar(0x2013)));
        else if (word == "bullet")
            addText(QString(QChar(0x2022)));
        else if (word == "lquote")
            addText(QString(QChar(0x2018)));
        else if (word == "rquote")
            addText(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            addText(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            addText(QString(QChar(0x201D)));
    }

    // After \uN, the next characters (plain, \'xx or a control word) are the fallback for readers
    // without Unicode; a group's brace ends them.
    bool consumeFallback()
    {
        if (m_fallback <= 0)
            return false;
        --m_fallback;
        return true;
    }

    void setCodePage(int codePage)
    {
        // Bytes read so far belong to the old page. 1250 becomes the name windows-1250; a page the
        // decoder does not know falls back to Windows-1252 and then to Latin-1.
        flushBytes();
        const QByteArray name =
            codePage == 65001 ? QByteArray("UTF-8") : QByteArray("windows-") + QByteArray::number(codePage);
        m_decoder = QStringDecoder(name.constData());
        if (!m_decoder.isValid())
            m_decoder = QStringDecoder("windows-1252");
        if (!m_decoder.isValid())
            m_decoder = QStringDecoder(QStringDecoder::Latin1);
    }

    void addByte(char byte)
    {
        if (!m_state.skip && m_overflow == 0)
            m_bytes.append(byte);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QString text = m_decoder(m_bytes);
        m_bytes.clear();
        appendRun(text);
    }

    void addText(const QString& text)
    {
        if (m_state.skip || m_overflow > 0)
            return;
        // The pending bytes came before this text, so they go out first to keep the order.
        flushBytes();
        appendRun(text);
    }

    void appendRun(const QString& text)
    {
        RtfRun run;
        run.bold = m_state.bold;
        run.italic = m_state.italic;
        run.underline = m_state.underline;
        run.halfPoints = m_state.halfPoints;
        // Text in the format of the last run joins it, so flushes caused by braces or unknown
        // words do not split a run.
        if (!m_paragraph.runs.isEmpty() && m_paragraph.runs.last().sameFormat(run)) {
            m_paragraph.runs.last().text += text;
            return;
        }
        run.text = text;
        m_paragraph.runs.append(run);
    }

    // Only the paragraph is reset: bold, size and space after carry over into the next one until
    // the file changes them. Two \par in a row give a paragraph without runs, which shows as a
    // blank line.
    void endParagraph()
    {
        if (m_state.skip || m_overflow > 0)
            return;
        flushBytes();
        m_paragraph.spaceAfter = m_state.spaceAfter;
        m_doc.paragraphs.append(m_paragraph);
        m_paragraph = RtfParagraph();
    }

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QList<GroupState> m_stack;
    GroupState m_state;
    int m_overflow = 0;
    int m_fallback = 0;
    bool m_groupStart = false;
    QStringDecoder m_decoder;
    QByteArray m_bytes;
    RtfParagraph m_paragraph;
    RtfDocument m_doc;
};

} // namespace

QString RtfParagraph::text() const
{
    QString text;
    for (const RtfRun& run : runs)
        text += run.text;
    return text;
}

QString RtfDocument::plainText() const
{
    QStringList lines;
    for (const RtfParagraph& paragraph : paragraphs)
        lines.append(paragraph.text());
    return lines.join(QLatin1Char('\n'));
}

RtfDocument parseRtf(const QByteArray& rtf)
{
    return Parser(rtf).run();
}

void fillTextDocument(const RtfDocument& rtf, QTextDocument& document)
{
    document.clear();
    QTextCursor cursor(&document);
    bool first = true;
    for (const RtfParagraph& paragraph : rtf.paragraphs) {
        QTextBlockFormat block;
        block.setBottomMargin(paragraph.spaceAfter / 20.0); // twips to points
        // A cleared document still holds one empty block. The first paragraph takes it over;
        // inserting a block for it would leave a blank line at the top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RtfRun& run : paragraph.runs) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            // Dividing by 2.0 keeps half sizes: 21 gives 10.5 points.
            format.setFontPointSize(run.halfPoints / 2.0);
            cursor.insertText(run.text, format);
        }
    }
}
