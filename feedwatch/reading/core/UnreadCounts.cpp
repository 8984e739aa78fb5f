#include "UnreadCounts.h"

#include "FeedRecognition.h"
#include "ItemNodes.h"
#include "XmlDocument.h"

#include <QFile>

#include <cstring>

namespace {

bool marksUnread(const xmlNode* unread)
{
    // The usual one text child is compared in place: the count runs after every relist of a
    // store of ten thousand items.
    const xmlNode* only = unread ? unread->children : nullptr;
    if (only && !only->next && only->type == XML_TEXT_NODE)
        return only->content && std::strcmp(xml::chars(only->content), "1") == 0;
    return xml::textContent(unread) == QLatin1String("1");
}

} // namespace

int countUnreadItems(const xmlNode* firstItem)
{
    int count = 0;
    for (const xmlNode* node = firstItem; node; node = nextItemSibling(node)) {
        if (xml::hasLocalName(node, "item") && marksUnread(xml::childElement(node, "unread")))
            ++count;
    }
    return count;
}

std::optional<int> countStoreUnread(const QString& storePath)
{
    if (!QFile::exists(storePath))
        return std::nullopt;
    const XmlDocument doc = XmlDocument::fromFile(storePath, {}, XmlDocument::Use::ReadOnly);
    xmlNode* firstItem = nullptr;
    QString version;
    if (doc.isNull() || !FindFirstItem(doc, firstItem, version))
        return std::nullopt;
    return countUnreadItems(firstItem);
}

UnreadCounter::UnreadCounter(QObject* parent)
    : QObject(parent)
{
}

UnreadCounter::~UnreadCounter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void UnreadCounter::count(const QList<Store>& stores)
{
    if (stores.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), stores.begin(), stores.end());
    }
    // The thread starts with the first request, so a window that never counts costs nothing.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

bool UnreadCounter::isIdle() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

void UnreadCounter::run()
{
    for (;;) {
        Store store;
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            store = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
        }
        const int count = countStoreUnread(store.path).value_or(0);
        // Queued to the owner's thread; the destructor joins this thread first, so the object
        // is alive here, and an answer still queued at its end is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, store, count] { emit counted(store.guid, count, store.ticket); }, Qt::QueuedConnection);
    }
}
