/*
 * Writes one item of a channel store, or an archive page, to a chosen file and puts the style
 * sheet beside it. exportNames supplies both the name written into the exported text and the place
 * copyExportStyleSheet copies to, so the two match only when they come from the same call. The
 * channel branch edits a parsed tree, the archive branch plain text.
 */
#include "ItemExport.h"

#include "ChannelDocument.h"
#include "SaveFileCommit.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Whitespace between elements is not a node in the DOM the export rules count children in.
bool isBlankText(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(node));
}

void replaceContent(xmlNode* node, const QString& from, const QString& to)
{
    if (!node->content)
        return;
    const QString text = QString::fromUtf8(xml::chars(node->content));
    if (!text.contains(from))
        return;
    const QByteArray replaced = QString(text).replace(from, to).toUtf8();
    // For the node types passed here the string is stored as it is, so an "&" in it is escaped on
    // saving and not read as an entity.
    xmlNodeSetContent(node, xml::chars(replaced.constData()));
}

// Every text, CDATA, comment, processing instruction and attribute value in the tree below node.
void replaceEverywhere(xmlNode* node, const QString& from, const QString& to)
{
    for (; node; node = node->next) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            replaceContent(node, from, to);
            break;
        case XML_ELEMENT_NODE:
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
                replaceEverywhere(attribute->children, from, to);
            replaceEverywhere(node->children, from, to);
            break;
        // Entity references end here too: their children pointer leads to the shared declaration,
        // not to content of their own.
        default:
            break;
        }
    }
}

void removeNode(xmlNode* node)
{
    // Freeing alone would leave the neighbours and the parent pointing at the freed node.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

} // namespace

ExportNames exportNames(const QString& chosen)
{
    ExportNames names;
    names.exportName = chosen.contains(QStringLiteral(".xml")) ? chosen : chosen + QStringLiteral(".xml");
    names.styleName = names.exportName + QStringLiteral(".xsl");
    // For /tmp/news the copy goes to /tmp/news.xml.xsl and the reference is news.xml.xsl, which
    // resolves beside the export.
    names.styleRef = QFileInfo(names.styleName).fileName();
    return names;
}

QString workingStyleSheetName()
{
    return QStringLiteral("rss_xslt.xsl");
}

bool exportChannelItem(const QString& storePath, const QString& guid, const QString& exportName,
                       const QString& styleRef, QString* error)
{
    ChannelDocument copy;
    QString why;
    if (!copy.open(storePath, &why) || !copy.firstItem()) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("brak wiadomości w pliku kanału") : why;
        return false;
    }
    xmlNode* first = copy.firstItem();
    // Taken before the loop, which may free the first item.
    xmlNode* parent = first->parent;

    for (xmlNode* node = first; node;) {
        xmlNode* next = node->next;
        // A node without the attribute differs, even from an empty GUID.
        if (!xml::isElement(node) || !xmlHasProp(node, xml::chars("GUID")) || xml::attribute(node, "GUID") != guid)
            removeNode(node);
        node = next;
    }
    // With title, link, item A, item B and B's GUID, the loop has dropped A, the title goes here,
    // and link and B remain.
    xmlNode* head = parent->children;
    while (head && isBlankText(head))
        head = head->next;
    if (head)
        removeNode(head);

    // Starts at the document's children, not the root element, to reach a stylesheet instruction
    // standing before the root.
    replaceEverywhere(copy.document().get()->children, workingStyleSheetName(), styleRef);
    return copy.document().saveToFile(exportName, error);
}

bool exportArchivePage(const QString& pagePath, const QString& exportName, const QString& styleRef, QString* error)
{
    QFile page(pagePath);
    if (!page.open(QIODevice::ReadOnly)) {
        if (error)
            *error = page.errorString();
        return false;
    }
    // The system's 8-bit code page is UTF-8 here.
    QString text = QString::fromUtf8(page.readAll());
    text.replace(workingStyleSheetName(), styleRef);
    // Splitting at LF and chopping one CR accepts both line ends: "a CR LF b LF" gives "a CR", "b"
    // and an empty piece, which is dropped so that no extra line is written.
    QStringList lines = text.split(QStringLiteral("\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    QByteArray out;
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        out += line.toUtf8() + "\r\n";
    }
    return SaveBytesToFile(exportName, out, error);
}

bool copyExportStyleSheet(const QString& workingStyleSheet, const QString& styleName)
{
    // The result is ignored because removal also fails when there was no old file; the copy
    // decides.
    QFile::remove(styleName);
    return QFile::copy(workingStyleSheet, styleName);
}
