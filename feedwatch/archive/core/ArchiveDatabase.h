#pragma once

#include "ArchiveQueries.h"
#include "ArchiveRecord.h"
#include "Sqlite.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

// The connection dbArchive to archive.db in the data folder: read-write, never created, with the
// table and columns the program needs checked while opening, and Polish LIKE and order registered.
class ArchiveConnection
{
public:
    // Why the last open() failed: no file; a file that cannot be written; or a file that is
    // there but no usable archive (a folder, unreadable, no database, damaged, cut short, without
    // the table or a column), whose error then says what is wrong in Polish.
    enum class Failure { None, Missing, Unwritable, Damaged };

    bool open(const QString& path, QString* error = nullptr);
    Failure failure() const { return m_failure; }
    void close() { m_db.reset(); }
    // A second, read-only connection to the same file, with the same functions, for a reader that
    // keeps its own view of the data while this one writes.
    sqlite::DbPtr openReader(QString* error = nullptr) const;
    // Whether readers see a snapshot while this connection writes (write-ahead log in use).
    bool readersHaveSnapshots() const { return m_wal; }
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db.get(); }

    // The columns every statement relies on.
    static const char* const kColumns[];

private:
    sqlite::DbPtr m_db;
    QString m_path;
    bool m_wal = false;
    Failure m_failure = Failure::None;
};

struct ArchiveRecovery
{
    // Moves a damaged archive aside to path + ".broken" (replacing an older one; its write-ahead
    // log goes with it), then copies the empty archive to path. False, with why, when the empty
    // archive could not be put in place.
    static bool moveDamagedArchiveAside(const QString& path, const QString& emptyArchivePath, QString* error = nullptr);
};

// The archive table handle: appends records. A batch is one transaction with a savepoint per
// record, so a record that fails leaves nothing behind and the batch pays one disk sync.
class TMyAdoTable
{
public:
    explicit TMyAdoTable(ArchiveConnection& connection);
    bool open(QString* error = nullptr);
    bool isOpen() const { return m_insert.isValid(); }

    bool beginBatch(QString* error = nullptr);
    // Commits the batch; false (with why) when the commit failed or the database gave the batch up
    // on the way (a full disk rolls the whole transaction back): then nothing of it is stored.
    bool endBatch(QString* error = nullptr);
    // Stores the record (titles, descriptions, authors and channel names in stored form); on a
    // failure nothing of it stays and error tells why. An item is archived once: a record of the
    // same channel and identity (feed guid, else link, else title) already there, stored before
    // or earlier in the batch, stores nothing and sets alreadyArchived.
    bool append(const ArchiveRecord& record, QString* error = nullptr, bool* alreadyArchived = nullptr);

private:
    // Whether a record of the item's channel and identity is there; nullopt when it cannot be told.
    std::optional<bool> isArchived(const ArchiveRecord& record, QString* error);

    ArchiveConnection& m_connection;
    sqlite::Statement m_insert;
    sqlite::Statement m_byFeedGuid;
    sqlite::Statement m_byLink;
    sqlite::Statement m_byTitle;
    bool m_inBatch = false;
    QString m_batchLost; // why the database rolled the batch back before its end
};

// A query dataset that is a snapshot: once open, its records keep their positions and contents
// until it is opened again, whatever changes the database meanwhile. The short columns are read
// into one block of memory; long descriptions stay in the database and are read from the snapshot
// of a read transaction held while the dataset is open (or at once where the database keeps no
// snapshots), so listing a large archive copies little.
class TMyAdoDataSet
{
public:
    explicit TMyAdoDataSet(ArchiveConnection& connection);
    ~TMyAdoDataSet();
    TMyAdoDataSet(const TMyAdoDataSet&) = delete;
    TMyAdoDataSet& operator=(const TMyAdoDataSet&) = delete;

    // Runs the statement with its parameters bound in order; the columns are matched by name
    // without regard to case, and others are ignored. With a column "rowid" and without
    // sDescription, the description, link, channel link and image are read when asked for. With
    // "rowid" the only column, the rest of a record too: a page of records at a time, the first
    // time one of them is asked for, so opening a list of the whole archive reads only its ids.
    bool open(const QString& sql, const QVariantList& parameters, QString* error = nullptr);
    // The same for a query; one with a range form over a big table is run as two halves of the
    // table at once, by two readers of the same state, and gives the same records in the same order.
    bool open(const ArchiveQuery& query, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_open; }

    int recordCount() const { return m_count; }
    // The columns the statement gave; empty outside 0..recordCount()-1. The texts point into the
    // dataset and stay valid until it is closed or opened again.
    StoredRecord record(int position) const;
    // The record with every column, copied; false outside the range or when it cannot be read.
    bool fullRecord(int position, StoredRecord& record) const;
    // The rowid of the record at position, which addresses exactly that record; -1 outside the
    // range or when the statement gave no rowids.
    qint64 rowid(int position) const;

private:
    enum Field { Title, Description, Author, Date, Link, Guid, ChGuid, ChannelName, ChannelLink, ChannelImage, Fields };
    struct Span
    {
        quint32 offset = 0;
        quint32 length = 0;
    };
    // Records read when first asked for: the short columns of kPage records.
    struct Page
    {
        std::vector<char> text;
        std::vector<Span> spans; // Fields per record
        std::vector<qint64> unread;
    };
    static constexpr int kPage = 256;
    QByteArray text(int position, Field field) const;
    qint64 unread(int position) const;
    const Page& page(int position) const;
    sqlite3* snapshot() const;
    bool openInHalves(const ArchiveQuery& query, QString* error);
    void keepRowids(std::vector<qint64> rowids);

    ArchiveConnection& m_connection;
    sqlite::DbPtr m_reader;
    sqlite::DbPtr m_helper; // reads the second half of a scan
    std::vector<char> m_text;
    std::vector<Span> m_spans; // Fields per record
    std::vector<qint64> m_unread;
    std::vector<qint64> m_rowids;                       // empty when the statement gave every column
    std::vector<StoredRecord> m_copies;                 // whole records, where the database keeps no snapshot
    mutable std::vector<std::unique_ptr<Page>> m_pages; // when paged: null until read
    bool m_paged = false;
    int m_count = 0;
    bool m_open = false;
};

// dbCommand: the UPDATE and DELETE statements on records addressed by their sGUID.
class ArchiveCommand
{
public:
    explicit ArchiveCommand(ArchiveConnection& connection);
    bool setUnread(const QString& guid, bool unread);
    bool deleteByGuid(const QString& guid, QString* error = nullptr);
    // Deletes the one record of that rowid (a dataset's rowid()); none is no error.
    bool deleteRecord(qint64 rowid, QString* error = nullptr);
    // Runs several commands as one transaction (one disk sync for a whole selection).
    bool begin(QString* error = nullptr);
    // False (with why) when the transaction could not be committed; it is then rolled back.
    bool commit(QString* error = nullptr);
    // Gives the transaction up, if the database has not done so already.
    void rollback();

private:
    ArchiveConnection& m_connection;
};
