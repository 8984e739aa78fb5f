/*
 * Parses OPML from bytes or a file into nested outline records, or into a document that holds only
 * an error text. Both entry points check the size before the parser runs and then share
 * readDocument, which checks the root and body elements and has Walker copy the outlines
 * recursively. Walker stops at the first limit passed, and the outlines read until then are
 * discarded, so a caller gets the whole tree or none of it.
 */
#include "OpmlReader.h"

#include "XmlDocument.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

namespace opml {

namespace {

// ok keeps its default of false and the outlines stay empty.
OpmlDocument failure(const QString& reason)
{
    OpmlDocument document;
    document.error = reason;
    return document;
}

// "line 3: ..." from the parser becomes "wiersz 3: ..." for the user.
QString parseErrorText(const QString& parserError)
{
    static const QRegularExpression line(QStringLiteral("^line (\\d+): (.*)$"));
    const QRegularExpressionMatch match = line.match(parserError);
    if (match.hasMatch())
        return QStringLiteral("błąd w wierszu %1 (%2)").arg(match.captured(1), match.captured(2));
    return QStringLiteral("plik nie jest poprawnym dokumentem XML (%1)").arg(parserError);
}

// A null parent gives null, so the lookups of head and title can be nested even when head is
// missing.
const xmlNode* firstChildNamed(const xmlNode* parent, const char* name)
{
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next) {
        if (xml::hasLocalName(node, name))
            return node;
    }
    return nullptr;
}

struct Walker
{
    int outlines = 0;
    QString error;

    // Iterative over the levels would need a stack of its own; the depth limit keeps recursion
    // far from the stack's end.
    bool readChildren(const xmlNode* parent, std::vector<OpmlOutline>& into, int depth)
    {
        // Looks at direct children only: an outline wrapped in some other element is not found.
        for (const xmlNode* node = parent->children; node; node = node->next) {
            if (!xml::hasLocalName(node, "outline"))
                continue;
            // Outlines directly in body have depth 0, so depth 199 is the last one accepted: 200
            // levels pass and the 201st is refused.
            if (depth >= MaxDepth) {
                error = QStringLiteral("konspekt jest zagnieżdżony głębiej niż na %1 poziomów").arg(MaxDepth);
                return false;
            }
            // Counted over the whole document, not per level; outline number 200000 is still
            // accepted.
            if (++outlines > MaxOutlines) {
                error = QStringLiteral("plik ma więcej niż %1 pozycji konspektu").arg(MaxOutlines);
                return false;
            }
            OpmlOutline outline;
            // Names in any case: other programs write xmlURL and xmlurl as well as xmlUrl.
            outline.text = cleanName(xml::attributeAnyCase(node, "text"));
            // Tested after cleaning, so a text attribute of blanks alone also falls back to title.
            if (outline.text.isEmpty())
                outline.text = cleanName(xml::attributeAnyCase(node, "title"));
            outline.xmlUrl = xml::attributeAnyCase(node, "xmlUrl").trimmed();
            outline.htmlUrl = xml::attributeAnyCase(node, "htmlUrl").trimmed();
            // Only the presence of a type is kept, not its value; a blank one counts as missing.
            outline.hasType = !xml::attributeAnyCase(node, "type").trimmed().isEmpty();
            if (!readChildren(node, outline.children, depth + 1))
                return false;
            // Moved in once its children are complete, so the nested vectors are not copied.
            into.push_back(std::move(outline));
        }
        return true;
    }
};

OpmlDocument readDocument(const XmlDocument& doc)
{
    if (doc.isNull())
        return failure(parseErrorText(doc.errorString()));
    const xmlNode* root = doc.root();
    if (!xml::hasLocalName(root, "opml"))
        return failure(
            QStringLiteral("to nie jest plik OPML (główny element to <%1>, a nie <opml>)").arg(xml::localName(root)));
    const xmlNode* body = firstChildNamed(root, "body");
    if (!body)
        return failure(QStringLiteral("plik OPML nie ma elementu <body>"));

    OpmlDocument document;
    document.title = cleanName(xml::textContent(firstChildNamed(firstChildNamed(root, "head"), "title")));
    Walker walker;
    if (!walker.readChildren(body, document.outlines, 0))
        return failure(walker.error);
    document.ok = true;
    return document;
}

} // namespace

QString cleanName(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    // A blank is only remembered here and written before the next kept character. Leading blanks
    // find clean empty and trailing ones are never followed by a character, so " A\t\nB " becomes
    // "A B".
    bool space = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool blank = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.isSpace();
        if (blank) {
            space = !clean.isEmpty();
            continue;
        }
        if (space)
            clean.append(QLatin1Char(' '));
        space = false;
        clean.append(c);
    }
    return clean;
}

OpmlDocument read(const QByteArray& bytes)
{
    if (bytes.size() > MaxFileSize)
        return failure(QStringLiteral("plik jest większy niż %1 MB").arg(MaxFileSize / (1024 * 1024)));
    return readDocument(XmlDocument::fromBuffer(bytes));
}

OpmlDocument readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("nie można otworzyć pliku (%1)").arg(file.errorString()));
    if (file.size() > MaxFileSize)
        return failure(QStringLiteral("plik jest większy niż %1 MB").arg(MaxFileSize / (1024 * 1024)));
    // This handle served only for the open error and the size; the parser opens the path itself.
    file.close();
    // Read from the file so that an ISO-8859-2 declaration is read as its Windows superset, as
    // feeds are.
    return readDocument(XmlDocument::fromFile(path));
}

} // namespace opml
