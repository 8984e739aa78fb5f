#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One entry of the published channel list: a channel, or a heading when it has no address.
struct ChannelListEntry
{
    QString name;
    QString url;                     // address-unescaped; empty for a heading
    bool needsAuthentication = true; // false only for the password text "0"

    bool isHeading() const { return url.isEmpty(); }
    bool operator==(const ChannelListEntry&) const = default;
};

struct ChannelListResult
{
    bool ok = false;
    QString error; // why the document could not be read; for logs, never shown as is
    QList<ChannelListEntry> entries;
};

// The channel list document: a root element of any name whose first child element (of any name)
// holds the entries: its first child element named "channel" and every element after it. An entry's
// children are "name", "url" (written with the tree file's address escape) and "password"; a missing
// child reads as empty text, and texts lose surrounding white space. Never touches the network and
// never expands a declared entity.
ChannelListResult ReadChannelList(const QByteArray& document);
ChannelListResult ReadChannelListFile(const QString& path);

// The setting ChannelsListURL as an address:
// - empty (or blank): no address, an empty QUrl;
// - a value with a scheme of two or more letters ("http://...", "https://...", "file:///..."):
//   that address as it stands;
// - anything else is a file path: relative to the data folder ("channels.xml" names the list
//   shipped in the data folder), or absolute. The result is a file: URL.
QUrl ResolveChannelsListUrl(const QString& setting, const QString& dataFolder);
