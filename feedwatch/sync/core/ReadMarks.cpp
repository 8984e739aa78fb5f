#include "ReadMarks.h"

#include "FeedRecognition.h"
#include "ItemStream.h"
#include "StoreHistory.h"

#include <QFile>
#include <QFileInfo>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// A channel's own element by its exact name first, so that an item's <link> wins over an
// <atom:link> beside it.
QString childText(const xmlNode* item, const char* name)
{
    const xmlNode* child = xml::childElement(item, name);
    if (!child)
        child = xml::childElementByAnyName(item, name);
    return xml::textContent(child).trimmed();
}

void note(QHash<QString, bool>& marks, const QString& key, bool read)
{
    if (key.isEmpty())
        return;
    bool& mark = marks[key];
    mark = mark || read;
}

ReadMarks::Mark markIn(const QHash<QString, bool>& marks, const QString& key)
{
    if (key.isEmpty())
        return ReadMarks::Mark::Unknown;
    const auto found = marks.constFind(key);
    if (found == marks.constEnd())
        return ReadMarks::Mark::Unknown;
    return *found ? ReadMarks::Mark::Read : ReadMarks::Mark::Unread;
}

} // namespace

ItemIdentity identityOf(const xmlNode* item, const QString& title)
{
    return {childText(item, "guid"), childText(item, "link"), title};
}

ItemIdentity identityOf(const xmlNode* item)
{
    return identityOf(item, xml::textContent(xml::childElementByAnyName(item, "title")));
}

void ReadMarks::add(const ItemIdentity& item, bool read)
{
    note(m_guids, item.guid, read);
    note(m_links, item.link, read);
    const QString title = item.title.toCaseFolded();
    const auto found = m_titles.find(title);
    if (found == m_titles.end()) {
        m_titles.insert(title, read);
        m_readTitles += read ? 1 : 0;
    } else if (read && !*found) {
        *found = true;
        ++m_readTitles;
    }
}

ReadMarks::Mark ReadMarks::mark(const ItemIdentity& item) const
{
    if (const Mark byGuid = markIn(m_guids, item.guid); byGuid != Mark::Unknown)
        return byGuid;
    if (const Mark byLink = markIn(m_links, item.link); byLink != Mark::Unknown)
        return byLink;
    return markIn(m_titles, item.title.toCaseFolded());
}

namespace {

void addMark(ReadMarks& marks, StoreItems* items, const xmlNode* item)
{
    const QString unread = xml::textContent(xml::childElement(item, "unread"));
    const ItemIdentity identity = identityOf(item);
    const bool read = unread == QLatin1String("0");
    marks.add(identity, read);
    if (items)
        items->add(item, identity, read);
}

// The read marks of a store taken while it is parsed.
class MarksStream : public ItemStream
{
public:
    MarksStream(const IdleCallback& idle, bool withItems)
        : ItemStream(idle)
        , m_withItems(withItems)
    {
    }

    ReadMarks marks;
    std::shared_ptr<StoreItems> items;

protected:
    void restart() override
    {
        marks = {};
        items = m_withItems ? std::make_shared<StoreItems>() : nullptr;
    }
    bool firstItem(xmlParserCtxt* context, xmlNode*) override
    {
        // Entity references are measured against the whole tree; an ISO-8859-2 store is rewritten.
        const xmlDoc* doc = context->myDoc;
        return !(doc->intSubset && doc->intSubset->entities) && !isIso88592(parsedEncoding(context));
    }
    void itemEnded(xmlNode* item) override { addMark(marks, items.get(), item); }
    void passed(xmlNode*) override {}

private:
    const bool m_withItems;
};

ReadMarks marksOf(const QString& storePath, const IdleCallback& idle, bool withItems)
{
    MarksStream stream(idle, withItems);
    XmlDocument doc = XmlDocument::fromFile(storePath, idle, XmlDocument::Use::ReadOnly, &stream);
    if (doc.isNull())
        return {};
    if (stream.following()) {
        stream.marks.setItems(std::move(stream.items));
        return stream.marks;
    }
    ReadMarks marks;
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(doc, storePath, firstItem, version))
        return marks;
    const std::shared_ptr<StoreItems> items = withItems ? std::make_shared<StoreItems>() : nullptr;
    forEachItem(firstItem, {}, [&](xmlNode* item) { addMark(marks, items.get(), item); });
    marks.setItems(items);
    return marks;
}

} // namespace

ReadMarks readOldMarks(const QString& storePath, const IdleCallback& idle, bool withItems)
{
    const QFileInfo store(storePath);
    if (!store.exists())
        return {};
    ReadMarks marks = marksOf(storePath, idle, withItems);
#ifdef __GLIBC__
    // The parse leaves the heap full of small free pieces; the download that follows would
    // otherwise grow the heap past them and the peak by about a feed's size. A small store's
    // pieces serve the next allocations as they are: giving their pages back cost more than that,
    // most in a process of many threads (the window), where each page given back interrupts
    // every processor running one of them.
    constexpr qint64 TrimFromBytes = 1024 * 1024;
    if (store.size() >= TrimFromBytes)
        malloc_trim(0);
#endif
    return marks;
}
