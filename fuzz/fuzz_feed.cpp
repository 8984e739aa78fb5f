// Feed recognition and merge: bytes in as a download, a store out. The streamed route a
// synchronisation runs must store what the whole-tree reference route stores, and the store must
// read back with its read marks.
#include "FeedRecognition.h"
#include "FuzzSupport.h"
#include "ItemStore.h"
#include "XmlDocument.h"

#include <QRegularExpression>

namespace {

const QString kAddress = QStringLiteral("http://example.com/feed/");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The GUID attributes are new at every merge; in 8-bit text or in the code units of UTF-16 and UTF-32.
QByteArray withoutGuids(const QByteArray& text)
{
    static const QRegularExpression guid(
        QStringLiteral("G\\x00*U\\x00*I\\x00*D\\x00*=\\x00*\"\\x00*\\{[-0-9A-F\\x00]{36,200}\\}"));
    return QString::fromLatin1(text).replace(guid, QStringLiteral("GUID")).toLatin1();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray download(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString streamed = fuzz::writeInput(QStringLiteral("download.xml"), data, size);
    const MergeResult merge = mergeDownloadedFile(streamed, ReadMarks(), true, {}, kAddress);

    const QByteArray prepared = prepareDownloadedText(download, kAddress);
    const QString reference =
        fuzz::writeInput(QStringLiteral("reference.xml"), reinterpret_cast<const uint8_t*>(prepared.constData()),
                         size_t(prepared.size()));
    const MergeResult expected = mergeDownload(reference, ReadMarks(), true, {}, kAddress);
    // Both routes read the same prepared text: any disagreement is a fault of one of them.
    if (merge.ok != expected.ok || merge.newItems != expected.newItems || merge.newTitles != expected.newTitles)
        fuzz::broken("the streamed and the reference merge disagree");
    if (!merge.ok)
        return 0;
    if (withoutGuids(readAll(streamed)) != withoutGuids(readAll(reference)))
        fuzz::broken("the streamed and the reference merge store different bytes");

    // What the merge stored must parse and be recognised again, with its read marks.
    XmlDocument store = XmlDocument::fromFile(streamed);
    if (store.isNull())
        fuzz::broken("the merged store does not parse");
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(store, streamed, firstItem, version))
        fuzz::broken("the merged store is not recognised");
    const ReadMarks marks = readOldMarks(streamed);
    if (merge.newItems > 0 && marks.isEmpty())
        fuzz::broken("the merged store lost its items");

    // The store as the old one of a download that no longer holds its items: both routes keep
    // the same ones, and the store with them parses and reads back with them.
    const ReadMarks history = readOldMarks(streamed, {}, true);
    static const QByteArray next = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>K</title>"
                                   "<item><title>Następna</title></item></channel></rss>\n";
    const Retention retention{Retention::Always, MaxFeedItems, QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC)};
    const auto bytes = [](const QByteArray& text) { return reinterpret_cast<const uint8_t*>(text.constData()); };
    const QString keptStreamed = fuzz::writeInput(QStringLiteral("kept.xml"), bytes(next), size_t(next.size()));
    const MergeResult kept = mergeDownloadedFile(keptStreamed, history, true, {}, kAddress, retention);
    const QByteArray nextPrepared = prepareDownloadedText(next, kAddress);
    const QString keptReference =
        fuzz::writeInput(QStringLiteral("kept_reference.xml"), bytes(nextPrepared), size_t(nextPrepared.size()));
    const MergeResult keptExpected = mergeDownload(keptReference, history, true, {}, kAddress, retention);
    if (!kept.ok || !keptExpected.ok || kept.keptItems != keptExpected.keptItems ||
        kept.unreadItems != keptExpected.unreadItems || kept.newItems != keptExpected.newItems)
        fuzz::broken("the streamed and the reference merge keep items differently");
    if (withoutGuids(readAll(keptStreamed)) != withoutGuids(readAll(keptReference)))
        fuzz::broken("the streamed and the reference merge store different kept items");
    const ReadMarks again = readOldMarks(keptStreamed, {}, true);
    if (!again.items() || again.items()->size() != 1 + kept.keptItems)
        fuzz::broken("the store with kept items does not read back with them");
    return 0;
}
