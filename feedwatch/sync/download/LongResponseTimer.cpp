/*
 * Reports a warning when a synchronisation outlasts the interval, using a single-shot timer.
 */
#include "LongResponseTimer.h"

#include "SyncReport.h"

#include <algorithm>

LongResponseTimer::LongResponseTimer(SyncReport* report, QObject* parent)
    : QObject(parent)
    , m_report(report)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LongResponseTimer::tmLongResponseTimer);
}

void LongResponseTimer::arm(const QString& warningText, qint64 alreadyMs)
{
    m_warningText = warningText;
    // With an interval of 60000, 45000 ms already spent leave 15000; 70000 spent give 0, so the
    // warning comes from the next event loop pass.
    m_timer.start(static_cast<int>(std::clamp<qint64>(m_intervalMs - alreadyMs, 0, m_intervalMs)));
}

void LongResponseTimer::disarm()
{
    m_timer.stop();
}

void LongResponseTimer::tmLongResponseTimer()
{
    m_timer.stop();
    if (m_report)
        m_report->ReportError(m_warningText);
}
