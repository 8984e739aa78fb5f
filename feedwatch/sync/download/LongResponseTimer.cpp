#include "LongResponseTimer.h"

#include "SyncReport.h"

LongResponseTimer::LongResponseTimer(SyncReport* report, QObject* parent)
    : QObject(parent)
    , m_report(report)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &LongResponseTimer::tmLongResponseTimer);
}

void LongResponseTimer::arm(const QString& warningText)
{
    m_warningText = warningText;
    m_timer.start(m_intervalMs);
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
