#include "ItemStore.h"

#include "FeedRecognition.h"
#include "SaveFileCommit.h"
#include "SaveTextToFile.h"
#include "TextDecoding.h"
#include "XmlDocument.h"

#include <QFile>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

const char kDeclaration[] = "<?xml version=\"1.0\"?>";
const char kStylesheet[] = "<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>";

// The downloaded file as prepareDownloadedText() turns it, read in pieces: the additions go in at
// their places and line breaks are converted on the way, the file itself stays as it is.
class PreparedDownload : public XmlInput
{
public:
    bool open(const QString& path, const IdleCallback& idle, QString& error)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly)) {
            error = m_file.errorString();
            return false;
        }
        m_order = byteOrderOf(m_file.peek(4));
        const qint64 declaration = indexOfUnit(encodeAscii("<?xml", m_order), idle);
        if (declaration == -2 || (declaration >= 0 && !findStylesheetPlace(idle))) {
            error = m_file.errorString();
            return false;
        }
        if (declaration == -1) {
            m_insertAt = m_order.bomLength;
            m_insertion = encodeAscii(kDeclaration, m_order) + encodeAscii(kStylesheet, m_order);
        }
        return rewind();
    }

    bool rewind() override
    {
        m_position = 0;
        m_inserted = false;
        m_afterCr = false;
        m_out.clear();
        m_outPosition = 0;
        return m_file.seek(0);
    }

    qint64 read(char* buffer, qint64 length) override
    {
        qint64 done = 0;
        while (done < length) {
            if (m_outPosition == m_out.size()) {
                if (!refill())
                    return -1;
                if (m_out.isEmpty())
                    break;
            }
            const qint64 count = std::min<qint64>(length - done, m_out.size() - m_outPosition);
            std::memcpy(buffer + done, m_out.constData() + m_outPosition, static_cast<size_t>(count));
            m_outPosition += count;
            done += count;
        }
        return done;
    }

    qint64 sizeHint() const override { return m_file.size() + m_insertion.size(); }

private:
    static constexpr qint64 PieceSize = 64 * 1024;

    // The stylesheet goes right after the first "?>".
    bool findStylesheetPlace(const IdleCallback& idle)
    {
        const QByteArray close = encodeAscii("?>", m_order);
        const qint64 end = indexOfUnit(close, idle);
        if (end == -2)
            return false;
        if (end >= 0) {
            m_insertAt = end + close.size();
            m_insertion = encodeAscii(kStylesheet, m_order);
        }
        return true;
    }

    // Where needle first stands in the file at a code-unit boundary after the byte-order mark;
    // -1 when nowhere, -2 when the file cannot be read.
    qint64 indexOfUnit(const QByteArray& needle, const IdleCallback& idle)
    {
        if (!m_file.seek(m_order.bomLength))
            return -2;
        QByteArray window;
        qint64 windowStart = m_order.bomLength;
        IdlePacer pacer(idle);
        for (;;) {
            pacer.beforePiece();
            const QByteArray piece = m_file.read(XmlDocument::IdleBytes);
            pacer.passed(piece.size());
            if (piece.isEmpty())
                return m_file.error() == QFileDevice::NoError ? -1 : -2;
            window += piece;
            for (qsizetype index = window.indexOf(needle); index >= 0; index = window.indexOf(needle, index + 1)) {
                if ((windowStart + index - m_order.bomLength) % m_order.unit == 0)
                    return windowStart + index;
            }
            // The last bytes may begin a needle that ends in the next piece.
            const qsizetype keep = std::min<qsizetype>(needle.size() - 1, window.size());
            windowStart += window.size() - keep;
            window = window.right(keep);
        }
    }

    // The next piece of prepared text into m_out; empty at the end.
    bool refill()
    {
        m_out.clear();
        m_outPosition = 0;
        if (!m_inserted && m_insertAt == m_position && !m_insertion.isEmpty()) {
            m_inserted = true;
            m_out = m_insertion;
            m_afterCr = false;
            return true;
        }
        qint64 wanted = PieceSize;
        if (!m_inserted && m_insertAt > m_position)
            wanted = std::min(wanted, m_insertAt - m_position);
        m_raw.resize(wanted);
        const qint64 count = m_file.read(m_raw.data(), wanted);
        if (count < 0)
            return false;
        m_position += count;
        if (m_order.unit == 1)
            AppendWithCrLf(m_out, QByteArrayView(m_raw.constData(), count), m_afterCr);
        else
            m_out.append(m_raw.constData(), count);
        return true;
    }

    QFile m_file;
    ByteOrder m_order;
    qint64 m_insertAt = -1;
    QByteArray m_insertion;
    bool m_inserted = false;
    qint64 m_position = 0; // in the file
    bool m_afterCr = false;
    QByteArray m_raw;
    QByteArray m_out;
    qsizetype m_outPosition = 0;
};

} // namespace

