// The page of an item, built from a parsed store as the content view shows it: the page parses,
// the style sheet's choice in it (the first item of the GUID) is the chosen item or the one the
// store itself gives, and it is no larger than the store written the same way plus a little. The
// item's addresses are web addresses or none, and go into the working style sheet as plain text.
#include "ChannelDocument.h"
#include "FuzzSupport.h"
#include "ItemAddresses.h"
#include "ItemNodes.h"
#include "ItemPage.h"
#include "WorkingStyleSheet.h"
#include "XmlDocument.h"

#include <QUrl>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>

namespace {

constexpr int kItemsTried = 16;
// The page's own XML declaration and what a store may leave out of its own.
constexpr qsizetype kSlack = 256;

xml::CharPtr guidOf(const xmlNode* item)
{
    return xml::CharPtr(xmlGetProp(item, xml::chars("GUID")));
}

// The node the item page's style sheet shows: the first item element of the GUID.
xmlNode* firstOfGuid(xmlDoc* doc, const xmlChar* guid)
{
    xmlXPathContext* context = xmlXPathNewContext(doc);
    if (!context)
        std::abort();
    xmlNode* node = nullptr;
    if (xmlXPathRegisterVariable(context, xml::chars("guid"), xmlXPathNewString(guid)) != 0)
        std::abort();
    xmlXPathObject* found =
        xmlXPathEvalExpression(xml::chars("(//*[local-name() = 'item'][@GUID = $guid])[1]"), context);
    if (found && found->nodesetval && found->nodesetval->nodeNr > 0)
        node = found->nodesetval->nodeTab[0];
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return node;
}

bool sameNamespace(const xmlNs* a, const xmlNs* b)
{
    return xmlStrEqual(a ? a->href : nullptr, b ? b->href : nullptr);
}

// The same element, attribute by attribute and child by child (namespaces by their address: the
// page may declare them elsewhere).
bool sameTree(const xmlNode* a, const xmlNode* b)
{
    if (a->type != b->type)
        return false;
    if (a->type != XML_ELEMENT_NODE)
        return xmlStrEqual(a->name, b->name) && xmlStrEqual(a->content, b->content);
    if (!xmlStrEqual(a->name, b->name) || !sameNamespace(a->ns, b->ns))
        return false;
    const xmlAttr* x = a->properties;
    const xmlAttr* y = b->properties;
    for (; x && y; x = x->next, y = y->next) {
        if (!xmlStrEqual(x->name, y->name) || !sameNamespace(x->ns, y->ns))
            return false;
        // The values as they read, not as each document's encoding would write them.
        const xml::CharPtr first(xmlNodeGetContent(reinterpret_cast<const xmlNode*>(x)));
        const xml::CharPtr second(xmlNodeGetContent(reinterpret_cast<const xmlNode*>(y)));
        if (!xmlStrEqual(first.get(), second.get()))
            return false;
    }
    if (x || y)
        return false;
    const xmlNode* c = a->children;
    const xmlNode* d = b->children;
    for (; c && d; c = c->next, d = d->next) {
        if (!sameTree(c, d))
            return false;
    }
    return !c && !d;
}

QByteArray dumped(xmlDoc* doc)
{
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
    QByteArray bytes(reinterpret_cast<const char*>(text), text ? size : 0);
    xmlFree(text);
    return bytes;
}

void checkAddress(const QString& address)
{
    if (address.isEmpty())
        return;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        fuzz::broken("an item address that is no web address");
    // Put in as text, it reads back as itself.
    const QString filled =
        fillStyleSheetTemplate(QStringLiteral("<v>{{LINK}}</v>"), QString(), ItemAddresses{address, address});
    const QByteArray bytes = filled.toUtf8();
    const xml::DocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET));
    if (!doc || xml::textContent(xmlDocGetRootElement(doc.get())) != address)
        fuzz::broken("an address does not go in as plain text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("{00000000-0000-4000-8000-000000000001}.xml"), data, size);
    ChannelDocument store;
    if (!store.open(path))
        return 0;
    xmlDoc* doc = store.document().get();
    const qsizetype storeSize = dumped(doc).size();

    int tried = 0;
    for (xmlNode* item = store.firstItem(); item && tried < kItemsTried; item = nextItemSibling(item), ++tried) {
        const ItemAddresses addresses = itemAddresses(item, QStringLiteral("http://example.com/kanal/rss.xml"));
        checkAddress(addresses.link);
        checkAddress(addresses.base);

        const QByteArray page = itempage::document(doc, item);
        if (page.isEmpty())
            fuzz::broken("no page for an item of the store");
        if (page.size() > storeSize + kSlack)
            fuzz::broken("the page is larger than the store");
        const xml::DocPtr parsed(
            xmlReadMemory(page.constData(), int(page.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE));
        if (!parsed)
            fuzz::broken("the page does not parse");

        const xml::CharPtr guid = guidOf(item);
        if (!guid)
            continue;
        // What the style sheet cannot choose in the store (an item of an undeclared prefix) it
        // cannot choose in the page either.
        const xmlNode* storeShows = firstOfGuid(doc, guid.get());
        const xmlNode* shown = firstOfGuid(parsed.get(), guid.get());
        if (storeShows && !shown)
            fuzz::broken("the page lacks the item");
        if (shown && !sameTree(item, shown) && !(storeShows && sameTree(storeShows, shown)))
            fuzz::broken("the page shows another item");
    }
    return 0;
}
