#include "ItemStore.h"

#include "FeedRecognition.h"
#include "SaveFileCommit.h"
#include "TextDecoding.h"
#include "XmlDocument.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

void ReadMarks::add(const QString& title, bool read)
{
    (read ? m_read : m_unread).insert(title.toCaseFolded());
}

ReadMarks::Mark ReadMarks::mark(const QString& title) const
{
    const QString key = title.toCaseFolded();
    if (m_read.contains(key))
        return Mark::Read;
    return m_unread.contains(key) ? Mark::Unread : Mark::Unknown;
}

namespace {

xmlNode* itemTitle(const xmlNode* item)
{
    return xml::childElementByAnyName(item, "title");
}

// The items from the first one through its following siblings; other siblings are passed over.
template <typename Visit> void forEachItem(xmlNode* firstItem, const std::function<void()>& perNode, Visit visit)
{
    for (xmlNode* node = firstItem; node; node = node->next) {
        if (perNode)
            perNode();
        if (xml::hasLocalName(node, "item"))
            visit(node);
    }
}

struct ByteOrder
{
    int unit = 1; // bytes per code unit: 1 for 8-bit text, 2 for UTF-16, 4 for UTF-32
    bool bigEndian = false;
    qsizetype bomLength = 0;
};

bool startsWith(const QByteArray& bytes, const char* prefix, qsizetype length)
{
    return bytes.size() >= length && std::equal(prefix, prefix + length, bytes.constData());
}

// By byte-order mark, or by how "<?" of a declaration is written.
ByteOrder byteOrderOf(const QByteArray& bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return {1, false, 3};
    if (startsWith(bytes, "\x00\x00\xFE\xFF", 4))
        return {4, true, 4};
    if (startsWith(bytes, "\xFF\xFE\x00\x00", 4))
        return {4, false, 4};
    if (startsWith(bytes, "\xFE\xFF", 2))
        return {2, true, 2};
    if (startsWith(bytes, "\xFF\xFE", 2))
        return {2, false, 2};
    if (startsWith(bytes, "\x00\x00\x00<", 4))
        return {4, true, 0};
    if (startsWith(bytes, "<\x00\x00\x00", 4))
        return {4, false, 0};
    if (startsWith(bytes, "\x00<\x00?", 4))
        return {2, true, 0};
    if (startsWith(bytes, "<\x00?\x00", 4))
        return {2, false, 0};
    return {};
}

// ASCII text in the code units of order.
QByteArray encodeAscii(const char* text, const ByteOrder& order)
{
    const QByteArray ascii(text);
    if (order.unit == 1)
        return ascii;
    QByteArray encoded(ascii.size() * order.unit, '\0');
    for (qsizetype i = 0; i < ascii.size(); ++i)
        encoded[i * order.unit + (order.bigEndian ? order.unit - 1 : 0)] = ascii.at(i);
    return encoded;
}

// Finds needle only at code-unit boundaries.
qsizetype indexOfUnit(const QByteArray& bytes, const QByteArray& needle, const ByteOrder& order)
{
    qsizetype index = bytes.indexOf(needle, order.bomLength);
    while (index >= 0 && (index - order.bomLength) % order.unit != 0)
        index = bytes.indexOf(needle, index + 1);
    return index;
}

QByteArray withCrLf(const QByteArray& text)
{
    QByteArray result;
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            result.append("\r\n", 2);
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
        } else {
            result.append(c);
        }
    }
    return result;
}

} // namespace

ReadMarks readOldMarks(const QString& storePath)
{
    ReadMarks marks;
    if (!QFile::exists(storePath))
        return marks;
    XmlDocument doc = XmlDocument::fromFile(storePath);
    xmlNode* firstItem = nullptr;
    QString version;
    if (doc.isNull() || !RecognizeFeed(doc, storePath, firstItem, version))
        return marks;
    forEachItem(firstItem, {}, [&](xmlNode* item) {
        const QString unread = xml::textContent(xml::childElement(item, "unread"));
        marks.add(xml::textContent(itemTitle(item)), unread == QLatin1String("0"));
    });
    return marks;
}

