#include "IniFile.h"

#include "SaveFileCommit.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

#include <optional>

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");
const QByteArray crlf("\r\n");

// One line of the file: its text without the line end, and the line end as it stood
// ("\r\n", "\n", or empty for a last line without one), so untouched lines go back unchanged.
struct Line
{
    QByteArray text;
    QByteArray end;
};

// The whole file as lines. serialize() undoes parseDocument() exactly, so an unchanged Document
// gives back the same bytes.
struct Document
{
    bool bom = false;
    QList<Line> lines;
};

enum class Kind { Other, Section, Key };

struct ParsedLine
{
    Kind kind = Kind::Other;
    QByteArray name;  // section or key name, trimmed
    QByteArray value; // key value, trimmed
};

// Sorts one line without changing it. Blank lines and lines without a usable name stay Kind::Other
// and are only carried along.
ParsedLine parseLine(const QByteArray& text)
{
    ParsedLine parsed;
    if (text.size() > IniFile::maxLineLength)
        return parsed; // kept as it stands, never read as a section or key
    const QByteArray line = text.trimmed();
    if (line.startsWith('[')) {
        const qsizetype close = line.indexOf(']');
        // A '[' without a closing ']' makes no section, but the line may still be a key: "[a=1" is
        // read as the key "[a".
        if (close > 0) {
            parsed.kind = Kind::Section;
            parsed.name = line.mid(1, close - 1).trimmed();
            return parsed;
        }
    }
    // The first '=' divides the line, so " Name = a=b " gives the name "Name" and the value "a=b".
    // A line that starts with '=' has no name and is no key.
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) {
        parsed.name = line.left(equals).trimmed();
        if (!parsed.name.isEmpty()) {
            parsed.kind = Kind::Key;
            parsed.value = line.mid(equals + 1).trimmed();
        }
    }
    return parsed;
}

// parseLine() has already trimmed the stored name, so only the wanted one is trimmed here.
bool sameName(const QByteArray& stored, const QString& wanted)
{
    return QString::fromUtf8(stored).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

// Splits at '\n' and counts a '\r' right before it as part of the line end; a '\r' elsewhere stays
// in the text. "a\r\nb" gives "a" with CR LF and "b" with an empty end.
Document parseDocument(QByteArray data)
{
    Document doc;
    if (data.startsWith(utf8Bom)) {
        doc.bom = true;
        data.remove(0, utf8Bom.size());
    }
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype newline = data.indexOf('\n', start);
        if (newline < 0) {
            doc.lines.append({data.mid(start), QByteArray()});
            break;
        }
        Line line;
        if (newline > start && data.at(newline - 1) == '\r') {
            line.text = data.mid(start, newline - 1 - start);
            line.end = crlf;
        } else {
            line.text = data.mid(start, newline - start);
            line.end = QByteArray("\n");
        }
        doc.lines.append(line);
        start = newline + 1;
    }
    return doc;
}

QByteArray serialize(const Document& doc)
{
    QByteArray out;
    if (doc.bom)
        out += utf8Bom;
    for (const Line& line : doc.lines)
        out += line.text + line.end;
    return out;
}

// The first line end of the file decides; a file without one gets the Windows style.
QByteArray lineEndOf(const Document& doc)
{
    for (const Line& line : doc.lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return crlf;
}

// An index of -1 means not found. key and lastKey can be set only after section is.
struct Location
{
    qsizetype section = -1; // index of the section's header line
    qsizetype key = -1;     // index of the key's line
    qsizetype lastKey = -1; // index of the section's last key line
};

// The first section of that name and the first key of that name in it, as Windows finds them.
Location locate(const Document& doc, const QString& section, const QString& key)
{
    Location where;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const ParsedLine parsed = parseLine(doc.lines.at(i).text);
        if (parsed.kind == Kind::Section) {
            // The next header ends the search, so a later section of the same name is not looked
            // into.
            if (where.section >= 0)
                break;
            if (sameName(parsed.name, section))
                where.section = i;
        } else if (parsed.kind == Kind::Key && where.section >= 0) {
            where.lastKey = i;
            // The first match is kept, but the loop runs on to find the section's last key line.
            if (where.key < 0 && sameName(parsed.name, key))
                where.key = i;
        }
    }
    return where;
}

std::optional<QByteArray> readFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > IniFile::maxFileSize)
        return std::nullopt;
    // The read has its own cap, so a file that grows after the size check still brings in no more
    // than maxFileSize bytes.
    return file.read(IniFile::maxFileSize);
}

