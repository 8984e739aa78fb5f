#include "ArchiveQueries.h"

#include "ArchiveRecord.h"

namespace archivequery {
namespace {

// Only the ids, in the order of archiving (an index that starts with the id gives them without
// reading the table): the dataset reads the records a page at a time as the list shows them.
const char* const kColumns = "SELECT rowid AS rowid FROM archive";
const char* const kOrder = " ORDER BY rowid";

// Every character of the text stands for itself: "%", "_" and the escape character are escaped.
QString pattern(const QString& text)
{
    QString escaped = archive::toStoredForm(text);
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString like(const char* column)
{
    return QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
}

// The statement over the conditions, and with a scan among them, the same over a rowid range.
void build(ArchiveQuery& query, const QStringList& conditions, bool scans)
{
    const auto where = [](const QStringList& all) {
        return all.isEmpty() ? QString() : QStringLiteral(" WHERE ") + all.join(QStringLiteral(" AND "));
    };
    query.sql = QLatin1String(kColumns) + where(conditions) + QLatin1String(kOrder);
    if (scans)
        query.rangeSql = QLatin1String(kColumns) +
                         where(QStringList(conditions) << QStringLiteral("rowid BETWEEN ? AND ?")) +
                         QLatin1String(kOrder);
}

} // namespace

ArchiveQuery view(const std::optional<QString>& chGuid, const QString& keyword)
{
    ArchiveQuery query;
    QStringList conditions;
    if (chGuid) {
        conditions << QStringLiteral("sChGUID = ?");
        query.parameters << *chGuid;
    }
    if (!keyword.isEmpty()) {
        conditions << QLatin1Char('(') + like("sDescription") + QStringLiteral(" OR ") + like("sTitle") +
                          QLatin1Char(')');
        query.parameters << pattern(keyword) << pattern(keyword);
    }
    build(query, conditions, !keyword.isEmpty());
    return query;
}

ArchiveQuery search(Field field, const QString& text)
{
    const char* column = field == Field::Title ? "sTitle" : field == Field::Author ? "sAuthor" : "sDescription";
    ArchiveQuery query;
    query.parameters << pattern(text);
    build(query, {like(column)}, true);
    return query;
}

QString channels()
{
    return QStringLiteral("SELECT DISTINCT sChannelName,sChGUID FROM archive ORDER BY sChannelName COLLATE POLISH");
}

} // namespace archivequery
