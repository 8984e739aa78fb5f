/*
 * Parses XML into libxml2 trees under limits on size and shape, looks up and edits their nodes,
 * and writes them back in pieces. Files and other inputs go through fromInput, memory through
 * fromBuffer, and both end in parseWith, which drops a tree that breaks a limit and leaves the
 * reason in the error text. Thread-local pointers carry the observer and the node budget into
 * libxml2's callbacks; parseWith puts the outer ones back, so parses may nest. Writing follows
 * begin, then the pieces, then end, where a failure of an earlier piece comes to light.
 */
#include "XmlDocument.h"

#include "DocumentDisposal.h"
#include "FeedLimits.h"
#include "QuietXmlErrors.h"
#include "SaveFileCommit.h"
#include "StartTagMeter.h"
#include "TextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <strings.h>
#include <unordered_map>

namespace xml {

bool isElement(const xmlNode* node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

QString qualifiedName(const xmlNode* node)
{
    if (!node || !node->name)
        return {};
    const QString local = QString::fromUtf8(chars(node->name));
    // Only an element gets its prefix; another kind of node gives its bare name.
    if (node->type == XML_ELEMENT_NODE && node->ns && node->ns->prefix)
        return QString::fromUtf8(chars(node->ns->prefix)) + QLatin1Char(':') + local;
    return local;
}

QString localName(const xmlNode* node)
{
    return node && node->name ? QString::fromUtf8(chars(node->name)) : QString();
}

// Compares the name as written in the document, prefix included; the namespace address behind the
// prefix plays no part. An element of a default namespace matches its bare name.
bool hasQualifiedName(const xmlNode* node, const char* name)
{
    if (!isElement(node))
        return false;
    if (!node->ns || !node->ns->prefix)
        return std::strcmp(chars(node->name), name) == 0;
    const char* prefix = chars(node->ns->prefix);
    const size_t prefixLength = std::strlen(prefix);
    // For "dc:date" and the prefix "dc", name[2] is ':' and "date" is left to compare. The strncmp
    // comes first: once it matches, name has at least prefixLength characters, so the index stays
    // inside the string.
    return std::strncmp(name, prefix, prefixLength) == 0 && name[prefixLength] == ':' &&
           std::strcmp(name + prefixLength + 1, chars(node->name)) == 0;
}

// The prefix is ignored: "link" matches both link and atom:link.
bool hasLocalName(const xmlNode* node, const char* name)
{
    return isElement(node) && std::strcmp(chars(node->name), name) == 0;
}

namespace {

// Text of the children of node, entity references read through as far as their declarations
// go. xmlNodeGetContent grows its buffer by the exact size of every piece, which makes a title of
// many references quadratic; this one grows geometrically.
void appendText(const xmlNode* first, QByteArray& out, int depth)
{
    // Takes first and the siblings after it. The depth limits end the recursion for an entity that
    // refers to itself and for very deep nesting; what lies deeper reads as nothing.
    for (const xmlNode* node = first; node; node = node->next) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            out.append(chars(node->content));
            break;
        case XML_ENTITY_REF_NODE:
            if (depth < 64) {
                // The text hangs on the entity's declaration, not on the reference, so it is
                // looked up by name. An undeclared entity adds nothing.
                const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
                if (entity)
                    appendText(entity->children, out, depth + 1);
            }
            break;
        case XML_ELEMENT_NODE:
            if (depth < 1024)
                appendText(node->children, out, depth + 1);
            break;
        default:
            break;
        }
    }
}

} // namespace

QString textContent(const xmlNode* node)
{
    if (!node)
        return {};
    if (node->type != XML_ELEMENT_NODE) {
        // xmlNodeGetContent returns a string the caller must free, which CharPtr does.
        const CharPtr text(xmlNodeGetContent(node));
        return text ? QString::fromUtf8(chars(text.get())) : QString();
    }
    // Most elements hold one piece of text: converted straight, without a buffer in between.
    const xmlNode* only = node->children;
    if (!only)
        return {};
    if (!only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE))
        return QString::fromUtf8(chars(only->content));
    QByteArray text;
    appendText(node->children, text, 0);
    return QString::fromUtf8(text);
}

void setTextContent(xmlNode* node, const QString& text)
{
    // Unlinking moves node->children on to the next child, so the loop ends when none is left.
    // Elements inside go too, and pointers to them become invalid.
    while (xmlNode* child = node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    if (text.isEmpty())
        return;
    const QByteArray utf8 = text.toUtf8();
    // The text is taken literally: an '&' in it is stored as that character and escaped when the
    // tree is written. Empty text leaves the node without any child.
    xmlAddChild(node, xmlNewDocTextLen(node->doc, chars(utf8.constData()), static_cast<int>(utf8.size())));
}

// The first match among the direct children, or null; a null parent has none.
xmlNode* childElement(const xmlNode* parent, const char* name)
{
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        if (hasQualifiedName(child, name))
            return child;
    }
    return nullptr;
}

