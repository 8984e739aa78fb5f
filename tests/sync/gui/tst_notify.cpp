/*
 * Drives the notification pop-up through its public calls and through clicks on its named child
 * controls, then reads back labels, position, timer state and signals. The test functions build
 * their own form and share only the constant title and channel lists. Many tests go through
 * startAndSettle(), which starts a sequence and returns once the first notice stands still. Tests
 * that check results straight after a call switch animation off; those about appearing, closing or
 * pixels leave it on and wait on the event loop. Table-driven tests take their rows from the
 * function of the same name ending in _data.
 */
#include "TfmNotifyFrm.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Long enough for every animation of a few notices on a loaded machine.
constexpr int kSequenceTimeout = 20000;

// Three different messages, so the text of the message label alone tells which notice is up.
const QStringList threeTitles{QStringLiteral("Pierwsza wiadomość"), QStringLiteral("Druga wiadomość"),
                              QStringLiteral("Trzecia wiadomość")};
// The first two notices share a channel and the third does not: a step from 2 to 3 must change the
// title label as well as the message label.
const QStringList threeChannels{QStringLiteral("Kanał A"), QStringLiteral("Kanał A"), QStringLiteral("Kanał B")};

// Runs an action when the watched window is shown for the second time from now on.
class ShowWatcher : public QObject
{
public:
    // The action is stored and runs inside event delivery, so whatever it captures by reference
    // must outlive the filtering. Being a QObject, the watcher drops out of the window's filter
    // list when it is destroyed.
    explicit ShowWatcher(std::function<void()> onSecondShow)
        : m_onSecondShow(std::move(onSecondShow))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The type is tested first, so other events leave the counter alone. The comparison with 2
        // makes the action run once: a third show takes the counter to 3 and does nothing.
        if (event->type() == QEvent::Show && ++m_shows == 2)
            m_onSecondShow();
        // False passes the event on; returning true would swallow it and the window would not
        // handle its own show event.
        return false;
    }

private:
    std::function<void()> m_onSecondShow;
    // Shows are counted from the moment the filter is installed, so a show before that is not part
    // of the count.
    int m_shows = 0;
};

} // namespace

class TstNotify : public QObject
{
    Q_OBJECT

    template <typename T = QWidget> static T* control(QWidget& form, const char* name)
    {
        // Looks the control up by object name, at any depth below the form. Without a template
        // argument any widget type matches, which is enough for clicking it.
        auto* child = form.findChild<T*>(QLatin1String(name));
        // QVERIFY returns from the enclosing function without a value, so it cannot be used in one
        // that returns a pointer. A missing control therefore aborts the whole test program.
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

    static QString counter(QWidget& form) { return control<QLabel>(form, "lbCounter")->text(); }

    // Starts a sequence and waits until the first notice has fully come into view.
    static bool startAndSettle(TfmNotifyFrm& form, const QStringList& titles, const QStringList& channels)
    {
        form.start(titles, channels);
        // Both conditions are needed, as a pop-up that is not on screen need not be animating
        // either. On a timeout the result is false, which callers must check with QVERIFY.
        return QTest::qWaitFor([&] { return form.isVisible() && !form.isAnimating(); }, kSequenceTimeout);
    }

private slots:
    void arrowsStepThroughTheNoticesAndHoldThem()
    {
        TfmNotifyFrm form;
        // Without animation a click on an arrow takes effect before mouseClick() returns, so the
        // labels can be compared right after it with no waiting.
        form.setAnimated(false);
        QVERIFY(startAndSettle(form, threeTitles, threeChannels));
        QCOMPARE(counter(form), QStringLiteral("1/3"));
        QCOMPARE(form.position(), 1);
        QCOMPARE(control<QLabel>(form, "lbTitle")->text(), QStringLiteral("Kanał A"));
        QCOMPARE(control<QLabel>(form, "lbMessage")->text(), QStringLiteral("Pierwsza wiadomość"));
        // A notice that nobody touched runs on its timer; the first arrow click below ends that.
        QVERIFY(form.isTimed());

        QTest::mouseClick(control(form, "imForward"), Qt::LeftButton);
        QCOMPARE(counter(form), QStringLiteral("2/3"));
        QCOMPARE(control<QLabel>(form, "lbMessage")->text(), QStringLiteral("Druga wiadomość"));
        QVERIFY(!form.isTimed()); // held until closed or clicked

        QTest::mouseClick(control(form, "imForward"), Qt::LeftButton);
        QCOMPARE(counter(form), QStringLiteral("3/3"));
        QCOMPARE(control<QLabel>(form, "lbTitle")->text(), QStringLiteral("Kanał B"));
        QCOMPARE(form.position(), 3);
        // position() counts from one, like the counter label, while currentIndex() counts from
        // zero: the third notice is 3 in one and 2 in the other.
        QCOMPARE(form.currentIndex(), 2);

        QTest::mouseClick(control(form, "imBack"), Qt::LeftButton);
        QCOMPARE(counter(form), QStringLiteral("2/3"));
        QCOMPARE(form.position(), 2);
        QTest::mouseClick(control(form, "imBack"), Qt::LeftButton);
        QCOMPARE(counter(form), QStringLiteral("1/3"));
        QCOMPARE(control<QLabel>(form, "lbMessage")->text(), QStringLiteral("Pierwsza wiadomość"));
        QVERIFY(form.isVisible());
    }

    // The two rows cover both ends: going back from the first of three, and going forward from a
    // notice that is first and last at once.
    void arrowsAtTheEndsDoNothing_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("forward");
        QTest::newRow("back-on-first-of-three") << threeTitles << false;
        QTest::newRow("forward-on-the-only-notice") << QStringList{QStringLiteral("Jedyna")} << true;
    }

