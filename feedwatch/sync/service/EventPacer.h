#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

// Lets the event loop run during a long piece of work, at most once per interval: often enough
// that the window answers within a frame, seldom enough that repainting a progress bar after
// every item or channel does not cost more than the work itself.
class EventPacer
{
public:
    static constexpr int FrameMs = 10;

    explicit EventPacer(int intervalMs = FrameMs)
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
