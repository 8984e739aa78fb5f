#pragma once

#include <QString>
#include <QUrl>

// Small pieces shared by the readers of feeds in other formats (Atom, JSON Feed), which turn
// them into RSS 2.0 items.

// An RFC 3339 / ISO 8601 date and time ("2003-12-13T18:30:02Z", "2003-12-13T18:30:02.25+01:00",
// a date alone) in RFC 822 form, English names, the offset kept ("Sat, 13 Dec 2003 18:30:02 +0100");
// empty when the text is no such date.
QString rfc822Date(const QString& iso);

// The text of an HTML fragment: markup dropped, character references decoded, runs of white space
// made one space, trimmed.
QString textOfHtml(const QString& html);

// text without the characters XML 1.0 cannot hold (a control character, a lone surrogate): one of
// them would make the whole stored document unreadable.
QString xmlSafe(const QString& text);

// Plain text as HTML: '&', '<' and '>' escaped, each line break kept as <br/>.
QString htmlOfText(const QString& text);

// reference resolved against base (itself absolute or empty); an empty URL unless the result is
// an http or https address, so that javascript:, data: and file: links never become item links.
QUrl webLink(const QUrl& base, const QString& reference);
