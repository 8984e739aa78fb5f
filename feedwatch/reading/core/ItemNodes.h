#pragma once

#include <libxml/tree.h>

class ChannelDocument;

// The step from an item to the next node of the item walk: the next element sibling. Text,
// comments and processing instructions between items are not counted, so a row's ID does not
// depend on how the file is indented; other elements (a trailing textinput) are, so IDs can
// have gaps.
xmlNode* nextItemSibling(const xmlNode* node);

// The element a headers row stands for: id steps of nextItemSibling() from the first item.
// Null for a negative id, an id past the last sibling or a document without items.
xmlNode* GetItemNode(const ChannelDocument& doc, int id);
