#pragma once

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

// The page the content view opens for an item of a channel store: the store's document without
// the item's sibling items. The engine then parses and transforms a few kilobytes instead of the
// whole store (tens of megabytes for a channel of thousands of items, over a second of the
// renderer's time for every item shown). The style sheet finds what it reads in the store itself:
// the stylesheet instruction, the channel and its children, and the item by its GUID.
namespace itempage {

// The page document's name in the data folder.
QString fileName();

// The store document with every element that is a sibling of item, has its name and lacks its
// GUID left out, in UTF-8; empty when item is not an element of store.
QByteArray document(xmlDoc* store, const xmlNode* item);

} // namespace itempage
