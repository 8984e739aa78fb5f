#pragma once

#include "ChannelTree.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace opml {

// The address of a channel's web site, or empty.
using SiteLookup = std::function<QString(const TtvChannel&)>;

// Everything below top as OPML 2.0 in UTF-8; top's name is the document's title. Groups are
// outlines holding their children; channels are <outline type="rss" text title xmlUrl htmlUrl/>
// (htmlUrl when site names one), holding the nodes below them if any. User names and passwords
// are never written, not even those written into an address.
QByteArray write(const ChannelNode& top, const SiteLookup& site, const QDateTime& created);

// Writes through a temporary file beside path and renames it over path.
bool save(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The site a channel's item store names (its channel's link), read from the store's start only;
// empty when the store is missing or names none.
QString storeSiteLink(const QString& storePath);

// The record's link when it has one, else what its item store in dataFolder names.
SiteLookup siteFromRecordOrStore(const QString& dataFolder);

} // namespace opml
