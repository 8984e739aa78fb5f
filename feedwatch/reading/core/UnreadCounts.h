#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <libxml/tree.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// How many items the headers list shows as unread: the items from firstItem on (the list's walk)
// whose `unread` child reads exactly "1".
int countUnreadItems(const xmlNode* firstItem);

// The same count for an item store, read without changing it (safe on any thread). Nothing when
// the file is missing, cannot be parsed or is not shaped like a feed: the list then shows no rows.
std::optional<int> countStoreUnread(const QString& storePath);

// Counts stores on a thread of its own, in the order asked, and hands each count back on the
// thread that owns this object. Whoever asks tells the answers apart by their tickets.
class UnreadCounter : public QObject
{
    Q_OBJECT
public:
    struct Store
    {
        QString guid;
        QString path;
        quint64 ticket = 0;
    };

    explicit UnreadCounter(QObject* parent = nullptr);
    // Drops what is still queued and waits for the store being read.
    ~UnreadCounter() override;

    void count(const QList<Store>& stores);
    // Nothing queued and nothing being read.
    bool isIdle() const;

signals:
    // count is 0 for a store that gives no rows.
    void counted(const QString& guid, int count, quint64 ticket);

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Store> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
