/*
 * Turns the parser's element-end calls into a stream of feed items, freeing the container's
 * finished children so the tree does not grow with the feed. parseStarted() resets the state
 * first; elementEnded() then looks for the container, and the first item decides between
 * Following, where items are handed on and freed, and Whole, where the tree is kept and items are
 * only counted. Off ends the work for the rest of that parse.
 */
#include "ItemStream.h"

#include "AtomFeed.h"
#include "ItemStore.h"

#include <QString>

bool isFeedRoot(const xmlNode* root)
{
    return root && (xml::hasQualifiedName(root, "rss") || xml::hasLocalName(root, "RDF"));
}

void freeNode(xmlNode* node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

QByteArray parsedEncoding(const xmlParserCtxt* context)
{
    const xmlChar* encoding = context->encoding ? context->encoding : context->input->encoding;
    return encoding ? QByteArray(xml::chars(encoding)) : QByteArray();
}

bool isIso88592(const QByteArray& encoding)
{
    return QString::fromUtf8(encoding).toLower() == QLatin1String("iso-8859-2");
}

namespace {

xmlNode* firstSiblingNamed(xmlNode* node, const char* name)
{
    while (node && !xml::hasQualifiedName(node, name))
        node = node->next;
    return node;
}

} // namespace

void ItemStream::parseStarted()
{
    m_state = State::Watching;
    m_container = nullptr;
    m_flat = false;
    m_atom = false;
    m_seenItem = false;
    m_items = 0;
    m_tooManyItems = false;
    restart();
}

void ItemStream::elementEnded(xmlParserCtxt* context, xmlNode* element)
{
    if (m_state == State::Off)
        return;
    xmlNode* root = xmlDocGetRootElement(context->myDoc);
    xmlNode* parent = element->parent;
    if (!root || !parent || parent->type != XML_ELEMENT_NODE)
        return;
    if (!m_container && !findContainer(root, parent))
        return;
    if (parent != m_container || !isItem(element))
        return;
    // Counted on every route, so that neither the store nor a whole tree grows past the limit.
    if (++m_items > MaxFeedItems) {
        m_tooManyItems = true;
        m_state = State::Off;
        xmlStopParser(context);
        return;
    }
    if (m_state == State::Whole)
        return;
    if (!m_seenItem) {
        m_seenItem = true;
        if (!firstItem(context, root)) {
            m_state = State::Whole;
            restart();
            return;
        }
        m_state = State::Following;
    }
    itemEnded(element);
    // Everything up to and including the item goes, such as whitespace or a title before it; next
    // is read before freeNode() invalidates node.
    for (xmlNode* node = m_container->children; node;) {
        passed(node);
        xmlNode* const next = node == element ? nullptr : node->next;
        freeNode(node);
        node = next;
    }
    if (m_idle)
        m_idle();
}

bool ItemStream::isItem(const xmlNode* element) const
{
    if (m_atom)
        return xml::hasLocalName(element, "entry") && element->ns && m_container->ns &&
               xmlStrEqual(element->ns->href, m_container->ns->href);
    // In a flat feed the first item must carry the plain name; after it, or inside a channel, a
    // prefixed item counts too.
    return m_seenItem || !m_flat ? xml::hasLocalName(element, "item") : xml::hasQualifiedName(element, "item");
}

bool ItemStream::findContainer(xmlNode* root, xmlNode* parent)
{
    if (takesAtom() && atomVersionOf(root) != AtomVersion::None) {
        m_atom = true;
        m_container = root;
        return true;
    }
    if (!isFeedRoot(root)) {
        m_state = State::Off;
        return false;
    }
    // Flat feeds hold their items directly under the root, not in a channel.
    m_flat = !xml::hasQualifiedName(root, "rss") || xml::attribute(root, "version") == QLatin1String("1.0");
    if (m_flat)
        m_container = root;
    else if (parent->parent == root && parent == firstSiblingNamed(root->children, "channel"))
        m_container = parent;
    // Null means keep looking: in rss/channel/title, the end of title finds channel as its parent
    // and takes it, while an element directly under rss settles nothing.
    return m_container != nullptr;
}
