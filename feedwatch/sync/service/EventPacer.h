#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Lets the event loop run during a long piece of work, at most once per interval: well inside a
// frame, so the window answers as soon as before, yet the loop's own cost (polling, painting)
// comes a few hundred times a second rather than before every item and after every channel.
class EventPacer
{
public:
    static constexpr int IntervalMs = 4;

    explicit EventPacer(int intervalMs = IntervalMs)
        : m_intervalMs(intervalMs)
    {
        m_since.start();
    }

    void operator()()
    {
        if (m_since.elapsed() < m_intervalMs)
            return;
        QCoreApplication::processEvents();
        m_since.restart();
    }

private:
    QElapsedTimer m_since;
    int m_intervalMs;
};