xmlNode* childElementByAnyName(const xmlNode* parent, const char* name)
{
    for (xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        // Document order decides, not the better match: for "title", a media:title standing before
        // the plain title is the one returned.
        if (hasQualifiedName(child, name) || hasLocalName(child, name))
            return child;
    }
    return nullptr;
}

xmlNode* appendElement(xmlNode* parent, const char* name)
{
    // The child joins the parent's namespace only when that is a default one; under a prefixed
    // parent it would otherwise take over the prefix. A name such as "dc:date" is stored whole,
    // colon included, and hasQualifiedName still finds it in that form.
    xmlNs* defaultNamespace = parent->ns && !parent->ns->prefix ? parent->ns : nullptr;
    return xmlAddChild(parent, xmlNewDocNode(parent->doc, defaultNamespace, chars(name), nullptr));
}

xmlNode* childElementOrNew(xmlNode* parent, const char* name)
{
    xmlNode* child = childElement(parent, name);
    return child ? child : appendElement(parent, name);
}

void setAttribute(xmlNode* node, const char* name, const QString& value)
{
    // An existing attribute of this name gets the new value instead of a second entry. The value
    // is plain text, escaped on writing.
    xmlSetProp(node, chars(name), chars(value.toUtf8().constData()));
}

QString attributeAnyCase(const xmlNode* node, const char* name)
{
    for (const xmlAttr* attr = isElement(node) ? node->properties : nullptr; attr; attr = attr->next) {
        // The first attribute that matches without regard to ASCII case wins; its own spelling is
        // then passed to attribute, which compares exactly.
        if (!attr->ns && strcasecmp(chars(attr->name), name) == 0)
            return attribute(node, chars(attr->name));
    }
    return {};
}

QString attribute(const xmlNode* node, const char* name)
{
    // Read like element text: libxml2 joins the pieces of a value with entity references in
    // quadratic time.
    if (isElement(node)) {
        for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
            // An attribute with a namespace, such as xml:lang, does not answer to its local name
            // here.
            if (!attr->ns && std::strcmp(chars(attr->name), name) == 0) {
                QByteArray text;
                appendText(attr->children, text, 0);
                return QString::fromUtf8(text);
            }
        }
    }
    const CharPtr value(xmlGetNoNsProp(node, chars(name))); // a default from the document's DTD
    // A missing attribute and an empty one both read as empty text.
    return value ? QString::fromUtf8(chars(value.get())) : QString();
}

} // namespace xml

namespace {

using namespace xml;

// Entity substitution is not asked for, so references stay in the tree as nodes of their own, and
// whoever reads text must follow them. Leaving out XML_PARSE_HUGE keeps libxml2's built-in limits
// in force.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2 stops the exponential entity bomb itself, but without entity substitution it lets
// a quadratic one through (a 60 KB document whose text reads as 400 MB). Entity references may
// therefore expand to at most ten times the document's size, with a floor for small documents.
constexpr size_t kExpansionFactor = 10;
// The floor decides up to about 100 KB: a 60 KB document may expand to 1 MiB, a 1 MiB document to
// 10 MiB.
constexpr size_t kExpansionFloor = 1024 * 1024;

// Adds up what the references would produce without producing it. The size of an entity is
// remembered, so a thousand references to the same one cost one measurement and lookups.
class ExpansionMeter
{
public:
    explicit ExpansionMeter(xmlDoc* doc)
        : m_doc(doc)
    {
    }

    // Expanded size of the entity references in the document's elements and attributes, stopping
    // once past limit.
    size_t documentExpansion(size_t limit)
    {
        size_t total = 0;
        // Walks the tree in document order without recursion, so its depth costs no stack. Only
        // elements are entered: the child of a reference node is the entity's declaration, which
        // referenceSize measures.
        for (xmlNode* node = m_doc->children; node && total <= limit;) {
            if (node->type == XML_ENTITY_REF_NODE)
                total = saturatingAdd(total, referenceSize(node, 0));
            if (node->type == XML_ELEMENT_NODE) {
                for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
                    total = saturatingAdd(total, referencesSize(attribute->children));
                if (node->children) {
                    node = node->children;
                    continue;
                }
            }
            // Climbs to the nearest ancestor with a next sibling; reaching the document itself
            // ends the walk.
            while (node && !node->next)
                node = node->parent == reinterpret_cast<xmlNode*>(m_doc) ? nullptr : node->parent;
            if (node)
                node = node->next;
        }
        return total;
    }

private:
    static size_t saturatingAdd(size_t a, size_t b)
    {
        // Stays at the maximum instead of wrapping round to a small sum that would pass under the
        // limit.
        return a > std::numeric_limits<size_t>::max() - b ? std::numeric_limits<size_t>::max() : a + b;
    }

