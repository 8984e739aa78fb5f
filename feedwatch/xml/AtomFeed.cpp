/*
 * Turns an Atom 1.0 or 0.3 feed into an RSS 2.0 document, leaving the source tree untouched.
 * atomToRssDocument() tells the version from the root, builds an empty rss and channel, and walks
 * the feed's children once. Those ahead of the first entry are noted by AtomToRss; at the first
 * entry the channel head is written from them, and each entry then becomes an item. EntryReader
 * does the reading for both steps, by the rules of the version and with the feed's address as the
 * last resort for relative links.
 */
#include "AtomFeed.h"

#include "FeedText.h"
#include "XmlBase.h"

#include <cstring>
#include <optional>
#include <utility>

namespace {

constexpr char Atom10Namespace[] = "http://www.w3.org/2005/Atom";
constexpr char Atom03Namespace[] = "http://purl.org/atom/ns#";
constexpr char XhtmlNamespace[] = "http://www.w3.org/1999/xhtml";
constexpr char SvgNamespace[] = "http://www.w3.org/2000/svg";
constexpr char MathMlNamespace[] = "http://www.w3.org/1998/Math/MathML";
// A registered relation may also be written as its full IANA address.
constexpr char RelationPrefix[] = "http://www.iana.org/assignments/relation/";

// Compares the namespace address and not the prefix, which a feed may choose freely. A node
// without a namespace matches none.
bool inNamespace(const xmlNode* node, const char* href)
{
    return node->ns && node->ns->href && std::strcmp(xml::chars(node->ns->href), href) == 0;
}

// Empty text adds no element at all, so callers pass optional values without testing them first.
void appendText(xmlNode* parent, const char* name, const QString& text)
{
    if (!text.isEmpty())
        xml::setTextContent(xml::appendElement(parent, name), xmlSafe(text));
}

void setAttributeIfAny(xmlNode* node, const char* name, const QString& value)
{
    if (!value.isEmpty())
        xml::setAttribute(node, name, xmlSafe(value));
}

QString linkText(const QUrl& url)
{
    // Percent-encoded, so the result is plain ASCII; an empty address stays empty and is then left
    // out by appendText().
    return url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
}

QString trimmedAttribute(const xmlNode* node, const char* name)
{
    return xml::attribute(node, name).trimmed();
}

QString loweredAttribute(const xmlNode* node, const char* name)
{
    return trimmedAttribute(node, name).toLower();
}

// An attribute's value, entity references read through.
QString attributeText(const xmlAttr* attribute)
{
    QString text;
    // libxml2 keeps an attribute's value as a list of text and entity reference nodes, so the
    // pieces are joined in order.
    for (const xmlNode* piece = attribute->children; piece; piece = piece->next)
        text += xml::textContent(piece);
    return text;
}

// The base for node's references: the xml:base in force, else the feed's address.
QUrl baseOf(const xmlNode* node, const QUrl& feedAddress)
{
    return xmlBaseInForce(node, feedAddress).value_or(feedAddress);
}

bool hasRelation(const xmlNode* link, const QString& relation)
{
    // Lowered before the prefix is cut, so both forms match in any case: "Enclosure" and the full
    // address ending in it both compare as "enclosure". The relation passed in must be in lower
    // case itself.
    QString rel = loweredAttribute(link, "rel");
    if (rel.startsWith(QLatin1String(RelationPrefix)))
        rel.remove(0, qsizetype(std::strlen(RelationPrefix)));
    return rel == relation;
}

bool isAlternate(const xmlNode* link)
{
    // Atom reads a link without a rel as an alternate one; a blank rel is treated the same here.
    return trimmedAttribute(link, "rel").isEmpty() || hasRelation(link, QStringLiteral("alternate"));
}

bool hasElementChildren(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (xml::isElement(child))
            return true;
    }
    return false;
}

// The `div` an xhtml construct wraps its markup in; the construct itself when it has none.
const xmlNode* xhtmlDiv(const xmlNode* construct)
{
    // Only direct children are looked at, and the first match wins.
    for (const xmlNode* child = construct->children; child; child = child->next) {
        if (xml::hasLocalName(child, "div"))
            return child;
    }
    return construct;
}

