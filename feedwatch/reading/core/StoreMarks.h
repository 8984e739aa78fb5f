#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>

// Marks every unread item from firstItem on (the list's walk) read; returns how many changed.
// Items without an `unread` child show as read already and are left as they are.
int markItemsRead(xmlNode* firstItem);

struct StoreMarkResult
{
    bool ok = false;
    int marked = 0; // items that were unread
    QString error;
};

// Marks every item of the store at storePath read. The store is written (to a temporary file
// renamed over it) only when an item changed; a missing store has nothing to mark and is ok.
StoreMarkResult markStoreRead(const QString& storePath);

// markStoreRead() for many stores at once, on up to `threads` threads: most of the time goes in
// waiting for each file to reach the disk, and those waits overlap. Results in the order given.
QList<StoreMarkResult> markStoresRead(const QStringList& storePaths, int threads = 8);