    size_t referenceSize(const xmlNode* reference, int depth)
    {
        xmlEntity* entity = xmlGetDocEntity(m_doc, reference->name);
        // The depth limit ends a chain of entities that leads back to itself.
        if (!entity || depth > 64)
            return 0;
        if (const auto known = m_sizes.find(entity); known != m_sizes.end())
            return known->second;
        // Sizes build on each other: if x holds 1000 bytes and y is "&x;&x;", y counts 2000, and
        // each reference to y adds 2000. An entity without child nodes counts by the length of its
        // content.
        size_t size =
            entity->children ? listSize(entity->children, depth + 1) : static_cast<size_t>(std::max(entity->length, 0));
        m_sizes.emplace(entity, size);
        return size;
    }

    size_t referencesSize(const xmlNode* node)
    {
        size_t size = 0;
        for (; node; node = node->next) {
            if (node->type == XML_ENTITY_REF_NODE)
                size = saturatingAdd(size, referenceSize(node, 0));
        }
        return size;
    }

    size_t listSize(const xmlNode* node, int depth)
    {
        // Depth is passed on unchanged, since it counts entities within entities and referenceSize
        // raises it.
        size_t size = 0;
        for (; node; node = node->next) {
            switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                size = saturatingAdd(size, static_cast<size_t>(xmlStrlen(node->content)));
                break;
            case XML_ENTITY_REF_NODE:
                size = saturatingAdd(size, referenceSize(node, depth));
                break;
            case XML_ELEMENT_NODE:
                size = saturatingAdd(size, listSize(node->children, depth));
                break;
            default:
                break;
            }
        }
        return size;
    }

    xmlDoc* m_doc;
    std::unordered_map<const xmlEntity*, size_t> m_sizes;
};

bool hasEntityDeclarations(const xmlDoc* doc)
{
    // A cheap test that spares most documents the walks over references. The external subset is
    // not looked at: the parse options do not ask libxml2 to load one.
    return doc->intSubset && doc->intSubset->entities;
}

QString parserError(xmlParserCtxt* context)
{
    // The context owns the error, so its text is copied here while the context still lives. The
    // message is trimmed because libxml2 ends its messages with a line break.
    const xmlError* error = xmlCtxtGetLastError(context);
    if (!error || !error->message)
        return QStringLiteral("not well-formed XML");
    return QStringLiteral("line %1: %2").arg(error->line).arg(QString::fromUtf8(error->message).trimmed());
}

// Feeds libxml2 from an XmlInput and lets the idle callback run between pieces. A meter, when
// given, ends the input at a start tag of too many attributes.
struct InputReader
{
    XmlInput& input;
    IdlePacer pacer;
    StartTagMeter* meter = nullptr;

    qint64 read(char* buffer, qint64 length)
    {
        pacer.beforePiece();
        // At most IdleBytes at a time, whatever the parser asks for, so that the pacer gets its
        // turn regularly.
        const qint64 count = input.read(buffer, std::min(length, XmlDocument::IdleBytes));
        pacer.passed(count);
        // libxml2 takes -1 for a failed read and gives up; fromInput then puts the real reason in
        // place of the read error.
        if (meter && count > 0 && !meter->pass(QByteArrayView(buffer, count)))
            return -1;
        return count;
    }
};

int readFromInput(void* context, char* buffer, int length)
{
    // The narrowing loses nothing: read asks for no more than length, itself an int.
    return static_cast<int>(static_cast<InputReader*>(context)->read(buffer, length));
}

// Open must succeed before the other calls; error is set only when it fails.
class FileInput : public XmlInput
{
public:
    explicit FileInput(const QString& path)
        : m_file(path)
    {
    }
    bool open(QString& error)
    {
        if (m_file.open(QIODevice::ReadOnly))
            return true;
        error = m_file.errorString();
        return false;
    }
    bool rewind() override { return m_file.seek(0); }
    qint64 read(char* buffer, qint64 length) override { return m_file.read(buffer, length); }
    qint64 sizeHint() const override { return m_file.size(); }

private:
    QFile m_file;
};

// Called by libxml2 when its output buffer is drained, so the idle callback may run in the middle
// of writing a node. A negative result from the device passes through and marks the buffer as
// failed.
int writeToDevice(void* context, const char* buffer, int length)
{
    auto* sink = static_cast<XmlPieceWriter::Sink*>(context);
    sink->pacer.beforePiece();
    const qint64 written = sink->device.write(buffer, length);
    sink->pacer.passed(written);
    return static_cast<int>(written);
}

// Returns false so that a caller can report and leave in one statement; a null error drops the
// text.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The observer of the parse running in this thread; an idle callback may run a nested one.
thread_local ParseObserver* t_observer = nullptr;

void observedEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
{
    auto* parser = static_cast<xmlParserCtxt*>(context);
    // Taken before the call below, which pops the element off the parser's stack. The observer
    // hears of it afterwards, when its content is complete.
    xmlNode* element = parser->node;
    xmlSAX2EndElementNs(context, localName, prefix, uri);
    // After an error the parse has failed and its tree will be dropped, so the observer is told of
    // no further elements.
    if (t_observer && element && parser->wellFormed)
        t_observer->elementEnded(parser, element);
}

// The nodes a parse may still create (see MaxFeedNodes), spent by wrappers of the parser's own
// callbacks: before a callback that always creates its nodes, so that none past the limit is
// built, after one that may join an earlier text. The parse stops at the first node past the limit.
struct NodeBudget
{
    qint64 left = 0;
    bool exceeded = false;
    xmlSAXHandler original{};
};

// The budget of the parse running in this thread, as t_observer.
thread_local NodeBudget* t_budget = nullptr;

bool spend(void* context, qint64 nodes)
{
    // Never null here: parseWith installs the counting callbacks only together with t_budget.
    NodeBudget* budget = t_budget;
    // Reaching exactly zero is still allowed; the first node beyond makes it negative. With 3
    // left, an element that costs 5 is not built at all.
    budget->left -= nodes;
    if (budget->left >= 0)
        return true;
    budget->exceeded = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
    return false;
}

// The last child of the node being built: text joins an earlier text node and creates none.
xmlNode* lastChild(void* context)
{
    const xmlNode* node = static_cast<xmlParserCtxt*>(context)->node;
    // Null outside the root element, where no element is open.
    return node ? node->last : nullptr;
}

// An element with one namespace declaration and two attributes costs 1 + 1 + 4 = 6. The sum is
// made in qint64, so large counts do not overflow.
void countedStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                         int namespaces, const xmlChar** namespaceList, int attributes, int defaulted,
                         const xmlChar** attributeList)
{
    // An attribute is a node and its value another.
    if (!spend(context, 1 + qint64(namespaces) + 2 * qint64(attributes)))
        return;
    t_budget->original.startElementNs(context, localName, prefix, uri, namespaces, namespaceList, attributes,
                                      defaulted, attributeList);
    // A value with entity references holds a node for each, and text between them.
    const xmlNode* element = static_cast<xmlParserCtxt*>(context)->node;
    if (!element || !hasEntityDeclarations(element->doc))
        return;
    // One value node for each attribute is already paid, so only the rest count: "a&x;b" holds a
    // text, a reference and a text, which makes two more.
    qint64 more = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        for (const xmlNode* child = attribute->children; child; child = child->next)
            ++more;
        --more;
    }
    if (more > 0)
        spend(context, more);
}

// Characters, blanks and CDATA: spent after the callback, which may have joined an earlier text.
template <charactersSAXFunc xmlSAXHandler::*Callback>
void countedText(void* context, const xmlChar* text, int length)
{
    // The same last child afterwards means the text was added to it, so long text delivered in
    // many calls is charged once.
    const xmlNode* before = lastChild(context);
    (t_budget->original.*Callback)(context, text, length);
    if (lastChild(context) != before)
        spend(context, 1);
}

void countedReference(void* context, const xmlChar* name)
{
    if (spend(context, 1))
        t_budget->original.reference(context, name);
}

void countedComment(void* context, const xmlChar* text)
{
    if (spend(context, 1))
        t_budget->original.comment(context, text);
}

void countedInstruction(void* context, const xmlChar* target, const xmlChar* data)
{
    if (spend(context, 1))
        t_budget->original.processingInstruction(context, target, data);
}

void countedEntityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                       const xmlChar* systemId, xmlChar* content)
{
    // An attribute value builds the entity's nodes outside these callbacks: a node for each
    // reference in it and a text beside it, counted here.
    qint64 references = 0;
    // For "a&x;b&y;" this finds 2 references, so the declaration costs 1 + 2 * 2 = 5.
    for (const xmlChar* c = content; c && *c; ++c)
        references += *c == '&';
    if (spend(context, 1 + 2 * references))
        t_budget->original.entityDecl(context, name, type, publicId, systemId, content);
}

void countedAttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                          const xmlChar* defaultValue, xmlEnumeration* tree)
{
    // Exactly one side takes the enumeration: the original callback when it is called, otherwise
    // this function, or the list would leak.
    if (spend(context, 1))
        t_budget->original.attributeDecl(context, element, name, type, def, defaultValue, tree);
    else
        xmlFreeEnumeration(tree); // the declaration owns it once made
}

void countedElementDecl(void* context, const xmlChar* name, int type, xmlElementContent* content)
{
    if (spend(context, 1))
        t_budget->original.elementDecl(context, name, type, content);
}

void countedNotationDecl(void* context, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId)
{
    if (spend(context, 1))
        t_budget->original.notationDecl(context, name, publicId, systemId);
}

void countedUnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar* publicId,
                               const xmlChar* systemId, const xmlChar* notationName)
{
    if (spend(context, 1))
        t_budget->original.unparsedEntityDecl(context, name, publicId, systemId, notationName);
}

