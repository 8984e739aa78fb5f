/*
 * Wires a named single-shot QTimer so that its timeout reaches runOut().
 */
#include "Countdown.h"

TimerCountdown::TimerCountdown(const QString& name)
{
    m_timer.setObjectName(name);
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { runOut(); });
}
