/*
 * Wraps the SQLite C calls: a Statement is prepared, bound, stepped and read by column, and its
 * handle is finalized with the object. Failures come back as return values, with the connection's
 * message kept in m_error.
 */
#include "Sqlite.h"

namespace sqlite {

QString lastError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database");
}

bool exec(sqlite3* db, const char* sql, QString* error)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = message ? QString::fromUtf8(message) : lastError(db);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

Statement::Statement(sqlite3* db, const char* sql)
    : m_db(db)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        m_error = lastError(db);
    // A failed prepare leaves stmt null, which is what isValid() reports.
    m_stmt.reset(stmt);
}

Statement& Statement::bind(int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, as bytes is gone when this method returns.
    sqlite3_bind_text(m_stmt.get(), index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, const QVariant& value)
{
    if (value.isNull())
        sqlite3_bind_null(m_stmt.get(), index);
    else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Bool ||
             value.typeId() == QMetaType::LongLong)
        sqlite3_bind_int64(m_stmt.get(), index, value.toLongLong());
    else
        bind(index, value.toString());
    return *this;
}

int Statement::step()
{
    // m_error is left alone here, so error() still gives the reason the prepare failed.
    if (!m_stmt)
        return SQLITE_MISUSE;
    const int rc = sqlite3_step(m_stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        m_error = lastError(m_db);
    return rc;
}

bool Statement::run()
{
    // Rows are stepped over unread, so a statement that returns some still runs to its end.
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = step();
    return rc == SQLITE_DONE;
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt.get());
        // sqlite3_reset keeps the bound values; without this call a parameter not bound again
        // would carry over from the last run.
        sqlite3_clear_bindings(m_stmt.get());
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt.get());
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), column));
}

QString Statement::text(int column) const
{
    // The text is fetched before its length: sqlite3_column_text may convert the value, and the
    // byte count must be that of the converted text. A NULL column gives an empty string.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt.get(), column));
}

QByteArray Statement::utf8(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt.get(), column));
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

} // namespace sqlite
