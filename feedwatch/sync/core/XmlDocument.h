#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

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

    static XmlDocument fromFile(const QString& path, const IdleCallback& idle = {}, Use use = Use::Edit);
    // As fromFile(), from input; url names the document in errors.
    static XmlDocument fromInput(XmlInput& input, const QString& url, const IdleCallback& idle = {},
                                 Use use = Use::Edit);
    static XmlDocument fromBuffer(const QByteArray& bytes);

    bool isNull() const { return !m_doc; }
    // Why parsing failed ("line 3: ..."); empty after a successful parse.
    QString errorString() const { return m_error; }

    xmlDoc* get() const { return m_doc.get(); }
    xmlNode* root() const;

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