    void arrowsAtTheEndsDoNothing()
    {
        QFETCH(QStringList, titles);
        QFETCH(bool, forward);
        TfmNotifyFrm form;
        form.setAnimated(false);
        // Short, because after the useless click the test waits for the remaining notices to time
        // out one after another.
        form.setNoticeInterval(50);
        QSignalSpy finished(&form, &TfmNotifyFrm::finished);
        // The second row has one title but three channel names; the surplus names must not add
        // notices, as the final position shows.
        QVERIFY(startAndSettle(form, titles, threeChannels));
        const QString before = counter(form);

        QTest::mouseClick(control(form, forward ? "imForward" : "imBack"), Qt::LeftButton);
        QCOMPARE(counter(form), before);
        QCOMPARE(form.position(), 1);
        // Still timed: the pop-up goes on and closes by itself.
        QVERIFY(form.isTimed());
        // finished() is awaited as a count, so it does not matter whether it came before or during
        // this wait.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kSequenceTimeout);
        QVERIFY(!form.isVisible());
        // The position stays at the last notice after closing: 3 for the first row, 1 for the
        // second. currentIndex() differs here, as it goes back to -1.
        QCOMPARE(form.position(), titles.size());
    }

    // A screen reader reads a notification when it appears and when its name changes: the whole
    // title, not what the label has room for.
    void eachNoticeIsToldToScreenReaders()
    {
        // Twelve times 30 characters less the trailing space gives 359, far more than the message
        // label can show.
        const QString longTitle = QStringLiteral("Bardzo długi tytuł wiadomości ").repeated(12).trimmed();
        TfmNotifyFrm form;
        QVERIFY(startAndSettle(form, {longTitle, QStringLiteral("Druga wiadomość")},
                               {QStringLiteral("Kanał A"), QStringLiteral("Kanał B")}));
        // The interface is fetched once and read again after next(), so its answers have to come
        // from the notice now shown and not from a copy made at the start.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(&form);
        QVERIFY(told);
        QCOMPARE(told->role(), QAccessible::Notification);
        QCOMPARE(told->text(QAccessible::Name), QStringLiteral("Kanał A: ") + longTitle);
        QCOMPARE(told->text(QAccessible::Description), QStringLiteral("Nowa wiadomość 1 z 2"));
        // Shows that the label really was shortened; otherwise the full name above would prove
        // nothing.
        QVERIFY(control<QLabel>(form, "lbMessage")->text().size() < longTitle.size());
        form.next();
        QCOMPARE(told->text(QAccessible::Name), QStringLiteral("Kanał B: Druga wiadomość"));
        QCOMPARE(told->text(QAccessible::Description), QStringLiteral("Nowa wiadomość 2 z 2"));
    }

