#pragma once

#include "HeaderRows.h"
#include "OnView.h"

#include <QString>
#include <QUrl>

#include <libxml/tree.h>

#include <optional>

// Where the rows of the headers list come from: a channel's item store or the archive. The list
// and the item commands ask the source on view instead of asking which mode they are in.
class HeaderSource
{
public:
    virtual ~HeaderSource() = default;

    virtual OnView::Source kind() const = 0;
    // The row's item node; null when it cannot be read.
    virtual xmlNode* itemNode(const HeaderRow& row) = 0;
    // Sets the row's read mark where the source keeps it; false when the item could not be marked.
    virtual bool setUnread(const HeaderRow& row, bool unread) = 0;
    // Writes what the row's page needs; the address to show, nothing when it cannot be written.
    virtual std::optional<QUrl> page(const HeaderRow& row) = 0;
    // The file an item of this source is exported from (the store, or the archive's page).
    virtual QString pageFile() const = 0;
    // The address of the row's feed, which the item's relative links are relative to; empty when
    // the source knows none.
    virtual QString feedAddress(const HeaderRow& row) const
    {
        (void)row;
        return {};
    }
    // The list shows another source from now on.
    virtual void leave() {}
};
