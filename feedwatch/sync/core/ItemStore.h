#pragma once

#include "XmlDocument.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Titles of the items of an old item store and whether each was read. Titles compare ignoring
// case (Unicode case folding); one read item makes its title read, however often it repeats.
class ReadMarks
{
public:
    enum class Mark { Unknown, Unread, Read };

    void add(const QString& title, bool read);
    Mark mark(const QString& title) const;
    bool isEmpty() const { return m_read.isEmpty() && m_unread.isEmpty(); }
    qsizetype readCount() const { return m_read.size(); }
    qsizetype unreadCount() const { return m_unread.size(); }

private:
    QSet<QString> m_read;
    QSet<QString> m_unread;
};

// The read marks of the item store at storePath. A missing store, or one that cannot be read,
// gives no marks: the synchronisation then treats every item as never seen.
// The store is parsed in pieces, an item at a time; idle runs between them.
ReadMarks readOldMarks(const QString& storePath, const IdleCallback& idle = {});

// The downloaded text as it goes into the merge: a declaration `<?xml version="1.0"?>` in front
// when the text has no "<?xml", the stylesheet instruction for rss_xslt.xsl right after the first
// "?>", line breaks made CR LF. A UTF-16 or UTF-32 body keeps its bytes and gets the additions in
// its own encoding: rewriting line-break bytes would corrupt it.
QByteArray prepareDownloadedText(const QByteArray& bytes);
// prepareDownloadedText() applied to the file at path, in place.
bool prepareDownloadedFile(const QString& path, QString* error = nullptr);

// True for the root of a feed: an rss element or an RDF document.
bool isFeedRoot(const xmlNode* root);

// A feed with more items is refused: no real channel comes near, every item is a row of the
// headers list, and the smallest items would let a 64 MiB download hold millions.
constexpr int MaxFeedItems = 50000;

struct MergeResult
{
    bool ok = false;
    int newItems = 0;
    QStringList newTitles;    // the first three new titles, only when alerts are on
    QString error;            // why the feed is badly formed (when !ok)
    bool writeFailed = false; // the new store could not be written (a full disk): no fault of the feed
    bool tooManyItems = false; // more than MaxFeedItems: refused, and the parse stopped there
};

// Turns the prepared download at tempPath into the new item store, in place: every item gets its
// decoded title, its read mark carried over by title from old, a new GUID and its pubDate as
// YYYY-MM-DD. perItem runs before each node of the walk, so a window can process its events.
// Not ok for text that is not well-formed XML, a root that is neither rss nor RDF, an rss root
// without channel, more than MaxFeedItems items, a file that cannot be read or written; the file at
// tempPath is then left in place.
MergeResult mergeDownload(const QString& tempPath, const ReadMarks& old, bool alerts,
                          const std::function<void()>& perItem = {});

// prepareDownloadedFile() and mergeDownload() in one pass, with the same store as result: the
// download at tempPath is read in pieces and prepared on the way into the parser, and each item is
// merged and written as soon as it is parsed, so memory stays far below the feed's size. idle runs
// after each item and every XmlDocument::IdleBytes read or written. When the result is not ok, the
// file at tempPath is left as downloaded.
MergeResult mergeDownloadedFile(const QString& tempPath, const ReadMarks& old, bool alerts,
                                const IdleCallback& idle = {});

// Renames tempPath over storePath, so the channel keeps its old store until the new one is in
// place. The temporary file is gone afterwards, whether or not the store was replaced.
bool replaceStore(const QString& tempPath, const QString& storePath);
