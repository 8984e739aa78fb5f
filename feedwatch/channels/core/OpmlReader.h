#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One outline of an OPML body: a feed when it carries xmlUrl, a group otherwise.
struct OpmlOutline
{
    QString text;         // the text attribute, else title; control characters cleaned
    QString xmlUrl;       // trimmed; empty for a group
    QString htmlUrl;      // trimmed
    bool hasType = false; // a type attribute is present (link and include outlines are no groups)
    std::vector<OpmlOutline> children;

    bool isFeed() const { return !xmlUrl.isEmpty(); }
};

struct OpmlDocument
{
    bool ok = false;
    // Why the file could not be taken, in Polish, for the user ("wiersz 3: ..." where the parser
    // named a line). Empty when ok.
    QString error;
    QString title; // head/title, cleaned; empty when missing
    std::vector<OpmlOutline> outlines;
};

// Reads an OPML document (1.0 or 2.0). The text encoding is the one the document declares or its
// byte-order mark shows. Never touches the network, loads no DTD and expands no entity beyond the
// parser's limits. A file larger than MaxFileSize, nested deeper than MaxDepth outlines or holding
// more than MaxOutlines outlines is refused with the reason.
namespace opml {

inline constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
inline constexpr int MaxDepth = 200;
inline constexpr int MaxOutlines = 200000;

OpmlDocument read(const QByteArray& bytes);
OpmlDocument readFile(const QString& path);

// Control characters (line breaks and tabs included) become spaces, runs of white space one
// space, and the ends are trimmed: a name fit for one line of the tree.
QString cleanName(const QString& text);

} // namespace opml