void countNodes(xmlSAXHandler& sax, NodeBudget& budget)
{
    // Copied before any callback is replaced; a later copy would hold the wrappers, which would
    // then call themselves.
    budget.original = sax;
    // An absent callback stays absent, so no wrapper calls through a null pointer.
    const auto wrap = [](auto& callback, auto counted) {
        if (callback)
            callback = counted;
    };
    wrap(sax.startElementNs, countedStartElement);
    wrap(sax.characters, countedText<&xmlSAXHandler::characters>);
    wrap(sax.ignorableWhitespace, countedText<&xmlSAXHandler::ignorableWhitespace>);
    wrap(sax.cdataBlock, countedText<&xmlSAXHandler::cdataBlock>);
    wrap(sax.reference, countedReference);
    wrap(sax.comment, countedComment);
    wrap(sax.processingInstruction, countedInstruction);
    wrap(sax.entityDecl, countedEntityDecl);
    wrap(sax.attributeDecl, countedAttributeDecl);
    wrap(sax.elementDecl, countedElementDecl);
    wrap(sax.notationDecl, countedNotationDecl);
    wrap(sax.unparsedEntityDecl, countedUnparsedEntityDecl);
}

// Both parse paths end here: parse, then refuse what expands beyond the bomb limit.
template <typename Parse>
void parseWith(Parse parse, size_t inputSize, DocPtr& doc, QString& error, ParseObserver* observer = nullptr,
               qint64 maxNodes = 0)
{
    QuietXmlErrors();
    ParserContextPtr context(xmlNewParserCtxt());
    if (!context) {
        error = QStringLiteral("out of memory");
        return;
    }
    // Saved before they are replaced: this parse may run inside the idle callback of another one
    // in the same thread. A parse without a budget or an observer leaves the pointers alone, as
    // its own callbacks never read them.
    ParseObserver* const outerObserver = t_observer;
    NodeBudget* const outerBudget = t_budget;
    NodeBudget budget;
    if (maxNodes > 0) {
        budget.left = maxNodes;
        countNodes(*context->sax, budget);
        t_budget = &budget;
    }
    if (observer) {
        // countNodes does not wrap endElementNs, so an observer and a budget can be used together.
        context->sax->endElementNs = observedEndElement;
        t_observer = observer;
        observer->parseStarted();
    }
    // A destructor does this so that every return below restores both pointers; they would
    // otherwise outlast the local budget they may point to.
    struct Restore
    {
        ParseObserver* outer;
        NodeBudget* outerBudget;
        ~Restore()
        {
            t_observer = outer;
            t_budget = outerBudget;
        }
    } restore{outerObserver, outerBudget};
    doc.reset(parse(context.get()));
    // Asked before the stop check: spend stops the parser with the same error code, and the
    // message should name the limit.
    if (budget.exceeded) {
        doc.reset();
        error = QStringLiteral("more than %1 nodes").arg(maxNodes);
        return;
    }
    // A parse stopped by the observer hands back the tree as far as it got, as if well-formed.
    if (doc && context->errNo == XML_ERR_USER_STOP) {
        doc.reset();
        error = QStringLiteral("the parse was stopped");
        return;
    }
    if (!doc) {
        error = parserError(context.get());
        return;
    }
    // Without declared entities no reference can expand, so the walk over the whole tree is left
    // out.
    if (hasEntityDeclarations(doc.get())) {
        // An input of unknown size counts as 0 and gets the floor.
        const size_t limit = std::max(kExpansionFloor, inputSize * kExpansionFactor);
        if (ExpansionMeter(doc.get()).documentExpansion(limit) > limit) {
            doc.reset();
            error = QStringLiteral("entity references expand beyond %1 bytes").arg(limit);
        }
    }
}

// The first bytes of input, up to length.
QByteArray headOf(XmlInput& input, qint64 length)
{
    QByteArray head(length, '\0');
    qint64 filled = 0;
    // One read may give less than asked for, so it goes on until the head is full or the input
    // ends. A read error counts as the end.
    while (filled < length) {
        const qint64 count = input.read(head.data() + filled, length - filled);
        if (count <= 0)
            break;
        filled += count;
    }
    head.truncate(filled);
    return head;
}

bool inputHasC1Bytes(XmlInput& input, const IdleCallback& idle)
{
    QByteArray piece(XmlDocument::IdleBytes, '\0');
    // No meter here: this pass only looks at bytes, and the parse that follows reads the input
    // again from the start.
    InputReader reader{input, IdlePacer(idle)};
    for (qint64 count; (count = reader.read(piece.data(), piece.size())) > 0;) {
        // The first such byte settles it, so only an input without any is read to its end.
        if (hasC1Bytes(QByteArrayView(piece.constData(), count)))
            return true;
    }
    return false;
}

} // namespace

