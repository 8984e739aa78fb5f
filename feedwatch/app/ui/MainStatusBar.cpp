#include "MainStatusBar.h"
#include "PlainText.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>

MainStatusBar::MainStatusBar(const QColor& gaugeBackground, QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("sbStatus"));
    setSizeGripEnabled(false);
    // 19 pixels at the designed font, more where a larger one needs them.
    const int height = qMax(19, fontMetrics().height() + 4);
    setFixedHeight(height);
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = plainLabel();
        m_panels[i]->setObjectName(QStringLiteral("sbStatusPanel%1").arg(i));
        m_panels[i]->setContentsMargins(4, 0, 4, 0);
    }
    m_panels[0]->setText(QStringLiteral("Gotowe"));
    m_panels[0]->setFixedWidth(300);
    m_panels[1]->setFixedWidth(200);
    m_panels[1]->setAutoFillBackground(true);
    QPalette gauge = m_panels[1]->palette();
    gauge.setColor(QPalette::Window, gaugeBackground);
    m_panels[1]->setPalette(gauge);
    addWidget(m_panels[0]);
    addWidget(m_panels[1]);
    addWidget(m_panels[2], 1);

    // The download gauge lies over the second panel.
    pbDownloadProgress = new QProgressBar(m_panels[1]);
    pbDownloadProgress->setObjectName(QStringLiteral("pbDownloadProgress"));
    pbDownloadProgress->setRange(1, 10001);
    pbDownloadProgress->setTextVisible(false);
    pbDownloadProgress->setGeometry(0, 2, 200, height - 2 - 2);
    pbDownloadProgress->hide();
}

// panel indexes the array directly and must be 0, 1 or 2.
QString MainStatusBar::text(int panel) const
{
    return m_panels[panel]->text();
}

void MainStatusBar::setText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

void MainStatusBar::showPageStatus(const QString& text)
{
    setText(0, text.isEmpty() ? QStringLiteral("Gotowe.") : text);
}

// 40 of 100 shows the gauge at 40; 100 of 100, or a maximum of 0, hides it.
void MainStatusBar::showPageProgress(int progress, int maximum)
{
    if (maximum <= 0 || progress >= maximum) {
        pbDownloadProgress->setValue(0);
        pbDownloadProgress->hide();
        return;
    }
    pbDownloadProgress->setRange(0, maximum);
    pbDownloadProgress->setValue(progress);
    pbDownloadProgress->show();
}

void MainStatusBar::mousePressEvent(QMouseEvent* event)
{
    // Presses on the panels and the gauge, which take none, arrive here too.
    QStatusBar::mousePressEvent(event);
    emit pressed();
}

void MainStatusBar::resizeEvent(QResizeEvent* event)
{
    // A width of 1001 gives 600: the cast drops the fraction.
    QStatusBar::resizeEvent(event);
    // The bar spans the window: the work panel takes six tenths of it.
    m_panels[0]->setFixedWidth(static_cast<int>(0.6 * width()));
}
