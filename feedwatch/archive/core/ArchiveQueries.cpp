#include "ArchiveQueries.h"

#include "ArchiveRecord.h"

namespace archivequery {
namespace {

// Only the ids, in the order of archiving (an index that starts with the id gives them without
// reading the table): the dataset reads the records a page at a time as the list shows them.
const char* const kColumns = "SELECT rowid AS rowid FROM archive";
const char* const kOrder = " ORDER BY rowid";

QString pattern(const QString& text)
{
    return QLatin1Char('%') + archive::toStoredForm(text) + QLatin1Char('%');
}

} // namespace

ArchiveQuery view(const std::optional<QString>& chGuid, const QString& keyword)
{
    ArchiveQuery query;
    query.sql = QLatin1String(kColumns);
    QStringList conditions;
    if (chGuid) {
        conditions << QStringLiteral("sChGUID = ?");
        query.parameters << *chGuid;
    }
    if (!keyword.isEmpty()) {
        conditions << QStringLiteral("(sDescription LIKE ? OR sTitle LIKE ?)");
        query.parameters << pattern(keyword) << pattern(keyword);
    }
    if (!conditions.isEmpty())
        query.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    query.sql += QLatin1String(kOrder);
    return query;
}

ArchiveQuery search(Field field, const QString& text)
{
    const char* column = field == Field::Title ? "sTitle" : field == Field::Author ? "sAuthor" : "sDescription";
    return {QLatin1String(kColumns) + QStringLiteral(" WHERE %1 LIKE ?").arg(QLatin1String(column)) +
                QLatin1String(kOrder),
            {pattern(text)}};
}

QString channels()
{
    return QStringLiteral("SELECT DISTINCT sChannelName,sChGUID FROM archive ORDER BY sChannelName COLLATE POLISH");
}

} // namespace archivequery
