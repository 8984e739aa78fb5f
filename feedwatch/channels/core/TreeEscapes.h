#pragma once

#include <QString>

// Value transformations of the channel tree file. Every replacement replaces all occurrences
// left to right and never rescans an inserted text.
namespace escapes {

// "&" -> "|amp|", then "?" -> "|quest|" (url, link, image).
QString addressEscape(const QString& value);
// "|amp|" -> "&", then "|quest|" -> "?".
QString addressUnescape(const QString& value);

// "&" -> "|amp|" (copyright, description, username).
QString textEscape(const QString& value);
// "|amp|" -> "&".
QString textUnescape(const QString& value);

// A value as element content: "&", "<", ">" as character references, CR as "&#13;" so the
// parser does not fold it into LF, and characters XML 1.0 cannot carry dropped, since one of
// them would make the whole file unreadable.
QString xmlText(const QString& value);

} // namespace escapes
