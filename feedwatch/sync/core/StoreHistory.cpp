#include "StoreHistory.h"

#include "ItemStore.h"

#include <algorithm>
#include <memory>

namespace {

xmlNode* leftElement(const xmlNode* item)
{
    for (xmlNode* child = item->children; child; child = child->next) {
        if (xml::hasLocalName(child, LeftElement) && child->ns && child->ns->href &&
            xmlStrEqual(child->ns->href, xml::chars(StoreNamespace)))
            return child;
    }
    return nullptr;
}

// The entity references of original, which the store it goes to may not declare, become their
// text in copy, a copy of original node for node.
void expandEntityReferences(const xmlNode* original, xmlNode* copy)
{
    for (; original && copy; original = original->next) {
        xmlNode* next = copy->next;
        if (original->type == XML_ENTITY_REF_NODE) {
            const std::unique_ptr<xmlChar, xml::CharFree> text(xmlNodeGetContent(original));
            xmlNode* replaced = xmlNewDocText(copy->doc, text ? text.get() : xml::chars(""));
            xmlReplaceNode(copy, replaced);
            xmlFreeNode(copy);
        } else if (original->type == XML_ELEMENT_NODE) {
            expandEntityReferences(original->children, copy->children);
        }
        copy = next;
    }
}

} // namespace

QDateTime leftMoment(const xmlNode* item)
{
    const xmlNode* left = leftElement(item);
    if (!left)
        return {};
    QDateTime moment = QDateTime::fromString(xml::textContent(left).trimmed(), Qt::ISODate);
    return moment.isValid() ? moment.toUTC() : QDateTime();
}

StoreItems::StoreItems()
    : m_holder(xmlNewDoc(xml::chars("1.0")))
{
    xmlDocSetRootElement(m_holder.get(), xmlNewDocNode(m_holder.get(), nullptr, xml::chars("items"), nullptr));
}

void StoreItems::add(const xmlNode* item, const ItemIdentity& identity, bool read)
{
    // Copied alone, the item declares the namespaces it uses from above: it reads the same in
    // any store it is written to.
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(item), m_holder.get(), 1);
    if (!copy)
        return;
    if (item->doc && item->doc->intSubset)
        expandEntityReferences(item->children, copy->children);
    xmlAddChild(xmlDocGetRootElement(m_holder.get()), copy);
    m_items.push_back({identity, read, leftMoment(item), copy});
}

std::vector<StoreItems::Kept> StoreItems::kept(const ReadMarks& inFeed, const Retention& retention,
                                               qsizetype feedItems) const
{
    std::vector<Kept> kept;
    if (!retention.keeps())
        return kept;
    for (const Item& item : m_items) {
        if (inFeed.mark(item.identity) != ReadMarks::Mark::Unknown)
            continue; // back in the feed, or still there: the feed's item is the one
        const QDateTime left = item.left.isValid() ? item.left : retention.now;
        if (item.read && retention.days > 0 && left.addDays(retention.days) <= retention.now)
            continue;
        kept.push_back({item.node, left});
    }
    const qsizetype room = std::max<qsizetype>(0, std::min<qsizetype>(retention.cap, MaxFeedItems - feedItems));
    if (qsizetype(kept.size()) > room) {
        std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.left > b.left; });
        kept.resize(size_t(room));
    }
    return kept;
}

xmlNode* keptCopy(const StoreItems::Kept& kept, xmlDoc* doc)
{
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(kept.node), doc, 1);
    if (!copy)
        return copy;
    const QByteArray moment = kept.left.toUTC().toString(Qt::ISODate).toUtf8();
    if (xmlNode* mark = leftElement(copy)) {
        // A mark damaged by hand counts from this merge on.
        if (!leftMoment(copy).isValid())
            xmlNodeSetContent(mark, xml::chars(moment.constData()));
        return copy;
    }
    xmlNode* left = xmlNewDocNode(doc, nullptr, xml::chars(LeftElement), nullptr);
    xmlSetNs(left, xmlNewNs(left, xml::chars(StoreNamespace), xml::chars(StorePrefix)));
    xmlNodeAddContent(left, xml::chars(moment.constData()));
    xmlAddChild(copy, left);
    return copy;
}
