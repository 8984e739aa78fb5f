#pragma once

#include "ChannelSynchronizer.h"

#include <QString>

#include <functional>

class HeadersPresenter;
class QTreeWidget;
class ChannelNode;
class ChannelTree;

// The one owner of "the channel on view": the channel whose item store the headers list and the
// content view show. Everything that waits (a download, a merge, a message box) asks it again
// afterwards instead of remembering a node, a row or a path from before the wait.
class ChannelOnView
{
public:
    struct Host
    {
        std::function<bool()> archiveMode;                       // the list shows archive rows
        std::function<void(ChannelNode*, bool fromMemory)> fill; // list the channel's store afresh
        std::function<void()> rowChanged;                        // the list's selection handler
        std::function<void()> blank;                             // the content view shows nothing
    };

    ChannelOnView(HeadersPresenter& headers, Host host);

    // Every fill of the list from a channel says which channel it was; clear() when it shows none.
    void setChannel(const QString& guid)
    {
        m_guid = guid;
        m_reopened = false;
    }
    void clear() { m_guid.clear(); }
    QString guid() const { return m_guid; }

    // The list shows this channel's store now (not archive rows, not another channel).
    bool shows(const QString& guid) const;

    // After any synchronisation of the node's channel, whatever started it: when the list shows
    // its store, list it again from the new store and select the row of the same item.
    void refreshAfterSync(ChannelNode* node);
    // Lists the node's store again and selects the row of the same item, known by its feed guid,
    // else its link, else its title (the first row when none is left).
    void relist(ChannelNode* node);

    // The channel node whose record has this GUID, or null (removed, or never there).
    static ChannelNode* channelNode(const ChannelTree& tree, const QString& guid);

    // The headers list's side of a synchronisation, asked when the synchroniser decides.
    ViewedStoreHooks hooks(QTreeWidget* list);

private:
    HeadersPresenter& m_headers;
    Host m_host;
    QString m_guid;
    bool m_reopened = false; // the document was read again from the new store and not listed since
};
