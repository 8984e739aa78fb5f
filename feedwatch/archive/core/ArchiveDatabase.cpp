/*
 * Opens and checks the SQLite archive, appends items to it, lists and reads its rows, and updates
 * or deletes them. ArchiveConnection::open comes first and yields the read-write handle that
 * TMyAdoTable and ArchiveCommand share, so a transaction begun through one also covers statements
 * of the other. TMyAdoDataSet reads through a read-only connection of its own when readers have
 * snapshots, and holds a read transaction there while rows may still be fetched; without snapshots
 * it copies what it needs while opening. The objects keep a reference to the connection, which
 * must outlive them.
 */
#include "ArchiveDatabase.h"

#include "PolishText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <thread>

// The columns a table must have to be accepted as an archive; open compares them without regard to
// case and stops at the nullptr. sFeedGUID is not listed because open adds it to a table that
// lacks it.
const char* const ArchiveConnection::kColumns[] = {"sTitle",       "sDescription",  "sAuthor", "sDate",
                                                   "sLink",        "sGUID",         "sChGUID", "sChannelName",
                                                   "sChannelLink", "sChannelImage", "bUnread", nullptr};

namespace {

// Returns false so that a caller can give the reason and leave in one statement. A null error
// means the reason is not wanted.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

// The new handle lives in a local DbPtr and moves to m_db after the last step, so an early return
// leaves the connection closed even if it was open before. m_failure stays Damaged on such a
// return unless a branch sets another value.
bool ArchiveConnection::open(const QString& path, QString* error)
{
    m_db.reset();
    m_failure = Failure::Damaged;
    const QFileInfo file(path);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    // SQLite would create a missing file and fall back to reading a read-only one: both must fail.
    if (!file.exists() && !file.isSymLink()) {
        // A dangling symbolic link does not come here: exists() follows it and gives false, but
        // isSymLink() gives true. It is refused below as no regular file, and m_failure stays
        // Damaged.
        m_failure = Failure::Missing;
        return fail(error, QStringLiteral("no database file: %1").arg(path));
    }
    if (file.isDir())
        return fail(error, QStringLiteral("w miejscu pliku %1 jest folder").arg(shown));
    if (!file.isFile())
        return fail(error, QStringLiteral("%1 nie jest zwykłym plikiem").arg(shown));
    if (!file.isReadable())
        return fail(error, QStringLiteral("nie można odczytać pliku %1").arg(shown));
    // SQLite takes a file of zero bytes for a valid database without tables, so the checks further
    // down would report a missing table instead of an empty file.
    if (file.size() == 0)
        return fail(error, QStringLiteral("plik %1 jest pusty").arg(shown));
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE, a file that vanishes after the checks above makes this call fail
    // instead of coming back as a new, empty database. With NOMUTEX the handle must not be used by
    // two threads at once.
    const int rc = sqlite3_open_v2(file.absoluteFilePath().toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before rc is tested: a failed sqlite3_open_v2 usually still gives a handle, which
    // holds the message and has to be closed.
    sqlite::DbPtr db(raw);
    if (rc != SQLITE_OK)
        return fail(error, QStringLiteral("nie można otworzyć pliku %1: %2").arg(shown, sqlite::lastError(db.get())));
    // The open above returns SQLITE_OK even when it fell back to read-only, so rc cannot show this
    // case.
    if (sqlite3_db_readonly(db.get(), "main") != 0) {
        m_failure = Failure::Unwritable;
        return fail(error, QStringLiteral("the database cannot be written"));
    }
    // A lock held by another connection is waited for up to 2000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_extended_result_codes(db.get(), 1);

    // Reading the schema is the first read of the file: a file that is no database fails here.
    // Then every page is looked at once, so that a damaged page is found now, not as rows that
    // show nothing.
    const auto damaged = [&](int code) {
        // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and
        // 779 & 0xFF gives 11, SQLITE_CORRUPT.
        const int primary = code & 0xFF;
        return primary == SQLITE_NOTADB ? QStringLiteral("plik %1 nie jest bazą danych").arg(shown)
               : primary == SQLITE_CORRUPT
                   ? QStringLiteral("plik %1 jest niekompletny lub ma uszkodzone dane").arg(shown)
                   : QStringLiteral("nie można odczytać pliku %1: %2").arg(shown, sqlite::lastError(db.get()));
    };
    QSet<QString> present;
    {
        // A table that does not exist gives no rows here and no error, which is why an empty set
        // is tested separately after the loop.
        sqlite::Statement columns(db.get(), "SELECT name FROM pragma_table_info('archive')");
        // When preparing fails there is no step result yet, so the code is taken from the handle.
        if (!columns.isValid())
            return fail(error, damaged(sqlite3_extended_errcode(db.get())));
        int step;
        while ((step = columns.step()) == SQLITE_ROW)
            present.insert(columns.text(0).toLower());
        if (step != SQLITE_DONE)
            return fail(error, damaged(step));
    }
    if (present.isEmpty())
        return fail(error, QStringLiteral("w pliku %1 nie ma tabeli archive").arg(shown));
    for (const char* const* column = kColumns; *column; ++column) {
        if (!present.contains(QString::fromLatin1(*column).toLower()))
            return fail(error,
                        QStringLiteral("w tabeli archive brak kolumny %1").arg(QLatin1String(*column)));
    }
    {
        // One step leaves the statement on its row, still active. The block ends it before the
        // journal mode is changed below, which SQLite refuses while another read is under way.
        sqlite::Statement check(db.get(), "PRAGMA quick_check(1)");
        const int step = check.step();
        // quick_check answers with at least one row, "ok" for a sound file, so an end without a
        // row counts as corruption. Another code, such as a read error, keeps its own message.
        if (step != SQLITE_ROW)
            return fail(error, damaged(step == SQLITE_DONE || !check.isValid() ? SQLITE_CORRUPT : step));
        if (check.text(0) != QLatin1String("ok"))
            return fail(error, damaged(SQLITE_CORRUPT));
    }

    // Archives of earlier versions have no column for the feed guid: it is added, with the index
    // the test for an item archived already reads.
    QString why;
    // SQLite adds a NOT NULL column only with a default that is not null. Rows already stored get
    // the empty string, and isArchived then finds them by link or title.
    if (!present.contains(QStringLiteral("sfeedguid")) &&
        !sqlite::exec(db.get(), "ALTER TABLE archive ADD COLUMN sFeedGUID TEXT NOT NULL DEFAULT ''", &why))
        return fail(error, why);
    if (!sqlite::exec(db.get(), "CREATE INDEX IF NOT EXISTS ixArchiveIdentity ON archive (sChGUID, sFeedGUID, sLink)",
                      &why))
        return fail(error, why);

    // WAL: a killed program leaves a database that opens intact, and readers never block the
    // writer; NORMAL sync is durable across a kill and syncs only at checkpoints.
    {
        sqlite::Statement journal(db.get(), "PRAGMA journal_mode=WAL");
        m_wal = journal.step() == SQLITE_ROW && journal.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    }
    if (!sqlite::exec(db.get(), "PRAGMA synchronous=NORMAL", &why))
        return fail(error, why);
    // What the last run left in the log goes into the database: readers then find every page in
    // the file instead of looking each one up in a large log.
    if (m_wal)
        sqlite::exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
    // SQL functions belong to one connection, so openReader has to register them again for each
    // reader.
    if (!polishtext::registerFunctions(db.get()))
        return fail(error, sqlite::lastError(db.get()));
    // Kept absolute so that openReader finds the same file after a change of the working
    // directory.
    m_path = QFileInfo(path).absoluteFilePath();
    m_db = std::move(db);
    m_failure = Failure::None;
    return true;
}

namespace {

// True when nothing is left at path, also when nothing was there. A link to a folder is not
// followed, so the folder's contents stay; a dangling link fails exists() but still takes up the
// name, hence the second test.
bool removeAny(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !info.exists() && !info.isSymLink() ? true : QFile::remove(path);
}

} // namespace

// Puts a copy of the empty archive at path and keeps the old file under the .broken name,
// replacing whatever an earlier call kept there. No connection may be open on path meanwhile, as
// the database and its log are moved.
bool ArchiveRecovery::moveDamagedArchiveAside(const QString& path, const QString& emptyArchivePath, QString* error)
{
    // Neither the renames nor the copy below replace an existing file, so the target names are
    // cleared first.
    const QString aside = path + QStringLiteral(".broken");
    // The log belongs to the damaged file: beside the empty archive SQLite would replay it there.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removeAny(aside + suffix);
    const QFileInfo damaged(path);
    // What stands at path may be a folder or a dangling link, as open reports those as Damaged
    // too; QDir tries where QFile cannot rename. Nothing at path is no error: the copy then just
    // fills the place.
    if ((damaged.exists() || damaged.isSymLink()) && !QFile::rename(path, aside) && !QDir().rename(path, aside))
        return fail(error, QStringLiteral("nie można przenieść pliku %1").arg(QDir::toNativeSeparators(path)));
    // The log may hold committed pages that have not reached the database file, so it is kept
    // under the matching name.
    if (QFileInfo::exists(path + QStringLiteral("-wal")))
        QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    // This file is just an index of the log, which SQLite rebuilds when needed, so it is not kept.
    QFile::remove(path + QStringLiteral("-shm"));
    if (!QFile::copy(emptyArchivePath, path))
        return fail(error, QStringLiteral("nie można skopiować pustego archiwum %1")
                               .arg(QDir::toNativeSeparators(emptyArchivePath)));
    // A copy of a read-only installed file is read-only too.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Needs a successful open before it, since it uses m_path. Each call makes a separate connection,
// null on failure; as it has no mutex either, openInHalves gives each of its two threads its own.
sqlite::DbPtr ArchiveConnection::openReader(QString* error) const
{
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(m_path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite::DbPtr reader(raw);
    if (rc != SQLITE_OK || !polishtext::registerFunctions(reader.get())) {
        fail(error, sqlite::lastError(reader.get()));
        return nullptr;
    }
    sqlite3_busy_timeout(reader.get(), 2000);
    // Listing and searching scan the file: mapped, its pages are read without being copied.
    sqlite::exec(reader.get(), "PRAGMA mmap_size=1073741824");
    return reader;
}

TMyAdoTable::TMyAdoTable(ArchiveConnection& connection)
    : m_connection(connection)
{
}

// Prepares the statements once for reuse by append and isArchived. A failure clears m_insert,
// which is what append tests before it does anything. bUnread is not among the inserted columns,
// so a new row gets the table's default for it.
bool TMyAdoTable::open(QString* error)
{
    sqlite3* db = m_connection.handle();
    m_insert = sqlite::Statement(db, "INSERT INTO archive (sTitle, sDescription, sAuthor, sDate, sGUID, schGUID, "
                                     "sChannelName, sLink, sChannelLink, sChannelImage, sFeedGUID) "
                                     "VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    // The identity as the read marks take it: the feed guid where the item has one, else the
    // link, else the title.
    m_byFeedGuid = sqlite::Statement(db, "SELECT 1 FROM archive WHERE sChGUID = ? AND sFeedGUID = ? LIMIT 1");
    m_byLink =
        sqlite::Statement(db, "SELECT 1 FROM archive WHERE sChGUID = ? AND sFeedGUID = '' AND sLink = ? LIMIT 1");
    m_byTitle = sqlite::Statement(
        db, "SELECT 1 FROM archive WHERE sChGUID = ? AND sFeedGUID = '' AND sLink = '' AND sTitle = ? LIMIT 1");
    for (const sqlite::Statement* statement : {&m_insert, &m_byFeedGuid, &m_byLink, &m_byTitle}) {
        if (!statement->isValid()) {
            // Copied before m_insert is cleared, because the failed statement may be m_insert
            // itself.
            const QString why = statement->error();
            m_insert = {};
            return fail(error, why);
        }
    }
    return true;
}

// Looks for the item within its own channel. The result is empty when the query failed, which must
// not be read as "not archived". An item without a feed guid matches only rows without one: a row
// with the same link but a feed guid of its own does not count.
std::optional<bool> TMyAdoTable::isArchived(const ArchiveRecord& record, QString* error)
{
    // The statement and its second parameter are chosen by the same two tests; a change to one
    // needs the same change in the other.
    sqlite::Statement& query = !record.feedGuid.isEmpty() ? m_byFeedGuid : !record.link.isEmpty() ? m_byLink : m_byTitle;
    query.reset();
    query.bind(1, record.chGuid);
    // append stores titles through toStoredForm but feed guids and links as they come, so only the
    // title is converted before it is compared.
    query.bind(2, !record.feedGuid.isEmpty() ? record.feedGuid
                  : !record.link.isEmpty()   ? record.link
                                             : archive::toStoredForm(record.title));
    const int step = query.step();
    // The message is taken before the reset. The reset itself is needed because a statement left
    // on a row would keep a read open on the writing connection.
    const QString why = query.error();
    query.reset();
    if (step == SQLITE_ROW)
        return true;
    if (step == SQLITE_DONE)
        return false;
    fail(error, why);
    return std::nullopt;
}

// Forgets the loss of an earlier batch; while m_batchLost is set, append refuses every record.
bool TMyAdoTable::beginBatch(QString* error)
{
    m_batchLost.clear();
    m_inBatch = sqlite::exec(m_connection.handle(), "BEGIN", error);
    return m_inBatch;
}

// Commits the records that went in. A record that failed alone was undone by append and does not
// stop the commit; a lost transaction fails the whole batch with the reason kept in m_batchLost.
bool TMyAdoTable::endBatch(QString* error)
{
    if (!m_inBatch)
        return fail(error, QStringLiteral("no batch was begun"));
    m_inBatch = false;
    sqlite3* db = m_connection.handle();
    if (!m_batchLost.isEmpty()) {
        // Autocommit is off exactly while a transaction is open, so ROLLBACK is sent only if there
        // is something to end.
        if (!sqlite3_get_autocommit(db))
            sqlite::exec(db, "ROLLBACK");
        return fail(error, m_batchLost);
    }
    if (sqlite::exec(db, "COMMIT", error))
        return true;
    // A failed COMMIT, for instance on a busy database, can leave the transaction open; later
    // statements on the shared handle would then join it.
    if (!sqlite3_get_autocommit(db))
        sqlite::exec(db, "ROLLBACK");
    return false;
}

// Stores the whole record or nothing, inside a batch or without one. A duplicate also returns
// false, and alreadyArchived is what tells it from a real failure.
bool TMyAdoTable::append(const ArchiveRecord& record, QString* error, bool* alreadyArchived)
{
    if (alreadyArchived)
        *alreadyArchived = false;
    if (!m_insert.isValid())
        return fail(error, QStringLiteral("the archive table is not open"));
    if (!m_batchLost.isEmpty())
        return fail(error, m_batchLost);
    const std::optional<bool> archived = isArchived(record, error);
    if (!archived)
        return false;
    if (*archived) {
        if (alreadyArchived)
            *alreadyArchived = true;
        return fail(error, QStringLiteral("the item is archived already"));
    }
    sqlite3* db = m_connection.handle();
    // Inside a batch the savepoint lets one record be undone without losing those before it.
    // Outside a batch it starts a transaction of its own, which the final RELEASE commits.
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
        .bind(10, record.channelImage)
        .bind(11, record.feedGuid);
    const bool stored = m_insert.run();
    const QString why = m_insert.error();
    m_insert.reset();
    if (!stored) {
        // Some errors (a full disk, an I/O error) end the whole transaction; the records after
        // it would otherwise be stored one by one outside the batch.
        if (m_inBatch && sqlite3_get_autocommit(db)) {
            // From here append turns down the remaining records and endBatch returns this reason.
            m_batchLost = why;
            return fail(error, why);
        }
        // ROLLBACK TO undoes the insert but leaves the savepoint in place; RELEASE removes it, so
        // that it does not pile up under the next record's.
        sqlite::exec(db, "ROLLBACK TO item; RELEASE item");
        return fail(error, why);
    }
    return sqlite::exec(db, "RELEASE item", error);
}

TMyAdoDataSet::TMyAdoDataSet(ArchiveConnection& connection)
    : m_connection(connection)
{
}

TMyAdoDataSet::~TMyAdoDataSet()
{
    close();
}

// Drops the listing but keeps m_reader connected for the next one. Views handed out by text and
// record point into the buffers dropped here and must not be used afterwards. If no transaction is
// open, the ROLLBACK fails and its result is ignored.
void TMyAdoDataSet::close()
{
    if (m_reader)
        sqlite::exec(m_reader.get(), "ROLLBACK"); // ends the snapshot; it wrote nothing
    m_text = {};
    m_spans = {};
    m_unread = {};
    m_rowids = {};
    m_copies = {};
    m_pages.clear();
    m_paged = false;
    m_count = 0;
    m_open = false;
}

// Rows fetched after the listing must come through the connection that made it: the open
// transaction of m_reader shows them as they were when listed.
sqlite3* TMyAdoDataSet::snapshot() const
{
    return m_reader ? m_reader.get() : m_connection.handle();
}

// Reads a block of records when one of them is first asked for and keeps it until close. It fills
// m_pages without a lock, so two threads must not call it at once.
const TMyAdoDataSet::Page& TMyAdoDataSet::page(int position) const
{
    std::unique_ptr<Page>& slot = m_pages[static_cast<size_t>(position / kPage)];
    if (slot)
        return *slot;
    slot = std::make_unique<Page>();
    Page& page = *slot;
    // If kPage were 100, position 250 of 260 records would use slot 2 and read positions 200 to
    // 259.
    const int first = position - position % kPage;
    const int last = std::min(first + kPage, m_count);
    // Each record has Fields spans in a row. Those the query below does not fetch, such as the
    // description, stay empty; fullRecord gets them.
    page.spans.resize(static_cast<size_t>(last - first) * Fields);
    page.unread.resize(static_cast<size_t>(last - first));
    sqlite::Statement query(snapshot(), "SELECT sTitle, sAuthor, sDate, sGUID, sChGUID, sChannelName, bUnread "
                                        "FROM archive WHERE rowid = ?");
    // Must follow the column order of the SELECT; bUnread comes after these six as column 6.
    static const Field fields[] = {Title, Author, Date, Guid, ChGuid, ChannelName};
    for (int i = first; i < last && query.isValid(); ++i) {
        query.reset();
        query.bind(1, QVariant(m_rowids[static_cast<size_t>(i)]));
        if (query.step() != SQLITE_ROW)
            continue; // an empty record, as outside the range
        const size_t at = static_cast<size_t>(i - first);
        for (int column = 0; column < 6; ++column) {
            const QByteArray bytes = query.utf8(column);
            // Offsets are stored instead of pointers because page.text may move in memory while it
            // grows.
            page.spans[at * Fields + fields[column]] = {static_cast<quint32>(page.text.size()),
                                                        static_cast<quint32>(bytes.size())};
            page.text.insert(page.text.end(), bytes.constData(), bytes.constData() + bytes.size());
        }
        page.unread[at] = query.integer(6);
    }
    return page;
}

// Returns a view without copying, valid until the next open or close. The bytes of the next field
// follow directly, with no terminating zero, so the length has to be respected. The position is
// not checked here; record does that.
QByteArray TMyAdoDataSet::text(int position, Field field) const
{
    if (m_paged) {
        const Page& in = page(position);
        const Span& span = in.spans[static_cast<size_t>(position % kPage) * Fields + field];
        return QByteArray::fromRawData(in.text.data() + span.offset, span.length);
    }
    const Span& span = m_spans[static_cast<size_t>(position) * Fields + field];
    return QByteArray::fromRawData(m_text.data() + span.offset, span.length);
}

qint64 TMyAdoDataSet::unread(int position) const
{
    return m_paged ? page(position).unread[static_cast<size_t>(position % kPage)]
                   : m_unread[static_cast<size_t>(position)];
}

// A position out of range gives an empty record. The fields are views, and columns the listing did
// not fetch are empty; fullRecord is for a record that must be complete or be kept.
StoredRecord TMyAdoDataSet::record(int position) const
{
    StoredRecord r;
    if (position < 0 || position >= recordCount())
        return r;
    r.title = text(position, Title);
    r.description = text(position, Description);
    r.author = text(position, Author);
    r.date = text(position, Date);
    r.link = text(position, Link);
    r.guid = text(position, Guid);
    r.chGuid = text(position, ChGuid);
    r.channelName = text(position, ChannelName);
    r.channelLink = text(position, ChannelLink);
    r.channelImage = text(position, ChannelImage);
    r.unread = unread(position);
    return r;
}

// Takes the record from m_copies if there are any, else from the listing's buffers, and with
// rowids fetches the four long columns by rowid as well. False means a position out of range or a
// row that could not be read.
bool TMyAdoDataSet::fullRecord(int position, StoredRecord& record) const
{
    if (position < 0 || position >= recordCount())
        return false;
    // Still empty while open builds the copies through this method, so that pass goes on to the
    // database.
    if (!m_copies.empty()) {
        record = m_copies[static_cast<size_t>(position)];
        return true;
    }
    const StoredRecord shortRecord = this->record(position);
    // Deep copies: the record outlives the next opening.
    const auto copy = [](const QByteArray& view) { return QByteArray(view.constData(), view.size()); };
    record.title = copy(shortRecord.title);
    record.description = copy(shortRecord.description);
    record.author = copy(shortRecord.author);
    record.date = copy(shortRecord.date);
    record.link = copy(shortRecord.link);
    record.guid = copy(shortRecord.guid);
    record.chGuid = copy(shortRecord.chGuid);
    record.channelName = copy(shortRecord.channelName);
    record.channelLink = copy(shortRecord.channelLink);
    record.channelImage = copy(shortRecord.channelImage);
    record.unread = shortRecord.unread;
    if (m_rowids.empty())
        return true;
    sqlite::Statement query(snapshot(),
                            "SELECT sDescription, sLink, sChannelLink, sChannelImage FROM archive WHERE rowid = ?");
    query.bind(1, QVariant(m_rowids[static_cast<size_t>(position)]));
    if (query.step() != SQLITE_ROW)
        return false;
    record.description = query.utf8(0);
    record.link = query.utf8(1);
    record.channelLink = query.utf8(2);
    record.channelImage = query.utf8(3);
    return true;
}

// Gives -1 when the listing has no rowids: its statement had no such column, or open replaced them
// with full copies.
qint64 TMyAdoDataSet::rowid(int position) const
{
    if (position < 0 || position >= recordCount() || m_rowids.size() != static_cast<size_t>(m_count))
        return -1;
    return m_rowids[static_cast<size_t>(position)];
}

// The columns of the statement decide what is kept. With rowid and no other known column, only
// rowids are stored and page reads the records; with rowid but no description, the long columns
// wait for fullRecord; otherwise all that was selected is held in memory.
bool TMyAdoDataSet::open(const QString& sql, const QVariantList& parameters, QString* error)
{
    close();
    // With snapshots, a read transaction of a reader of our own keeps what the rows stand for.
    const bool snapshots = m_connection.readersHaveSnapshots();
    if (snapshots && !m_reader && !(m_reader = m_connection.openReader(error)))
        return false;
    sqlite3* db = snapshots ? m_reader.get() : m_connection.handle();
    if (snapshots && !sqlite::exec(db, "BEGIN", error))
        return false;
    sqlite::Statement query(db, sql.toUtf8().constData());
    if (!query.isValid()) {
        const QString why = query.error();
        if (snapshots)
            sqlite::exec(db, "ROLLBACK");
        return fail(error, why);
    }
    for (int i = 0; i < parameters.size(); ++i)
        query.bind(i + 1, parameters.at(i));

    // The index is cast to Field, so the order has to be that of the enumeration.
    static const char* const names[] = {"stitle", "sdescription", "sauthor",      "sdate",        "slink",
                                        "sguid",  "schguid",      "schannelname", "schannellink", "schannelimage"};
    std::vector<std::pair<int, Field>> columns;
    int unreadColumn = -1, rowidColumn = -1;
    for (int column = 0; column < query.columnCount(); ++column) {
        const QString name = query.columnName(column).toLower();
        if (name == QLatin1String("bunread"))
            unreadColumn = column;
        else if (name == QLatin1String("rowid"))
            rowidColumn = column;
        for (int f = 0; f < Fields; ++f) {
            if (name == QLatin1String(names[f]))
                columns.emplace_back(column, static_cast<Field>(f));
        }
    }
    bool hasDescription = false;
    for (const auto& [column, field] : columns)
        hasDescription = hasDescription || field == Description;
    const bool later = rowidColumn >= 0 && !hasDescription;
    m_paged = rowidColumn >= 0 && columns.empty() && unreadColumn < 0;

    // Exactly one of the two loops runs, and it leaves in step the code that ended it.
    int step;
    while (m_paged && (step = query.step()) == SQLITE_ROW)
        m_rowids.push_back(query.integer(rowidColumn));
    while (!m_paged && (step = query.step()) == SQLITE_ROW) {
        const size_t first = m_spans.size();
        m_spans.resize(first + Fields);
        for (const auto& [column, field] : columns) {
            const QByteArray bytes = query.utf8(column);
            m_spans[first + field] = {static_cast<quint32>(m_text.size()), static_cast<quint32>(bytes.size())};
            m_text.insert(m_text.end(), bytes.constData(), bytes.constData() + bytes.size());
        }
        // One entry per row even if the column is absent, because m_count is taken from the size
        // of this vector.
        m_unread.push_back(unreadColumn >= 0 ? query.integer(unreadColumn) : 0);
        if (later)
            m_rowids.push_back(query.integer(rowidColumn));
    }
    if (step != SQLITE_DONE) {
        // Taken before ROLLBACK and close, which can replace the message on the connection.
        const QString why = query.error();
        if (snapshots)
            sqlite::exec(db, "ROLLBACK");
        close();
        return fail(error, why);
    }
    m_open = true;
    if (m_paged)
        keepRowids(std::move(m_rowids));
    else
        m_count = static_cast<int>(m_unread.size());
    if (m_paged && !snapshots) {
        for (int first = 0; first < m_count; first += kPage)
            page(first); // nothing keeps the records as they are now: read at once
    }
    // With later set and snapshots, the read transaction stays open, as page and fullRecord still
    // read through it; close ends it. Until then SQLite cannot reuse the log from its start.
    if (!later) {
        if (snapshots)
            sqlite::exec(db, "ROLLBACK"); // everything is in memory already
    } else if (!snapshots) {
        // Nothing keeps the long columns as they are now: they are taken at once.
        std::vector<StoredRecord> full(static_cast<size_t>(m_count));
        for (size_t i = 0; i < full.size(); ++i)
            fullRecord(static_cast<int>(i), full[i]);
        m_rowids.clear();
        m_copies = std::move(full);
    }
    return true;
}

// Switches to paged reading with empty slots for page to fill. The division rounds up: if kPage
// were 100, 250 rowids would need (250 + 99) / 100 = 3 slots.
void TMyAdoDataSet::keepRowids(std::vector<qint64> rowids)
{
    m_paged = true;
    m_rowids = std::move(rowids);
    m_count = static_cast<int>(m_rowids.size());
    m_pages.resize(static_cast<size_t>((m_count + kPage - 1) / kPage));
}

namespace {

// A scan of fewer rowids than this is not worth a second thread.
constexpr qint64 kRowidsWorthHalving = 4096;

// Works on its arguments alone, since openInHalves runs it on two threads at once. Column 0 has to
// be the rowid. After an error, rowids may hold part of the result, which the caller drops.
bool collectRowids(sqlite3* db, const QString& sql, const QVariantList& parameters, std::vector<qint64>& rowids,
                   QString& error)
{
    sqlite::Statement query(db, sql.toUtf8().constData());
    if (!query.isValid()) {
        error = query.error();
        return false;
    }
    for (int i = 0; i < parameters.size(); ++i)
        query.bind(i + 1, parameters.at(i));
    int step;
    while ((step = query.step()) == SQLITE_ROW)
        rowids.push_back(query.integer(0));
    if (step == SQLITE_DONE)
        return true;
    error = query.error();
    return false;
}

} // namespace

// Halving needs a statement that takes a rowid range, and snapshots so that both connections can
// read the same state; otherwise the plain statement is run.
bool TMyAdoDataSet::open(const ArchiveQuery& query, QString* error)
{
    if (query.rangeSql.isEmpty() || !m_connection.readersHaveSnapshots())
        return open(query.sql, query.parameters, error);
    return openInHalves(query, error);
}

// Splits the rowid range between two readers and puts the upper half after the lower. rangeSql
// takes its own parameters first, then the lowest and highest rowid, both included; the list is in
// rowid order only if each half comes back that way.
bool TMyAdoDataSet::openInHalves(const ArchiveQuery& query, QString* error)
{
    close();
    if (!m_reader && !(m_reader = m_connection.openReader(error)))
        return false;
    if (!sqlite::exec(m_reader.get(), "BEGIN", error))
        return false;
    // The first read starts the reader's snapshot.
    qint64 first = 0;
    qint64 last = -1;
    {
        sqlite::Statement bounds(m_reader.get(), "SELECT min(rowid), max(rowid) FROM archive");
        if (bounds.step() != SQLITE_ROW) {
            const QString why = bounds.error();
            sqlite::exec(m_reader.get(), "ROLLBACK");
            return fail(error, why);
        }
        // An empty table gives NULL for both bounds. first and last then stay 0 and -1, a range
        // that matches nothing.
        if (!bounds.isNull(0)) {
            first = bounds.integer(0);
            last = bounds.integer(1);
        }
    }
    // Too small to halve, or no second reader: the first reader takes the whole range.
    const quint64 span = static_cast<quint64>(last) - static_cast<quint64>(first);
    // The span is unsigned, so bounds far apart do not overflow; for an empty table it is
    // meaningless, and last >= first rules it out. If the second reader cannot be opened, that is
    // no error: the first one reads everything.
    const bool halved = last >= first && span >= static_cast<quint64>(kRowidsWorthHalving) &&
                        (m_helper || (m_helper = m_connection.openReader()));
    // For rowids 1 to 10000 the span is 9999 and middle is 1 + 4999 = 5000, so the halves are 1 to
    // 5000 and 5001 to 10000, with no rowid in both.
    const qint64 middle = halved ? first + static_cast<qint64>(span / 2) : last;
    // This thread is the archive's only writer, and it waits here: the second reader, whose
    // statement starts after the first reader's snapshot, reads the same state.
    std::vector<qint64> upper;
    QString upperError;
    // Stays true when no helper runs, so the result then depends on the first reader alone.
    bool upperRead = true;
    std::thread helper;
    if (halved) {
        // The lambda refers to locals of this method, which holds because the thread is joined
        // before they go out of scope.
        helper = std::thread([&, helperDb = m_helper.get()] {
            upperRead = collectRowids(helperDb, query.rangeSql, QVariantList(query.parameters) << middle + 1 << last,
                                      upper, upperError);
        });
    }
    std::vector<qint64> rowids;
    QString why;
    const bool lowerRead =
        collectRowids(m_reader.get(), query.rangeSql, QVariantList(query.parameters) << first << middle, rowids, why);
    // upper, upperError and upperRead belong to the helper until it is joined. Returning with the
    // thread still joinable would end the program.
    if (helper.joinable())
        helper.join();
    if (!lowerRead || !upperRead) {
        sqlite::exec(m_reader.get(), "ROLLBACK");
        return fail(error, lowerRead ? upperError : why);
    }
    rowids.insert(rowids.end(), upper.begin(), upper.end());
    keepRowids(std::move(rowids));
    // The first reader's transaction is left open for page and fullRecord, until close.
    m_open = true;
    return true;
}

ArchiveCommand::ArchiveCommand(ArchiveConnection& connection)
    : m_connection(connection)
{
}

// True means the statement ran, not that a row changed: a guid that is not in the archive updates
// nothing and still succeeds. Every row with that guid is changed.
bool ArchiveCommand::setUnread(const QString& guid, bool unread)
{
    sqlite::Statement update(m_connection.handle(), "UPDATE archive SET bUnread = ? WHERE sGUID = ?");
    return update.isValid() && update.bind(1, QVariant(unread ? 1 : 0)).bind(2, guid).run();
}

// Removes every row with this guid; finding none is no failure.
bool ArchiveCommand::deleteByGuid(const QString& guid, QString* error)
{
    sqlite::Statement remove(m_connection.handle(), "DELETE FROM archive WHERE sGUID = ?");
    if (remove.isValid() && remove.bind(1, guid).run())
        return true;
    return fail(error, remove.error());
}

// Removes the one row listed, even where others share its guid; the rowid is the one
// TMyAdoDataSet::rowid gives.
bool ArchiveCommand::deleteRecord(qint64 rowid, QString* error)
{
    sqlite::Statement remove(m_connection.handle(), "DELETE FROM archive WHERE rowid = ?");
    if (remove.isValid() && remove.bind(1, QVariant(rowid)).run())
        return true;
    return fail(error, remove.error());
}

// SQLite does not nest BEGIN, so this fails while a TMyAdoTable batch is open on the same handle.
bool ArchiveCommand::begin(QString* error)
{
    return sqlite::exec(m_connection.handle(), "BEGIN", error);
}

// After false no transaction is left open: either the database had ended it already or the failed
// COMMIT is rolled back here. The reason in error is that of the COMMIT.
bool ArchiveCommand::commit(QString* error)
{
    sqlite3* db = m_connection.handle();
    if (sqlite3_get_autocommit(db)) // the database rolled the transaction back on an error
        return fail(error, QStringLiteral("the transaction was rolled back by the database"));
    if (sqlite::exec(db, "COMMIT", error))
        return true;
    rollback();
    return false;
}

// Does nothing when no transaction is open, so it may follow an error that already ended it.
void ArchiveCommand::rollback()
{
    sqlite3* db = m_connection.handle();
    if (!sqlite3_get_autocommit(db))
        sqlite::exec(db, "ROLLBACK");
}
