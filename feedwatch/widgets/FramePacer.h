#pragma once

#include "Countdown.h"

#include <QObject>

#include <memory>

class QWidget;

// Holds a window to one paint a frame. Qt paints a window in the first turn after a change; a
// sync-all changes the status bar, the tree and the report a hundred times a second or more, and
// each change cost a paint of its own, though a screen shows sixty. A change made within a frame
// of the last paint waits for the end of that frame, and every change made meanwhile is painted
// with it. A change after a quiet frame is painted at once, as before.
class FramePacer : public QObject
{
public:
    static constexpr int FrameMs = 16;

    // Watches window, which owns the pacer; frame is the countdown of one frame (a QTimer unless
    // given).
    explicit FramePacer(QWidget* window, std::unique_ptr<Countdown> frame = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frameEnded();

    QWidget* m_window;
    std::unique_ptr<Countdown> m_frame;
    bool m_held = false;    // a paint was asked for during the frame
    bool m_passing = false; // the held paint, sent by the pacer itself
};
