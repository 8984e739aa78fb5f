#pragma once

#include <libxml/tree.h>

// Sets the item's read mark: its `unread` child to "1" or "0", appended (without prefix) when the
// item has none. False only for a null item or when the child cannot be created.
bool setItemUnread(xmlNode* item, bool unread);