    void eachNoticeGivesWayToTheNextThenThePopupCloses()
    {
        TfmNotifyFrm form;
        // Only the time each notice stands is cut to 50 ms. Animation stays on, so the test passes
        // through the whole cycle of appearing, standing and giving way.
        form.setNoticeInterval(50);
        QSignalSpy finished(&form, &TfmNotifyFrm::finished);
        QSignalSpy clicked(&form, &TfmNotifyFrm::noticeClicked);
        form.start(threeTitles, threeChannels);
        QCOMPARE(counter(form), QStringLiteral("1/3"));
        QTRY_COMPARE_WITH_TIMEOUT(counter(form), QStringLiteral("2/3"), kSequenceTimeout);
        // Moving on to the next notice must not report the end; the signal belongs to the sequence
        // and not to a single notice.
        QCOMPARE(finished.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(counter(form), QStringLiteral("3/3"), kSequenceTimeout);
        QCOMPARE(control<QLabel>(form, "lbMessage")->text(), QStringLiteral("Trzecia wiadomość"));
        // wait() accepts only an emission that comes after the call, so the third notice must
        // still be up when it starts. The count that follows rules out a second emission.
        QVERIFY(finished.wait(kSequenceTimeout));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!form.isVisible());
        // With no notice up there is no current index, and -1 says so.
        QCOMPARE(form.currentIndex(), -1);
        // Running out of time is not a click, so nothing may be reported as opened.
        QCOMPARE(clicked.count(), 0);
    }

    // What reaches the screen, not only the labels' texts: a notice shown after the pop-up was
    // hidden must not show the previous notice's pixels. The window system's part of it (the
    // growing mask) only exists on a real display: CTest runs this also on X11 under Xvfb.
    void eachNoticeIsDrawnWithItsOwnText_data()
    {
        QTest::addColumn<bool>("secondRun"); // a new sequence; otherwise the next notice of the same one
        QTest::newRow("next-notice-after-the-timer") << false;
        QTest::newRow("first-notice-of-the-next-sync-all") << true;
    }

