#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ChannelSynchronizer;

// Keeps the main window from entering a second synchronisation while one runs (one channel or
// all). Commands that cannot wait are disabled through busy(); the ones that must not be lost
// are deferred and run, one after another, once the running synchronisation has returned:
// a request to end the program first, then a timed sync-all, then the synchronisation of a
// channel without a store that the user selected meanwhile.
class SyncGate : public QObject
{
    Q_OBJECT
public:
    struct Host
    {
        std::function<void()> exit;                    // the saving step and the end of the program
        std::function<void()> timedRun;                // the timer's sync-all
        std::function<void(const QString& guid)> show; // show (and synchronise) a channel selected meanwhile
    };

    SyncGate(ChannelSynchronizer& synchronizer, Host host, QObject* parent = nullptr);

    // A synchronisation of any kind runs.
    bool busy() const;
    bool syncingAll() const { return m_syncAll; }

    // The sync-all flag, set for the whole run.
    void beginAll();
    void endAll();

    // Run now when nothing runs, else once the running synchronisation has returned.
    void requestTimedRun();
    void requestExit();
    void requestShow(const QString& guid);

    bool exitPending() const { return m_exitPending; }
    bool timedRunPending() const { return m_timedPending; }
    QString pendingShow() const { return m_showGuid; }

signals:
    // busy() changed; the enable rules are run again.
    void busyChanged(bool busy);

private:
    void settleLater();
    void settle();

    ChannelSynchronizer& m_sync;
    Host m_host;
    bool m_syncAll = false;
    bool m_exitPending = false;
    bool m_timedPending = false;
    bool m_settleQueued = false;
    QString m_showGuid;
};
