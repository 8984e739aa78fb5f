/*
 * Writes the new item store while the download is still being parsed, so that an item need not
 * wait for the whole tree. mergeDownloadedFile() hands a StreamedStore to the parser: firstItem()
 * opens the output and writes what precedes the items, itemEnded() and passed() merge and write
 * the pieces, and finish() adds the kept items, the end tags and the commit. An Atom feed is
 * written from a separate RSS document instead of its own tree. The output is a QSaveFile on the
 * download's own path, so the download stays readable until the commit. A feed that was not
 * streamed goes to mergeParsed().
 */
#include "ItemStore.h"

#include "AtomFeed.h"
#include "SaveFileCommit.h"

#include <QSaveFile>

#include <memory>

namespace {

// The store written while the download is parsed: each item is merged and written as soon as its
// end tag is read.
class StreamedStore : public ItemStream
{
public:
    // NotStreamed leaves the tree for mergeParsed(); Written means the attempt is over, with
    // success or failure told by the result; Again means the output was dropped and the download
    // must be parsed anew.
    enum class Outcome { NotStreamed, Written, Again };

    StreamedStore(const QString& path, const ReadMarks& old, bool alerts, const IdleCallback& idle,
                  const QString& feedAddress, const Retention& retention)
        : ItemStream(idle)
        , m_path(path)
        , m_old(old)
        , m_alerts(alerts)
        , m_idle(idle)
        , m_feedAddress(feedAddress)
        , m_retention(retention)
    {
    }

    ~StreamedStore() override { cancel(); }

    // After a parse that gave doc: writes the rest of the store and commits it.
    Outcome finish(XmlDocument& doc, MergeResult& result)
    {
        if (!following())
            return Outcome::NotStreamed;
        // Atom must branch off before the encoding test: its store is begun as UTF-8 whatever the
        // feed names, and firstItem() leaves m_parsedEncoding unset for it.
        if (isAtom())
            return finishAtom(result);
        // The declaration and the escaping were written for the encoding the tree now names.
        if (doc.encoding().toUtf8() != m_parsedEncoding) {
            cancel();
            return Outcome::Again;
        }
        xmlNode* root = doc.root();
        writeKept(doc.get());
        // What still hangs below the container follows the kept items; then the end tags close
        // from the inside out.
        for (xmlNode* node = container()->children; node; node = node->next)
            m_writer->writeNode(node);
        m_writer->writeEndTag(container());
        // When the items sit directly below the root, container and root are one element and get
        // one end tag, just as firstItem() wrote one start tag.
        if (container() != root) {
            for (xmlNode* node = container()->next; node; node = node->next)
                m_writer->writeNode(node);
            m_writer->writeEndTag(root);
        }
        for (xmlNode* node = root->next; node; node = node->next)
            m_writer->writeDocumentChild(node);
        return commit(result);
    }

    // The writer goes before the file it writes to. commit() after cancelWriting() discards the
    // temporary file and leaves the one at m_path as it was. A second call finds m_file null and
    // does nothing, so the destructor may run this after finish().
    void cancel()
    {
        m_writer.reset();
        m_rss.reset();
        if (m_file) {
            m_file->cancelWriting();
            m_file->commit();
            m_file.reset();
        }
    }

protected:
    void restart() override
    {
        // Marks, counts and results of the abandoned attempt must go too, or its items would count
        // twice and be taken for items of the feed.
        cancel();
        m_result = {};
        m_inFeed = {};
        m_feedItems = 0;
    }

    bool takesAtom() const override { return true; }

    bool firstItem(xmlParserCtxt* context, xmlNode* root) override
    {
        xmlDoc* doc = context->myDoc;
        // Entity references are measured against the whole tree.
        if (doc->intSubset && doc->intSubset->entities)
            return false;
        if (isAtom())
            return firstEntry(doc, root);
        // finish() checks that the tree ends up naming this encoding.
        m_parsedEncoding = parsedEncoding(context);
        // Channels declared as ISO-8859-2 are stored in windows-1250, as RecognizeFeed() does.
        const QByteArray storeEncoding = isIso88592(m_parsedEncoding) ? QByteArray("windows-1250") : m_parsedEncoding;
        // Returning false before the file is opened leaves nothing to undo.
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
            // The loop ends only because freeNode() takes the written node out of the tree, which
            // makes its next sibling the root's first child.
            while (root->children != container()) {
                m_writer->writeNode(root->children);
                freeNode(root->children);
            }
            m_writer->writeStartTag(container());
        }
        return true;
    }

    void itemEnded(xmlNode* item) override
    {
        // StoreItems::kept() subtracts this number from MaxFeedItems to find the room for old
        // items, so entries and RSS items both count.
        ++m_feedItems;
        if (!isAtom()) {
            mergeItem(item, m_old, m_alerts, m_result, m_inFeed);
            return;
        }
        // The entry becomes an RSS item of its own document, written and freed at once.
        xmlNode* converted = xmlAddChild(m_channel, m_converter->itemFromEntry(item, m_rss.get()));
        mergeItem(converted, m_old, m_alerts, m_result, m_inFeed);
        m_writer->writeNode(converted);
        freeNode(converted);
    }

