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
    m_gauge->show();
}

void StatusWork::step()
{
    m_gauge->setValue(qMin(m_gauge->value() + 1, m_gauge->maximum()));
    if (m_window)
        m_window->repaint();
}

void StatusWork::end()
{
    if (!m_running)
        return;
    m_running = false;
    m_gauge->hide();
    m_panel->setText(QStringLiteral("Gotowe."));
}
