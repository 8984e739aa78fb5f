#include "DateTimeText.h"

namespace {

// A day-zero value that older files wrote for "never".
const QDate dayZero(1899, 12, 30);

// True when the format's only year field has two digits ("yy" but no "yyyy"), outside quotes.
bool hasTwoDigitYearOnly(const QString& format)
{
    bool quoted = false;
    bool twoDigits = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (!quoted && c == u'y') {
            if (run >= 4)
                return false;
            twoDigits = twoDigits || run >= 2;
        }
        i += run;
    }
    return twoDigits;
}

} // namespace

DateTimeText::DateTimeText(const QLocale& locale)
    : m_locale(locale)
    , m_dateFormat(locale.dateFormat(QLocale::ShortFormat))
    , m_timeFormat(withoutZoneField(locale.timeFormat(QLocale::LongFormat)))
    , m_twoDigitYear(hasTwoDigitYearOnly(m_dateFormat))
{
}

QString DateTimeText::withoutZoneField(const QString& format)
{
    QString result;
    result.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            result.append(c);
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == u't')
            ++i;
        if (result.endsWith(u' ')) {
            result.chop(1);
        } else if (i + 1 < format.size() && format.at(i + 1) == u' ') {
            ++i;
        }
    }
    return result;
}

QString DateTimeText::toText(const QDateTime& value) const
{
    if (!value.isValid())
        return {};
    const QDateTime local = value.toLocalTime();
    const QTime time = local.time();
    QString text = m_locale.toString(local.date(), m_dateFormat);
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += u' ' + m_locale.toString(time, m_timeFormat);
    return text;
}

QDateTime DateTimeText::fromText(const QString& text) const
{
    if (text.isEmpty())
        return {};
    QDateTime value = m_locale.toDateTime(text, m_dateFormat + u' ' + m_timeFormat);
    if (!value.isValid()) {
        const QDate date = m_locale.toDate(text, m_dateFormat);
        if (!date.isValid())
            return {};
        value = QDateTime(date, QTime(0, 0));
    }
    // Two-digit years read as 1900-1999; take them in 1930-2029 as the Windows default does.
    if (m_twoDigitYear && value.date().year() < 1930)
        value = value.addYears(100);
    if (value.date() == dayZero && value.time() == QTime(0, 0))
        return {};
    return value;
}