    void passed(xmlNode* node) override
    {
        // An Atom feed's own nodes have no place in the RSS store; itemEnded() has already written
        // its entries in converted form.
        if (!isAtom())
            m_writer->writeNode(node);
    }

private:
    // Atom: the store is the RSS 2.0 document the whole-tree route makes of the feed, begun at its
    // first entry from what the feed said before it.
    bool firstEntry(xmlDoc* doc, xmlNode* root)
    {
        m_converter = std::make_unique<AtomToRss>(atomVersionOf(root), m_feedAddress);
        // The converter has to see all that precedes the first entry before writeChannelHead() can
        // build the head from it.
        for (xmlNode* node = root->children; node && !m_converter->isEntry(node); node = node->next)
            m_converter->noteFeedChild(node);
        m_rss = atomRssSkeleton(doc);
        xmlNode* rss = xmlDocGetRootElement(m_rss.get());
        m_channel = rss->children;
        m_converter->writeChannelHead(m_channel);

        m_file = std::make_unique<QSaveFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly))
            return false;
        m_writer = std::make_unique<XmlPieceWriter>(*m_file, m_idle);
        if (!m_writer->begin(m_rss.get(), "UTF-8", nullptr))
            return false;
        for (xmlNode* node = m_rss->children; node != rss; node = node->next)
            m_writer->writeDocumentChild(node);
        m_writer->writeDocumentChildBreak(rss);
        m_writer->writeStartTag(rss);
        m_writer->writeStartTag(m_channel);
        // These head nodes stay in m_rss after being written, so finishAtom() writes just the end
        // tags and does not walk the channel's children again.
        for (xmlNode* node = m_channel->children; node; node = node->next)
            m_writer->writeNode(node);
        return true;
    }

    // The items that left the feed, right after its last item, each written and freed at once.
    void writeKept(xmlDoc* doc)
    {
        for (const StoreItems::Kept& kept : keptItems(m_old, m_inFeed, m_retention, m_feedItems)) {
            xmlNode* node = keptNode(kept, doc, m_result);
            if (!node)
                continue;
            m_writer->writeNode(node);
            // The node was never linked into doc, so freeing the document would not free it.
            xmlFreeNode(node);
            // Calling an empty std::function throws, hence the test.
            if (m_idle)
                m_idle();
        }
    }

    Outcome finishAtom(MergeResult& result)
    {
        writeKept(m_rss.get());
        m_writer->writeEndTag(m_channel);
        m_writer->writeEndTag(xmlDocGetRootElement(m_rss.get()));
        return commit(result);
    }

    Outcome commit(MergeResult& result)
    {
        // The copy comes first because it overwrites the whole result, error text and flags
        // included. The writer must end before the file is committed, and a failed end skips the
        // commit and discards the file. Written is returned even then, so the caller reports the
        // failure and does not try the whole-tree route.
        result = m_result;
        const bool written = m_writer->end(&result.error);
        m_writer.reset();
        m_rss.reset();
        result.ok = written && CommitSaveFileAside(*m_file, m_idle, &result.error);
        result.writeFailed = !result.ok;
        if (!written)
            cancel();
        m_file.reset();
        return Outcome::Written;
    }

    const QString m_path;
    const ReadMarks& m_old;
    const bool m_alerts;
    // Held by reference like m_old: both must outlive this object.
    const IdleCallback& m_idle;
    const QString m_feedAddress;
    const Retention m_retention;
    ReadMarks m_inFeed;
    qsizetype m_feedItems = 0;
    QByteArray m_parsedEncoding;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<XmlPieceWriter> m_writer;
    MergeResult m_result;
    std::unique_ptr<AtomToRss> m_converter;
    xml::DocPtr m_rss;
    xmlNode* m_channel = nullptr;
};

} // namespace

MergeResult mergeDownloadedFile(const QString& tempPath, const ReadMarks& old, bool alerts, const IdleCallback& idle,
                                const QString& feedAddress, const Retention& retention)
{
    MergeResult result;
    StreamedStore streamed(tempPath, old, alerts, idle, feedAddress, retention);
    bool tooManyJsonItems = false;
    XmlDocument doc =
        parsePrepared(tempPath, feedAddress, idle, &streamed, result.error, MaxFeedItems, &tooManyJsonItems);
    // The partly written output is dropped before the error is returned, so the file at tempPath
    // is not replaced.
    if (doc.isNull()) {
        streamed.cancel();
        if (streamed.tooManyItems() || tooManyJsonItems)
            setTooManyItems(result);
        return result;
    }
    switch (streamed.finish(doc, result)) {
    case StreamedStore::Outcome::Written:
        return result;
    case StreamedStore::Outcome::Again:
        // The first tree has lost the nodes that firstItem() freed and cannot be merged. This
        // parse has no stream and keeps the tree whole; should it fail, mergeParsed() reports the
        // null document.
        doc = parsePrepared(tempPath, feedAddress, idle, nullptr, result.error);
        break;
    case StreamedStore::Outcome::NotStreamed:
        break;
    }
    return mergeParsed(doc, tempPath, old, alerts, idle, feedAddress, retention);
}