QString decodedBase64(const xmlNode* node)
{
    // Base64 is ASCII, so toLatin1() loses nothing of it, and fromBase64() skips line breaks
    // inside the data. The decoded bytes are read as UTF-8.
    return QString::fromUtf8(QByteArray::fromBase64(xml::textContent(node).toLatin1()));
}

bool isVoidHtmlElement(const char* name)
{
    static const char* const voids[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* known : voids) {
        if (std::strcmp(name, known) == 0)
            return true;
    }
    return false;
}

QString elementName(const xmlNode* element)
{
    // An XHTML element loses its prefix, so h:p is written as p, which HTML knows. Elements of
    // other namespaces keep theirs.
    if (inNamespace(element, XhtmlNamespace))
        return xml::localName(element);
    return xml::qualifiedName(element);
}

QString attributeName(const xmlAttr* attribute)
{
    const QString local = QString::fromUtf8(xml::chars(attribute->name));
    // Attributes such as xml:lang or xlink:href keep their prefix, since the local name alone
    // would mean something else.
    if (!attribute->ns || !attribute->ns->prefix ||
        (attribute->ns->href && std::strcmp(xml::chars(attribute->ns->href), XhtmlNamespace) == 0))
        return local;
    return QString::fromUtf8(xml::chars(attribute->ns->prefix)) + QLatin1Char(':') + local;
}

// The children of parent written out as HTML: XHTML elements by their local names, no namespace
// declarations, CDATA as escaped text, entity references read through, comments and processing
// instructions dropped. An empty element that HTML cannot close itself gets an end tag, as HTML
// would read `<span/>` as an open span. Written by hand rather than by libxml2's serializer so the
// entry stays untouched and the bytes do not change with libxml2's version.
QString childrenAsHtml(const xmlNode* parent)
{
    QString html;
    // Walks the tree with one pointer instead of recursion, so deeply nested markup does not use
    // up the stack. For a p that holds the text "a" and an empty br, it writes the start of p and
    // goes down, writes "a", writes the closed br, and finds no next sibling; it then climbs to p
    // and writes its end tag.
    const xmlNode* node = parent->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            const QString name = elementName(node);
            html += QLatin1Char('<') + name;
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                // toHtmlEscaped() also escapes double quotes, so a value cannot end its attribute
                // early.
                html += QLatin1Char(' ') + attributeName(attribute) + QLatin1String("=\"") +
                        attributeText(attribute).toHtmlEscaped() + QLatin1Char('"');
            }
            // The end tag of an element with children is written later, when the climb below comes
            // back to it.
            if (node->children) {
                html += QLatin1Char('>');
                node = node->children;
                continue;
            }
            // SVG and MathML close themselves in HTML too.
            if (isVoidHtmlElement(xml::chars(node->name)) || inNamespace(node, SvgNamespace) ||
                inNamespace(node, MathMlNamespace))
                html += QLatin1String("/>");
            else
                html += QLatin1String("></") + name + QLatin1Char('>');
        } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE ||
                   node->type == XML_ENTITY_REF_NODE) {
            // An entity reference is read whole and not descended into: its children belong to the
            // entity's declaration, and climbing from there would not lead back to parent.
            html += xml::textContent(node).toHtmlEscaped();
        }
        // Closes every ancestor whose last child is done. Reaching parent ends the walk without a
        // tag, as only its children are wanted.
        while (!node->next) {
            node = node->parent;
            if (!node || node == parent)
                return html;
            html += QLatin1String("</") + elementName(node) + QLatin1Char('>');
        }
        node = node->next;
    }
    // Reached only when parent has no children; any other walk ends in the climb.
    return html;
}

} // namespace

AtomVersion atomVersionOf(const xmlNode* root)
{
    // Both the name and the namespace must fit: a feed element in some other namespace, or in
    // none, gives None.
    if (!xml::hasLocalName(root, "feed"))
        return AtomVersion::None;
    if (inNamespace(root, Atom10Namespace))
        return AtomVersion::Atom10;
    if (inNamespace(root, Atom03Namespace))
        return AtomVersion::Atom03;
    return AtomVersion::None;
}

