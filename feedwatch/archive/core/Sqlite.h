#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <memory>

namespace sqlite {

struct CloseDb
{
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct FinalizeStmt
{
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// A prepared statement. Values are always bound, never pasted into the SQL text.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);

    bool isValid() const { return m_stmt != nullptr; }
    const QString& error() const { return m_error; }

    // Binds parameter index (1-based); a null QVariant binds NULL, an int or bool an integer,
    // anything else its text.
    Statement& bind(int index, const QVariant& value);
    Statement& bind(int index, const QString& text);

    // SQLITE_ROW, SQLITE_DONE or an error code (error() tells why).
    int step();
    // Runs to the end; false on an error.
    bool run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString text(int column) const;
    QByteArray utf8(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* m_db = nullptr;
    StmtPtr m_stmt;
    QString m_error;
};

// The last error of the connection, for messages and logs.
QString lastError(sqlite3* db);
// Runs statements without parameters (schema, pragmas, transactions).
bool exec(sqlite3* db, const char* sql, QString* error = nullptr);

} // namespace sqlite
