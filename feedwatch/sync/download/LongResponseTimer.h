#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SyncReport;

// tmLongResponse: armed when a channel synchronisation starts, disarmed when it ends. When it
// fires first it stops itself and reports its warning, so the warning comes at most once per arming.
class LongResponseTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 60000;

    explicit LongResponseTimer(SyncReport* report, QObject* parent = nullptr);

    // alreadyMs: how long the feed has been on its way already (a download started ahead of its
    // turn), so the warning still comes after one interval of that feed's own time.
    void arm(const QString& warningText, qint64 alreadyMs = 0);
    void disarm();
    bool isArmed() const { return m_timer.isActive(); }

    void setInterval(int ms) { m_intervalMs = ms; }
    int interval() const { return m_intervalMs; }

private:
    void tmLongResponseTimer();

    SyncReport* m_report;
    QTimer m_timer;
    QString m_warningText;
    int m_intervalMs = DefaultIntervalMs;
};
