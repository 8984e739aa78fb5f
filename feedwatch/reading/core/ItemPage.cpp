#include "ItemPage.h"

#include "XmlDocument.h"

namespace {

bool sameName(const xmlNode* a, const xmlNode* b)
{
    if (!xmlStrEqual(a->name, b->name))
        return false;
    const xmlChar* first = a->ns ? a->ns->href : nullptr;
    const xmlChar* second = b->ns ? b->ns->href : nullptr;
    return xmlStrEqual(first, second);
}

// The value of node's GUID attribute, without a copy; null when it has none or not as plain text.
const xmlChar* guidOf(const xmlNode* node)
{
    const xmlAttr* attribute = xmlHasProp(node, reinterpret_cast<const xmlChar*>("GUID"));
    const xmlNode* text = attribute ? attribute->children : nullptr;
    return text && !text->next && text->type == XML_TEXT_NODE ? text->content : nullptr;
}

// Another item: what the page leaves out. One with the item's GUID stays, so that the style
// sheet's first match by GUID is the same node as in the store.
bool leftOut(const xmlNode* node, const xmlNode* item, const xmlChar* guid)
{
    if (node == item || node->type != XML_ELEMENT_NODE || node->parent != item->parent || !sameName(node, item))
        return false;
    const xmlChar* own = guidOf(node);
    return !(own && guid && xmlStrEqual(own, guid));
}

bool isBlank(const xmlNode* node)
{
    return node && node->type == XML_TEXT_NODE && xmlIsBlankNode(node);
}

bool isAncestorOf(const xmlNode* node, const xmlNode* item)
{
    for (const xmlNode* up = item->parent; up; up = up->parent) {
        if (up == node)
            return true;
    }
    return false;
}

// A copy of node's children under copy: whole, but on the way down to item without its siblings.
bool copyChildren(const xmlNode* node, xmlNode* copy, xmlDoc* page, const xmlNode* item, const xmlChar* guid)
{
    for (xmlNode* child = node->children; child; child = child->next) {
        if (leftOut(child, item, guid)) {
            // The line break after a left-out item goes with it.
            if (isBlank(child->next))
                child = child->next;
            continue;
        }
        const bool onTheWay = isAncestorOf(child, item);
        // Elements on the way down are copied with their attributes and namespaces only.
        xmlNode* childCopy = xmlDocCopyNode(child, page, onTheWay ? 2 : 1);
        if (!childCopy)
            return false;
        if (!xmlAddChild(copy, childCopy)) {
            xmlFreeNode(childCopy);
            return false;
        }
        if (onTheWay && !copyChildren(child, childCopy, page, item, guid))
            return false;
    }
    return true;
}

} // namespace

namespace itempage {

QString fileName()
{
    return QStringLiteral("item_page.xml");
}

QByteArray document(xmlDoc* store, const xmlNode* item)
{
    if (!store || !item || item->type != XML_ELEMENT_NODE || item->doc != store)
        return {};
    xml::DocPtr page(xmlNewDoc(store->version ? store->version : reinterpret_cast<const xmlChar*>("1.0")));
    if (!page)
        return {};
    page->standalone = store->standalone;
    // Entities the store declares stay declared for the references its text keeps.
    if (store->intSubset) {
        page->intSubset = xmlCopyDtd(store->intSubset);
        if (!page->intSubset)
            return {};
        // Linked in below, where the store has it; its parent stays unset until then, as
        // xmlAddChild leaves a node alone whose parent is the document already.
        xmlSetTreeDoc(reinterpret_cast<xmlNode*>(page->intSubset), page.get());
    }
    xmlChar* guid = xmlGetProp(item, reinterpret_cast<const xmlChar*>("GUID"));
    bool copied = true;
    for (xmlNode* node = store->children; node && copied; node = node->next) {
        if (node->type == XML_DTD_NODE) {
            if (page->intSubset)
                copied = xmlAddChild(reinterpret_cast<xmlNode*>(page.get()),
                                     reinterpret_cast<xmlNode*>(page->intSubset)) != nullptr;
            continue;
        }
        const bool onTheWay = node->type == XML_ELEMENT_NODE && isAncestorOf(node, item);
        xmlNode* copy = xmlDocCopyNode(node, page.get(), onTheWay ? 2 : 1);
        copied = copy && xmlAddChild(reinterpret_cast<xmlNode*>(page.get()), copy);
        if (copied && onTheWay)
            copied = copyChildren(node, copy, page.get(), item, guid);
        else if (!copied && copy)
            xmlFreeNode(copy);
    }
    xmlFree(guid);
    xmlNode* root = xmlDocGetRootElement(page.get());
    if (!copied || !root)
        return {};
    // A node copied alone declares again every namespace it uses from above; the page keeps only
    // the store's own declarations, so a store of many namespaced elements cannot make a page
    // many times its size.
    // XML_DOM_RECONNS_REMOVEREDUND, which libxml2 declares in tree.c only.
    constexpr int removeRedundant = 1;
    if (xmlDOMWrapReconcileNamespaces(nullptr, root, removeRedundant) != 0)
        return {};
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(page.get(), &text, &size, "UTF-8");
    QByteArray bytes(reinterpret_cast<const char*>(text), text ? size : 0);
    xmlFree(text);
    return bytes;
}

} // namespace itempage