namespace {

// Reads the parts of a feed or entry by the rules of one Atom version. It holds just the version
// and the address, so AtomToRss makes a new one for each call.
class EntryReader
{
public:
    EntryReader(AtomVersion version, const QUrl& feedAddress)
        : m_version(version)
        , m_feedAddress(feedAddress)
    {
    }

    bool isAtom(const xmlNode* node, const char* name) const
    {
        // The namespace check keeps out extension elements that share a name, such as another
        // vocabulary's title inside an entry.
        return xml::hasLocalName(node, name) &&
               inNamespace(node, m_version == AtomVersion::Atom03 ? Atom03Namespace : Atom10Namespace);
    }

    const xmlNode* child(const xmlNode* parent, const char* name) const
    {
        // A null parent gives null, and of several children with the name the first is taken.
        for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next) {
            if (isAtom(node, name))
                return node;
        }
        return nullptr;
    }

    QUrl link(const xmlNode* element, const QString& reference) const
    {
        // The base is looked up at the element itself, so two links of one entry may resolve
        // against different bases.
        return webLink(baseOf(element, m_feedAddress), reference);
    }

    // The first link with rel="alternate" or none, if it is a web address.
    QUrl alternateLink(const xmlNode* parent) const
    {
        for (const xmlNode* node = parent->children; node; node = node->next) {
            // The first alternate link decides: if its address comes out empty, later ones are not
            // tried.
            if (isAtom(node, "link") && isAlternate(node))
                return link(node, xml::attribute(node, "href"));
        }
        return {};
    }

    // A title, subtitle or tagline as plain text.
    QString textOf(const xmlNode* construct) const
    {
        if (!construct)
            return {};
        const QString type = loweredAttribute(construct, "type");
        if (m_version == AtomVersion::Atom03) {
            const QString mode = loweredAttribute(construct, "mode");
            // The mode says how the text is packed and the type what it is, so base64 is undone
            // first and the type then decides whether the result is HTML to be reduced to text.
            if (mode == QLatin1String("base64")) {
                const QString decoded = decodedBase64(construct);
                return type == QLatin1String("text/html") ? textOfHtml(decoded) : decoded;
            }
            if (mode == QLatin1String("escaped") || type == QLatin1String("text/html"))
                return textOfHtml(xml::textContent(construct));
            // With inline markup, line breaks and indents are only layout of the source, so runs
            // of whitespace shrink to one space. Text without elements is kept as written.
            if (hasElementChildren(construct))
                return xml::textContent(construct).simplified();
            return xml::textContent(construct);
        }
        if (type == QLatin1String("html"))
            return textOfHtml(xml::textContent(construct));
        if (type == QLatin1String("xhtml"))
            return xml::textContent(xhtmlDiv(construct)).simplified();
        // Reached by type "text", by a missing type and by any type not known above.
        return xml::textContent(construct);
    }

    // A content or summary as HTML; empty when it has nothing to show.
    QString htmlOf(const xmlNode* construct) const
    {
        if (!construct)
            return {};
        const QString type = loweredAttribute(construct, "type");
        if (m_version == AtomVersion::Atom03) {
            const QString mode = loweredAttribute(construct, "mode");
            if (mode == QLatin1String("base64")) {
                const QString decoded = decodedBase64(construct);
                // Decoded HTML is passed on as it is; anything else is plain text and has to be
                // made into HTML first.
                return type == QLatin1String("text/html") ? decoded : htmlOfText(decoded);
            }
            // Parsing the XML has already undone one level of escaping, so the text content is the
            // HTML source itself.
            if (mode == QLatin1String("escaped"))
                return xml::textContent(construct);
            // mode="xml", the default: markup inline, or plain text.
            if (hasElementChildren(construct))
                return childrenAsHtml(construct);
            return htmlOfText(xml::textContent(construct));
        }
        const QString source = trimmedAttribute(construct, "src");
        if (!source.isEmpty()) {
            // Escaped because it goes into HTML: an & in a query becomes an entity. The single
            // arg() call fills both places and does not scan what it inserted, so a %20 in the
            // address stays intact.
            const QString address = linkText(link(construct, source)).toHtmlEscaped();
            return address.isEmpty() ? QString() : QStringLiteral("<a href=\"%1\">%1</a>").arg(address);
        }
        if (type.isEmpty() || type == QLatin1String("text"))
            return htmlOfText(xml::textContent(construct));
        if (type == QLatin1String("html") || type == QLatin1String("text/html"))
            return xml::textContent(construct);
        // The wrapping div is not part of the content, and writing only its children leaves it
        // out.
        if (type == QLatin1String("xhtml"))
            return childrenAsHtml(xhtmlDiv(construct));
        // Any other media type: text and XML are shown, base64-encoded data is not.
        if (type.startsWith(QLatin1String("text/")))
            return htmlOfText(xml::textContent(construct));
        // text/xml has already been taken as text above, so this serves types such as
        // application/xml and image/svg+xml.
        if (type.endsWith(QLatin1String("+xml")) || type.endsWith(QLatin1String("/xml")))
            return childrenAsHtml(construct);
        // Content of a type such as image/png comes out empty, which makes description() turn to
        // the summary.
        return {};
    }

