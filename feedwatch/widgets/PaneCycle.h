#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QWidget;

// F6 and Shift+F6 move the focus from pane to pane of a window and round again, as readers and
// browsers do. A pane is asked for its widget at each press: the window may have swapped it (a
// tab) or not made it yet (the browser), and a pane that is missing, hidden or disabled is passed.
class PaneCycle : public QObject
{
    Q_OBJECT
public:
    using Pane = std::function<QWidget*()>;
    PaneCycle(QWidget* window, QList<Pane> panes);

    void next() { step(1); }
    void previous() { step(-1); }

private:
    void step(int direction);
    int paneWithFocus() const;

    QWidget* m_window;
    QList<Pane> m_panes;
};
