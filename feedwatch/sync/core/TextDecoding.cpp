/*
 * Turns texts found in feeds into the forms the store uses: character references into characters,
 * publication dates into year-month-day, and new GUIDs into upper-case text. The functions share
 * no state and can be called in any order. DecodeCharRefs() gives up on the first bad reference,
 * while ConvertPubDate() returns whatever parts it found.
 */
#include "TextDecoding.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

namespace {

// Characters an XML 1.0 document may contain: anything else would make the saved store unreadable.
bool isXmlCharacter(char32_t code)
{
    // The gaps leave out the surrogates, U+FFFE and U+FFFF, so "&#0;" and "&#55296;" both fail.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::optional<char32_t> decimalCode(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    char32_t code = 0;
    for (const QChar digit : digits) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return std::nullopt;
        // Testing the limit after each digit keeps the sum from overflowing: at most 1114111 * 10
        // + 9 = 11141119. Leading zeros do no harm, so "0065" gives 65.
        code = code * 10 + static_cast<char32_t>(digit.unicode() - '0');
        if (code > 0x10FFFF)
            return std::nullopt;
    }
    return code;
}

} // namespace

std::optional<QString> DecodeCharRefs(const QString& text)
{
    QString result = text;
    qsizetype position = result.indexOf(QLatin1String("&#"));
    while (position >= 0) {
        const qsizetype semicolon = result.indexOf(QLatin1Char(';'), position + 2);
        if (semicolon < 0)
            return std::nullopt;
        // In "A&#66;C" position is 1 and semicolon 5: two digits are read from index 3, then five
        // characters are replaced, giving "ABC".
        const std::optional<char32_t> code =
            decimalCode(QStringView(result).mid(position + 2, semicolon - position - 2));
        if (!code || !isXmlCharacter(*code))
            return std::nullopt;
        const QString character = QString::fromUcs4(&*code, 1);
        result.replace(position, semicolon - position + 1, character);
        // The search goes on after the inserted character, so "&#38;#65;" gives "&#65;".
        position = result.indexOf(QLatin1String("&#"), position + character.size());
    }
    return result;
}

QString ConvertPubDate(const QString& text)
{
    // ISO 8601 / RFC 3339, as many feeds write it: the date part as written, like the RFC 822 form.
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*([0-9]{4})-([0-9]{2})-([0-9]{2})"
        "(?:[Tt ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:[.,][0-9]+)?)?\\s*(?:[Zz]|[+-][0-9]{2}(?::?[0-9]{2})?)?)?\\s*$"));
    // A text of this shape whose month or day is out of range falls through to the cutting at
    // spaces.
    if (const QRegularExpressionMatch match = iso.match(text); match.hasMatch()) {
        const int month = match.capturedView(2).toInt();
        const int day = match.capturedView(3).toInt();
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31)
            return match.captured(1) + u'-' + match.captured(2) + u'-' + match.captured(3);
    }
    // Piece i is closed by space i; a piece without its closing space counts as empty.
    const QStringList pieces = text.split(QLatin1Char(' '));
    // "Tue, 10 Jun 2003" without a closing space has an empty year and gives "-06-10".
    const auto piece = [&](qsizetype index) { return index + 1 < pieces.size() ? pieces.at(index) : QString(); };
    QString day = piece(1);
    QString month = piece(2);
    const QString year = piece(3);

    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (month == QLatin1String(months[i])) {
            // "Jun" is at index 5 and becomes "06"; the comparison is case-sensitive, so "JUN"
            // stays.
            month = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    if (day.size() == 1)
        day.prepend(QLatin1Char('0'));
    return year + QLatin1Char('-') + month + QLatin1Char('-') + day;
}

QString NewGuidString()
{
    // QUuid writes lower-case hexadecimal; the braces are unaffected by toUpper().
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
