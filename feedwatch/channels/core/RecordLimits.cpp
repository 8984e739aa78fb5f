/*
 * Bounds the texts of a channel record: readable texts are shortened, while an address is kept
 * whole or given up.
 */
#include "RecordLimits.h"

namespace recordlimits {

QString cut(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    qsizetype length = max;
    // With max 250 and a pair at positions 249 and 250, counted from 0, the result has 249 units.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.first(length);
}

QString address(const QString& text)
{
    return text.size() <= MaxAddress ? text : QString();
}

void boundFeedTexts(QString& name, TtvChannel& record)
{
    name = cut(name, MaxName);
    record.description = cut(record.description, MaxDescription);
    record.copyright = cut(record.copyright, MaxCopyright);
    record.link = address(record.link);
    if (record.image.size() > MaxAddress)
        record.image = QStringLiteral("archive.jpg");
}

} // namespace recordlimits
