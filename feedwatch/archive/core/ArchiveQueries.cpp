#include "ArchiveQueries.h"

#include "ArchiveRecord.h"

namespace archivequery {
namespace {

QString pattern(const QString& text)
{
    return QLatin1Char('%') + archive::toStoredForm(text) + QLatin1Char('%');
}

} // namespace

ArchiveQuery view(const std::optional<QString>& chGuid, const QString& keyword)
{
    ArchiveQuery query;
    query.sql = QStringLiteral("SELECT * FROM archive");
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
    return {QStringLiteral("SELECT * FROM archive WHERE %1 LIKE ?").arg(QLatin1String(column)), {pattern(text)}};
}

QString channels()
{
    return QStringLiteral("SELECT DISTINCT sChannelName,sChGUID FROM archive ORDER BY sChannelName COLLATE POLISH");
}

} // namespace archivequery
