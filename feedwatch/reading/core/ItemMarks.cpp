/*
 * Changes the read mark in the parsed document only; saving it is left to the caller.
 */
#include "ItemMarks.h"

#include "XmlDocument.h"

bool setItemUnread(xmlNode* item, bool unread)
{
    if (!xml::isElement(item))
        return false;
    xmlNode* mark = xml::childElementOrNew(item, "unread");
    if (!mark)
        return false;
    xml::setTextContent(mark, unread ? QStringLiteral("1") : QStringLiteral("0"));
    return true;
}
