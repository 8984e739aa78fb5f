#pragma once

#include <QString>

#include <libxml/tree.h>

// Where an item's references lead. The store keeps links as the feed sent them, often relative to
// the feed's site; they resolve the way browsers and other readers resolve them: against the
// xml:base in force, else the item's link, else the feed's address.
struct ItemAddresses
{
    // The item's link (the first `link` with text, the one its page shows) resolved against the
    // xml:base in force at it, else the feed's address; empty unless that is a web address.
    QString link;
    // What the references in its description are relative to: the xml:base in force at the
    // description, else the link above, else the feed's address; empty unless a web address.
    QString base;
};

ItemAddresses itemAddresses(const xmlNode* item, const QString& feedAddress);

// The item's link for the commands that copy, open and mail it: the link its page shows. A whole
// address as stored, a relative one resolved as above (as stored when that gives no web address).
QString itemLink(const xmlNode* item, const QString& feedAddress);