XmlDocument XmlDocument::fromFile(const QString& path, const IdleCallback& idle, Use use, ParseObserver* observer,
                                  qint64 maxNodes)
{
    // Lives on the stack of this call, which is enough because the parse is finished when
    // fromInput returns.
    FileInput file(path);
    XmlDocument result;
    if (!file.open(result.m_error))
        return result;
    return fromInput(file, path, idle, use, observer, maxNodes);
}

XmlDocument XmlDocument::fromInput(XmlInput& input, const QString& url, const IdleCallback& idle, Use use,
                                   ParseObserver* observer, qint64 maxNodes)
{
    XmlDocument result;
    const QByteArray name = QFile::encodeName(url);
    // A compact tree keeps short texts inside the nodes themselves, and libxml2 forbids changing
    // such a tree. Hence it is used only for ReadOnly; a document to be edited must not be loaded
    // that way.
    const int options = kParseOptions | (use == Use::ReadOnly ? XML_PARSE_COMPACT : 0);
    ByteOrder order;
    // One attempt at parsing, with the parser's own choice of encoding for null or the given one
    // forced. It may run twice, so it rewinds first, and an observer may get parseStarted a second
    // time.
    const auto parse = [&](const char* encoding) {
        if (!input.rewind()) {
            result.m_doc.reset();
            result.m_error = QStringLiteral("cannot read %1").arg(url);
            return;
        }
        // New for each attempt, as the meter carries its position in the markup and must start at
        // the first byte. order is captured by reference and is set before the first call.
        StartTagMeter meter(order);
        InputReader reader{input, IdlePacer(idle), maxNodes > 0 ? &meter : nullptr};
        parseWith(
            [&](xmlParserCtxt* context) {
                // The superset is kept to the end: the declaration would otherwise switch the parser
                // back to the ISO set after its first buffer, for every byte read after that.
                return xmlCtxtReadIO(context, readFromInput, nullptr, &reader, name.constData(), encoding,
                                     options | (encoding ? XML_PARSE_IGNORE_ENC : 0));
            },
            static_cast<size_t>(std::max<qint64>(input.sizeHint(), 0)), result.m_doc, result.m_error, observer,
            maxNodes);
        // The parser knows only of a failed read, so its message is replaced by the one that tells
        // the reason.
        if (meter.exceeded()) {
            result.m_doc.reset();
            result.m_error = QStringLiteral("an element of more than %1 attributes").arg(MaxAttributesPerElement);
        }
    };
    // The head is enough for the byte order and the XML declaration. When the first rewind fails
    // the head is empty and no superset is tried; parse rewinds again and reports a failure
    // itself.
    const QByteArray head = input.rewind() ? headOf(input, 512) : QByteArray();
    order = byteOrderOf(head);
    const char* superset = head.isEmpty() ? nullptr : windowsSuperset(declaredEncoding(head));
    // Bytes 0x80-0x9F are controls or unassigned in the ISO set, so they mean the superset.
    if (superset && input.rewind() && inputHasC1Bytes(input, idle)) {
        parse(superset);
        return result;
    }
    parse(nullptr);
    // No byte pointed to the superset, yet the document did not parse as declared: it gets one
    // more attempt. The error of a failed second attempt replaces the first.
    if (!result.m_doc && superset)
        parse(superset);
    return result;
}

XmlDocument XmlDocument::fromBuffer(const QByteArray& bytes)
{
    // For text already in memory: no observer, node budget or attribute meter, but the expansion
    // limit still holds. The tree is not compact and may be edited.
    XmlDocument result;
    parseWith(
        [&](xmlParserCtxt* context) {
            return xmlCtxtReadMemory(context, bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                     kParseOptions);
        },
        static_cast<size_t>(bytes.size()), result.m_doc, result.m_error);
    return result;
}

XmlDocument XmlDocument::adopt(xml::DocPtr doc)
{
    XmlDocument result;
    // The document now belongs to the result; the caller's pointer is empty afterwards.
    result.m_doc = std::move(doc);
    return result;
}

void XmlDocument::releaseAside()
{
    m_error.clear();
    // release gives up ownership before the call, so this object is null at once and its
    // destructor does not free the tree as well.
    xml::disposeDocument(m_doc.release());
}

xmlNode* XmlDocument::root() const
{
    return m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr;
}

