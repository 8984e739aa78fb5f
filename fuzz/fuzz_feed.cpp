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
    return 0;
}
