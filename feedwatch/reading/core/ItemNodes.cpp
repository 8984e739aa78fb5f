/*
 * Finds a row's element by walking the siblings afresh, so an ID holds only while no element
 * before it is added or removed.
 */
#include "ItemNodes.h"

#include "ChannelDocument.h"

xmlNode* nextItemSibling(const xmlNode* node)
{
    xmlNode* next = node ? node->next : nullptr;
    while (next && next->type != XML_ELEMENT_NODE)
        next = next->next;
    return next;
}

xmlNode* GetItemNode(const ChannelDocument& doc, int id)
{
    if (id < 0)
        return nullptr;
    xmlNode* node = doc.firstItem();
    for (int step = 0; node && step < id; ++step)
        node = nextItemSibling(node);
    return node;
}
