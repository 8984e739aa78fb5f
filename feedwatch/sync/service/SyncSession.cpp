/*
 * Runs one synchronisation at a time on a shared tree, synchronizer and report, and holds back
 * what is asked for meanwhile. runAll() raises m_syncAll for the whole loop, so busy() stays true
 * between channels while the synchronizer itself is idle. The end of a run, and of a single
 * channel outside one, queues settle(), which takes up the waiting exit, timed run or selected
 * channel from the event loop.
 */
#include "SyncSession.h"

#include "ChannelTree.h"
#include "SyncReport.h"
#include "TtvChannel.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

void SyncSession::setClock(std::function<QDateTime()> clock)
{
    // Copied here and moved on the next line; the other order would leave m_clock with a
    // moved-from function.
    m_clock = clock;
    m_sync.setClock(std::move(clock));
}

SyncSession::SyncSession(ChannelTree& tree, ChannelSynchronizer& synchronizer, SyncReport& report, QObject* parent)
    : QObject(parent)
    , m_tree(tree)
    , m_sync(synchronizer)
    , m_report(report)
{
    connect(&m_sync, &ChannelSynchronizer::syncingChanged, this, [this](bool syncing) {
        if (m_syncAll)
            return; // between two channels of a sync-all the session is still busy
        emit busyChanged(syncing);
        if (!syncing)
            settleLater();
    });
    connect(&m_sync, &ChannelSynchronizer::storeAboutToBeRead, this, &SyncSession::storeAboutToBeRead);
    connect(&m_sync, &ChannelSynchronizer::storeAboutToBeReplaced, this, &SyncSession::storeAboutToBeReplaced);
    connect(&m_sync, &ChannelSynchronizer::storeReplaced, this, &SyncSession::storeReplaced);
    connect(&m_sync, &ChannelSynchronizer::storeCounted, this, &SyncSession::storeCounted);
}

bool SyncSession::canSyncAll() const
{
    return !busy() && !m_exitPending && m_tree.nodeCount() > 1;
}

SyncAllResult SyncSession::syncAll(bool timed, const Turn& only)
{
    // A given filter wins even in a timed run. The last branch yields the empty only, which means
    // no filter, so an untimed run without one takes all enabled channels.
    const Turn& turn = only ? only : timed ? m_timedTurn : only;
    if (!timed)
        return runAll(false, turn);
    try {
        return runAll(true, turn);
    } catch (...) {
        return {};
    }
}

SyncAllResult SyncSession::runAll(bool timed, const Turn& turn)
{
    if (!canSyncAll())
        return {};
    if (turn) {
        // Checked before anything is cleared or signalled: a run with nothing to take leaves no
        // trace.
        const std::vector<ChannelNode*> nodes = m_tree.treeOrder();
        if (std::none_of(nodes.begin(), nodes.end(), [&turn](const ChannelNode* node) {
                return node->isChannel() && node->record()->enabled && turn(node);
            }))
            return {};
    }
    m_report.clear();
    m_cancel = false;
    // Set before busyChanged goes out, so that a listener asking busy() already sees the run.
    m_syncAll = true;
    emit busyChanged(true);
    m_sync.resetNewItems();
    const std::vector<ChannelNode*> order = m_tree.treeOrder();
    emit started(static_cast<int>(order.size()), timed);

    // Listeners run inside the loop and may delete the session; after that no member may be
    // touched, hence the tests of self.
    const QPointer<SyncSession> self(this);
    // Whatever way the loop is left, its end is told (the run still holds the flag, so what
    // the listeners start waits for it) and the session is free again.
    const auto end = [this, timed, &self](const SyncAllResult& result) {
        emit finished(result, timed);
        if (!self)
            return;
        m_syncAll = false;
        // Asks busy() instead of sending false, since the synchronizer may still be at work on a
        // channel.
        emit busyChanged(busy());
        settleLater();
    };
    SyncAllResult result;
    try {
        result = syncAllChannels(
            m_tree, m_sync, m_report, [this] { return m_cancel; }, [this](int position) { emit nodeDone(position); },
            [this](ChannelNode* node, int newItems) {
                // The node is asked before the wait is over (SyncChannel has just returned).
                const QString guid = node->record()->GUID;
                if (newItems == -1)
                    m_failedAt.insert(guid, now());
                else
                    m_failedAt.remove(guid);
                emit channelDone(guid, newItems);
            },
            turn);
    } catch (...) {
        if (self) {
            SyncAllResult aborted;
            aborted.ran = true;
            aborted.aborted = true;
            end(aborted);
        }
        // An untimed caller gets the error, after finished() has told of the abort; for a timed
        // run syncAll() catches it.
        throw;
    }
    if (self)
        end(result);
    return result;
}

int SyncSession::syncChannel(TtvChannel& record, const QString& name)
{
    if (!canSyncChannel())
        return -1;
    return m_sync.SyncChannel(record, name);
}

void SyncSession::requestTimedRun()
{
    if (m_exitPending)
        return;
    if (!busy()) {
        syncAll(true);
        return;
    }
    // A flag, not a count: three requests during one run lead to a single timed run afterwards.
    m_timedPending = true;
}

void SyncSession::requestExit()
{
    if (!busy()) {
        emit exitDue();
        return;
    }
    m_exitPending = true;
}

void SyncSession::requestShow(const QString& guid)
{
    // The latest selection replaces an earlier one: A, then B during a run, shows only B.
    m_showGuid = guid;
    if (!busy())
        settleLater();
}

void SyncSession::settleLater()
{
    // Queued: the deferred work starts from the main loop, not from inside the caller that
    // has just finished its synchronisation.
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before settle(), so that a run started in there can queue the next round.
        m_settleQueued = false;
        settle();
    });
}

void SyncSession::settle()
{
    if (busy())
        return; // something started meanwhile; its end settles again
    if (m_exitPending) {
        // An exit drops the other waiting requests. The flags are cleared before the signal, so a
        // later settle() does not repeat it.
        m_exitPending = false;
        m_timedPending = false;
        m_showGuid.clear();
        emit exitDue();
        return;
    }
    if (m_timedPending) {
        m_timedPending = false;
        syncAll(true);
    }
    if (busy())
        return;
    if (!m_showGuid.isEmpty()) {
        const QString guid = m_showGuid;
        // Emptied before the signal, so a listener may ask for another channel without losing it.
        m_showGuid.clear();
        emit showDue(guid);
    }
}
