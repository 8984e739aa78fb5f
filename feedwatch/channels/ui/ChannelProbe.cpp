#include "ChannelProbe.h"

#include "AtomFeed.h"
#include "FeedLimits.h"
#include "FeedRecognition.h"
#include "JsonFeed.h"
#include "RecordLimits.h"
#include "TextDecoding.h"
#include "XmlDocument.h"

#include <QDateTime>
#include <QFile>

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A child element by its exact name first and only then by local name, so that a channel's own
// <link> wins over an <atom:link> written before it.
xmlNode* child(const xmlNode* parent, const char* name)
{
    if (xmlNode* exact = xml::childElement(parent, name))
        return exact;
    return xml::childElementByAnyName(parent, name);
}

// Like the platform DOM's text: surrounding white space does not count.
QString childText(const xmlNode* parent, const char* name)
{
    return xml::textContent(child(parent, name)).trimmed();
}

QString imageUrl(const xmlNode* channel)
{
    QString url = childText(child(channel, "image"), "url");
    if (!url.isEmpty())
        return url;
    // RSS 1.0 keeps the image itself beside the channel and names it there by reference only.
    for (const xmlNode* node = channel; node; node = node->next) {
        if (xml::hasLocalName(node, "image")) {
            url = childText(node, "url");
            break;
        }
    }
    return url.isEmpty() ? defaultChannelImage() : url;
}

// The probed feed; Atom and JSON Feed read as the RSS 2.0 document the store will keep of them.
XmlDocument readFeedAsRss(const QString& fileName, const QString& url, QString* error)
{
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly) && looksLikeJson(file.peek(64))) {
        const JsonFeedResult converted = jsonFeedToRss(file.readAll(), url);
        if (!converted.ok) {
            fail(error, converted.error);
            return {};
        }
        return XmlDocument::fromBuffer(converted.rss);
    }
    file.close();
    // The wizard reads what a sync would: a feed past the merge's node budget is refused here too.
    XmlDocument doc = XmlDocument::fromFile(fileName, {}, XmlDocument::Use::Edit, nullptr, MaxFeedNodes);
    if (doc.isNull()) {
        fail(error, doc.errorString());
        return doc;
    }
    if (atomVersionOf(doc.root()) != AtomVersion::None)
        doc = atomToRssDocument(doc, url);
    return doc;
}

} // namespace

QString defaultChannelImage()
{
    return QStringLiteral("archive.jpg");
}

bool ParseChannelInfo(const QString& url, const QString& fileName, bool alerts, QString& name, TtvChannel& record,
                      QString* error)
{
    XmlDocument doc = readFeedAsRss(fileName, url, error);
    if (doc.isNull())
        return false;
    // The encoding repair and the rss-without-channel check of feed recognition; the item it finds
    // is not needed here.
    xmlNode* firstItem = nullptr;
    QString version;
    if (!RecognizeFeed(doc, fileName, firstItem, version, error))
        return false;

    xmlNode* channel = doc.root()->children;
    while (channel && !xml::hasLocalName(channel, "channel"))
        channel = channel->next;
    if (!channel)
        return fail(error, QStringLiteral("no channel element"));

    name = childText(channel, "title");
    record.link = childText(channel, "link");
    record.GUID = NewGuidString();
    record.url = url;
    record.lastupdate = QDateTime::currentDateTime();
    record.enabled = true;
    record.description = childText(channel, "description");
    record.copyright = childText(channel, "copyright");
    record.alerts = alerts;
    record.image = imageUrl(channel);
    recordlimits::boundFeedTexts(name, record);

    QFile::remove(fileName);
    return true;
}
