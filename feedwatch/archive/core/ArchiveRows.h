#pragma once

#include "ArchiveRecord.h"
#include "HeaderRows.h"

#include <libxml/tree.h>

// An archive row of the headers list from the record at position in the archive view.
HeaderRow archiveHeaderRow(const StoredRecord& record, int position);

// The record archiving a channel's headers row keeps: the item's own texts, the row's author,
// date, channel and feed guid, and the channel's link and image from its channel record (empty
// without one).
// False for a missing item node.
bool archiveRecordFromItem(const xmlNode* item, const HeaderRow& row, const QString& channelLink,
                           const QString& channelImage, ArchiveRecord& record);
