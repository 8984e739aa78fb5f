#pragma once

#include "DownloadText.h"
#include "ItemStream.h"
#include "ReadMarks.h"
#include "StoreHistory.h"
#include "XmlDocument.h"

#include <QString>
#include <QStringList>

#include <functional>

// A feed with more items is refused: no real channel comes near, every item is a row of the
// headers list, and the smallest items would let a 64 MiB download hold millions.
constexpr int MaxFeedItems = 50000;

struct MergeResult
{
    bool ok = false;
    int newItems = 0;
    int unreadItems = 0;      // items the store keeps unread, new ones and kept ones included
    int keptItems = 0;        // items kept after the feed's: they left the feed
    QStringList newTitles;    // the first three new titles, only when alerts are on
    QString error;            // why the feed is badly formed (when !ok)
    bool writeFailed = false; // the new store could not be written (a full disk): no fault of the feed
    bool tooManyItems = false; // more than MaxFeedItems: refused, and the parse stopped there
};

// The item as the store keeps it: decoded title, read mark carried over by identity from old, a new
// GUID, pubDate as YYYY-MM-DD; counted in result as new when none of old's items matches it, and as
// unread unless old has it read. Its identity goes into inFeed.
void mergeItem(xmlNode* item, const ReadMarks& old, bool alerts, MergeResult& result, ReadMarks& inFeed);
void setTooManyItems(MergeResult& result);

// The production route: the download at tempPath (RSS, RDF, Atom or JSON Feed) turned into the new
// item store in one streamed pass. The download is read in pieces and prepared on the way into the
// parser, and each item is merged and written as soon as it is parsed, so memory stays far below
// the feed's size. Atom and JSON Feed are stored as RSS 2.0; feedAddress resolves their relative
// links. idle runs after each item and every XmlDocument::IdleBytes read or written. Not ok for
// text that is no feed, an rss root without channel, more than MaxFeedItems items, a document
// past the limits of FeedLimits.h, a file that cannot be read or written; the file at tempPath is
// then left as downloaded.
// After the feed's items the store keeps, with all they had, the items of old.items() that the
// download no longer holds, as retention lets it (see StoreItems::kept()), each marked with the
// moment it left; they count as unread or read, never as new.
MergeResult mergeDownloadedFile(const QString& tempPath, const ReadMarks& old, bool alerts,
                                const IdleCallback& idle = {}, const QString& feedAddress = {},
                                const Retention& retention = {});

// The reference route the streamed one is checked against, and its fallback where streaming
// cannot give the same store: the prepared download at tempPath (see prepareDownloadedFile())
// parsed whole, merged item by item and saved in place. perItem runs before each node of the walk.
MergeResult mergeDownload(const QString& tempPath, const ReadMarks& old, bool alerts,
                          const std::function<void()>& perItem = {}, const QString& feedAddress = {},
                          const Retention& retention = {});
// The same for a document already parsed from the prepared download at tempPath.
MergeResult mergeParsed(XmlDocument& doc, const QString& tempPath, const ReadMarks& old, bool alerts,
                        const IdleCallback& perItem, const QString& feedAddress, const Retention& retention);

// The items of old to keep after a download of feedItems items whose identities are inFeed.
std::vector<StoreItems::Kept> keptItems(const ReadMarks& old, const ReadMarks& inFeed, const Retention& retention,
                                        qsizetype feedItems);
// A kept item as doc writes it, counted in result.
xmlNode* keptNode(const StoreItems::Kept& kept, xmlDoc* doc, MergeResult& result);

// Renames tempPath over storePath, so the channel keeps its old store until the new one is in
// place. The temporary file is gone afterwards, whether or not the store was replaced.
bool replaceStore(const QString& tempPath, const QString& storePath);
