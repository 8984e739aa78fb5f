// Feed discovery in a web page: every address found is absolute, http or https, with a host, and
// none is found twice.
#include "FeedDiscovery.h"
#include "FuzzSupport.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<DiscoveredFeed> feeds = discoverFeeds(page, QUrl(QStringLiteral("https://example.com/blog/index.html")));
    QSet<QUrl> seen;
    for (const DiscoveredFeed& feed : feeds) {
        const QUrl& url = feed.url;
        if (!url.isValid() || url.isRelative() || url.host().isEmpty())
            fuzz::broken("a discovered address is not absolute");
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            fuzz::broken("a discovered address is neither http nor https");
        // What the address reads as when written out and read back must pass the same rules.
        const QUrl again(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        if (!again.isValid() || again.isRelative() || again.host().isEmpty() ||
            (again.scheme() != QLatin1String("http") && again.scheme() != QLatin1String("https")))
            fuzz::broken("a discovered address does not read back as an absolute web address");
        if (seen.contains(url))
            fuzz::broken("an address found twice");
        seen.insert(url);
    }
    return 0;
}
