#pragma once

#include "ReadMarks.h"
#include "XmlDocument.h"

#include <QDateTime>

#include <vector>

// An item that left the feed carries <nl:left> in this namespace of ours, with the moment (UTC,
// ISO 8601) it left: the store stays a feed document every reader can read.
inline constexpr char StoreNamespace[] = "urn:newsling:store";
inline constexpr char StorePrefix[] = "nl";
inline constexpr char LeftElement[] = "left";

// How long a store keeps the items that left the feed. The default keeps none: the store holds
// the latest download alone.
struct Retention
{
    static constexpr int Always = -1;
    static constexpr int DefaultDays = 30;
    static constexpr int DefaultCap = 1000;

    int days = 0;         // read items go this many days after they left; Always: never; 0: none is kept
    int cap = DefaultCap; // at most this many kept, read or not: those that left first go first
    QDateTime now;        // UTC: when the merge runs, and so when items leaving now left

    bool keeps() const { return days != 0 && cap > 0; }
};

// The moment the store's item left the feed; invalid for an item of the feed.
QDateTime leftMoment(const xmlNode* item);

// The items of an old store, copied while its read marks are read, so that the merge can keep
// those that the download no longer holds.
class StoreItems
{
public:
    struct Kept
    {
        const xmlNode* node;
        QDateTime left;
    };

    StoreItems();
    StoreItems(const StoreItems&) = delete;
    StoreItems& operator=(const StoreItems&) = delete;

    void add(const xmlNode* item, const ItemIdentity& identity, bool read);
    qsizetype size() const { return qsizetype(m_items.size()); }

    // In store order, the items to keep after a download whose items' identities are inFeed and
    // which holds feedItems items: those inFeed does not hold, within retention, no more than the
    // store may hold beside the feed's items.
    std::vector<Kept> kept(const ReadMarks& inFeed, const Retention& retention, qsizetype feedItems) const;

private:
    struct Item
    {
        ItemIdentity identity;
        bool read;
        QDateTime left;
        xmlNode* node;
    };

    xml::DocPtr m_holder;
    std::vector<Item> m_items;
};

// A copy of a kept item for doc, marked with the moment it left (the one it carries, if any).
xmlNode* keptCopy(const StoreItems::Kept& kept, xmlDoc* doc);
