#pragma once

#include "HeaderRows.h"

#include <QList>
#include <QString>

// A channel's store to search, with what its rows carry.
struct SearchedStore
{
    QString chGuid;
    QString channelName;
    QString storePath;
};

enum class SearchField { Description, Author, Title };

// The rows, as the headers list shows them, of every item whose field holds text without regard
// to case; the stores in the order given, each store's items in document order. A store that is
// missing or cannot be read gives no rows. Nothing is written.
QList<HeaderRow> searchStores(const QList<SearchedStore>& stores, SearchField field, const QString& text);
