/*
 * Marks the unread items of channel stores on disk as read. Each store is parsed, changed and
 * saved within one markStoreRead call, so the threads of markStoresRead share only the path list,
 * the counter and the result list.
 */
#include "StoreMarks.h"

#include "FeedRecognition.h"
#include "ItemMarks.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

int markItemsRead(xmlNode* firstItem)
{
    int marked = 0;
    for (xmlNode* node = firstItem; node; node = nextItemSibling(node)) {
        // setItemUnread comes last, so an item whose mark is not "1" is neither changed nor
        // counted.
        if (xml::hasLocalName(node, "item") &&
            xml::textContent(xml::childElement(node, "unread")) == QLatin1String("1") && setItemUnread(node, false))
            ++marked;
    }
    return marked;
}

StoreMarkResult markStoreRead(const QString& storePath)
{
    StoreMarkResult result;
    if (!QFile::exists(storePath)) {
        result.ok = true;
        return result;
    }
    XmlDocument doc = XmlDocument::fromFile(storePath);
    if (doc.isNull()) {
        result.error = doc.errorString();
        return result;
    }
    // As the list opens a store, so that what is written is what the list would write.
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(doc, storePath, firstItem, version, &result.error))
        return result;
    result.marked = markItemsRead(firstItem);
    // With nothing marked the file is not rewritten.
    result.ok = result.marked == 0 || doc.saveToFile(storePath, &result.error);
    return result;
}

QList<StoreMarkResult> markStoresRead(const QStringList& storePaths, int threads)
{
    // Sized up front, so threads write separate elements and the list never grows under them.
    QList<StoreMarkResult> results(storePaths.size());
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < storePaths.size(); i = next++)
            results[i] = markStoreRead(storePaths[i]);
    };
    // The calling thread works too: 8 threads for 3 stores means 2 helpers, and an empty list or a
    // count of 0 means none.
    const qsizetype helpers = std::clamp<qsizetype>(std::min<qsizetype>(threads, storePaths.size()) - 1, 0, 63);
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(helpers));
    for (qsizetype i = 0; i < helpers; ++i)
        pool.emplace_back(work);
    work();
    // The helpers use this function's locals by reference, so they must end before it returns.
    for (std::thread& thread : pool)
        thread.join();
    return results;
}
