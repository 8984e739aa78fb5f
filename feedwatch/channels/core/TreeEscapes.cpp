/*
 * Converts values between plain text and the marker form of the channel tree file, and escapes
 * text for XML content. The address pair handles both "&" and "?", the text pair only "&", so a
 * value must be read back with the partner of the function that wrote it. xmlText is independent
 * of the markers and works through the string one character at a time.
 */
#include "TreeEscapes.h"

namespace escapes {

namespace {
const QString amp = QStringLiteral("&");
const QString ampMarker = QStringLiteral("|amp|");
const QString quest = QStringLiteral("?");
const QString questMarker = QStringLiteral("|quest|");
} // namespace

QString addressEscape(const QString& value)
{
    // replace changes the string it is called on, hence the copy. "a?b=1&c=2" becomes
    // "a|quest|b=1|amp|c=2".
    QString result = value;
    return result.replace(amp, ampMarker).replace(quest, questMarker);
}

QString addressUnescape(const QString& value)
{
    QString result = value;
    return result.replace(ampMarker, amp).replace(questMarker, quest);
}

QString textEscape(const QString& value)
{
    QString result = value;
    return result.replace(amp, ampMarker);
}

QString textUnescape(const QString& value)
{
    QString result = value;
    return result.replace(ampMarker, amp);
}

QString xmlText(const QString& value)
{
    QString result;
    // An eighth of spare room for the longer references; the string still grows if that is too
    // little.
    result.reserve(value.size() + value.size() / 8);
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = value.at(i);
        const char16_t u = c.unicode();
        // A valid pair is copied whole and the index steps over its second half. A surrogate
        // without its partner goes on to the switch, where the range test drops it.
        if (c.isHighSurrogate() && i + 1 < size && value.at(i + 1).isLowSurrogate()) {
            result.append(c);
            result.append(value.at(++i));
            continue;
        }
        switch (u) {
        case u'&':
            result.append(QLatin1String("&amp;"));
            break;
        case u'<':
            result.append(QLatin1String("&lt;"));
            break;
        case u'>':
            result.append(QLatin1String("&gt;"));
            break;
        case u'\r':
            result.append(QLatin1String("&#13;"));
            break;
        default:
            // XML 1.0 Char: tab, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD (pairs handled above).
            if (u == u'\t' || u == u'\n' || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u <= 0xFFFD))
                result.append(c);
            break;
        }
    }
    return result;
}

} // namespace escapes
