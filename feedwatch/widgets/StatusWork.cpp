#include "StatusWork.h"

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

StatusWork::StatusWork(QLabel* panel, QProgressBar* gauge, QWidget* window)
    : m_panel(panel)
    , m_gauge(gauge)
    , m_window(window)
{
}

StatusWork::~StatusWork()
{
    end();
}

void StatusWork::begin(const QString& text, int total)
{
    m_running = true;
    m_panel->setText(text);
    if (total > 0)
        m_gauge->setRange(0, total);
    m_gauge->setValue(0);
    m_drawn = -1;
    m_gauge->show();
}

void StatusWork::step()
{
    m_gauge->setValue(qMin(m_gauge->value() + 1, m_gauge->maximum()));
    // Repainted when the gauge's bar grows by a pixel: a walk over ten thousand rows would
    // otherwise repaint the window ten thousand times.
    const int range = m_gauge->maximum() - m_gauge->minimum();
    const int drawn =
        range > 0 ? static_cast<int>(qint64(m_gauge->value() - m_gauge->minimum()) * m_gauge->width() / range) : 0;
    if (m_window && drawn != m_drawn) {
        m_drawn = drawn;
        m_window->repaint();
    }
}

void StatusWork::end()
{
    if (!m_running)
        return;
    m_running = false;
    m_gauge->hide();
    m_panel->setText(QStringLiteral("Gotowe."));
}
