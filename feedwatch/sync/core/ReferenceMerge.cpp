#include "ItemStore.h"

#include "AtomFeed.h"
#include "FeedLimits.h"
#include "FeedRecognition.h"

namespace {

// Where kept items go when the download has no item: the end of the element that holds items.
xmlNode* itemContainer(xmlNode* root)
{
    if (!xml::hasQualifiedName(root, "rss") || xml::attribute(root, "version") == QLatin1String("1.0"))
        return root;
    for (xmlNode* node = root->children; node; node = node->next) {
        if (xml::hasQualifiedName(node, "channel"))
            return node;
    }
    return root;
}

} // namespace

MergeResult mergeParsed(XmlDocument& doc, const QString& tempPath, const ReadMarks& old, bool alerts,
                        const IdleCallback& perItem, const QString& feedAddress, const Retention& retention)
{
    MergeResult result;
    if (doc.isNull()) {
        result.error = doc.errorString();
        return result;
    }
    if (atomVersionOf(doc.root()) != AtomVersion::None)
        doc = atomToRssDocument(doc, feedAddress);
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
    ReadMarks inFeed;
    xmlNode* lastItem = nullptr;
    forEachItem(firstItem, perItem, [&](xmlNode* item) {
        mergeItem(item, old, alerts, result, inFeed);
        lastItem = item;
    });
    // Right after the feed's last item, in the order the streamed route writes them.
    for (const StoreItems::Kept& kept : keptItems(old, inFeed, retention, items)) {
        xmlNode* node = keptNode(kept, doc.get(), result);
        if (!node)
            continue;
        if (lastItem)
            xmlAddNextSibling(lastItem, node);
        else
            xmlAddChild(itemContainer(doc.root()), node);
        lastItem = node;
    }

    if (!doc.saveToFile(tempPath, &result.error, perItem)) {
        result.writeFailed = true;
        return result;
    }
    result.ok = true;
    return result;
}

MergeResult mergeDownload(const QString& tempPath, const ReadMarks& old, bool alerts,
                          const std::function<void()>& perItem, const QString& feedAddress, const Retention& retention)
{
    XmlDocument doc = XmlDocument::fromFile(tempPath, perItem, XmlDocument::Use::Edit, nullptr, MaxFeedNodes);
    return mergeParsed(doc, tempPath, old, alerts, perItem, feedAddress, retention);
}
