#pragma once

#include "HeaderRows.h"

#include <QList>
#include <QSet>
#include <QString>

// The key a listing again finds a row's item by: its feed guid, else its link, else its title.
// The store's GUID will not do: every synchronisation gives the items new ones.
QString rowItemKey(const HeaderRow& row);

// The keys of the rows' items.
QSet<QString> rowItemKeys(const QList<HeaderRow>& rows);

// The rows a list of unread items shows, in the order given: the unread ones, and the read ones
// whose item is in kept (rows the list showed before and the user has read since, which stay
// until the user lists the channel anew).
QList<HeaderRow> unreadRows(QList<HeaderRow> rows, const QSet<QString>& kept = {});
