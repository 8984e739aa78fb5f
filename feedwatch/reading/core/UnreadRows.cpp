#include "UnreadRows.h"

#include <algorithm>

QString rowItemKey(const HeaderRow& row)
{
    // Prefixed, so that a link that reads like another item's guid is still another item.
    if (!row.feedGuid.isEmpty())
        return QLatin1Char('g') + row.feedGuid;
    if (!row.link.isEmpty())
        return QLatin1Char('l') + row.link;
    return QLatin1Char('t') + row.title;
}

QSet<QString> rowItemKeys(const QList<HeaderRow>& rows)
{
    QSet<QString> keys;
    keys.reserve(rows.size());
    for (const HeaderRow& row : rows)
        keys.insert(rowItemKey(row));
    return keys;
}

QList<HeaderRow> unreadRows(QList<HeaderRow> rows, const QSet<QString>& kept)
{
    rows.removeIf([&kept](const HeaderRow& row) { return !row.unread && !kept.contains(rowItemKey(row)); });
    return rows;
}
