/*
 * Turns a channel list document into entries and resolves the setting that says where the list
 * lies. The file reader only loads bytes and hands them to ReadChannelList(), which parses them
 * with libxml2 and copies the texts out, so that nothing in the result refers to the parsed
 * document. Failures come back as a result with ok false and a reason, while a well-formed
 * document without entries still counts as a success.
 */
#include "ChannelList.h"

#include "TreeEscapes.h"
#include "XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>

namespace {

bool isElement(const xmlNode* node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

bool isElementNamed(const xmlNode* node, const char* name)
{
    return isElement(node) && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Passes over the text nodes that line breaks and indentation leave between tags. The parent must
// not be null.
xmlNode* firstChildElement(const xmlNode* parent)
{
    for (xmlNode* child = parent->children; child; child = child->next) {
        if (isElement(child))
            return child;
    }
    return nullptr;
}

// Text and CDATA below the node. Entity references stay unexpanded, so a list that declares
// entities cannot blow up in memory; the predefined ones and character references are text already.
void appendText(const xmlNode* node, QByteArray& out)
{
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            out += reinterpret_cast<const char*>(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            appendText(child, out);
    }
}

// Looks at direct children only and stops at the first match: with two "name" children "A" and "B"
// the result is "A".
QString childText(const xmlNode* entry, const char* name)
{
    for (const xmlNode* child = entry->children; child; child = child->next) {
        if (isElementNamed(child, name)) {
            QByteArray text;
            appendText(child, text);
            return QString::fromUtf8(text).trimmed();
        }
    }
    return {};
}

ChannelListResult failure(const QString& error)
{
    ChannelListResult result;
    result.error = error;
    return result;
}

} // namespace

ChannelListResult ReadChannelList(const QByteArray& document)
{
    // libxml2 takes the length as an int, so a larger size would not survive the cast below.
    if (document.size() > INT_MAX)
        return failure(QStringLiteral("document too large"));
    const xml::ParserContextPtr context(xmlNewParserCtxt());
    if (!context)
        return failure(QStringLiteral("out of memory"));
    // XML_PARSE_NOENT is left out on purpose, as it would substitute entities. NOERROR and
    // NOWARNING only silence libxml2's own output; the last error is still kept in the context and
    // read below.
    const xml::DocPtr doc(
        xmlCtxtReadMemory(context.get(), document.constData(), static_cast<int>(document.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        return failure(error && error->message ? QStringLiteral("not well-formed XML (line %1): %2")
                                                     .arg(error->line)
                                                     .arg(QString::fromUtf8(error->message).trimmed())
                                               : QStringLiteral("not well-formed XML"));
    }

    ChannelListResult result;
    result.ok = true;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* container = root ? firstChildElement(root) : nullptr;
    if (!container)
        return result;
    // The name "channel" matters only for finding the start. With children title, channel, group,
    // the title is passed over and the other two become entries; with no channel at all the loop
    // below never runs.
    const xmlNode* entry = container->children;
    while (entry && !isElementNamed(entry, "channel"))
        entry = entry->next;
    for (; entry; entry = entry->next) {
        if (!isElement(entry))
            continue;
        ChannelListEntry item;
        item.name = childText(entry, "name");
        item.url = escapes::addressUnescape(childText(entry, "url"));
        // A missing password reads as empty text, which differs from "0", so authentication is
        // assumed. White space is already trimmed, so " 0 " also gives false.
        item.needsAuthentication = childText(entry, "password") != QLatin1String("0");
        result.entries.append(item);
    }
    return result;
}

ChannelListResult ReadChannelListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file.errorString());
    return ReadChannelList(file.readAll());
}

QUrl ResolveChannelsListUrl(const QString& setting, const QString& dataFolder)
{
    const QString value = setting.trimmed();
    if (value.isEmpty())
        return {};
    // Two letters at least, so that a Windows drive ("C:\...") counts as a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(value).hasMatch())
        return QUrl(value);
    // filePath() joins a relative name to the data folder and returns an absolute path unchanged,
    // so both forms pass through here.
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(dataFolder).filePath(value)));
}
