// The JSON Feed reader: either the input is refused with a reason, or the RSS 2.0 text it makes
// parses as XML with an rss root of version 2.0 around one channel. The reader takes the text a
// piece at a time; within its limits it must take what the whole document parsed at once is.
#include "FuzzSupport.h"
#include "JsonFeed.h"
#include "XmlDocument.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool wholeDocumentIsAFeed(QByteArray json)
{
    if (json.startsWith("\xEF\xBB\xBF"))
        json.remove(0, 3);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError && document.isObject() &&
           document.object()
               .value(QLatin1String("version"))
               .toString()
               .startsWith(QLatin1String("https://jsonfeed.org/version/"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const JsonFeedResult result = jsonFeedToRss(json, QStringLiteral("http://example.com/feed.json"));
    const bool limit = result.error.contains(QLatin1String("more than")) || result.error.contains(QLatin1String("deeper"));
    if (!limit && result.ok != wholeDocumentIsAFeed(json))
        fuzz::broken("the reader and the whole document disagree");
    if (!result.ok) {
        if (result.error.isEmpty())
            fuzz::broken("a refused feed without a reason");
        return 0;
    }
    const XmlDocument rss = XmlDocument::fromBuffer(result.rss);
    if (rss.isNull())
        fuzz::broken("the RSS text does not parse");
    if (!xml::hasQualifiedName(rss.root(), "rss") || xml::attribute(rss.root(), "version") != QLatin1String("2.0"))
        fuzz::broken("the RSS text is no rss 2.0 document");
    if (!xml::childElement(rss.root(), "channel"))
        fuzz::broken("the RSS text has no channel");
    return 0;
}