QByteArray prepareDownloadedText(const QByteArray& bytes)
{
    const ByteOrder order = byteOrderOf(bytes);
    QByteArray text = bytes;
    if (indexOfUnit(text, encodeAscii("<?xml", order), order) < 0)
        text.insert(order.bomLength, encodeAscii(kDeclaration, order));
    const QByteArray close = encodeAscii("?>", order);
    const qsizetype end = indexOfUnit(text, close, order);
    if (end >= 0)
        text.insert(end + close.size(), encodeAscii(kStylesheet, order));
    if (order.unit != 1)
        return text;
    QByteArray converted;
    bool afterCr = false;
    AppendWithCrLf(converted, text, afterCr);
    return converted;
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

namespace {

// The item as the store keeps it: decoded title, read mark carried over by title, new GUID,
// pubDate as YYYY-MM-DD.
void mergeItem(xmlNode* item, const ReadMarks& old, bool alerts, MergeResult& result)
{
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
}

void freeNode(xmlNode* node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

xmlNode* firstSiblingNamed(xmlNode* node, const char* name)
{
    while (node && !xml::hasQualifiedName(node, name))
        node = node->next;
    return node;
}

// The items of a feed handed over one by one while libxml2 builds the tree, found as
// RecognizeFeed() finds them: the first item, then every following sibling named item. Each item is
// freed after its turn, with all before it, so the tree holds little more than one item. Where the
// outcome could differ from the whole tree's, firstItem() declines and the tree stays whole.
class ItemStream : public ParseObserver
{
public:
    // idle runs after each item.
    explicit ItemStream(const IdleCallback& idle)
        : m_idle(idle)
    {
    }

    void parseStarted() override
    {
        m_state = State::Watching;
        m_container = nullptr;
        m_flat = false;
        m_seenItem = false;
        m_items = 0;
        m_tooManyItems = false;
        restart();
    }

    void elementEnded(xmlParserCtxt* context, xmlNode* element) override
    {
        if (m_state == State::Off)
            return;
        xmlNode* root = xmlDocGetRootElement(context->myDoc);
        xmlNode* parent = element->parent;
        if (!root || !parent || parent->type != XML_ELEMENT_NODE)
            return;
        if (!m_container && !findContainer(root, parent))
            return;
        if (parent != m_container)
            return;
        const bool isItem =
            m_seenItem || !m_flat ? xml::hasLocalName(element, "item") : xml::hasQualifiedName(element, "item");
        if (!isItem)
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
        for (xmlNode* node = m_container->children; node;) {
            passed(node);
            xmlNode* const next = node == element ? nullptr : node->next;
            freeNode(node);
            node = next;
        }
        if (m_idle)
            m_idle();
    }

    // Whether the items went by here (and are gone from the tree).
    bool following() const { return m_state == State::Following; }
    // The parse was stopped at the item past MaxFeedItems.
    bool tooManyItems() const { return m_tooManyItems; }

protected:
    virtual void restart() = 0;
    // Before the first item: false when the whole tree is needed.
    virtual bool firstItem(xmlParserCtxt* context, xmlNode* root) = 0;
    virtual void itemEnded(xmlNode* item) = 0;
    // A child of the container, up to and including the item, just before it is freed.
    virtual void passed(xmlNode* node) = 0;

    // The element whose children are the items; the root for RSS 1.0 and RDF.
    xmlNode* container() const { return m_container; }

private:
    // Whole: the tree is built whole, the items are only counted.
    enum class State { Watching, Following, Whole, Off };

    bool findContainer(xmlNode* root, xmlNode* parent)
    {
        if (!isFeedRoot(root)) {
            m_state = State::Off;
            return false;
        }
        m_flat = !xml::hasQualifiedName(root, "rss") || xml::attribute(root, "version") == QLatin1String("1.0");
        if (m_flat)
            m_container = root;
        else if (parent->parent == root && parent == firstSiblingNamed(root->children, "channel"))
            m_container = parent;
        return m_container != nullptr;
    }

    const IdleCallback& m_idle;
    State m_state = State::Watching;
    xmlNode* m_container = nullptr;
    bool m_flat = false;
    bool m_seenItem = false;
    int m_items = 0;
    bool m_tooManyItems = false;
};

// What the parser settled on as the document's encoding; xmlSAX2EndDocument() gives it to the tree.
QByteArray parsedEncoding(const xmlParserCtxt* context)
{
    const xmlChar* encoding = context->encoding ? context->encoding : context->input->encoding;
    return encoding ? QByteArray(xml::chars(encoding)) : QByteArray();
}

bool isIso88592(const QByteArray& encoding)
{
    return QString::fromUtf8(encoding).toLower() == QLatin1String("iso-8859-2");
}

// The store written while the download is parsed: each item is merged and written as soon as its
// end tag is read.
class StreamedStore : public ItemStream
{
public:
    enum class Outcome { NotStreamed, Written, Again };

    StreamedStore(const QString& path, const ReadMarks& old, bool alerts, const IdleCallback& idle)
        : ItemStream(idle)
        , m_path(path)
        , m_old(old)
        , m_alerts(alerts)
        , m_idle(idle)
    {
    }

    ~StreamedStore() override { cancel(); }

    // After a parse that gave doc: writes the rest of the store and commits it.
    Outcome finish(XmlDocument& doc, MergeResult& result)
    {
        if (!following())
            return Outcome::NotStreamed;
        // The declaration and the escaping were written for the encoding the tree now names.
        if (doc.encoding().toUtf8() != m_parsedEncoding) {
            cancel();
            return Outcome::Again;
        }
        xmlNode* root = doc.root();
        for (xmlNode* node = container()->children; node; node = node->next)
            m_writer->writeNode(node);
        m_writer->writeEndTag(container());
        if (container() != root) {
            for (xmlNode* node = container()->next; node; node = node->next)
                m_writer->writeNode(node);
            m_writer->writeEndTag(root);
        }
        for (xmlNode* node = root->next; node; node = node->next)
            m_writer->writeDocumentChild(node);
        result = m_result;
        const bool written = m_writer->end(&result.error);
        m_writer.reset();
        result.ok = written && CommitSaveFileAside(*m_file, m_idle, &result.error);
        result.writeFailed = !result.ok;
        if (!written)
            cancel();
        m_file.reset();
        return Outcome::Written;
    }

    void cancel()
    {
        m_writer.reset();
        if (m_file) {
            m_file->cancelWriting();
            m_file->commit();
            m_file.reset();
        }
    }

protected:
    void restart() override
    {
        cancel();
        m_result = {};
    }

    bool firstItem(xmlParserCtxt* context, xmlNode* root) override
    {
        xmlDoc* doc = context->myDoc;
        // Entity references are measured against the whole tree.
        if (doc->intSubset && doc->intSubset->entities)
            return false;
        // finish() checks that the tree ends up naming this encoding.
        m_parsedEncoding = parsedEncoding(context);
        // Channels declared as ISO-8859-2 are stored in windows-1250, as RecognizeFeed() does.
        const QByteArray storeEncoding = isIso88592(m_parsedEncoding) ? QByteArray("windows-1250") : m_parsedEncoding;
        if (!XmlDocument::isStorableEncoding(QString::fromUtf8(storeEncoding)))
            return false;

        m_file = std::make_unique<QSaveFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly))
            return false;
        m_writer = std::make_unique<XmlPieceWriter>(*m_file, m_idle);
        if (!m_writer->begin(doc, storeEncoding, nullptr))
            return false;
        for (xmlNode* node = doc->children; node != root; node = node->next)
            m_writer->writeDocumentChild(node);
        m_writer->writeDocumentChildBreak(root);
        m_writer->writeStartTag(root);
        if (container() != root) {
            while (root->children != container()) {
                m_writer->writeNode(root->children);
                freeNode(root->children);
            }
            m_writer->writeStartTag(container());
        }
        return true;
    }

    void itemEnded(xmlNode* item) override { mergeItem(item, m_old, m_alerts, m_result); }
    void passed(xmlNode* node) override { m_writer->writeNode(node); }

private:
    const QString m_path;
    const ReadMarks& m_old;
    const bool m_alerts;
    const IdleCallback& m_idle;
    QByteArray m_parsedEncoding;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<XmlPieceWriter> m_writer;
    MergeResult m_result;
};

void addMark(ReadMarks& marks, const xmlNode* item)
{
    const QString unread = xml::textContent(xml::childElement(item, "unread"));
    marks.add(xml::textContent(itemTitle(item)), unread == QLatin1String("0"));
}

// The read marks of a store taken while it is parsed.
class MarksStream : public ItemStream
{
public:
    using ItemStream::ItemStream;

    ReadMarks marks;

protected:
    void restart() override { marks = {}; }
    bool firstItem(xmlParserCtxt* context, xmlNode*) override
    {
        // Entity references are measured against the whole tree; an ISO-8859-2 store is rewritten.
        const xmlDoc* doc = context->myDoc;
        return !(doc->intSubset && doc->intSubset->entities) && !isIso88592(parsedEncoding(context));
    }
    void itemEnded(xmlNode* item) override { addMark(marks, item); }
    void passed(xmlNode*) override {}
};

} // namespace