// A value as Windows hands it back: quotation marks around the whole value dropped, then
// cut to the size of its buffer (without splitting a surrogate pair).
QString valueText(const QByteArray& raw)
{
    QByteArray bytes = raw;
    // The marks go only as a pair: "" becomes the empty string, while a single mark is too short
    // and stays as text.
    if (bytes.size() >= 2 && bytes.startsWith('"') && bytes.endsWith('"'))
        bytes = bytes.mid(1, bytes.size() - 2);
    // A value may begin with U+FEFF: it is text there, not a byte-order mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // The limit counts UTF-16 units. If the 2047th is the first half of a pair it is dropped as
    // well, leaving 2046.
    if (text.size() > IniFile::maxValueLength) {
        text.truncate(IniFile::maxValueLength);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// An unreadable file, a missing section and a missing key all give nullopt; a key with an empty
// value gives an empty string, which keeps the caller's default out.
std::optional<QString> findValue(const QString& path, const QString& section, const QString& key)
{
    const std::optional<QByteArray> data = readFileBytes(path);
    if (!data)
        return std::nullopt;
    const Document doc = parseDocument(*data);
    const Location where = locate(doc, section, key);
    if (where.key < 0)
        return std::nullopt;
    return valueText(parseLine(doc.lines.at(where.key).text).value);
}

// The value as it goes into its line: one the reader would take out of quotation marks (it stands
// in them, spaces aside) goes into a pair of its own, so that it reads back whole.
QByteArray storedValue(const QString& value)
{
    const QString inner = value.trimmed();
    const QByteArray bytes = value.toUtf8();
    if (inner.size() >= 2 && inner.startsWith(QLatin1Char('"')) && inner.endsWith(QLatin1Char('"')))
        return '"' + bytes + '"';
    return bytes;
}

// A zero character is refused along with the line breaks.
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(u'\0'));
}

// Serves both bases: 'a' gives 10, which parseInteger() rejects when the base is 10.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

IniFile::IniFile(const QString& path)
    : m_path(path)
{
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return findValue(m_path, section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const std::optional<QString> text = findValue(m_path, section, key);
    int value = 0;
    return text && parseInteger(*text, &value) ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default travels as 1 or 0, so text that is no integer, such as "true", gives
    // defaultValue back.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::parseInteger(const QString& text, int* value)
{
    QStringView digits(text);
    int base = 10;
    bool negative = false;
    // A prefix and a sign exclude each other: "-$10" goes the decimal way and fails at '$'. "0x"
    // without digits is too short for the prefix and fails at 'x'.
    if (digits.startsWith(QLatin1Char('$'))) {
        base = 16;
        digits = digits.mid(1);
    } else if (digits.size() > 2 && digits.at(0) == QLatin1Char('0') &&
               (digits.at(1) == QLatin1Char('x') || digits.at(1) == QLatin1Char('X'))) {
        base = 16;
        digits = digits.mid(2);
    } else if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
        negative = digits.at(0) == QLatin1Char('-');
        digits = digits.mid(1);
    }
    // A lone "$", "+" or "-" ends here.
    if (digits.isEmpty())
        return false;

    // Hexadecimal covers all 32 bits ($FFFFFFFF is -1); decimal must fit an int.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 accumulated = 0;
    for (const QChar c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0 || digit >= base)
            return false;
        // Testing the limit after each digit keeps the sum within 64 bits however long the text
        // is: it is at most 0xFFFFFFFF * 16 + 15 before the test.
        accumulated = accumulated * base + digit;
        if (accumulated > limit)
            return false;
    }
    // Negating in 64 bits lets "-2147483648" through, whose magnitude does not fit an int. *value
    // is written only on success.
    if (base == 16)
        *value = static_cast<int>(static_cast<quint32>(accumulated));
    else
        *value = static_cast<int>(negative ? -static_cast<qint64>(accumulated) : static_cast<qint64>(accumulated));
    return true;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    m_lastError.clear();
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || sectionName.contains(QLatin1Char(']')) || hasLineBreak(sectionName)) {
        m_lastError = QStringLiteral("Nieprawidłowa nazwa sekcji: %1").arg(section);
        return false;
    }
    if (keyName.isEmpty() || keyName.contains(QLatin1Char('=')) || keyName.startsWith(QLatin1Char('[')) ||
        hasLineBreak(keyName)) {
        m_lastError = QStringLiteral("Nieprawidłowa nazwa klucza: %1").arg(key);
        return false;
    }
    if (hasLineBreak(value)) {
        m_lastError = QStringLiteral("Wartość klucza %1 zawiera znak końca wiersza").arg(keyName);
        return false;
    }

    Document doc;
    if (QFileInfo::exists(m_path)) {
        const std::optional<QByteArray> data = readFileBytes(m_path);
        if (!data) {
            m_lastError = QFileInfo(m_path).size() > maxFileSize
                              ? QStringLiteral("Plik %1 jest zbyt duży (ponad %2 bajtów)")
                                    .arg(m_path, QString::number(maxFileSize))
                              : QStringLiteral("Nie można odczytać pliku %1").arg(m_path);
            return false;
        }
        doc = parseDocument(*data);
    }

    const QByteArray lineEnd = lineEndOf(doc);
    const Location where = locate(doc, sectionName, keyName);
    if (where.key >= 0) {
        Line& line = doc.lines[where.key];
        line.text = parseLine(line.text).name + '=' + storedValue(value);
    } else {
        QList<Line> added;
        qsizetype at = doc.lines.size();
        if (where.section >= 0)
            at = (where.lastKey >= 0 ? where.lastKey : where.section) + 1;
        else
            added.append({'[' + sectionName.toUtf8() + ']', lineEnd});
        added.append({keyName.toUtf8() + '=' + storedValue(value), lineEnd});
        if (at > 0 && doc.lines.at(at - 1).end.isEmpty())
            doc.lines[at - 1].end = lineEnd;
        for (qsizetype i = 0; i < added.size(); ++i)
            doc.lines.insert(at + i, added.at(i));
    }

    return SaveBytesToFile(m_path, serialize(doc), &m_lastError);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
