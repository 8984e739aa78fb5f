#pragma once

#include "ArchiveRecord.h"
#include "Sqlite.h"

#include <QString>
#include <QVariantList>

#include <vector>

// The connection dbArchive to archive.db in the data folder: read-write, never created, with the
// table and columns the program needs checked while opening, and Polish LIKE and order registered.
class ArchiveConnection
{
public:
    bool open(const QString& path, QString* error = nullptr);
    void close() { m_db.reset(); }
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db.get(); }

    // The columns every statement relies on.
    static const char* const kColumns[];

private:
    sqlite::DbPtr m_db;
};

// The archive table handle: appends records. A batch is one transaction with a savepoint per
// record, so a record that fails leaves nothing behind and the batch pays one disk sync.
class TMyAdoTable
{
public:
    explicit TMyAdoTable(ArchiveConnection& connection);
    bool open(QString* error = nullptr);
    bool isOpen() const { return m_insert.isValid(); }

    bool beginBatch();
    bool endBatch();
    // Stores the record (titles, descriptions, authors and channel names in stored form); on a
    // failure nothing of it stays and error tells why.
    bool append(const ArchiveRecord& record, QString* error = nullptr);

private:
    ArchiveConnection& m_connection;
    sqlite::Statement m_insert;
    bool m_inBatch = false;
};

// A query dataset that is a snapshot: its rows are read into memory when it opens and keep their
// positions and contents until it is opened again, whatever changes the database meanwhile.
class TMyAdoDataSet
{
public:
    explicit TMyAdoDataSet(ArchiveConnection& connection);

    // Runs the statement with its parameters bound in order; the columns are matched by name
    // without regard to case, and others are ignored.
    bool open(const QString& sql, const QVariantList& parameters, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    // Null outside 0..recordCount()-1.
    const StoredRecord* record(int position) const;

private:
    ArchiveConnection& m_connection;
    std::vector<StoredRecord> m_rows;
    bool m_open = false;
};

// dbCommand: the UPDATE and DELETE statements on records addressed by their sGUID.
class ArchiveCommand
{
public:
    explicit ArchiveCommand(ArchiveConnection& connection);
    bool setUnread(const QString& guid, bool unread);
    bool deleteByGuid(const QString& guid);
    // Runs several commands as one transaction (one disk sync for a whole selection).
    bool begin();
    bool commit();

private:
    ArchiveConnection& m_connection;
};
