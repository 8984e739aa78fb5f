#pragma once

#include <QString>

class QLabel;
class QProgressBar;
class QWidget;

// A bulk action on the main window's status line: its text in the first panel and the gauge over
// the rows it walks, then "Gotowe." and no gauge, also when the action ends early.
class StatusWork
{
public:
    StatusWork(QLabel* panel, QProgressBar* gauge, QWidget* window);
    ~StatusWork();
    StatusWork(const StatusWork&) = delete;
    StatusWork& operator=(const StatusWork&) = delete;

    // The gauge counts total rows (kept as it was when there are none).
    void begin(const QString& text, int total);
    // One more row: the gauge moves and, when its bar grew, the window is repainted at once,
    // without running events.
    void step();
    void end();

private:
    QLabel* m_panel;
    QProgressBar* m_gauge;
    QWidget* m_window;
    bool m_running = false;
    int m_drawn = -1; // the gauge's bar length at the last repaint
};
