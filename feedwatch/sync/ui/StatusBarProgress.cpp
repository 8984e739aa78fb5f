#include "StatusBarProgress.h"
#include "PlainText.h"

#include <QRegularExpression>

#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int kGaugeSteps = 10000;
constexpr int kFrameMs = 16;
} // namespace

StatusBarProgress::StatusBarProgress(QLabel* statusPanel, QProgressBar* gauge)
    : m_panel(statusPanel)
    , m_gauge(gauge)
{
}

void StatusBarProgress::setStatusText(const QString& text)
{
    // A long text does not fit a narrow panel. The activity stays whole and the address loses its
    // start ("Pobieranie dokumentu …/feed.xml"); where not even a part of the address would fit,
    // the activity shows alone. The whole text is in the tip.
    m_panel->setToolTip(plainToolTip(text));
    const int room = m_panel->contentsRect().width();
    const QFontMetrics metrics = m_panel->fontMetrics();
    if (room <= 0 || metrics.horizontalAdvance(text) <= room) {
        m_panel->setText(text);
        return;
    }
    const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral(" [a-z][a-z0-9+.-]*://")));
    const QString activity = split > 0 ? text.left(split) : text;
    const QString address = split > 0 ? text.mid(split + 1) : QString();
    const QString lead = activity + QLatin1Char(' ');
    const int left = room - metrics.horizontalAdvance(lead);
    const QString tail = address.isEmpty() ? QString() : metrics.elidedText(address, Qt::ElideLeft, left);
    if (tail.size() >= 8)
        m_panel->setText(lead + tail);
    else
        m_panel->setText(metrics.elidedText(activity, Qt::ElideRight, room));
}

void StatusBarProgress::progressBegin(qint64 total)
{
    // Byte counts may pass what an int holds; the gauge shows them scaled to its own range.
    m_total = total;
    m_gauge->setRange(0, total > 0 ? kGaugeSteps : 0);
    m_gauge->setValue(0);
    m_gauge->show();
    m_shown.invalidate();
}

void StatusBarProgress::progressAt(qint64 done)
{
    if (m_total <= 0)
        return;
    // The gauge repaints at once at every step it shows: the steps of one frame are shown as one,
    // the last one always.
    if (done < m_total && m_shown.isValid() && m_shown.elapsed() < kFrameMs)
        return;
    m_shown.start();
    m_gauge->setValue(static_cast<int>(qMin<qint64>(done, m_total) * kGaugeSteps / m_total));
}

void StatusBarProgress::progressEnd()
{
    m_gauge->hide();
}
