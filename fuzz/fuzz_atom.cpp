// The Atom reader on the route a synchronisation takes: the download merged as it streams. What
// it stores is an RSS 2.0 document that parses again; anything else is refused with a reason.
#include "AtomFeed.h"
#include "FuzzSupport.h"
#include "ItemStore.h"
#include "XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("download.xml"), data, size);
    const MergeResult merge = mergeDownloadedFile(path, ReadMarks(), false, {}, QStringLiteral("http://example.com/a/"));
    if (!merge.ok) {
        if (merge.error.isEmpty())
            fuzz::broken("a refused feed without a reason");
        return 0;
    }
    const XmlDocument store = XmlDocument::fromFile(path);
    if (store.isNull())
        fuzz::broken("the store does not parse");
    if (!isFeedRoot(store.root()))
        fuzz::broken("the store is no rss or RDF document");
    return 0;
}
