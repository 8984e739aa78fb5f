#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// A feed a web page announces in its head.
struct DiscoveredFeed
{
    QUrl url;
    QString title; // the link's title, cleaned; may be empty
    QString type;  // the link's type, lower case

    bool operator==(const DiscoveredFeed&) const = default;
};

// Whether a downloaded body is an HTML page rather than a feed: a doctype html or an html element
// near its start.
bool looksLikeHtml(const QByteArray& body);

// The feeds of <link rel="alternate" type="..."> in the page's head, of the types RSS, RDF, Atom
// and JSON Feed, in document order, each address once. Addresses are resolved against the head's
// <base href> (itself resolved against pageUrl) and pageUrl; only http and https ones are kept.
// The page is read with libxml2's HTML parser: no network, no script.
QList<DiscoveredFeed> discoverFeeds(const QByteArray& page, const QUrl& pageUrl);
