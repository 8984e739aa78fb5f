#include "ArchiveQueries.h"

#include "ArchiveRecord.h"

namespace archivequery {
namespace {

// The columns of a headers row, all in an index, so that listing the whole archive reads the index
// and not the table; the rest is read when a record is shown.
const char* const kColumns =
    "SELECT rowid AS rowid, sTitle, sAuthor, sDate, sGUID, sChGUID, sChannelName, bUnread FROM archive";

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
    return query;
}

ArchiveQuery search(Field field, const QString& text)
{
    const char* column = field == Field::Title ? "sTitle" : field == Field::Author ? "sAuthor" : "sDescription";
    return {QLatin1String(kColumns) + QStringLiteral(" WHERE %1 LIKE ?").arg(QLatin1String(column)), {pattern(text)}};
}

QString channels()
{
    return QStringLiteral("SELECT DISTINCT sChannelName,sChGUID FROM archive ORDER BY sChannelName COLLATE POLISH");
}

} // namespace archivequery