    // The content, else the summary, as HTML, with the construct it came from.
    std::pair<QString, const xmlNode*> description(const xmlNode* entry) const
    {
        const xmlNode* content = child(entry, "content");
        const QString html = htmlOf(content);
        // Content that is only whitespace counts as none. The construct is returned with the HTML
        // because its own xml:base and src matter to appendDescription().
        if (!html.trimmed().isEmpty())
            return {html, content};
        const xmlNode* summary = child(entry, "summary");
        const QString text = htmlOf(summary);
        return text.trimmed().isEmpty() ? std::pair<QString, const xmlNode*>{} : std::pair{text, summary};
    }

    // The HTML's own references are relative to the xml:base in force at its construct: it goes
    // with the description as an absolute xml:base, and the page resolves them there. Without
    // one they are relative to the item's link, as in RSS.
    void appendDescription(xmlNode* item, const xmlNode* entry) const
    {
        const auto [html, construct] = description(entry);
        // An entry with neither content nor summary gives empty HTML and a null construct, so this
        // return has to come before construct is read.
        if (html.isEmpty())
            return;
        xmlNode* element = xml::appendElement(item, "description");
        xml::setTextContent(element, xmlSafe(html));
        // Content by reference is a link, resolved already.
        const bool linked = !trimmedAttribute(construct, "src").isEmpty();
        // Asked directly and not through baseOf(), whose fallback to the feed's address would hide
        // that no xml:base is in force.
        const std::optional<QUrl> base = linked ? std::nullopt : xmlBaseInForce(construct, m_feedAddress);
        const QString address = base ? linkText(webLink({}, base->toString(QUrl::FullyEncoded))) : QString();
        // The xml prefix is built into XML, so libxml2 finds its namespace through the document
        // without a declaration on the element. This works while the item is not yet linked into
        // the tree.
        if (!address.isEmpty())
            xmlSetNsProp(element, xmlSearchNsByHref(element->doc, element, XML_XML_NAMESPACE), xml::chars("base"),
                         xml::chars(address.toUtf8().constData()));
    }

    // The first of the dates that reads as one.
    QString date(const xmlNode* entry) const
    {
        static const char* const atom10[] = {"published", "updated"};
        static const char* const atom03[] = {"issued", "modified", "created"};
        // A generic lambda, because the two lists have different lengths and so are different
        // array types.
        const auto readFirst = [&](const auto& names) {
            for (const char* name : names) {
                if (const xmlNode* element = child(entry, name)) {
                    const QString date = rfc822Date(xml::textContent(element));
                    // A date that cannot be read does not end the search: with an unreadable
                    // published and a good updated, the item gets updated.
                    if (!date.isEmpty())
                        return date;
                }
            }
            return QString();
        };
        return m_version == AtomVersion::Atom03 ? readFirst(atom03) : readFirst(atom10);
    }