// Finds out by trial whether a document written in this encoding reads back the same. An empty
// name means no declared encoding and is accepted without a trial.
bool XmlDocument::isStorableEncoding(const QString& encoding)
{
    if (encoding.isEmpty())
        return true;
    static std::unordered_map<std::string, bool> known;
    // Lower case, so that "UTF-8" and "utf-8" share one entry and one trial. Refusals are
    // remembered as well.
    const std::string name = encoding.toLower().toStdString();
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    // Written and read back: text, markup characters and an attribute must survive.
    const QString probe = QStringLiteral("Zażółć <&> + \"'\" -");
    XmlDocument doc = fromBuffer("<?xml version=\"1.0\"?><a b=\"+ADw-\"/>");
    bool storable = false;
    if (!doc.isNull()) {
        xml::setTextContent(doc.root(), probe);
        doc.setEncoding(encoding);
        QByteArray bytes;
        // An encoding libxml2 has no converter for fails here, in begin, and stays not storable.
        if (doc.serialize(bytes)) {
            const XmlDocument back = fromBuffer(bytes);
            // Both are compared because element text and attribute values are escaped by different
            // rules, so one may survive where the other does not.
            storable = !back.isNull() && xml::textContent(back.root()) == probe &&
                       xml::attribute(back.root(), "b") == QLatin1String("+ADw-");
        }
    }
    known.emplace(name, storable);
    return storable;
}

QString XmlDocument::encoding() const
{
    return m_doc && m_doc->encoding ? QString::fromUtf8(chars(m_doc->encoding)) : QString();
}

void XmlDocument::setEncoding(const QString& encoding)
{
    if (!m_doc)
        return;
    // The document owns this string, so the old one is freed here and the new one is a copy made
    // by libxml2's allocator. This changes only the name under which the document will be written;
    // the tree's text is UTF-8 in any case.
    xmlFree(const_cast<xmlChar*>(m_doc->encoding));
    m_doc->encoding = encoding.isEmpty() ? nullptr : xmlStrdup(chars(encoding.toUtf8().constData()));
}

bool XmlDocument::serialize(QByteArray& out, QString* error) const
{
    out.clear();
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (write(buffer, error))
        return true;
    // The part written before the failure is dropped, so a caller never takes it for a document.
    out.clear();
    return false;
}

bool XmlDocument::saveToFile(const QString& path, QString* error, const IdleCallback& idle) const
{
    // Written straight into the file: a copy of the whole text in memory would double the peak.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (!write(file, error, idle)) {
        // After cancelWriting, commit discards the temporary file, and the file already at path
        // keeps its old content.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return CommitSaveFile(file, error);
}

bool XmlDocument::write(QIODevice& device, QString* error, const IdleCallback& idle) const
{
    QuietXmlErrors();
    if (!m_doc)
        return fail(error, QStringLiteral("no document"));
    XmlPieceWriter writer(device, idle);
    // On failure the writer's destructor closes whatever begin had opened.
    if (!writer.begin(m_doc.get(), encoding().toUtf8(), error))
        return false;
    // All children of the document, not just the root: comments, instructions and the document
    // type around it are kept.
    for (xmlNode* node = m_doc->children; node; node = node->next)
        writer.writeDocumentChild(node);
    // The single writes above are not checked: the output buffer remembers the first error, and
    // end reports it.
    return writer.end(error);
}

// The document's encoding as the writer's while a piece is dumped: attribute values are escaped
// by it.
class XmlPieceWriter::DocEncoding
{
public:
    explicit DocEncoding(XmlPieceWriter& writer)
        : m_doc(writer.m_doc)
        , m_saved(m_doc->encoding)
    {
        // Borrowed from the writer, not copied. While this object lives, nobody may set the
        // document's encoding or free the document, since libxml2 would free bytes that belong to
        // a QByteArray. The idle callback can run in that time.
        m_doc->encoding = writer.m_encodingName.isEmpty() ? nullptr : chars(writer.m_encodingName.constData());
    }
    ~DocEncoding() { m_doc->encoding = m_saved; }
    DocEncoding(const DocEncoding&) = delete;
    DocEncoding& operator=(const DocEncoding&) = delete;

private:
    xmlDoc* m_doc;
    const xmlChar* m_saved;
};

XmlPieceWriter::XmlPieceWriter(QIODevice& device, const IdleCallback& idle)
    : m_sink{device, IdlePacer(idle)}
{
}

XmlPieceWriter::~XmlPieceWriter()
{
    // Only after a begin without its end. Closing may still flush to the device, so the device
    // must outlive the writer.
    if (m_buffer)
        xmlOutputBufferClose(m_buffer);
}

