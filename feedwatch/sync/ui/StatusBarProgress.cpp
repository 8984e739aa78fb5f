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
    // A long address does not fit a narrow panel: cut in the middle, so the start of the
    // activity and the end of the address both show; the whole text is in the tip.
    const int room = m_panel->contentsRect().width();
    m_panel->setText(room > 0 ? m_panel->fontMetrics().elidedText(text, Qt::ElideMiddle, room) : text);
    m_panel->setToolTip(text);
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
