#pragma once

#include <QTimer>

#include <functional>

// A delay that runs out once: a QTimer in the program, a hand-driven one in the tests, which then
// move time on instead of waiting for it.
class Countdown
{
public:
    virtual ~Countdown() = default;
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void onTimeout(std::function<void()> timeout) { m_timeout = std::move(timeout); }

protected:
    void runOut()
    {
        if (m_timeout)
            m_timeout();
    }

private:
    std::function<void()> m_timeout;
};

class TimerCountdown : public Countdown
{
public:
    explicit TimerCountdown(const QString& name);
    void start(int milliseconds) override { m_timer.start(milliseconds); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Runs out only when advance() has moved it past its delay.
class ManualCountdown : public Countdown
{
public:
    void start(int milliseconds) override
    {
        m_left = milliseconds;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int remaining() const { return m_active ? m_left : -1; }

    void advance(int milliseconds)
    {
        if (!m_active)
            return;
        m_left -= milliseconds;
        if (m_left > 0)
            return;
        m_active = false;
        runOut();
    }

private:
    int m_left = 0;
    bool m_active = false;
};
