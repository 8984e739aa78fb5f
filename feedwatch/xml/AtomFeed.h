#pragma once

#include "XmlDocument.h"

#include <QString>
#include <QUrl>

#include <libxml/tree.h>

// Reads an Atom feed (1.0 or 0.3) as the RSS 2.0 document the store keeps for every feed. The same
// converter serves a streamed parse, which sees one complete entry at a time, and the whole tree:
// an entry's item depends only on the entry, the xml:base of its ancestors and the feed's address,
// the channel head only on the feed's children before its first entry.

enum class AtomVersion { None, Atom10, Atom03 };

// Atom10/Atom03 for a root element `feed` in the Atom 1.0 / 0.3 namespace, else None.
AtomVersion atomVersionOf(const xmlNode* root);

class AtomToRss
{
public:
    AtomToRss(AtomVersion version, const QString& feedAddress);

    // Whether node is an `entry` of this feed's version.
    bool isEntry(const xmlNode* node) const;

    // A child of `feed` that is not an entry, seen before the first entry: remembers the title, the
    // subtitle (0.3: tagline), the alternate link, the logo and the icon.
    void noteFeedChild(const xmlNode* child);
    // Appends to the RSS `channel` what was noted: title, link, description and image (url, title,
    // link) from the logo, else the icon (Atom 1.0 only). Empty values are left out.
    void writeChannelHead(xmlNode* channel) const;
    // A new `item` element for a complete `entry`, created in target and linked nowhere.
    xmlNode* itemFromEntry(const xmlNode* entry, xmlDoc* target) const;

private:
    AtomVersion m_version;
    QUrl m_feedAddress;
    QString m_title;
    QString m_description;
    QUrl m_link;
    QUrl m_logo;
    QUrl m_icon;
    bool m_titleSeen = false;
    bool m_descriptionSeen = false;
    bool m_linkSeen = false;
};

// The start of the RSS 2.0 document an Atom feed becomes: what stands before the feed's root (a
// stylesheet instruction), then `<rss version="2.0"><channel/></rss>`, in UTF-8.
xml::DocPtr atomRssSkeleton(const xmlDoc* atom);

// The whole tree at once, on atomRssSkeleton(): one item per entry in document order; a null
// document when atom is no Atom feed.
XmlDocument atomToRssDocument(const XmlDocument& atom, const QString& feedAddress);