bool XmlPieceWriter::begin(xmlDoc* doc, const QByteArray& encodingName, QString* error)
{
    QuietXmlErrors();
    m_doc = doc;
    m_encodingName = encodingName;
    // The dump functions get a real name even when the document declares none; m_encodingName
    // stays empty, so that neither the declaration nor the document claims one.
    m_dumpEncoding = encodingName.isEmpty() ? QByteArray("UTF-8") : encodingName;
    xmlCharEncodingHandler* encoder = nullptr;
    // The tree is UTF-8 already, so that encoding needs no converter. Another name without one is
    // refused before anything is written.
    if (!encodingName.isEmpty() && xmlParseCharEncoding(encodingName.constData()) != XML_CHAR_ENCODING_UTF8) {
        encoder = xmlFindCharEncodingHandler(encodingName.constData());
        if (!encoder)
            return fail(error, QStringLiteral("cannot write the encoding %1").arg(QString::fromUtf8(encodingName)));
    }
    // The buffer owns the encoder from here on and closes it.
    m_buffer = xmlOutputBufferCreateIO(writeToDevice, nullptr, &m_sink, encoder);
    if (!m_buffer) {
        if (encoder)
            xmlCharEncCloseFunc(encoder);
        return fail(error, QStringLiteral("out of memory"));
    }

    // The declaration is ours, so that a stylesheet instruction keeps its place right after "?>".
    QByteArray declaration = "<?xml version=\"";
    declaration += doc->version ? chars(doc->version) : "1.0";
    declaration += '"';
    if (!encodingName.isEmpty())
        declaration += " encoding=\"" + encodingName + '"';
    // libxml2 uses other values for a document that says nothing about it; the attribute is then
    // left out.
    if (doc->standalone == 1 || doc->standalone == 0)
        declaration += doc->standalone == 1 ? " standalone=\"yes\"" : " standalone=\"no\"";
    declaration += "?>";
    xmlOutputBufferWriteString(m_buffer, declaration.constData());
    return true;
}

void XmlPieceWriter::writeDocumentChild(xmlNode* node)
{
    writeDocumentChildBreak(node);
    writeNode(node);
}

void XmlPieceWriter::writeDocumentChildBreak(xmlNode* node)
{
    // The break goes before each child, so the declaration is followed by one unless the
    // document's first child is an instruction.
    if (node != m_doc->children || node->type != XML_PI_NODE)
        xmlOutputBufferWriteString(m_buffer, "\n");
}

void XmlPieceWriter::writeNode(xmlNode* node)
{
    const DocEncoding encoding(*this);
    // Level and format are 0: no indentation is added, which would change the text of mixed
    // content.
    xmlNodeDumpOutput(m_buffer, m_doc, node, 0, 0, m_dumpEncoding.constData());
}

// Lets a caller write an element's children one by one between this and writeEndTag, instead of
// dumping the whole subtree at once.
void XmlPieceWriter::writeStartTag(xmlNode* element)
{
    // Dumped without its children the element reads "<name ...attributes/>".
    xmlOutputBuffer* tag = xmlAllocOutputBuffer(nullptr);
    if (!tag) {
        // Setting the error by hand makes libxml2 ignore later writes to this buffer and makes end
        // fail.
        m_buffer->error = XML_ERR_NO_MEMORY;
        return;
    }
    // The children are put back right after the dump. In between nothing reaches the device,
    // because the private buffer has no write callback, so no idle callback can see the element
    // without them.
    xmlNode* const children = element->children;
    xmlNode* const last = element->last;
    element->children = element->last = nullptr;
    {
        const DocEncoding encoding(*this);
        xmlNodeDumpOutput(tag, m_doc, element, 0, 0, m_dumpEncoding.constData());
    }
    element->children = children;
    element->last = last;
    const xmlChar* text = xmlOutputBufferGetContent(tag);
    const size_t size = xmlOutputBufferGetSize(tag);
    // For "<a/>" size is 4: the first 2 bytes are copied and '>' is added, giving "<a>". The text
    // is still UTF-8 here and is converted on its way through m_buffer.
    if (size >= 2 && text[size - 2] == '/' && text[size - 1] == '>') {
        xmlOutputBufferWrite(m_buffer, static_cast<int>(size - 2), chars(text));
        xmlOutputBufferWrite(m_buffer, 1, ">");
    } else {
        m_buffer->error = XML_ERR_INTERNAL_ERROR;
    }
    xmlOutputBufferClose(tag);
}

void XmlPieceWriter::writeEndTag(xmlNode* element)
{
    // Must be given the same element as writeStartTag, with prefix and name unchanged, so that the
    // two tags match.
    xmlOutputBufferWrite(m_buffer, 2, "</");
    if (element->ns && element->ns->prefix) {
        xmlOutputBufferWriteString(m_buffer, chars(element->ns->prefix));
        xmlOutputBufferWrite(m_buffer, 1, ":");
    }
    xmlOutputBufferWriteString(m_buffer, chars(element->name));
    xmlOutputBufferWrite(m_buffer, 1, ">");
}

bool XmlPieceWriter::end(QString* error)
{
    xmlOutputBufferWriteString(m_buffer, "\n");
    // Forces out what is still buffered, so that an error of the last piece shows before the check
    // below.
    xmlOutputBufferFlush(m_buffer);
    // Read before the close, which frees the buffer.
    const int writeError = m_buffer->error;
    xmlOutputBufferClose(m_buffer);
    // Keeps the destructor from closing it a second time.
    m_buffer = nullptr;
    if (writeError != 0)
        return fail(error, QStringLiteral("cannot write the document in %1: %2")
                               .arg(QString::fromUtf8(m_dumpEncoding), m_sink.device.errorString()));
    return true;
}
