#include "ItemStore.h"

#include "AtomFeed.h"
#include "FeedRecognition.h"

namespace {

bool isEntry(const xmlNode* node, const xmlNode* feed)
{
    return xml::hasLocalName(node, "entry") && node->ns == feed->ns;
}

// The RSS 2.0 document the store keeps of an Atom feed, made from the whole tree.
XmlDocument rssOfAtom(const XmlDocument& atom, AtomVersion version, const QString& feedAddress)
{
    xmlNode* feed = atom.root();
    AtomToRss converter(version, feedAddress);
    xml::DocPtr rss = atomRssSkeleton(atom.get());
    xmlNode* channel = xmlDocGetRootElement(rss.get())->children;
    xmlNode* node = feed->children;
    for (; node && !isEntry(node, feed); node = node->next)
        converter.noteFeedChild(node);
    converter.writeChannelHead(channel);
    for (; node; node = node->next) {
        if (isEntry(node, feed))
            xmlAddChild(channel, converter.itemFromEntry(node, rss.get()));
    }
    return XmlDocument::adopt(std::move(rss));
}

} // namespace

MergeResult mergeParsed(XmlDocument& doc, const QString& tempPath, const ReadMarks& old, bool alerts,
                        const IdleCallback& perItem, const QString& feedAddress)
{
    MergeResult result;
    if (doc.isNull()) {
        result.error = doc.errorString();
        return result;
    }
    if (const AtomVersion atom = atomVersionOf(doc.root()); atom != AtomVersion::None)
        doc = rssOfAtom(doc, atom, feedAddress);
    // A well-formed answer that is no feed (a web page, a captive portal's login page) is a badly
    // formed channel: it must not replace the store and its items.
    if (!isFeedRoot(doc.root())) {
        result.error = QStringLiteral("the document is neither rss, RDF nor Atom");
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
        setTooManyItems(result);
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

MergeResult mergeDownload(const QString& tempPath, const ReadMarks& old, bool alerts,
                          const std::function<void()>& perItem, const QString& feedAddress)
{
    XmlDocument doc = XmlDocument::fromFile(tempPath, perItem);
    return mergeParsed(doc, tempPath, old, alerts, perItem, feedAddress);
}