QByteArray prepareDownloadedText(const QByteArray& bytes)
{
    static const char stylesheet[] = "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>";
    const ByteOrder order = byteOrderOf(bytes);
    QByteArray text = bytes;
    if (indexOfUnit(text, encodeAscii("<?xml", order), order) < 0)
        text.insert(order.bomLength, encodeAscii("<?xml version=\"1.0\"?>", order));
    const QByteArray close = encodeAscii("?>", order);
    const qsizetype end = indexOfUnit(text, close, order);
    if (end >= 0)
        text.insert(end + close.size(), encodeAscii(stylesheet, order));
    return order.unit == 1 ? withCrLf(text) : text;
}

bool prepareDownloadedFile(const QString& path, QString* error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QByteArray text = prepareDownloadedText(in.readAll());
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
        if (error)
            *error = out.errorString();
        out.cancelWriting();
        out.commit();
        return false;
    }
    return CommitSaveFile(out, error);
}

bool isFeedRoot(const xmlNode* root)
{
    return root && (xml::hasQualifiedName(root, "rss") || xml::hasLocalName(root, "RDF"));
}

MergeResult mergeDownload(const QString& tempPath, const ReadMarks& old, bool alerts,
                          const std::function<void()>& perItem)
{
    MergeResult result;
    XmlDocument doc = XmlDocument::fromFile(tempPath);
    if (doc.isNull()) {
        result.error = doc.errorString();
        return result;
    }
    // A well-formed answer that is no feed (a web page, a captive portal's login page) is a badly
    // formed channel: it must not replace the store and its items.
    if (!isFeedRoot(doc.root())) {
        result.error = QStringLiteral("the document is neither rss nor RDF");
        return result;
    }
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(doc, tempPath, firstItem, version, &result.error))
        return result;
    if (!XmlDocument::isStorableEncoding(doc.encoding())) {
        result.error = QStringLiteral("the encoding %1 cannot be stored").arg(doc.encoding());
        return result;
    }

    forEachItem(firstItem, perItem, [&](xmlNode* item) {
        xmlNode* titleNode = itemTitle(item);
        QString title;
        if (!titleNode) {
            titleNode = xml::appendElement(item, "title");
        } else {
            title = xml::textContent(titleNode);
            // An undecodable title stays as sent; an unchanged one keeps its markup (CDATA).
            if (const std::optional<QString> decoded = DecodeCharRefs(title); decoded && *decoded != title) {
                title = *decoded;
                xml::setTextContent(titleNode, title);
            }
        }

        const ReadMarks::Mark mark = old.mark(title);
        xml::setTextContent(xml::childElementOrNew(item, "unread"),
                            mark == ReadMarks::Mark::Read ? QStringLiteral("0") : QStringLiteral("1"));
        if (mark == ReadMarks::Mark::Unknown) {
            ++result.newItems;
            if (alerts && result.newTitles.size() < 3)
                result.newTitles.append(title);
        }

        xml::setAttribute(item, "GUID", NewGuidString());
        if (xmlNode* pubDate = xml::childElement(item, "pubDate"))
            xml::setTextContent(pubDate, ConvertPubDate(xml::textContent(pubDate)));
    });

    if (!doc.saveToFile(tempPath, &result.error))
        return result;
    result.ok = true;
    return result;
}

bool replaceStore(const QString& tempPath, const QString& storePath)
{
    namespace fs = std::filesystem;
    const fs::path from(tempPath.toStdU16String());
    const fs::path to(storePath.toStdU16String());
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;

    // Across file systems a rename cannot work: copy beside the store, then rename there.
    bool replaced = false;
    QFile in(tempPath);
    if (in.open(QIODevice::ReadOnly)) {
        QSaveFile out(storePath);
        replaced = out.open(QIODevice::WriteOnly) && out.write(in.readAll()) == in.size() && CommitSaveFile(out);
    }
    in.close();
    QFile::remove(tempPath);
    return replaced;
}
