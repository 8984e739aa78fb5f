#include "PaneCycle.h"

#include <QApplication>
#include <QShortcut>
#include <QWidget>

namespace {

// A browser view takes the focus through its proxy, the widget the engine draws in.
bool canTakeFocus(const QWidget* widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    const QWidget* target = widget->focusProxy() ? widget->focusProxy() : widget;
    return target->focusPolicy() != Qt::NoFocus;
}

} // namespace

PaneCycle::PaneCycle(QWidget* window, QList<Pane> panes)
    : QObject(window)
    , m_window(window)
    , m_panes(std::move(panes))
{
    // Window-wide: F6 works from any control of the window, a dialog of its own excepted.
    auto* forward = new QShortcut(QKeySequence(Qt::Key_F6), window);
    connect(forward, &QShortcut::activated, this, &PaneCycle::next);
    auto* backward = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), window);
    connect(backward, &QShortcut::activated, this, &PaneCycle::previous);
}

int PaneCycle::paneWithFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < m_panes.size(); ++i) {
        const QWidget* pane = m_panes[i]();
        if (pane && focus && (pane == focus || pane->isAncestorOf(focus)))
            return i;
    }
    return -1;
}

void PaneCycle::step(int direction)
{
    const int count = static_cast<int>(m_panes.size());
    if (count == 0)
        return;
    const int from = paneWithFocus();
    // From outside every pane, F6 goes to the first and Shift+F6 to the last.
    int index = from < 0 ? (direction > 0 ? -1 : count) : from;
    for (int tried = 0; tried < count; ++tried) {
        index = ((index + direction) % count + count) % count;
        if (QWidget* pane = m_panes[index](); canTakeFocus(pane) && index != from) {
            pane->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
