#pragma once

#include "HeaderRows.h"

#include <libxml/tree.h>

// What the headers list asks of the archive while it shows archive rows: the item node of a row
// and where a changed read mark is kept.
class ArchiveBranch
{
public:
    virtual ~ArchiveBranch() = default;

    // Whether the list shows archive rows (the archive view is open).
    virtual bool isArchiveMode() const = 0;
    // The archive item template filled from the record at the row's position; null when the record
    // cannot be read.
    virtual xmlNode* itemNode(const HeaderRow& row) = 0;
    // Writes the mark to every record of the row's GUID.
    virtual bool storeUnread(const HeaderRow& row, bool unread) = 0;
};
