/*
 * Builds the OPML text of a channel tree in memory and saves finished bytes as a file. write puts
 * down the head and passes each child of top to a Writer, which appends to a single buffer while
 * it descends. For each channel record the Writer asks the site lookup, if there is one, for a
 * page link; the lookup made here opens the channel's item store only when the record has no link
 * of its own.
 */
#include "OpmlWriter.h"

#include "FeedAddress.h"
#include "FeedText.h"
#include "TreeOperations.h"
#include "XmlDocument.h"

#include <QLocale>
#include <QSaveFile>
#include <QTimeZone>

#include <libxml/xmlreader.h>

#include <cstring>
#include <memory>

namespace opml {

namespace {

void appendEscaped(QByteArray& out, const QString& text)
{
    // Going byte by byte is sound in UTF-8: all bytes of a multi-byte character are 0x80 or above
    // and match no case below. A single pass also keeps the "&" of an inserted reference from
    // being escaped again.
    const QByteArray utf8 = xmlSafe(text).toUtf8();
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        // Kept as references: a parser would read them back from a value as spaces.
        case '\t':
            out.append("&#9;");
            break;
        case '\n':
            out.append("&#10;");
            break;
        case '\r':
            out.append("&#13;");
            break;
        default:
            out.append(c);
        }
    }
}

void appendAttribute(QByteArray& out, const char* name, const QString& value)
{
    out.append(' ').append(name).append("=\"");
    appendEscaped(out, value);
    out.append('"');
}

QString rfc822(const QDateTime& when)
{
    // The C locale gives English day and month names whatever the user's language. The text "GMT"
    // is fixed, so the time must be converted first: 14:05 at UTC+2 is written as 12:05:00 GMT.
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" GMT");
}

struct Writer
{
    const SiteLookup& site;
    QByteArray out;

    // Recursion as deep as the tree: the tree file itself is refused beyond a thousand levels.
    void node(const ChannelNode& node, int depth)
    {
        out.append(QByteArray(2 * depth, ' ')).append("<outline");
        // Groups get neither type nor xmlUrl, and that is how planImport knows them as groups
        // again, even empty ones.
        if (node.isChannel())
            appendAttribute(out, "type", QStringLiteral("rss"));
        appendAttribute(out, "text", node.name);
        appendAttribute(out, "title", node.name);
        if (const TtvChannel* record = node.record()) {
            // User names and passwords stay here, also those written into an address.
            appendAttribute(out, "xmlUrl", feedaddress::withoutUserInfo(record->url));
            if (const QString link = site ? site(*record) : QString(); !link.isEmpty())
                appendAttribute(out, "htmlUrl", feedaddress::withoutUserInfo(link));
        }
        if (node.childCount() == 0) {
            out.append("/>\n");
            return;
        }
        out.append(">\n");
        // this-> is needed because the parameter hides the method of the same name.
        for (const auto& child : node.children())
            this->node(*child, depth + 1);
        out.append(QByteArray(2 * depth, ' ')).append("</outline>\n");
    }
};

} // namespace

QByteArray write(const ChannelNode& top, const SiteLookup& site, const QDateTime& created)
{
    Writer writer{site, {}};
    QByteArray& out = writer.out;
    out.reserve(256 + 160 * top.childCount());
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n    <title>");
    appendEscaped(out, top.name);
    out.append("</title>\n    <dateCreated>");
    appendEscaped(out, rfc822(created));
    out.append("</dateCreated>\n  </head>\n  <body>\n");
    // Depth 2 indents by four spaces, one step inside body.
    for (const auto& child : top.children())
        writer.node(*child, 2);
    out.append("  </body>\n</opml>\n");
    return out;
}

bool save(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // The order matters: commit does the renaming, so it is reached only after a complete write.
    // When an earlier step fails, QSaveFile drops its temporary file and whatever stood at path
    // remains.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString storeSiteLink(const QString& storePath)
{
    struct ReaderFree
    {
        void operator()(xmlTextReader* reader) const noexcept { xmlFreeTextReader(reader); }
    };
    const QByteArray path = storePath.toLocal8Bit();
    std::unique_ptr<xmlTextReader, ReaderFree> reader(
        xmlReaderForFile(path.constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader)
        return {};
    int channelDepth = -1;
    // The channel's own elements come before its items; nothing past the first item is read.
    while (xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT)
            continue;
        const char* local = xml::chars(xmlTextReaderConstLocalName(reader.get()));
        const char* name = xml::chars(xmlTextReaderConstName(reader.get()));
        const int depth = xmlTextReaderDepth(reader.get());
        if (channelDepth < 0) {
            if (std::strcmp(local, "channel") == 0)
                channelDepth = depth;
            continue;
        }
        // An element no deeper than the channel means that the channel has ended, so no later link
        // can be its own.
        if (std::strcmp(local, "item") == 0 || depth <= channelDepth)
            return {};
        // With rss at depth 0 and channel at 1, only a link at 2 counts; the one inside the
        // channel's image is at 3. The qualified name is compared, so "atom:link" does not match.
        // The first match ends the search, even when it is empty.
        if (depth == channelDepth + 1 && std::strcmp(name, "link") == 0) {
            xml::CharPtr text(xmlTextReaderReadString(reader.get()));
            return text ? QString::fromUtf8(xml::chars(text.get())).trimmed() : QString();
        }
    }
    return {};
}

SiteLookup siteFromRecordOrStore(const QString& dataFolder)
{
    // The folder is captured by value, since the lookup may outlive the caller's string.
    return [dataFolder](const TtvChannel& record) {
        if (!record.link.isEmpty())
            return record.link;
        const QString store = treeops::itemStorePath(dataFolder, record.GUID);
        return store.isEmpty() ? QString() : storeSiteLink(store);
    };
}

} // namespace opml
