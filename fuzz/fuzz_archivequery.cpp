// The archive's statements on a real database file: a keyword runs without an SQL error and
// finds exactly what holds it as a plain substring ("%" and "_" are themselves, case aside),
// in the archive view, the search dialog and the scan in two halves; the channel list comes in
// Polish order with every distinct name and GUID once.
//
// Input: the keyword, then after a NUL byte the texts of a few records, one a line.
#include "ArchiveDatabase.h"
#include "ArchiveQueries.h"
#include "FuzzSupport.h"
#include "PolishText.h"

#include <QFile>
#include <QSet>

namespace {

ArchiveConnection& connection()
{
    static ArchiveConnection* db = [] {
        const QString path = fuzz::folder().filePath(QStringLiteral("archive.db"));
        QFile schema(QStringLiteral(FEEDWATCH_ARCHIVE_SCHEMA));
        if (!schema.open(QIODevice::ReadOnly))
            fuzz::broken("the archive schema cannot be read");
        sqlite3* raw = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &raw) != SQLITE_OK)
            fuzz::broken("no database file");
        sqlite::DbPtr made(raw);
        if (!sqlite::exec(made.get(), schema.readAll().constData()))
            fuzz::broken("the archive schema does not run");
        made.reset();
        auto* opened = new ArchiveConnection;
        QString error;
        if (!opened->open(path, &error))
            fuzz::broken("the archive does not open");
        return opened;
    }();
    return *db;
}

// What a wildcard would find but a plain keyword must not: the keyword without its "%" and "_".
QString withoutWildcards(QString keyword)
{
    return keyword.remove(QLatin1Char('%')).replace(QLatin1Char('_'), QLatin1Char('x'));
}

QStringList titles(const TMyAdoDataSet& view)
{
    QStringList result;
    for (int i = 0; i < view.recordCount(); ++i)
        result << QString::fromUtf8(view.record(i).title);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString keyword = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QStringList texts =
        cut < 0 ? QStringList() : QString::fromUtf8(bytes.mid(cut + 1)).split(QLatin1Char('\n')).mid(0, 8);

    ArchiveConnection& db = connection();
    if (!sqlite::exec(db.handle(), "DELETE FROM archive"))
        fuzz::broken("the archive cannot be emptied");
    TMyAdoTable table(db);
    if (!table.open() || !table.beginBatch())
        fuzz::broken("the archive table does not open");

    // Titles that hold the keyword must be found.
    QSet<QString> holding;
    int serial = 0;
    const auto add = [&](const QString& title, const QString& channelName) {
        ArchiveRecord record;
        record.title = title;
        record.link = QStringLiteral("r%1").arg(++serial); // one item each
        record.chGuid = QStringLiteral("{C%1}").arg(serial % 3);
        record.channelName = channelName;
        if (!table.append(record))
            fuzz::broken("a record is not stored");
        // Records far apart make the keyword scan run in two halves.
        if (serial % 2 == 0 &&
            !sqlite::exec(db.handle(), "UPDATE archive SET nID = nID + 5000 WHERE nID = last_insert_rowid()"))
            fuzz::broken("a record cannot be moved");
        if (archive::toStoredForm(title).contains(archive::toStoredForm(keyword)))
            holding.insert(archive::toStoredForm(title));
    };
    add(keyword, QString());
    add(withoutWildcards(keyword), keyword);
    for (const QString& text : texts)
        add(text + keyword + text, text);
    if (!table.endBatch())
        fuzz::broken("the batch is not stored");

    // The match without regard to case may find more than a plain substring, never less; the
    // keyword without its "%" and "_" holds neither, so a title of it is never found.
    const QString plain = archive::toStoredForm(withoutWildcards(keyword));
    const bool wildcards = plain != archive::toStoredForm(keyword);
    TMyAdoDataSet view(db);
    for (const ArchiveQuery& query :
         {archivequery::view(std::nullopt, keyword), archivequery::search(archivequery::Field::Title, keyword)}) {
        if (!view.open(query))
            fuzz::broken("a keyword query gives an SQL error");
        const QStringList listed = titles(view);
        const QSet<QString> found(listed.cbegin(), listed.cend());
        for (const QString& title : holding) {
            if (!found.contains(title))
                fuzz::broken("a title that holds the keyword is not found");
        }
        if (wildcards && found.contains(plain))
            fuzz::broken("a wildcard of the keyword matched");
    }

    // The channel list: distinct pairs, in Polish order.
    TMyAdoDataSet channels(db);
    if (!channels.open(archivequery::channels(), {}))
        fuzz::broken("the channel list gives an SQL error");
    QSet<QString> pairs;
    for (int i = 0; i < channels.recordCount(); ++i) {
        const StoredRecord record = channels.record(i);
        const QString name = QString::fromUtf8(record.channelName);
        if (i > 0 && polishtext::compare(QString::fromUtf8(channels.record(i - 1).channelName), name) > 0)
            fuzz::broken("the channel list is out of Polish order");
        pairs.insert(name + QChar(0xFFFF) + QString::fromUtf8(record.chGuid));
    }
    if (pairs.size() != channels.recordCount())
        fuzz::broken("the channel list repeats a name and GUID");
    return 0;
}
