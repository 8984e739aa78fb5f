#pragma once

#include <QObject>
#include <QString>

class ChannelsPage;
class ChannelTreeCommands;
class ReadingPane;
class SyncReport;
class SyncSession;
struct TtvChannel;

// What the channel tree chose goes on view: a channel with a store is opened in the reading pane,
// one without is synchronised first. Every decision after a wait is taken from the tree and the
// pane as they are then. The portal's pages get the chosen channel's credentials.
class ChannelShow : public QObject
{
    Q_OBJECT
public:
    ChannelShow(ChannelsPage& page, ReadingPane& pane, SyncSession& session, SyncReport& report,
                const ChannelTreeCommands& treeCommands, QObject* parent = nullptr);

    // The selected node was chosen (a press, or a new current node).
    void showSelected();
    // "Synchronizuj kanał": the selected channel, listed again afterwards; for a group, its
    // enabled channels at any depth, as a sync-all.
    void syncSelected();
    // The user's synchronisation of one channel; its result, -1 when it failed.
    int syncAndShow(TtvChannel& record, const QString& name);
    // A channel chosen during a synchronisation, now that it has ended: shown if still chosen.
    void showIfStillChosen(const QString& guid);
    // The list shows the selected channel again, or the first channel when nothing is selected.
    void showSelectedAgain();
    // A node was removed: the list starts afresh from what the tree selects now.
    void showAfterRemoval();
    // The page of the row on view could not be shown: the channel is listed afresh.
    void recoverFromRenderFailure();
    // A sync-all brought new items: the channel on view is listed again keeping its row.
    void refreshAfterSyncAll();
    // The channel with this GUID, selected and shown, with the first row whose title starts with
    // title selected (none when title is empty).
    void showItem(const QString& guid, const QString& title);

private:
    ChannelsPage& m_page;
    ReadingPane& m_pane;
    SyncSession& m_session;
    SyncReport& m_report;
    const ChannelTreeCommands& m_treeCommands;
};