    QString author(const xmlNode* entry) const
    {
        const xmlNode* author = child(entry, "author");
        if (!author)
            return {};
        const QString name = xml::textContent(child(author, "name")).simplified();
        const QString email = xml::textContent(child(author, "email")).trimmed();
        if (email.isEmpty())
            return name;
        // With both parts the form is the address followed by the name in brackets, as RSS writes
        // an author; with one part, that part alone. The two-argument arg() fills both in one
        // pass, so a %2 inside the address is not replaced.
        return name.isEmpty() ? email : QStringLiteral("%1 (%2)").arg(email, name);
    }

    xmlNode* item(const xmlNode* entry, xmlDoc* target) const
    {
        // The item belongs to target's document but is not linked into its tree; the caller has to
        // add it there or free it.
        xmlNode* item = xmlNewDocNode(target, nullptr, xml::chars("item"), nullptr);
        // Anything but an element gives an empty item rather than null.
        if (!xml::isElement(entry))
            return item;
        appendText(item, "title", textOf(child(entry, "title")));
        const QString address = linkText(alternateLink(entry));
        appendText(item, "link", address);
        QString id = xml::textContent(child(entry, "id")).trimmed();
        // Only Atom 1.0 entries fall back to the link as their id. A 0.3 entry without an id gets
        // no guid.
        if (id.isEmpty() && m_version == AtomVersion::Atom10)
            id = address;
        if (!id.isEmpty()) {
            xmlNode* guid = xml::appendElement(item, "guid");
            // RSS takes a guid for a web address unless told otherwise, and an Atom id need not be
            // one.
            xml::setAttribute(guid, "isPermaLink", QStringLiteral("false"));
            xml::setTextContent(guid, xmlSafe(id));
        }
        appendDescription(item, entry);
        appendText(item, "pubDate", date(entry));
        appendText(item, "author", author(entry));
        for (const xmlNode* node = entry->children; node; node = node->next) {
            if (m_version != AtomVersion::Atom10 || !isAtom(node, "category"))
                continue;
            const QString label = trimmedAttribute(node, "label");
            // The label is the wording meant for people, so it goes before the term; a category
            // with neither adds nothing.
            appendText(item, "category", label.isEmpty() ? trimmedAttribute(node, "term") : label);
        }
        // A second pass over the same children, so enclosures follow all the categories wherever
        // their links stand in the entry. Each usable enclosure link gets an element of its own.
        for (const xmlNode* node = entry->children; node; node = node->next) {
            if (!isAtom(node, "link") || !hasRelation(node, QStringLiteral("enclosure")))
                continue;
            const QString url = linkText(link(node, xml::attribute(node, "href")));
            if (url.isEmpty())
                continue;
            xmlNode* enclosure = xml::appendElement(item, "enclosure");
            // Already percent-encoded ASCII from linkText(), while length and type are the feed's
            // raw text and pass through xmlSafe().
            xml::setAttribute(enclosure, "url", url);
            setAttributeIfAny(enclosure, "length", trimmedAttribute(node, "length"));
            setAttributeIfAny(enclosure, "type", trimmedAttribute(node, "type"));
        }
        return item;
    }

private:
    AtomVersion m_version;
    QUrl m_feedAddress;
};

} // namespace

AtomToRss::AtomToRss(AtomVersion version, const QString& feedAddress)
    : m_version(version)
    , m_feedAddress(feedAddress.trimmed())
{
}

bool AtomToRss::isEntry(const xmlNode* node) const
{
    return EntryReader(m_version, m_feedAddress).isAtom(node, "entry");
}

// Takes the children one at a time, in document order, and keeps the first of each kind. All calls
// must come before writeChannelHead(), which writes what has been gathered by then.
void AtomToRss::noteFeedChild(const xmlNode* child)
{
    const EntryReader reader(m_version, m_feedAddress);
    const bool atom10 = m_version == AtomVersion::Atom10;
    if (reader.isAtom(child, "title") && !m_titleSeen) {
        // A flag rather than a test for empty text: a first title that is empty still counts, and
        // a second one does not replace it. The logo and icon below have no flag, so one that
        // gives no address leaves room for the next.
        m_titleSeen = true;
        m_title = reader.textOf(child);
    } else if (reader.isAtom(child, atom10 ? "subtitle" : "tagline") && !m_descriptionSeen) {
        m_descriptionSeen = true;
        m_description = reader.textOf(child);
    } else if (reader.isAtom(child, "link") && isAlternate(child) && !m_linkSeen) {
        m_linkSeen = true;
        m_link = reader.link(child, xml::attribute(child, "href"));
    } else if (atom10 && reader.isAtom(child, "logo") && m_logo.isEmpty()) {
        m_logo = reader.link(child, xml::textContent(child));
    } else if (atom10 && reader.isAtom(child, "icon") && m_icon.isEmpty()) {
        m_icon = reader.link(child, xml::textContent(child));
    }
}

