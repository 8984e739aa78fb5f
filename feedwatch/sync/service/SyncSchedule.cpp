/*
 * Emits due() at a fixed interval, driven either by a QTimer or, after the switch to the manual
 * clock, by advance() counting m_left down. The switch is one way, and the two clocks never run
 * together.
 */
#include "SyncSchedule.h"

#include <QPointer>

#include <algorithm>

SyncSchedule::SyncSchedule(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &SyncSchedule::due);
}

void SyncSchedule::start(int intervalMs)
{
    if (intervalMs <= 0) {
        stop();
        return;
    }
    m_interval = intervalMs;
    if (m_manual) {
        m_left = intervalMs;
        m_active = true;
    } else {
        m_timer.start(intervalMs);
    }
}

void SyncSchedule::stop()
{
    m_timer.stop();
    m_active = false;
}

bool SyncSchedule::isActive() const
{
    return m_manual ? m_active : m_timer.isActive();
}

int SyncSchedule::remainingTime() const
{
    if (!m_manual)
        return m_timer.remainingTime();
    return m_active ? m_left : -1;
}

void SyncSchedule::setManualClock()
{
    if (m_manual)
        return;
    m_manual = true;
    m_active = m_timer.isActive();
    // A coarse timer may tell a little more than its interval.
    m_left = m_active ? std::clamp(m_timer.remainingTime(), 0, m_interval) : 0;
    m_timer.stop();
}

void SyncSchedule::advance(int ms)
{
    if (!m_manual)
        return;
    const QPointer<SyncSchedule> self(this);
    // With an interval of 100 and 30 left, advance(250) emits due() after 30, 130 and 230, and
    // leaves 80.
    while (ms > 0 && m_active) {
        if (ms < m_left) {
            m_left -= ms;
            return;
        }
        ms -= m_left;
        // Refilled before the signal, so that a start() made by a listener is not overwritten
        // afterwards.
        m_left = m_interval;
        // What runs on due() may stop or restart the schedule, or end it.
        emit due();
        if (!self)
            return;
    }
}
