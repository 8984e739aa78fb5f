/*
 * Compares the whole text without trimming, so " 1" with its space is false.
 */
#include "TextRoutines.h"

namespace text {

bool textToFlag(const QString& value)
{
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

} // namespace text
