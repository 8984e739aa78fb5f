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

    void arm(const QString& warningText);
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
