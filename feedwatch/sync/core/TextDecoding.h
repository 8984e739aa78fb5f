#pragma once

#include <QString>

#include <optional>

// Replaces every decimal character reference "&#NNN;" by its character; codes are Unicode code
// points. Fails as a whole (nullopt) on a reference without ";", a number that is not decimal
// ("&#x26;" included) and a code that is no character an XML document may hold.
std::optional<QString> DecodeCharRefs(const QString& text);

// "Tue, 10 Jun 2003 04:00:00 GMT" -> "2003-06-10". The text is cut at single spaces: day, month
// and year are the second, third and fourth pieces, each empty when its closing space is missing;
// English month abbreviations become 01..12, other month texts stay; a one-character day gets a 0.
// An ISO 8601 / RFC 3339 date ("2003-06-10T04:00:00.5+02:00", or the date alone) gives its date
// part as written.
QString ConvertPubDate(const QString& text);

// A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
QString NewGuidString();
