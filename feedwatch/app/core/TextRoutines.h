#pragma once

#include <QString>

namespace text {

// "1", or "True"/"yes" in any letter case, is true; everything else, the empty text included, false.
bool textToFlag(const QString& value);

} // namespace text
