#include "HeaderRows.h"

#include "ChannelDocument.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QRegularExpression>

#include <cstring>
#include <optional>

namespace {

const QString kNoData = QStringLiteral("b.d.");
constexpr int ItemsBetweenTurns = 32; // about a tenth of a millisecond of walking

// The children a row reads, found in one pass over the item. "Plain" is a child found by its
// qualified name (no prefix), "any" by its local name in any namespace; the first one counts.
struct ItemChildren
{
    xmlNode* title = nullptr; // the merge finds a title under either name; the list shows the same one
    xmlNode* description = nullptr;
    xmlNode* pubDate = nullptr;
    xmlNode* unread = nullptr;
    xmlNode* plainGuid = nullptr;
    xmlNode* anyGuid = nullptr;
    xmlNode* plainLink = nullptr;
    xmlNode* anyLink = nullptr;
    xmlNode* enclosure = nullptr;

    explicit ItemChildren(const xmlNode* item)
    {
        for (xmlNode* child = item->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            const char* name = xml::chars(child->name);
            const bool plain = !child->ns || !child->ns->prefix;
            // The first letter turns most names away before a call: this runs for every child of
            // every item listed.
            const auto named = [name](const char* wanted) {
                return name[0] == wanted[0] && std::strcmp(name, wanted) == 0;
            };
            take(title, child, named("title"));
            take(description, child, plain && named("description"));
            take(pubDate, child, plain && named("pubDate"));
            take(unread, child, plain && named("unread"));
            take(plainGuid, child, plain && named("guid"));
            take(anyGuid, child, named("guid"));
            take(plainLink, child, plain && named("link"));
            take(anyLink, child, named("link"));
            take(enclosure, child, plain && named("enclosure") && !xml::attribute(child, "url").trimmed().isEmpty());
        }
    }

    static void take(xmlNode*& slot, xmlNode* child, bool matches)
    {
        if (!slot && matches)
            slot = child;
    }
};

// A child the stored format has always had is created empty when missing; null only when libxml2
// cannot allocate it. added tells that the document now differs from its file.
xmlNode* orNew(xmlNode* found, xmlNode* item, const char* name, bool& added)
{
    if (found)
        return found;
    added = true;
    return xml::appendElement(item, name);
}

// Title first; the description is looked up only when the title does not match.
std::optional<bool> passesKeyword(xmlNode* item, ItemChildren& children, const QString& title,
                                  const QString& loweredKeyword, bool& added)
{
    if (loweredKeyword.isEmpty() || title.toLower().contains(loweredKeyword))
        return true;
    children.description = orNew(children.description, item, "description", added);
    if (!children.description)
        return std::nullopt;
    return xml::textContent(children.description).toLower().contains(loweredKeyword);
}

// Dublin Core counts only in RSS 1.0 and 2.0 documents whose root declares the prefix "dc".
bool readsDublinCore(const ChannelDocument& doc)
{
    if (doc.version() != QLatin1String("1.0") && doc.version() != QLatin1String("2.0"))
        return false;
    xmlNode* root = doc.document().root();
    return root && xmlSearchNs(doc.document().get(), root, xml::chars("dc"));
}

// As the read marks find an identity: the plain child, else one of that local name.
QString identityText(const xmlNode* plain, const xmlNode* any)
{
    return xml::textContent(plain ? plain : any).trimmed();
}

std::optional<HeaderRow> makeRow(xmlNode* item, ItemChildren& children, const QString& title, bool dublinCore,
                                 bool& added)
{
    HeaderRow row;
    row.title = title;
    row.date = kNoData;
    children.pubDate = orNew(children.pubDate, item, "pubDate", added);
    if (!children.pubDate)
        return std::nullopt;
    const QString pubDate = xml::textContent(children.pubDate);
    if (!pubDate.isEmpty())
        row.date = pubDate;
    if (dublinCore) {
        // Only the local name counts, whatever the namespace; later children win.
        for (xmlNode* child = item->children; child; child = child->next) {
            if (xml::hasLocalName(child, "date"))
                row.date = listDateOfDcDate(xml::textContent(child));
        }
    }
    row.author = itemAuthor(item, dublinCore);
    children.unread = orNew(children.unread, item, "unread", added);
    if (!children.unread)
        return std::nullopt;
    row.unread = xml::textContent(children.unread) == QLatin1String("1");
    row.guid = xml::attribute(item, "GUID");
    row.feedGuid = identityText(children.plainGuid, children.anyGuid);
    row.link = identityText(children.plainLink, children.anyLink);
    row.enclosure = children.enclosure != nullptr;
    return row;
}

} // namespace

QString listAuthorOfRssAuthor(const QString& author)
{
    static const QRegularExpression mailAndName(QStringLiteral("^\\s*[^\\s()]+@[^\\s()]+\\s*\\((.*)\\)\\s*$"));
    const QRegularExpressionMatch match = mailAndName.match(author);
    const QString name = match.hasMatch() ? match.captured(1).trimmed() : QString();
    return name.isEmpty() ? author.trimmed() : name;
}

QString itemAuthor(const xmlNode* item, bool dublinCore)
{
    QString creator;
    const xmlNode* rssAuthor = nullptr;
    const xmlNode* itunesAuthor = nullptr;
    for (const xmlNode* child = item ? item->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (dublinCore && xml::hasLocalName(child, "creator")) {
            // The last one wins, as the list always read it.
            if (QString text = xml::textContent(child).trimmed(); !text.isEmpty())
                creator = std::move(text);
        } else if (xml::hasLocalName(child, "author")) {
            const bool plain = !child->ns || !child->ns->prefix;
            const bool itunes =
                child->ns && child->ns->href &&
                QString::fromUtf8(xml::chars(child->ns->href))
                        .compare(QLatin1String("http://www.itunes.com/dtds/podcast-1.0.dtd"), Qt::CaseInsensitive) == 0;
            if (plain && !rssAuthor && !xml::textContent(child).trimmed().isEmpty())
                rssAuthor = child;
            else if (itunes && !itunesAuthor && !xml::textContent(child).trimmed().isEmpty())
                itunesAuthor = child;
        }
    }
    if (!creator.isEmpty())
        return creator;
    if (rssAuthor)
        return listAuthorOfRssAuthor(xml::textContent(rssAuthor));
    if (itunesAuthor)
        return xml::textContent(itunesAuthor).trimmed();
    return kNoData;
}

QString listDateOfDcDate(const QString& dcDate)
{
    // The date part as written: the time and its zone are not shown in the list.
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d{4}-\\d{2}-\\d{2})(?:[T ]|\\s*$)"));
    const QRegularExpressionMatch match = date.match(dcDate);
    return match.hasMatch() ? match.captured(1) : dcDate;
}

QString HeaderRow::shownTitle() const
{
    return title.trimmed().isEmpty() ? QStringLiteral("(bez tytułu)") : title;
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
            ItemChildren children(node);
            children.title = orNew(children.title, node, "title", added);
            const QString title = xml::textContent(children.title);
            const std::optional<bool> passes =
                children.title ? passesKeyword(node, children, title, loweredKeyword, added) : std::nullopt;
            if (passes && !*passes)
                continue;
            std::optional<HeaderRow> row = passes ? makeRow(node, children, title, dublinCore, added) : std::nullopt;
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