void AtomToRss::writeChannelHead(xmlNode* channel) const
{
    appendText(channel, "title", m_title);
    appendText(channel, "link", linkText(m_link));
    appendText(channel, "description", m_description);
    // The logo is preferred and the icon stands in for it; with neither, the channel gets no image
    // element.
    const QUrl image = m_logo.isEmpty() ? m_icon : m_logo;
    if (image.isEmpty())
        return;
    xmlNode* element = xml::appendElement(channel, "image");
    appendText(element, "url", linkText(image));
    // An RSS image carries a title and link of its own, so the channel's are repeated here.
    appendText(element, "title", m_title);
    appendText(element, "link", linkText(m_link));
}

xmlNode* AtomToRss::itemFromEntry(const xmlNode* entry, xmlDoc* target) const
{
    return EntryReader(m_version, m_feedAddress).item(entry, target);
}

xml::DocPtr atomRssSkeleton(const xmlDoc* atom)
{
    xml::DocPtr rss(xmlNewDoc(xml::chars("1.0")));
    // Duplicated with libxml2's allocator because freeing the document also frees this string; a
    // literal here would be freed too.
    rss->encoding = xmlStrdup(xml::chars("UTF-8"));
    const xmlNode* atomRoot = xmlDocGetRootElement(atom);
    // Comments and processing instructions ahead of the root are copied into the new document, and
    // before rss is added, so they stay in front of it. An xmlDoc starts with the same fields as
    // an xmlNode, which lets it serve as the parent.
    for (const xmlNode* node = atom->children; node && node != atomRoot; node = node->next)
        xmlAddChild(reinterpret_cast<xmlNode*>(rss.get()), xmlDocCopyNode(const_cast<xmlNode*>(node), rss.get(), 1));
    xmlNode* root = xmlNewDocNode(rss.get(), nullptr, xml::chars("rss"), nullptr);
    xml::setAttribute(root, "version", QStringLiteral("2.0"));
    xmlAddChild(reinterpret_cast<xmlNode*>(rss.get()), root);
    // The channel must stay the first child of rss, as atomToRssDocument() fetches it by that
    // position.
    xml::appendElement(root, "channel");
    return rss;
}

XmlDocument atomToRssDocument(const XmlDocument& atom, const QString& feedAddress)
{
    const xmlNode* feed = atom.root();
    const AtomVersion version = atomVersionOf(feed);
    // A document that is not Atom gives a default-constructed XmlDocument.
    if (version == AtomVersion::None)
        return {};
    xml::DocPtr doc = atomRssSkeleton(atom.get());
    xmlNode* channel = xmlDocGetRootElement(doc.get())->children;

    AtomToRss converter(version, feedAddress);
    bool headWritten = false;
    for (const xmlNode* child = feed->children; child; child = child->next) {
        if (!converter.isEntry(child)) {
            // Once the head is written, further feed elements are passed over: a subtitle that
            // follows the first entry does not reach the channel.
            if (!headWritten)
                converter.noteFeedChild(child);
            continue;
        }
        // Written just ahead of the first item, so title, link and description precede all items
        // in the channel.
        if (!headWritten) {
            converter.writeChannelHead(channel);
            headWritten = true;
        }
        // The item is created for the same document it is added to, and the tree owns it from here
        // on.
        xmlAddChild(channel, converter.itemFromEntry(child, doc.get()));
    }
    // A feed without entries still gets its channel head.
    if (!headWritten)
        converter.writeChannelHead(channel);
    return XmlDocument::adopt(std::move(doc));
}
