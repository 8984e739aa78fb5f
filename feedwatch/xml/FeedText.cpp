/*
 * Converts dates, text and links from other feed formats into forms that fit an RSS item. The
 * functions are independent of one another and keep no state between calls beyond constant tables
 * and a compiled pattern. Input that cannot be used as a date or web link gives an empty result
 * instead of an error, so callers test for emptiness.
 */
#include "FeedText.h"

#include "QuietXmlErrors.h"
#include "XmlDocument.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libxml/HTMLparser.h>

QString rfc822Date(const QString& iso)
{
    // Groups 1 to 3 are the date, 4 to 6 the time and 7 the zone. Fractions of a second are
    // matched but not captured, so they are dropped rather than rounded.
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?\s*(Z|z|[+-]\d{2}:?\d{2})?)?\s*$)"));
    const QRegularExpressionMatch match = form.match(iso);
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that did not take part are empty and convert to 0, so "2003-12-13" becomes "Sat, 13
    // Dec 2003 00:00:00 GMT". The pattern checks only digit counts; a month of 13 is turned away
    // by the validity test below.
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A time without a zone is taken as GMT; otherwise the colon goes, so "+01:00" becomes
    // "+0100".
    QString zone = match.captured(7);
    if (zone.isEmpty() || zone.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0)
        zone = QStringLiteral("GMT");
    else
        zone.remove(QLatin1Char(':'));
    return QStringLiteral("%1, %2 %3 %4 %5 %6")
        .arg(QLatin1String(days[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(time.toString(QStringLiteral("HH:mm:ss")), zone);
}

namespace {

struct HtmlDocFree
{
    void operator()(htmlDocPtr doc) const noexcept { xmlFreeDoc(doc); }
};

} // namespace

QString textOfHtml(const QString& html)
{
    if (html.trimmed().isEmpty())
        return {};
    QuietXmlErrors();
    // Wrapped so that a fragment of text alone still makes a body.
    const QByteArray utf8 = "<html><body>" + html.toUtf8() + "</body></html>";
    const std::unique_ptr<xmlDoc, HtmlDocFree> doc(
        htmlReadMemory(utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                       HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER));
    // If the parser returns no document, the input itself is used, markup included, with only its
    // white space tidied.
    QString text = doc ? xml::textContent(xmlDocGetRootElement(doc.get())) : html;
    return text.simplified();
}

namespace {

// Whether the character at i may stand in XML; width tells how many code units it takes.
bool xmlAllows(const QString& text, qsizetype i, int& width)
{
    const QChar c = text.at(i);
    width = 1;
    // A proper surrogate pair is one character above U+FFFF and is kept whole; a lone half falls
    // through to the ranges below, which leave out U+D800 to U+DFFF.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        width = 2;
        return true;
    }
    const char16_t u = c.unicode();
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) || (u >= 0xE000 && u <= 0xFFFD);
}

} // namespace

QString xmlSafe(const QString& text)
{
    // Nearly every text is clean: it is handed back as it is, without a copy.
    qsizetype i = 0;
    int width = 1;
    while (i < text.size() && xmlAllows(text, i, width))
        i += width;
    if (i == text.size())
        return text;
    // The loop goes on from the first forbidden character, at i. xmlAllows sets width before the
    // step uses it, so a pair is copied or skipped as a unit.
    QString safe = text.first(i);
    for (; i < text.size(); i += width) {
        if (xmlAllows(text, i, width))
            safe.append(text.constData() + i, width);
    }
    return safe;
}

QString htmlOfText(const QString& text)
{
    // Escaping comes first, or the break elements added below would be escaped too. CR LF is
    // reduced before a lone CR, so that a Windows line end gives one break, not two.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>\n"));
    return html;
}

QUrl webLink(const QUrl& base, const QString& reference)
{
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl url(trimmed);
    if (url.isRelative() && base.isValid())
        url = base.resolved(url);
    // The scheme is tested after resolving, since a relative reference takes its scheme from base.
    // With an empty base it stays relative, has no scheme and is dropped.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}
