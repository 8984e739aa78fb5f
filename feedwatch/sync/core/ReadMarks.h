#pragma once

#include "XmlDocument.h"

#include <QHash>
#include <QString>

#include <memory>

class StoreItems;

// What identifies an item across synchronisations: the feed's own guid (an Atom or JSON id), its
// link and its title. The store's GUID attribute is new at every synchronisation and is no part of it.
struct ItemIdentity
{
    QString guid;
    QString link;
    QString title;
};

// The identity of an item element of a feed or store; with its title where the caller has it.
ItemIdentity identityOf(const xmlNode* item);
ItemIdentity identityOf(const xmlNode* item, const QString& title);

// The read marks of an old item store by identity. An item takes the mark of the old item with the
// same guid; failing that, of one with the same link; failing that, of one with the same title
// (ignoring case), so feeds whose guids or links change on every fetch still match by title. When a
// key repeats, one read item makes it read.
class ReadMarks
{
public:
    enum class Mark { Unknown, Unread, Read };

    void add(const ItemIdentity& item, bool read);
    Mark mark(const ItemIdentity& item) const;
    // By title alone.
    void add(const QString& title, bool read) { add(ItemIdentity{{}, {}, title}, read); }
    Mark mark(const QString& title) const { return mark(ItemIdentity{{}, {}, title}); }

    bool isEmpty() const { return m_titles.isEmpty(); }
    qsizetype readCount() const { return m_readTitles; }
    qsizetype unreadCount() const { return m_titles.size() - m_readTitles; }

    // The old store's items themselves, when they were asked for; null otherwise.
    const StoreItems* items() const { return m_items.get(); }
    void setItems(std::shared_ptr<const StoreItems> items) { m_items = std::move(items); }

private:
    // key -> read
    QHash<QString, bool> m_guids;
    QHash<QString, bool> m_links;
    QHash<QString, bool> m_titles; // case-folded
    qsizetype m_readTitles = 0;
    std::shared_ptr<const StoreItems> m_items;
};

// The read marks of the item store at storePath. A missing store, or one that cannot be read,
// gives no marks: the synchronisation then treats every item as never seen.
// The store is parsed in pieces, an item at a time; idle runs between them. withItems copies the
// items too, for a merge that keeps those which left the feed.
ReadMarks readOldMarks(const QString& storePath, const IdleCallback& idle = {}, bool withItems = false);
