#include "RetryAfter.h"

#include "DateTimeText.h"

#include <QList>
#include <QLocale>

#include <algorithm>

namespace retryafter {

namespace {

int monthNumber(const QByteArray& name)
{
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const QByteArray lower = name.toLower();
    for (int i = 0; i < 12; ++i) {
        if (lower == months[i])
            return i + 1;
    }
    return 0;
}

bool isDigits(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

QDateTime parseHttpDate(const QByteArray& text)
{
    // The three forms hold the same fields in a different order and with other separators:
    // "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994".
    QByteArray spaced = text.trimmed();
    spaced.replace(',', ' ').replace('-', ' ');
    const QList<QByteArray> tokens = spaced.simplified().split(' ');
    if (tokens.size() < 5 || tokens.size() > 6)
        return {};
    int month = 0;
    QList<int> numbers;
    QTime time;
    for (const QByteArray& token : tokens) {
        if (token.contains(':')) {
            time = QTime::fromString(QString::fromLatin1(token), QStringLiteral("HH:mm:ss"));
        } else if (isDigits(token)) {
            if (token.size() > 4)
                return {};
            numbers.append(token.toInt());
        } else if (const int m = monthNumber(token); m > 0) {
            month = m;
        }
    }
    if (month == 0 || numbers.size() != 2 || !time.isValid())
        return {};
    int year = numbers.at(1);
    if (year < 100) {
        // A two-digit year more than 50 years ahead is the last such year in the past.
        const int thisYear = QDate::currentDate().year();
        year += 2000;
        if (year > thisYear + 50)
            year -= 100;
    }
    const QDate date(year, month, numbers.at(0));
    if (!date.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime notBefore(const QByteArray& retryAfter, const QByteArray& serverDate, const QDateTime& nowUtc)
{
    const QByteArray value = retryAfter.trimmed();
    qint64 seconds = 0;
    if (isDigits(value)) {
        // More digits than a wait of a day needs are held at the longest wait.
        bool ok = false;
        const qint64 parsed = value.size() <= 12 ? value.toLongLong(&ok) : 0;
        seconds = ok ? parsed : MaxWaitSeconds;
    } else {
        const QDateTime when = parseHttpDate(value);
        if (!when.isValid())
            return {};
        const QDateTime serverNow = parseHttpDate(serverDate);
        seconds = (serverNow.isValid() ? serverNow : nowUtc).secsTo(when);
    }
    return nowUtc.addSecs(std::clamp<qint64>(seconds, 0, MaxWaitSeconds));
}

QString localText(const QDateTime& moment)
{
    const DateTimeText formats;
    return QLocale::system().toString(moment.toLocalTime(), formats.dateFormat() + u' ' + formats.timeFormat());
}

} // namespace retryafter
