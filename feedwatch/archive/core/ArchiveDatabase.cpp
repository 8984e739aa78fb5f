#include "ArchiveDatabase.h"

#include "PolishText.h"

#include <QFileInfo>
#include <QSet>

const char* const ArchiveConnection::kColumns[] = {
    "sTitle", "sDescription", "sAuthor", "sDate", "sLink", "sGUID", "sChGUID",
    "sChannelName", "sChannelLink", "sChannelImage", "bUnread", nullptr};

namespace {

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool ArchiveConnection::open(const QString& path, QString* error)
{
    m_db.reset();
    // SQLite would create a missing file and fall back to reading a read-only one: both must fail.
    if (!QFileInfo(path).isFile())
        return fail(error, QStringLiteral("no database file: %1").arg(path));
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite::DbPtr db(raw);
    if (rc != SQLITE_OK)
        return fail(error, sqlite::lastError(db.get()));
    if (sqlite3_db_readonly(db.get(), "main") != 0)
        return fail(error, QStringLiteral("the database cannot be written"));
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_extended_result_codes(db.get(), 1);

    // Reading the schema is the first read of the file: a file that is no database fails here.
    QSet<QString> present;
    {
        sqlite::Statement columns(db.get(), "SELECT name FROM pragma_table_info('archive')");
        if (!columns.isValid())
            return fail(error, columns.error());
        int step;
        while ((step = columns.step()) == SQLITE_ROW)
            present.insert(columns.text(0).toLower());
        if (step != SQLITE_DONE)
            return fail(error, columns.error());
    }
    if (present.isEmpty())
        return fail(error, QStringLiteral("the database has no table archive"));
    for (const char* const* column = kColumns; *column; ++column) {
        if (!present.contains(QString::fromLatin1(*column).toLower()))
            return fail(error, QStringLiteral("the table archive has no column %1").arg(QLatin1String(*column)));
    }

    // WAL: a killed program leaves a database that opens intact, and readers never block the
    // writer; NORMAL sync is durable across a kill and syncs only at checkpoints.
    QString why;
    if (!sqlite::exec(db.get(), "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", &why))
        return fail(error, why);
    if (!polishtext::registerFunctions(db.get()))
        return fail(error, sqlite::lastError(db.get()));
    m_db = std::move(db);
    return true;
}

TMyAdoTable::TMyAdoTable(ArchiveConnection& connection)
    : m_connection(connection)
{
}

bool TMyAdoTable::open(QString* error)
{
    m_insert = sqlite::Statement(m_connection.handle(),
                                 "INSERT INTO archive (sTitle, sDescription, sAuthor, sDate, sGUID, schGUID, "
                                 "sChannelName, sLink, sChannelLink, sChannelImage) VALUES (?,?,?,?,?,?,?,?,?,?)");
    if (!m_insert.isValid())
        return fail(error, m_insert.error());
    return true;
}

bool TMyAdoTable::beginBatch()
{
    m_inBatch = sqlite::exec(m_connection.handle(), "BEGIN");
    return m_inBatch;
}

bool TMyAdoTable::endBatch()
{
    if (!m_inBatch)
        return false;
    m_inBatch = false;
    if (sqlite::exec(m_connection.handle(), "COMMIT"))
        return true;
    sqlite::exec(m_connection.handle(), "ROLLBACK");
    return false;
}

bool TMyAdoTable::append(const ArchiveRecord& record, QString* error)
{
    if (!m_insert.isValid())
        return fail(error, QStringLiteral("the archive table is not open"));
    sqlite3* db = m_connection.handle();
    if (!sqlite::exec(db, "SAVEPOINT item", error))
        return false;
    m_insert.reset();
    m_insert.bind(1, archive::toStoredForm(record.title))
        .bind(2, archive::toStoredForm(record.description))
        .bind(3, archive::toStoredForm(record.author))
        .bind(4, record.date)
        .bind(5, record.guid)
        .bind(6, record.chGuid)
        .bind(7, archive::toStoredForm(record.channelName))
        .bind(8, record.link)
        .bind(9, record.channelLink)
        .bind(10, record.channelImage);
    const bool stored = m_insert.run();
    const QString why = m_insert.error();
    m_insert.reset();
    if (!stored) {
        sqlite::exec(db, "ROLLBACK TO item; RELEASE item");
        return fail(error, why);
    }
    return sqlite::exec(db, "RELEASE item", error);
}

TMyAdoDataSet::TMyAdoDataSet(ArchiveConnection& connection)
    : m_connection(connection)
{
}

void TMyAdoDataSet::close()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_open = false;
}

