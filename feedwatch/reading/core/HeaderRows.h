#pragma once

#include <QList>
#include <QString>

#include <libxml/tree.h>

#include <functional>

class ChannelDocument;

// One row of the headers list: the caption, two shown columns and the hidden ones that carry
// the row's identity (ID, GUID, chGUID, sVersion, CHName).
struct HeaderRow
{
    enum Icon { UnreadIcon = 3, ReadIcon = 4 };
    static constexpr int ColumnCount = 8;

    QString title;
    QString date;
    QString author;
    int id = 0; // element steps after the first item; see nextItemSibling()
    QString guid;
    QString chGuid;
    QString version;
    QString channelName;
    bool unread = false;
    bool enclosure = false; // the item comes with a file (an RSS enclosure, as every format is stored)
    // The item's identity across synchronisations (its feed guid, else link, else title); the
    // store's GUID changes at each one.
    QString feedGuid;
    QString link;

    int icon() const { return unread ? UnreadIcon : ReadIcon; }
    // The caption as lists show it and screen readers hear it: "(bez tytułu)" for a title that
    // is empty or only white space, as the item's page says.
    QString shownTitle() const;
    // Column 0 the caption, 1-7 the sub-items in list order; empty outside 0-7.
    QString text(int column) const;
};

struct FillResult
{
    QList<HeaderRow> rows; // in document order
    bool ok = true;        // false: the store could not be parsed or walked; rows hold what was read
    QString error;         // why not ok (for the log; the user sees "Zły format kanału " + name)
    bool saved = false;    // whether the file now holds the document: written back, or nothing was added
    QString saveError;
};

// A Dublin Core date (W3C-DTF, "2024-05-17T09:30:00+02:00") in the list's date form, YYYY-MM-DD,
// as the date is written; a text that is no such date stays as it is.
QString listDateOfDcDate(const QString& dcDate);

// The author of a store's item as the list shows it, "b.d." when it names none: the Dublin Core
// creator where Dublin Core counts (the last one), else RSS's author (its "mail (Name)" form shows
// the name), else the iTunes author. A child with no text names no one.
QString itemAuthor(const xmlNode* item, bool dublinCore);
// RSS's author text as the list shows it: "jan@example.com (Jan Kowalski)" gives the name.
QString listAuthorOfRssAuthor(const QString& author);

// The rows of the open channel document, filtered by keyword (case-insensitive, title first, then
// description; empty passes all). Looking up `title`, `description`, `pubDate` and `unread` adds an
// empty element to an item that lacks it, and the document is then saved to its file: the stored
// format keeps those elements. A walk that added nothing leaves the file as it is.
// between, when given, runs every few items and may let the window run; it answers whether the
// document is still the one walked. When it is not, the walk stops before touching another node:
// not ok, nothing saved.
FillResult fillHeaderRows(ChannelDocument& doc, const QString& keyword, const QString& chGuid,
                          const QString& channelName, const std::function<bool()>& between = {});
