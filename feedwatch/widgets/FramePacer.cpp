#include "FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FramePacer::FramePacer(QWidget* window, std::unique_ptr<Countdown> frame)
    : QObject(window)
    , m_window(window)
    , m_frame(frame ? std::move(frame) : std::make_unique<TimerCountdown>(QStringLiteral("tmFrame")))
{
    m_frame->onTimeout([this] { frameEnded(); });
    // Every paint of a window starts with the update request Qt sends to the window itself, also
    // for a widget's repaint().
    window->installEventFilter(this);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_passing)
        return false;
    if (m_frame->isActive()) {
        // What is dirty stays dirty, and Qt asks no more until the held request is answered.
        m_held = true;
        return true;
    }
    m_frame->start(FrameMs);
    return false;
}

void FramePacer::frameEnded()
{
    if (!m_held)
        return;
    m_held = false;
    m_frame->start(FrameMs);
    m_passing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_passing = false;
}
