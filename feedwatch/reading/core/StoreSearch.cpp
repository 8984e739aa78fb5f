/*
 * Looks for a text in one field of the items in stores on disk and builds a headers row for each
 * hit. searchStores() hands the stores one by one to searchStore(), which parses the file
 * read-only, walks its items and reads their fields through an ItemReader set up for that store.
 * The hits of all stores collect in one list.
 */
#include "StoreSearch.h"

#include "FeedRecognition.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QFile>

namespace {

const QString kNoData = QStringLiteral("b.d.");

// The list's reading of an item (fillHeaderRows), without adding the elements it lacks.
struct ItemReader
{
    bool dublinCore = false;

    QString title(const xmlNode* item) const { return xml::textContent(xml::childElementByAnyName(item, "title")); }

    void dateAndAuthor(const xmlNode* item, QString& date, QString& author) const
    {
        date = kNoData;
        if (const QString pubDate = xml::textContent(xml::childElement(item, "pubDate")); !pubDate.isEmpty())
            date = pubDate;
        author = itemAuthor(item, dublinCore);
        if (!dublinCore)
            return;
        // There is no break here: a date child replaces the pubDate, and of several the last one
        // decides.
        for (const xmlNode* child = item->children; child; child = child->next) {
            if (xml::hasLocalName(child, "date"))
                date = listDateOfDcDate(xml::textContent(child));
        }
    }

    static QString identityText(const xmlNode* item, const char* name)
    {
        // The lookup by any name is a fallback for a missing child only: a child that is there but
        // empty gives an empty text.
        const xmlNode* child = xml::childElement(item, name);
        if (!child)
            child = xml::childElementByAnyName(item, name);
        return xml::textContent(child).trimmed();
    }
};

bool readsDublinCore(const XmlDocument& doc, const QString& version)
{
    if (version != QLatin1String("1.0") && version != QLatin1String("2.0"))
        return false;
    // The search starts at the root, so a dc prefix declared only on an inner element does not
    // count.
    xmlNode* root = doc.root();
    return root && xmlSearchNs(doc.get(), root, xml::chars("dc"));
}

void searchStore(const SearchedStore& store, SearchField field, const QString& text, QList<HeaderRow>& rows)
{
    if (!QFile::exists(store.storePath))
        return;
    const XmlDocument doc = XmlDocument::fromFile(store.storePath, {}, XmlDocument::Use::ReadOnly);
    xmlNode* firstItem = nullptr;
    QString version;
    if (doc.isNull() || !FindFirstItem(doc, firstItem, version))
        return;
    const ItemReader reader{readsDublinCore(doc, version)};
    int id = 0;
    // The id goes up for each element sibling, also for one that is skipped or does not match,
    // because GetItemNode() counts the same steps. With item, textinput, item the second item gets
    // id 2.
    for (const xmlNode* item = firstItem; item; item = nextItemSibling(item), ++id) {
        if (!xml::hasLocalName(item, "item"))
            continue;
        HeaderRow row;
        row.title = reader.title(item);
        QString value;
        switch (field) {
        case SearchField::Title:
            value = row.title;
            break;
        case SearchField::Author:
            reader.dateAndAuthor(item, row.date, row.author);
            value = row.author;
            break;
        case SearchField::Description:
            value = xml::textContent(xml::childElement(item, "description"));
            break;
        }
        if (!value.contains(text, Qt::CaseInsensitive))
            continue;
        // An author search has read both values above; for the other fields this waits until the
        // item is known to match.
        if (field != SearchField::Author)
            reader.dateAndAuthor(item, row.date, row.author);
        row.id = id;
        row.guid = xml::attribute(item, "GUID");
        row.chGuid = store.chGuid;
        row.version = version;
        row.channelName = store.channelName;
        row.unread = xml::textContent(xml::childElement(item, "unread")) == QLatin1String("1");
        row.feedGuid = ItemReader::identityText(item, "guid");
        row.link = ItemReader::identityText(item, "link");
        rows.append(row);
    }
}

} // namespace

QList<HeaderRow> searchStores(const QList<SearchedStore>& stores, SearchField field, const QString& text)
{
    QList<HeaderRow> rows;
    // contains() finds an empty text in any string, so without this check every item would be a
    // hit.
    if (text.isEmpty())
        return rows;
    for (const SearchedStore& store : stores)
        searchStore(store, field, text, rows);
    return rows;
}
