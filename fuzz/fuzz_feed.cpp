// Feed recognition and merge: bytes in as a download, a store out, and the store must read back.
#include "FeedRecognition.h"
#include "FuzzSupport.h"
#include "ItemStore.h"
#include "XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray download(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray prepared = prepareDownloadedText(download);
    const QString temp =
        fuzz::writeInput(QStringLiteral("download.xml"), reinterpret_cast<const uint8_t*>(prepared.constData()),
                         size_t(prepared.size()));
    const MergeResult merge = mergeDownload(temp, ReadMarks(), true);
    if (!merge.ok)
        return 0;
    // What the merge stored must parse and be recognised again, with its read marks.
    XmlDocument store = XmlDocument::fromFile(temp);
    if (store.isNull())
        fuzz::broken("the merged store does not parse");
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(store, temp, firstItem, version))
        fuzz::broken("the merged store is not recognised");
    const ReadMarks marks = readOldMarks(temp);
    if (merge.newItems > 0 && marks.isEmpty())
        fuzz::broken("the merged store lost its items");
    return 0;
}
