#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads a JSON Feed (1.0 or 1.1) as the RSS 2.0 document the store keeps for every feed.

// Whether a downloaded body is JSON rather than XML: its first byte that is not white space (after
// an optional UTF-8 byte-order mark) is '{' or '['.
bool looksLikeJson(QByteArrayView head);

struct JsonFeedResult
{
    bool ok = false;
    // UTF-8 text: `<?xml version="1.0" encoding="UTF-8"?>` then `<rss version="2.0"><channel>...</channel></rss>`.
    QByteArray rss;
    // Why it is not a JSON Feed (not JSON, cut short, not an object, no jsonfeed version, past a
    // limit of FeedLimits.h or maxItems).
    QString error;
    // The items were more than maxItems: the text was read no further.
    bool tooManyItems = false;
};

// The feed as an RSS 2.0 document, items in the feed's order. feedAddress resolves relative URLs;
// only http and https links are kept. maxItems, when not negative, refuses a feed of more items.
JsonFeedResult jsonFeedToRss(const QByteArray& json, const QString& feedAddress, qsizetype maxItems = -1);