    void eachNoticeIsDrawnWithItsOwnText()
    {
        QFETCH(bool, secondRun);
        TfmNotifyFrm form;
        QVERIFY(startAndSettle(form, threeTitles, threeChannels));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(20);

        // Both branches hide the pop-up and show it again with another text, which is the
        // situation where old pixels could remain. They differ in who shows it again: a new
        // start() call, or the timer within one sequence.
        if (secondRun) {
            form.closeNotices();
            // Closing is animated, so the pop-up has to be gone before the next start(); otherwise
            // the new notice would not follow a hidden window.
            QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kSequenceTimeout);
            form.start({QStringLiteral("Zupełnie inna wiadomość z drugiej synchronizacji")},
                       {QStringLiteral("Kanał Z")});
            QCOMPARE(counter(form), QStringLiteral("1/1"));
        } else {
            // The first notice gives way at once; the next one, shown by the timer, then stays.
            ShowWatcher watcher([&form] { form.setNoticeInterval(60000); });
            // Installed after the first sequence is already on screen, so its show does not count.
            // The start() below gives show one, and the timer bringing the second notice gives
            // show two, at which the interval jumps from 1 to 60000 ms.
            form.installEventFilter(&watcher);
            form.setNoticeInterval(1);
            form.closeNotices();
            QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), kSequenceTimeout);
            form.start(threeTitles, threeChannels);
            QTRY_COMPARE_WITH_TIMEOUT(counter(form), QStringLiteral("2/3"), kSequenceTimeout);
            // The second notice came from the timer and is still on it, unlike one reached with an
            // arrow. The long interval is what keeps it up for the comparison.
            QVERIFY(form.isTimed());
        }
        QVERIFY(form.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isAnimating(), kSequenceTimeout);
        // The animation state ends before the last repaint has necessarily reached the display, so
        // the event loop gets a little more time.
        QTest::qWait(50);

        // Takes the pixels from the screen itself. Both pictures are brought to the same format so
        // that a difference in depth or alpha does not count as a difference in content.
        const QImage onScreen = form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // grab() renders the widget afresh into a pixmap, so it holds the current texts whatever
        // the screen still shows.
        const QImage expected = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!onScreen.isNull());
        // Only the rectangle enclosing the two labels is compared, since that is where the text of
        // an earlier notice would be seen.
        const QRect labels =
            control<QLabel>(form, "lbTitle")->geometry().united(control<QLabel>(form, "lbMessage")->geometry());
        QCOMPARE(onScreen.copy(labels), expected.copy(labels));
    }

    void anEntryWithoutTitleIsPassedOver()
    {
        TfmNotifyFrm form;
        form.setAnimated(false);
        form.setNoticeInterval(50);
        QSignalSpy finished(&form, &TfmNotifyFrm::finished);
        // The channel names may come one short: the notice then has no channel name.
        form.start({QStringLiteral("Pierwsza"), QString(), QStringLiteral("Trzecia")}, {QStringLiteral("Kanał A")});
        QCOMPARE(counter(form), QStringLiteral("1/3"));
        // The blank entry keeps its place in the numbering: the total stays 3 and the counter goes
        // from 1/3 to 3/3.
        QTRY_COMPARE_WITH_TIMEOUT(counter(form), QStringLiteral("3/3"), kSequenceTimeout);
        QCOMPARE(control<QLabel>(form, "lbMessage")->text(), QStringLiteral("Trzecia"));
        QCOMPARE(control<QLabel>(form, "lbTitle")->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kSequenceTimeout);
    }

    void closePictureEndsTheSequence()
    {
        // Animation stays on here, because the test looks at the state between the click and the
        // end of the closing.
        TfmNotifyFrm form;
        QSignalSpy finished(&form, &TfmNotifyFrm::finished);
        QVERIFY(startAndSettle(form, threeTitles, threeChannels));

        QTest::mouseClick(control(form, "imClose"), Qt::LeftButton);
        // The disappear animation runs on the event loop: the click returned before it ended.
        QVERIFY(form.isVisible());
        QVERIFY(form.isAnimating());
        // The timer has to stop as soon as closing begins, or it could bring up the next notice in
        // the middle of it.
        QVERIFY(!form.isTimed());
        QVERIFY(finished.wait(kSequenceTimeout));
        QVERIFY(!form.isVisible());
        // The later notices are not shown.
        QCOMPARE(counter(form), QStringLiteral("1/3"));
        QCOMPARE(form.position(), 1);
        QVERIFY(!form.isTimed());
    }

    void feedTextIsShownLiterally()
    {
        TfmNotifyFrm form;
        form.setAnimated(false);
        QVERIFY(startAndSettle(form, {QStringLiteral("<b>x</b>")}, {QStringLiteral("<i>Kanał</i> &amp; spółka")}));
        auto* lbMessage = control<QLabel>(form, "lbMessage");
        auto* lbTitle = control<QLabel>(form, "lbTitle");
        QCOMPARE(lbMessage->text(), QStringLiteral("<b>x</b>"));
        // A QLabel left at its default AutoText would take this string for rich text and drop the
        // tags.
        QCOMPARE(lbMessage->textFormat(), Qt::PlainText);
        // The entity stays as its five characters too; nothing between start() and the label
        // decodes it.
        QCOMPARE(lbTitle->text(), QStringLiteral("<i>Kanał</i> &amp; spółka"));
        QCOMPARE(lbTitle->textFormat(), Qt::PlainText);
        // Drawn as the characters, not as a bold "x".
        QVERIFY(lbMessage->sizeHint().width() >=
                lbMessage->fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>")));
    }

    void longTextsFitTheirLabels()
    {
        QStringList words;
        for (int i = 0; i < 80; ++i)
            words << QStringLiteral("Bardzo długi tytuł wiadomości");
        // A channel name too long for one row: the title label must shorten it, while the message
        // label may wrap before it shortens.
        const QString channel = QStringLiteral("Kanał o nazwie, która nie zmieści się w jednym wierszu okienka");
        TfmNotifyFrm form;
        form.setAnimated(false);
        QVERIFY(startAndSettle(form, {words.join(u' ')}, {channel}));

        auto* lbTitle = control<QLabel>(form, "lbTitle");
        // U+2026 is the single ellipsis character, the mark of shortened text.
        QVERIFY(lbTitle->text().endsWith(QChar(0x2026)));
        QVERIFY(lbTitle->fontMetrics().horizontalAdvance(lbTitle->text()) <= lbTitle->width());

        auto* lbMessage = control<QLabel>(form, "lbMessage");
        // The line breaks are part of the label's text, so each line can be measured by itself.
        const QStringList lines = lbMessage->text().split(u'\n');
        QVERIFY(lines.size() > 1);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The number of lines times the line spacing must stay within the label's height, or the
        // lowest line would be cut off.
        QVERIFY(lines.size() * lbMessage->fontMetrics().lineSpacing() <= lbMessage->height());
        for (const QString& line : lines)
            QVERIFY2(lbMessage->fontMetrics().horizontalAdvance(line) <= lbMessage->width(), qPrintable(line));
    }

    void clickOnTheNoticeReportsIt_data()
    {
        // Points of the window, clicked through the window as a user would, so what lies on top
        // at the point takes the click.
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("opens");
        QTest::newRow("message-label-opens") << QPoint(60, 60) << true;
        // At this point the message label lies over the emblem and takes the click. The emblem row
        // further down uses a point outside the label, where the same picture must do nothing.
        QTest::newRow("message-over-the-emblem-opens") << QPoint(200, 100) << true;
        QTest::newRow("title-label-opens") << QPoint(100, 10) << true;
        QTest::newRow("background-opens") << QPoint(8, 80) << true;
        QTest::newRow("counter-does-nothing") << QPoint(46, 149) << false;
        QTest::newRow("separator-does-nothing") << QPoint(150, 23) << false;
        QTest::newRow("emblem-beside-the-message-does-nothing") << QPoint(252, 138) << false;
        QTest::newRow("icon-does-nothing") << QPoint(10, 8) << false;
    }

    void clickOnTheNoticeReportsIt()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, opens);
        TfmNotifyFrm form;
        form.setAnimated(false);
        QSignalSpy clicked(&form, &TfmNotifyFrm::noticeClicked);
        QSignalSpy finished(&form, &TfmNotifyFrm::finished);
        QVERIFY(startAndSettle(form, threeTitles, threeChannels));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.next(); // the second notice, so the index is not simply the first

        // Sent to the native window and not to a child widget, so Qt itself works out which
        // control lies at the point.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at);

        if (opens) {
            QCOMPARE(clicked.count(), 1);
            // The signal carries the index counted from zero, so the second notice is reported as
            // 1.
            QCOMPARE(clicked.at(0).at(0).toInt(), 1);
            QVERIFY(!form.isTimed());
            // A click that opens a notice also ends the sequence, although a third one was
            // waiting. With animation off the pop-up is already hidden when the click returns.
            QCOMPARE(finished.count(), 1);
            QVERIFY(!form.isVisible());
        } else {
            QCOMPARE(clicked.count(), 0);
            QVERIFY(form.isShowingNotice());
            QCOMPARE(finished.count(), 0);
        }
    }

    void sitsInTheBottomRightCornerWithoutTakingFocus()
    {
        TfmNotifyFrm form;
        QCOMPARE(form.size(), QSize(264, 160));
        QVERIFY(form.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(form.windowFlags().testFlag(Qt::Tool));
        QVERIFY(form.testAttribute(Qt::WA_ShowWithoutActivating));

        // Animation is left on so that the half-shown state can be seen before the event loop
        // runs.
        form.start(threeTitles, threeChannels);
        // The appear animation runs on the event loop: start() returned while it plays.
        QVERIFY(form.isVisible());
        QVERIFY(form.isAnimating());
        // While appearing, the visible part is lower than the window; at the end it must equal the
        // whole rect, as checked last.
        QVERIFY(form.shownArea().height() < form.height());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isAnimating(), kSequenceTimeout);
        QVERIFY(form.isTimed());

        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Measured against the available area, which leaves out task bars and panels, and not
        // against the whole screen.
        QCOMPARE(form.frameGeometry().bottomRight(), area.bottomRight());
        QCOMPARE(form.geometry().size(), QSize(264, 160));
        QCOMPARE(form.shownArea(), form.rect());
    }
};

QTEST_MAIN(TstNotify)
#include "tst_notify.moc"
