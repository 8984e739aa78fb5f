#include "StatusBarProgress.h"

#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int kGaugeSteps = 10000;
}

StatusBarProgress::StatusBarProgress(QLabel* statusPanel, QProgressBar* gauge)
    : m_panel(statusPanel)
    , m_gauge(gauge)
{
}

void StatusBarProgress::setStatusText(const QString& text)
{
    m_panel->setText(text);
    m_panel->setToolTip(text); // a long address does not fit the panel
}

void StatusBarProgress::progressBegin(qint64 total)
{
    // Byte counts may pass what an int holds; the gauge shows them scaled to its own range.
    m_total = total;
    m_gauge->setRange(0, total > 0 ? kGaugeSteps : 0);
    m_gauge->setValue(0);
    m_gauge->show();
}

void StatusBarProgress::progressAt(qint64 done)
{
    if (m_total > 0)
        m_gauge->setValue(static_cast<int>(qMin<qint64>(done, m_total) * kGaugeSteps / m_total));
}

void StatusBarProgress::progressEnd()
{
    m_gauge->hide();
}
