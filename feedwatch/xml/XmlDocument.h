#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace xml {

struct DocFree
{
    void operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

struct CharFree
{
    void operator()(xmlChar* text) const noexcept { xmlFree(text); }
};
using CharPtr = std::unique_ptr<xmlChar, CharFree>;

struct ParserContextFree
{
    void operator()(xmlParserCtxt* context) const noexcept { xmlFreeParserCtxt(context); }
};
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextFree>;

inline const xmlChar* chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}
inline const char* chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

bool isElement(const xmlNode* node);
// The name with its prefix ("dc:date"); the local name alone for an element without prefix.
QString qualifiedName(const xmlNode* node);
QString localName(const xmlNode* node);
bool hasQualifiedName(const xmlNode* node, const char* name);
bool hasLocalName(const xmlNode* node, const char* name);

// All text below the node, entity references expanded.
QString textContent(const xmlNode* node);
// Replaces the node's children by one text node; the text is taken literally, '&' included.
void setTextContent(xmlNode* node, const QString& text);

// The first child element whose qualified name is name, or null.
xmlNode* childElement(const xmlNode* parent, const char* name);
// The first child element whose qualified or local name is name, or null.
xmlNode* childElementByAnyName(const xmlNode* parent, const char* name);
// Appends an empty element without prefix as the last child. It takes the parent's default
// namespace, so it reads back under the same name and namespace after a save.
xmlNode* appendElement(xmlNode* parent, const char* name);
// childElement(), or a new empty element appended when there is none.
xmlNode* childElementOrNew(xmlNode* parent, const char* name);

// Attributes named without prefix.
void setAttribute(xmlNode* node, const char* name, const QString& value);
QString attribute(const xmlNode* node, const char* name);
// The same with the name matched without regard to case (HTML, and OPML as other programs write it).
QString attributeAnyCase(const xmlNode* node, const char* name);

} // namespace xml

// The bytes of a document, read from the first on; a reader may rewind and read them again.
class XmlInput
{
public:
    virtual ~XmlInput() = default;
    virtual bool rewind() = 0;
    // Up to length bytes; 0 at the end, -1 when reading fails.
    virtual qint64 read(char* buffer, qint64 length) = 0;
    // The size of the bytes as far as known; it sets the limit for entity expansion.
    virtual qint64 sizeHint() const = 0;
};

// Called between pieces of a long parse or save so that a window can process its events.
using IdleCallback = std::function<void()>;

// Told of the tree while libxml2 builds it. A parse may start again (the Windows-superset fallback).
class ParseObserver
{
public:
    virtual ~ParseObserver() = default;
    virtual void parseStarted() = 0;
    // element is complete; the nodes before it in the tree may be freed, the open elements may not.
    virtual void elementEnded(xmlParserCtxt* context, xmlNode* element) = 0;
};

// A parsed XML document. Parsing never touches the network, never loads a DTD or an external
// entity and never substitutes entities; entity bombs fail as parse errors.
class QIODevice;

class XmlDocument
{
public:
    XmlDocument() = default;

    // How many bytes are read or written between two calls of an idle callback, at most.
    static constexpr qint64 IdleBytes = 128 * 1024;
    // A tree that is only read may be compact: short texts are kept inside their nodes.
    enum class Use { Edit, ReadOnly };

    // maxNodes, when above 0, stops the parse at the node past it (see MaxFeedNodes): the document
    // is then null, and the tree never held more.
    static XmlDocument fromFile(const QString& path, const IdleCallback& idle = {}, Use use = Use::Edit,
                                ParseObserver* observer = nullptr, qint64 maxNodes = 0);
    // As fromFile(), from input; url names the document in errors.
    static XmlDocument fromInput(XmlInput& input, const QString& url, const IdleCallback& idle = {},
                                 Use use = Use::Edit, ParseObserver* observer = nullptr, qint64 maxNodes = 0);
    static XmlDocument fromBuffer(const QByteArray& bytes);
    // A document built in code (a feed turned into RSS) takes ownership of its tree.
    static XmlDocument adopt(xml::DocPtr doc);

    bool isNull() const { return !m_doc; }
    // Why parsing failed ("line 3: ..."); empty after a successful parse.
    QString errorString() const { return m_error; }

    xmlDoc* get() const { return m_doc.get(); }
    xmlNode* root() const;
    // Makes the document null and frees its tree in later turns (see disposeDocument): a big tree
    // takes tens of milliseconds to free.
    void releaseAside();

    // The encoding named by the XML declaration as written there; empty when it names none.
    QString encoding() const;
    void setEncoding(const QString& encoding);
    // Whether a document saved in this encoding reads back the same (not so for UTF-7 or EBCDIC).
    static bool isStorableEncoding(const QString& encoding);

    // The document in the encoding its declaration names (UTF-8 when none), nodes as parsed:
    // nothing is indented or reformatted.
    bool serialize(QByteArray& out, QString* error = nullptr) const;
    // Writes the same text to a temporary file beside path and renames it over path.
    // idle runs every IdleBytes of written text.
    bool saveToFile(const QString& path, QString* error = nullptr, const IdleCallback& idle = {}) const;

private:
    bool write(QIODevice& device, QString* error, const IdleCallback& idle = {}) const;

    xml::DocPtr m_doc;
    QString m_error;
};

// Runs an idle callback between pieces of reading or writing, once at least IdleBytes went by.
class IdlePacer
{
public:
    explicit IdlePacer(const IdleCallback& idle)
        : m_idle(idle)
    {
    }
    // Before the next piece.
    void beforePiece()
    {
        if (m_idle && m_since >= XmlDocument::IdleBytes) {
            m_since = 0;
            m_idle();
        }
    }
    void passed(qint64 bytes) { m_since += std::max<qint64>(bytes, 0); }

private:
    const IdleCallback& m_idle;
    qint64 m_since = 0;
};

// Writes a document in pieces exactly as XmlDocument::saveToFile() writes it whole, so that the
// nodes written can be freed while the rest is still being parsed.
class XmlPieceWriter
{
public:
    // The text goes to device in the encoding encodingName (UTF-8 when empty); doc is read as if it
    // named that encoding.
    XmlPieceWriter(QIODevice& device, const IdleCallback& idle);
    ~XmlPieceWriter();
    XmlPieceWriter(const XmlPieceWriter&) = delete;
    XmlPieceWriter& operator=(const XmlPieceWriter&) = delete;

    // The XML declaration.
    bool begin(xmlDoc* doc, const QByteArray& encodingName, QString* error);
    // A child of the document node, the first one or a following one.
    void writeDocumentChild(xmlNode* node);
    // What goes before such a child: a line break unless it is an instruction in front.
    void writeDocumentChildBreak(xmlNode* node);
    void writeStartTag(xmlNode* element);
    void writeNode(xmlNode* node);
    void writeEndTag(xmlNode* element);
    // The closing line break; flushes and reports a failed write.
    bool end(QString* error);

    // Where the encoded text goes (for libxml2's write callback).
    struct Sink
    {
        QIODevice& device;
        IdlePacer pacer;
    };

private:
    class DocEncoding;

    Sink m_sink;
    xmlOutputBuffer* m_buffer = nullptr;
    xmlDoc* m_doc = nullptr;
    QByteArray m_encodingName;
    QByteArray m_dumpEncoding;
};
