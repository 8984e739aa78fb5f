#pragma once

#include <QStatusBar>

class QLabel;
class QProgressBar;

// The window's status bar: the work panel, the panel with the download gauge over it and the
// notice panel. A press anywhere on it asks for the last synchronisation's report.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit MainStatusBar(const QColor& gaugeBackground, QWidget* parent = nullptr);

    QString text(int panel) const;
    void setText(int panel, const QString& text);
    QLabel* workPanel() const { return m_panels[0]; }
    QProgressBar* gauge() const { return pbDownloadProgress; }

    // The page's link under the mouse, or "Gotowe." when there is none.
    void showPageStatus(const QString& text);
    // The page's loading: the gauge shows until progress reaches maximum.
    void showPageProgress(int progress, int maximum);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_panels[3] = {};
    QProgressBar* pbDownloadProgress = nullptr;
};