namespace {

ReadMarks marksOf(const QString& storePath, const IdleCallback& idle)
{
    MarksStream stream(idle);
    XmlDocument doc = XmlDocument::fromFile(storePath, idle, XmlDocument::Use::ReadOnly, &stream);
    if (doc.isNull())
        return {};
    if (stream.following())
        return stream.marks;
    ReadMarks marks;
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(doc, storePath, firstItem, version))
        return marks;
    forEachItem(firstItem, {}, [&](xmlNode* item) { addMark(marks, item); });
    return marks;
}

} // namespace

ReadMarks readOldMarks(const QString& storePath, const IdleCallback& idle)
{
    if (!QFile::exists(storePath))
        return {};
    ReadMarks marks = marksOf(storePath, idle);
#ifdef __GLIBC__
    // The parse leaves the heap full of small free pieces; the download that follows would
    // otherwise grow the heap past them and the peak by about a feed's size.
    malloc_trim(0);
#endif
    return marks;
}

namespace {

void tooManyItems(MergeResult& result)
{
    result.tooManyItems = true;
    result.error = QStringLiteral("more than %1 items").arg(MaxFeedItems);
}

MergeResult mergeParsed(XmlDocument& doc, const QString& tempPath, const ReadMarks& old, bool alerts,
                        const IdleCallback& perItem)
{
    MergeResult result;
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

    qsizetype items = 0;
    forEachItem(firstItem, {}, [&](xmlNode*) { ++items; });
    if (items > MaxFeedItems) {
        tooManyItems(result);
        return result;
    }
    forEachItem(firstItem, perItem, [&](xmlNode* item) { mergeItem(item, old, alerts, result); });

    if (!doc.saveToFile(tempPath, &result.error, perItem)) {
        result.writeFailed = true;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

MergeResult mergeDownload(const QString& tempPath, const ReadMarks& old, bool alerts,
                          const std::function<void()>& perItem)
{
    XmlDocument doc = XmlDocument::fromFile(tempPath, perItem);
    return mergeParsed(doc, tempPath, old, alerts, perItem);
}

namespace {

// The download at tempPath parsed as prepareDownloadedText() would leave it; the file is closed after.
XmlDocument parsePrepared(const QString& tempPath, const IdleCallback& idle, ParseObserver* observer, QString& error)
{
    PreparedDownload download;
    if (!download.open(tempPath, idle, error))
        return {};
    XmlDocument doc = XmlDocument::fromInput(download, tempPath, idle, XmlDocument::Use::Edit, observer);
    error = doc.errorString();
    return doc;
}

} // namespace

MergeResult mergeDownloadedFile(const QString& tempPath, const ReadMarks& old, bool alerts, const IdleCallback& idle)
{
    MergeResult result;
    StreamedStore streamed(tempPath, old, alerts, idle);
    XmlDocument doc = parsePrepared(tempPath, idle, &streamed, result.error);
    if (doc.isNull()) {
        streamed.cancel();
        if (streamed.tooManyItems())
            tooManyItems(result);
        return result;
    }
    switch (streamed.finish(doc, result)) {
    case StreamedStore::Outcome::Written:
        return result;
    case StreamedStore::Outcome::Again:
        doc = parsePrepared(tempPath, idle, nullptr, result.error);
        break;
    case StreamedStore::Outcome::NotStreamed:
        break;
    }
    return mergeParsed(doc, tempPath, old, alerts, idle);
}

bool replaceStore(const QString& tempPath, const QString& storePath)
{
    namespace fs = std::filesystem;
    const fs::path from(tempPath.toStdU16String());
    const fs::path to(storePath.toStdU16String());
    std::error_code error;
    // Dropping the old store's last link frees its blocks, which takes tens of milliseconds for a
    // big one: a second link keeps them until a pool thread removes it. A run killed in between
    // leaves it to the lock's clean-up of save files.
    fs::path retired = to;
    retired += u".retire";
    fs::create_hard_link(to, retired, error);
    const bool keeping = !error;
    error.clear();
    fs::rename(from, to, error);
    if (keeping) {
        QThreadPool::globalInstance()->start([retired] {
            std::error_code ignored;
            fs::remove(retired, ignored);
        });
    }
    if (!error)
        return true;

    // Across file systems a rename cannot work: copy beside the store, then rename there.
    bool replaced = false;
    QFile in(tempPath);
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray store = in.readAll();
        replaced = in.error() == QFileDevice::NoError && SaveBytesToFile(storePath, store);
    }
    in.close();
    QFile::remove(tempPath);
    return replaced;
}