const StoredRecord* TMyAdoDataSet::record(int position) const
{
    if (position < 0 || position >= recordCount())
        return nullptr;
    return &m_rows[static_cast<size_t>(position)];
}

bool TMyAdoDataSet::open(const QString& sql, const QVariantList& parameters, QString* error)
{
    close();
    sqlite::Statement query(m_connection.handle(), sql.toUtf8().constData());
    if (!query.isValid())
        return fail(error, query.error());
    for (int i = 0; i < parameters.size(); ++i)
        query.bind(i + 1, parameters.at(i));

    enum Field { Title, Description, Author, Date, Link, Guid, ChGuid, ChannelName, ChannelLink, ChannelImage, Unread };
    static const char* const names[] = {"stitle",       "sdescription",  "sauthor",        "sdate",
                                        "slink",        "sguid",         "schguid",        "schannelname",
                                        "schannellink", "schannelimage", "bunread"};
    std::vector<std::pair<int, Field>> map;
    for (int column = 0; column < query.columnCount(); ++column) {
        const QString name = query.columnName(column).toLower();
        for (int f = 0; f <= Unread; ++f) {
            if (name == QLatin1String(names[f])) {
                map.emplace_back(column, static_cast<Field>(f));
                break;
            }
        }
    }

    std::vector<StoredRecord> rows;
    int step;
    while ((step = query.step()) == SQLITE_ROW) {
        StoredRecord& r = rows.emplace_back();
        for (const auto& [column, field] : map) {
            switch (field) {
            case Title: r.title = query.utf8(column); break;
            case Description: r.description = query.utf8(column); break;
            case Author: r.author = query.utf8(column); break;
            case Date: r.date = query.utf8(column); break;
            case Link: r.link = query.utf8(column); break;
            case Guid: r.guid = query.utf8(column); break;
            case ChGuid: r.chGuid = query.utf8(column); break;
            case ChannelName: r.channelName = query.utf8(column); break;
            case ChannelLink: r.channelLink = query.utf8(column); break;
            case ChannelImage: r.channelImage = query.utf8(column); break;
            case Unread: r.unread = query.integer(column); break;
            }
        }
    }
    if (step != SQLITE_DONE)
        return fail(error, query.error());
    m_rows = std::move(rows);
    m_open = true;
    return true;
}

ArchiveCommand::ArchiveCommand(ArchiveConnection& connection)
    : m_connection(connection)
{
}

bool ArchiveCommand::setUnread(const QString& guid, bool unread)
{
    sqlite::Statement update(m_connection.handle(), "UPDATE archive SET bUnread = ? WHERE sGUID = ?");
    return update.isValid() && update.bind(1, QVariant(unread ? 1 : 0)).bind(2, guid).run();
}

bool ArchiveCommand::deleteByGuid(const QString& guid)
{
    sqlite::Statement remove(m_connection.handle(), "DELETE FROM archive WHERE sGUID = ?");
    return remove.isValid() && remove.bind(1, guid).run();
}

bool ArchiveCommand::begin()
{
    return sqlite::exec(m_connection.handle(), "BEGIN");
}

bool ArchiveCommand::commit()
{
    if (sqlite::exec(m_connection.handle(), "COMMIT"))
        return true;
    sqlite::exec(m_connection.handle(), "ROLLBACK");
    return false;
}
