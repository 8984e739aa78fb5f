#pragma once

#include "DownloadProgress.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;

// A download's progress on a status line and its gauge: the main window's and the wizard's.
class StatusBarProgress : public DownloadProgress
{
public:
    StatusBarProgress(QLabel* statusPanel, QProgressBar* gauge);

    void setStatusText(const QString& text) override;
    void progressBegin(qint64 total) override;
    void progressAt(qint64 done) override;
    void progressEnd() override;

private:
    QLabel* m_panel;
    QProgressBar* m_gauge;
    qint64 m_total = 0;
    QElapsedTimer m_shown; // since the gauge last moved
};
