#include "HeaderRows.h"

#include "ChannelDocument.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QRegularExpression>

#include <optional>

namespace {

const QString kNoData = QStringLiteral("b.d.");
constexpr int ItemsBetweenTurns = 32; // about a tenth of a millisecond of walking

// A child looked up by name is created empty when missing (the stored format has always had
// them); null only when libxml2 cannot allocate it. added tells that the document now differs
// from its file.
xmlNode* childOrNew(xmlNode* item, const char* name, bool& added)
{
    if (xmlNode* child = xml::childElement(item, name))
        return child;
    added = true;
    return xml::appendElement(item, name);
}

// The merge finds a title under its qualified or local name; the list must show the same one.
xmlNode* titleOrNew(xmlNode* item, bool& added)
{
    if (xmlNode* title = xml::childElementByAnyName(item, "title"))
        return title;
    return childOrNew(item, "title", added);
}

// Title first; the description is looked up only when the title does not match.
std::optional<bool> passesKeyword(xmlNode* item, const QString& title, const QString& loweredKeyword, bool& added)
{
    if (loweredKeyword.isEmpty() || title.toLower().contains(loweredKeyword))
        return true;
    xmlNode* description = childOrNew(item, "description", added);
    if (!description)
        return std::nullopt;
    return xml::textContent(description).toLower().contains(loweredKeyword);
}

// Dublin Core counts only in RSS 1.0 and 2.0 documents whose root declares the prefix "dc".
bool readsDublinCore(const ChannelDocument& doc)
{
    if (doc.version() != QLatin1String("1.0") && doc.version() != QLatin1String("2.0"))
        return false;
    xmlNode* root = doc.document().root();
    return root && xmlSearchNs(doc.document().get(), root, xml::chars("dc"));
}

// As the read marks find it: the plain child, else one of that local name in any namespace.
QString identityText(const xmlNode* item, const char* name)
{
    const xmlNode* child = xml::childElement(item, name);
    if (!child)
        child = xml::childElementByAnyName(item, name);
    return xml::textContent(child).trimmed();
}

std::optional<HeaderRow> makeRow(xmlNode* item, const QString& title, bool dublinCore, bool& added)
{
    HeaderRow row;
    row.title = title;
    row.date = kNoData;
    row.author = kNoData;
    xmlNode* pubDateNode = childOrNew(item, "pubDate", added);
    if (!pubDateNode)
        return std::nullopt;
    const QString pubDate = xml::textContent(pubDateNode);
    if (!pubDate.isEmpty())
        row.date = pubDate;
    if (dublinCore) {
        // Only the local name counts, whatever the namespace; later children win.
        for (xmlNode* child = item->children; child; child = child->next) {
            if (xml::hasLocalName(child, "date"))
                row.date = listDateOfDcDate(xml::textContent(child));
            else if (xml::hasLocalName(child, "creator"))
                row.author = xml::textContent(child);
        }
    }
    xmlNode* unread = childOrNew(item, "unread", added);
    if (!unread)
        return std::nullopt;
    row.unread = xml::textContent(unread) == QLatin1String("1");
    row.guid = xml::attribute(item, "GUID");
    row.feedGuid = identityText(item, "guid");
    row.link = identityText(item, "link");
    return row;
}

} // namespace

QString listDateOfDcDate(const QString& dcDate)
{
    // The date part as written: the time and its zone are not shown in the list.
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d{4}-\\d{2}-\\d{2})(?:[T ]|\\s*$)"));
    const QRegularExpressionMatch match = date.match(dcDate);
    return match.hasMatch() ? match.captured(1) : dcDate;
}

QString HeaderRow::text(int column) const
{
    switch (column) {
    case 0:
        return title;
    case 1:
        return date;
    case 2:
        return author;
    case 3:
        return QString::number(id);
    case 4:
        return guid;
    case 5:
        return chGuid;
    case 6:
        return version;
    case 7:
        return channelName;
    default:
        return {};
    }
}

FillResult fillHeaderRows(ChannelDocument& doc, const QString& keyword, const QString& chGuid,
                          const QString& channelName, const std::function<bool()>& between)
{
    FillResult result;
    bool added = false;
    if (!doc.isOpen()) {
        result.ok = false;
        result.error = QStringLiteral("no document open");
        return result;
    }
    if (!doc.formatError().isEmpty()) {
        result.ok = false;
        result.error = doc.formatError();
    } else {
        const QString loweredKeyword = keyword.toLower();
        const bool dublinCore = readsDublinCore(doc);
        qsizetype items = 0; // rows moved while the list grows cost as much as making them
        for (xmlNode* node = doc.firstItem(); node; node = nextItemSibling(node))
            ++items;
        result.rows.reserve(items);
        int id = 0;
        for (xmlNode* node = doc.firstItem(); node; node = nextItemSibling(node), ++id) {
            if (between && id % ItemsBetweenTurns == 0 && id > 0 && !between()) {
                result.ok = false;
                result.error = QStringLiteral("the document changed while it was walked");
                return result;
            }
            if (!xml::hasLocalName(node, "item"))
                continue;
            xmlNode* titleNode = titleOrNew(node, added);
            const QString title = xml::textContent(titleNode);
            const std::optional<bool> passes =
                titleNode ? passesKeyword(node, title, loweredKeyword, added) : std::nullopt;
            if (passes && !*passes)
                continue;
            std::optional<HeaderRow> row = passes ? makeRow(node, title, dublinCore, added) : std::nullopt;
            if (!row) {
                // The rows read so far stay; the caller reports the channel as badly formed.
                result.ok = false;
                result.error = QStringLiteral("cannot add an element to the item at %1").arg(id);
                break;
            }
            row->id = id;
            row->chGuid = chGuid;
            row->version = doc.version();
            row->channelName = channelName;
            result.rows.append(std::move(*row));
        }
    }
    // Only what the walk added needs writing: a big store is not written again for nothing.
    result.saved = !added || doc.save(&result.saveError);
    return result;
}
