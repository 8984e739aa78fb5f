#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QAbstractAnimation;
class QLabel;

// The new-item notice: a small frameless pop-up in the bottom-right corner of the screen that
// shows one notice (channel name and item title) at a time. Each notice gives way to the next
// after the notice interval; the arrows step back and forth (and hold the notice on screen), the
// close picture ends the sequence, and a click on the notice reports it so the main window can
// open the item. It never takes the keyboard focus and has no taskbar entry.
//
// Give it no parent: it is a window of its own and must show while the main window is hidden.
// Its animations run on the event loop; nothing here waits.
class TfmNotifyFrm : public QWidget
{
    Q_OBJECT
    // The part of the window that is uncovered; the appear and disappear animations drive it.
    Q_PROPERTY(QRect shownArea READ shownArea WRITE setShownArea)
public:
    explicit TfmNotifyFrm(QWidget* parent = nullptr);
    ~TfmNotifyFrm() override;

    // Starts a sequence over these notices (entry i of both lists is one notice) at the first
    // one. A pop-up already on screen takes the new first notice in place.
    void start(const QStringList& titles, const QStringList& channelNames);

    // The notification position: the index of the next notice to show, one past the notice on
    // screen while the pop-up is open; 0 before a sequence starts.
    int position() const { return m_position; }
    int count() const { return static_cast<int>(m_titles.size()); }
    // The index of the notice on screen, or -1 when the pop-up is closed or leaving.
    int currentIndex() const;
    // Entry index of the lists given to start(); empty when out of range.
    QString title(int index) const { return m_titles.value(index); }
    QString channelName(int index) const { return m_channelNames.value(index); }

    // The arrows: step to the following or the preceding notice and hold it on screen. Forward on
    // the last notice and back on the first do nothing (and leave the close timer running).
    void next();
    void previous();
    // The close picture: the pop-up goes away and the remaining notices are not shown.
    void closeNotices();

    // How long each notice stays (10 s unless changed).
    void setNoticeInterval(int ms) { m_noticeInterval = ms; }
    int noticeInterval() const { return m_noticeInterval; }
    // Without animations the pop-up shows and hides at once (tests of the sequence use this).
    void setAnimated(bool animated) { m_animated = animated; }
    // True while the notice on screen will give way by itself (no arrow has held it); its close
    // timer runs from the moment it is fully in view.
    bool isTimed() const { return m_timed && isShowingNotice(); }
    // True while the pop-up is on screen or on its way in; false once it has begun to leave.
    bool isShowingNotice() const { return m_phase == Phase::Appearing || m_phase == Phase::Shown; }
    bool isAnimating() const { return m_phase == Phase::Appearing || m_phase == Phase::Disappearing; }

    static QSize clientSize() { return {264, 160}; }

    QRect shownArea() const { return m_shownArea; }
    void setShownArea(const QRect& area);

signals:
    // Entry index has just been put on screen (by the sequence or an arrow).
    void noticeShown(int index);
    // The notice on screen was clicked; index is its entry in the lists given to start().
    void noticeClicked(int index);
    // The pop-up has gone away and the sequence is over.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Phase { Hidden, Appearing, Shown, Disappearing };
    enum class AfterDisappear { End, NextNotice };

    void buildControls();
    bool showNextNotice();
    void showEntry(int index);
    void openPopup();
    void placeOnScreen();
    void playAppear();
    void playDisappear(AfterDisappear then);
    void onAppeared();
    void onDisappeared();
    void stopAnimation();
    void hold();
    void tmCloseTimer();
    void noticeClick();
    void updateArrows();

    QLabel* lbTitle;
    QLabel* lbMessage;
    QLabel* lbCounter;
    QWidget* imBack;
    QWidget* imForward;

    QStringList m_titles;
    QStringList m_channelNames;
    int m_position = 0;
    int m_noticeInterval = 10000;
    QTimer m_closeTimer;
    bool m_timed = false;
    bool m_animated = true;
    Phase m_phase = Phase::Hidden;
    AfterDisappear m_afterDisappear = AfterDisappear::End;
    QPointer<QAbstractAnimation> m_animation;
    QRect m_shownArea;
    bool m_pressed = false;
};
