#include "SyncGate.h"

#include "ChannelSynchronizer.h"

#include <QTimer>

SyncGate::SyncGate(ChannelSynchronizer& synchronizer, Host host, QObject* parent)
    : QObject(parent)
    , m_sync(synchronizer)
    , m_host(std::move(host))
{
    connect(&m_sync, &ChannelSynchronizer::syncingChanged, this, [this](bool syncing) {
        if (m_syncAll)
            return; // between two channels of a sync-all the window is still busy
        emit busyChanged(syncing);
        if (!syncing)
            settleLater();
    });
}

bool SyncGate::busy() const
{
    return m_syncAll || m_sync.isSyncing();
}

void SyncGate::beginAll()
{
    m_syncAll = true;
    emit busyChanged(true);
}

void SyncGate::endAll()
{
    m_syncAll = false;
    emit busyChanged(busy());
    settleLater();
}

void SyncGate::requestTimedRun()
{
    if (m_exitPending)
        return;
    if (!busy()) {
        m_host.timedRun();
        return;
    }
    m_timedPending = true;
}

void SyncGate::requestExit()
{
    if (!busy()) {
        m_host.exit();
        return;
    }
    m_exitPending = true;
}

void SyncGate::requestShow(const QString& guid)
{
    m_showGuid = guid;
    if (!busy())
        settleLater();
}

void SyncGate::settleLater()
{
    // Queued: the deferred work starts from the main loop, not from inside the caller that
    // has just finished its synchronisation.
    if (m_settleQueued)
        return;
    m_settleQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_settleQueued = false;
        settle();
    });
}

void SyncGate::settle()
{
    if (busy())
        return; // something started meanwhile; its end settles again
    if (m_exitPending) {
        m_exitPending = false;
        m_timedPending = false;
        m_showGuid.clear();
        m_host.exit();
        return;
    }
    if (m_timedPending) {
        m_timedPending = false;
        m_host.timedRun();
    }
    if (busy())
        return;
    if (!m_showGuid.isEmpty()) {
        const QString guid = m_showGuid;
        m_showGuid.clear();
        m_host.show(guid);
    }
}
