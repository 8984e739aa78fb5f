#pragma once

#include <QObject>
#include <QTimer>

// The periodic sync-all's countdown (tmUpdates): due() every interval. Its time is a QTimer's,
// until setManualClock() hands it to advance(), so that tests move time on instead of waiting.
class SyncSchedule : public QObject
{
    Q_OBJECT
public:
    explicit SyncSchedule(QObject* parent = nullptr);

    // How often the window looks for channels whose own interval has passed: the shortest a
    // channel may ask for, so each is kept to within half of it.
    static constexpr int ChannelTickMs = 5 * 60 * 1000;

    // Counts the interval afresh; an interval of 0 or less stops the schedule.
    void start(int intervalMs);
    void stop();
    bool isActive() const;
    int interval() const { return m_interval; }
    // Until the next due(); -1 when stopped.
    int remainingTime() const;

    // From now on time moves only by advance(); a running countdown keeps what is left of it.
    void setManualClock();
    // Moves the manual clock on: due() once for every interval that runs out meanwhile.
    void advance(int ms);

signals:
    void due();

private:
    QTimer m_timer;
    bool m_manual = false;
    bool m_active = false; // with the manual clock
    int m_interval = 0;
    int m_left = 0;
};
