/*
 * Swaps double quotes and "|" one for one in both directions; a "|" already in the original text
 * therefore also comes back as a double quote.
 */
#include "ArchiveRecord.h"

namespace archive {

QString toStoredForm(const QString& text)
{
    QString stored = text;
    return stored.replace(QLatin1Char('"'), QLatin1Char('|'));
}

QString fromStoredForm(const QString& text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('|'), QLatin1Char('"'));
}

QString fromStoredForm(const QByteArray& utf8)
{
    return fromStoredForm(QString::fromUtf8(utf8));
}

} // namespace archive
