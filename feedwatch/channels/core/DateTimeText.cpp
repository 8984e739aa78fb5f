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

// "2024-03-05T14:07:09", with a space for the T, a zone or the date alone; in local time.
QDateTime isoDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    QDateTime value = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(QString(trimmed).replace(u' ', u'T'), Qt::ISODate);
    if (!value.isValid())
        value = QDateTime(QDate::fromString(trimmed, Qt::ISODate), QTime(0, 0));
    return value.isValid() ? value.toLocalTime() : QDateTime();
}

} // namespace

DateTimeText::DateTimeText(const QLocale& locale)
    : m_locale(locale)
    , m_dateFormat(locale.dateFormat(QLocale::ShortFormat))
    , m_timeFormat(withoutZoneField(locale.timeFormat(QLocale::LongFormat)))
    , m_twoDigitYear(hasTwoDigitYearOnly(m_dateFormat))
    , m_timeSpaces(int(locale.toString(QTime(12, 34, 56), m_timeFormat).count(u' ')))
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

QDate DateTimeText::readDate(const QString& text) const
{
    QDate date = m_locale.toDate(text, m_dateFormat);
    // Two-digit years read as 1900-1999; take them in 1930-2029 as the Windows default does.
    if (m_twoDigitYear && date.isValid() && date.year() < 1930)
        date = date.addYears(100);
    return date;
}

QDateTime DateTimeText::fromText(const QString& text) const
{
    if (text.isEmpty())
        return {};
    if (const QDateTime own = readOwn(text); own.isValid())
        return own;
    // A file keeps the text of the regional settings it was written under; after a change of
    // them the date is still the file's. Years before 1930 are no reading of a real date.
    const auto plausible = [](const QDateTime& value) { return value.isValid() && value.date().year() >= 1930; };
    static const DateTimeText cLocale(QLocale::c());
    if (const QDateTime value = cLocale.readOwn(text); plausible(value))
        return value;
    if (const QDateTime value = isoDateTime(text); plausible(value))
        return value;
    static const QList<DateTimeText> regions{DateTimeText(QLocale(QLocale::Polish, QLocale::Poland)),
                                             DateTimeText(QLocale(QLocale::English, QLocale::UnitedStates)),
                                             DateTimeText(QLocale(QLocale::English, QLocale::UnitedKingdom)),
                                             DateTimeText(QLocale(QLocale::German, QLocale::Germany))};
    for (const DateTimeText& region : regions) {
        if (const QDateTime value = region.readOwn(text); plausible(value))
            return value;
    }
    return {};
}

QDateTime DateTimeText::readOwn(const QString& text) const
{
    // Date and time are read apart and joined once: every local QDateTime the parser would make
    // on the way costs a time-zone lookup, and a large tree reads thousands of these.
    QDateTime value;
    qsizetype cut = text.size();
    for (int spaces = 0; spaces <= m_timeSpaces && cut > 0; ++spaces)
        cut = text.lastIndexOf(u' ', cut - 1);
    if (cut > 0) {
        const QDate date = readDate(text.left(cut));
        const QTime time = date.isValid() ? m_locale.toTime(text.mid(cut + 1), m_timeFormat) : QTime();
        if (time.isValid())
            value = QDateTime(date, time);
    }
    if (!value.isValid()) {
        const QDate date = readDate(text);
        if (!date.isValid())
            return {};
        value = QDateTime(date, QTime(0, 0));
    }
    if (value.date() == dayZero && value.time() == QTime(0, 0))
        return {};
    return value;
}
