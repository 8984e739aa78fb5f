#include "ItemStore.h"

#include "SaveFileCommit.h"
#include "TextDecoding.h"

#include <QFile>
#include <QThreadPool>

#include <filesystem>
#include <system_error>

void mergeItem(xmlNode* item, const ReadMarks& old, bool alerts, MergeResult& result, ReadMarks& inFeed)
{
    xmlNode* titleNode = xml::childElementByAnyName(item, "title");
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

    const ItemIdentity identity = identityOf(item, title);
    if (old.items())
        inFeed.add(identity, false);
    const ReadMarks::Mark mark = old.mark(identity);
    xml::setTextContent(xml::childElementOrNew(item, "unread"),
                        mark == ReadMarks::Mark::Read ? QStringLiteral("0") : QStringLiteral("1"));
    if (mark != ReadMarks::Mark::Read)
        ++result.unreadItems;
    if (mark == ReadMarks::Mark::Unknown) {
        ++result.newItems;
        if (alerts && result.newTitles.size() < 3)
            result.newTitles.append(title);
    }

    xml::setAttribute(item, "GUID", NewGuidString());
    if (xmlNode* pubDate = xml::childElement(item, "pubDate"))
        xml::setTextContent(pubDate, ConvertPubDate(xml::textContent(pubDate)));
}

std::vector<StoreItems::Kept> keptItems(const ReadMarks& old, const ReadMarks& inFeed, const Retention& retention,
                                        qsizetype feedItems)
{
    return old.items() ? old.items()->kept(inFeed, retention, feedItems) : std::vector<StoreItems::Kept>();
}

xmlNode* keptNode(const StoreItems::Kept& kept, xmlDoc* doc, MergeResult& result)
{
    xmlNode* node = keptCopy(kept, doc);
    if (!node)
        return nullptr;
    ++result.keptItems;
    if (xml::textContent(xml::childElement(node, "unread")) != QLatin1String("0"))
        ++result.unreadItems;
    return node;
}

void setTooManyItems(MergeResult& result)
{
    result.tooManyItems = true;
    result.error = QStringLiteral("more than %1 items").arg(MaxFeedItems);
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
