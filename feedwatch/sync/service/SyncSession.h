#pragma once

#include "ChannelSynchronizer.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class ChannelNode;
class ChannelTree;
class SyncReport;
struct TtvChannel;

// The one owner of whether a synchronisation runs, one channel or all, and of what it may be
// asked meanwhile. Never two channels at once: a sync-all asked for during a run is refused
// (busy()), and so is a channel while another one synchronises; between two channels of a
// sync-all the user may synchronise one by hand. The requests that must not be lost wait and
// run, one after another, once the running synchronisation has returned: an exit first, then a
// timed sync-all, then a channel selected meanwhile. The cancel request stops a sync-all before
// its next channel. Its forms (the progress dialog, the window) only listen; feedwatch-sync runs
// its sync-all through it too.
class SyncSession : public QObject
{
    Q_OBJECT
public:
    SyncSession(ChannelTree& tree, ChannelSynchronizer& synchronizer, SyncReport& report, QObject* parent = nullptr);

    ChannelSynchronizer& synchronizer() const { return m_sync; }

    // A synchronisation of any kind runs.
    bool busy() const { return m_syncAll || m_sync.isSyncing(); }
    bool syncingAll() const { return m_syncAll; }
    // What a user's command may start now: nothing runs and no exit waits; a sync-all needs more
    // than the tree's root. A channel needs only that no channel synchronises: a sync-all lets
    // one by hand in between two of its channels.
    bool canSyncAll() const;
    bool canSyncChannel() const { return !m_sync.isSyncing() && !m_exitPending; }

    using Turn = std::function<bool(const ChannelNode* node)>;

    // Every enabled channel in tree order, with the report emptied and the new-item lists reset
    // first. Refused (nothing runs, result.ran false) unless canSyncAll(). A timed run swallows
    // any error that escapes it and takes only the channels the timed turn accepts; only, when
    // given, narrows any run the same way (a group's channels). A narrowed run that would take
    // no channel does not start: the report of the last one stays.
    SyncAllResult syncAll(bool timed = false, const Turn& only = {});
    // Which enabled channels a timed sync-all takes (those due); all when none is set.
    void setTimedTurn(Turn turn) { m_timedTurn = std::move(turn); }

    // The clock the due rule reads: the system's, or a test's.
    // The synchronizer's merges read it too.
    void setClock(std::function<QDateTime()> clock);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    // When the channel's last turn in a sync-all failed (its lastupdate stays older); invalid
    // when it has not failed since it last worked.
    QDateTime lastFailure(const QString& guid) const { return m_failedAt.value(guid); }
    // One channel by the user's request; -1 when it could not be synchronised or was refused
    // (another channel synchronises, or the program is ending).
    int syncChannel(TtvChannel& record, const QString& name);

    // A running sync-all stops before its next channel; the channel at its turn finishes.
    void requestCancel() { m_cancel = true; }
    bool cancelRequested() const { return m_cancel; }

    // Run now when nothing runs, else once the running synchronisation has returned.
    void requestTimedRun();
    void requestExit();
    // A channel selected during a run, to be shown (and synchronised) once it has returned.
    void requestShow(const QString& guid);

    bool exitPending() const { return m_exitPending; }
    bool timedRunPending() const { return m_timedPending; }
    QString pendingShow() const { return m_showGuid; }

signals:
    // busy() changed: enable rules are run again.
    void busyChanged(bool busy);
    // A sync-all begins over nodes tree nodes (groups included).
    void started(int nodes, bool timed);
    // A channel took its turn in a sync-all: its new items, -1 when it failed.
    void channelDone(const QString& guid, int newItems);
    // A node (of position 1..nodes) is behind the sync-all, whether it took part or not.
    void nodeDone(int position);
    // The sync-all has returned; the new-item lists hold its items. Also after an error that
    // escaped the loop (result.aborted).
    void finished(const SyncAllResult& result, bool timed);
    // The exit asked for is due now: nothing runs any more.
    void exitDue();
    // The channel asked for with requestShow() is due now.
    void showDue(const QString& guid);
    // A store on view is written, let go of and read again around its replacement, in any
    // synchronisation (see ChannelSynchronizer).
    void storeAboutToBeRead(const QString& storePath);
    void storeAboutToBeReplaced(const QString& storePath);
    void storeReplaced(const QString& storePath);
    void storeCounted(const QString& guid, int unreadItems);

private:
    SyncAllResult runAll(bool timed, const Turn& turn);
    void settleLater();
    void settle();

    ChannelTree& m_tree;
    ChannelSynchronizer& m_sync;
    SyncReport& m_report;
    bool m_syncAll = false;
    bool m_cancel = false;
    bool m_exitPending = false;
    bool m_timedPending = false;
    bool m_settleQueued = false;
    QString m_showGuid;
    Turn m_timedTurn;
    std::function<QDateTime()> m_clock;
    QHash<QString, QDateTime> m_failedAt;
};
