/*
 * Converts between archive records and headers rows: one function decodes a stored record for
 * showing, the other gathers a new record from an item node and its row.
 */
#include "ArchiveRows.h"

#include "XmlDocument.h"

HeaderRow archiveHeaderRow(const StoredRecord& record, int position)
{
    HeaderRow row;
    row.title = archive::fromStoredForm(record.title);
    row.date = QString::fromUtf8(record.date);
    row.author = archive::fromStoredForm(record.author);
    // The id is the place in the view, not a rowid, so it fits only the view it was read from.
    row.id = position;
    row.guid = QString::fromUtf8(record.guid);
    row.chGuid = QString::fromUtf8(record.chGuid);
    row.version = QStringLiteral("1.0");
    row.channelName = archive::fromStoredForm(record.channelName);
    row.unread = record.isUnread();
    return row;
}

bool archiveRecordFromItem(const xmlNode* item, const HeaderRow& row, const QString& channelLink,
                           const QString& channelImage, ArchiveRecord& record)
{
    // Returns before the first assignment, so the caller's record stays untouched.
    if (!item)
        return false;
    record.title = xml::textContent(xml::childElement(item, "title"));
    record.description = xml::textContent(xml::childElement(item, "description"));
    record.author = row.author;
    record.date = row.date;
    // This GUID comes from the node's attribute; feedGuid below comes from the row.
    record.guid = xml::attribute(item, "GUID");
    record.chGuid = row.chGuid;
    record.channelName = row.channelName;
    record.link = xml::textContent(xml::childElement(item, "link"));
    record.channelLink = channelLink;
    record.channelImage = channelImage;
    record.feedGuid = row.feedGuid;
    return true;
}
