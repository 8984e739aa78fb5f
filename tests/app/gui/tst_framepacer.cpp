#include "Countdown.h"
#include "FramePacer.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace {

class PaintCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A window of two widgets whose frames end when the test says so.
struct PacedWindow
{
    QWidget window;
    PaintCounter* first = new PaintCounter(&window);
    PaintCounter* second = new PaintCounter(&window);
    ManualCountdown* frame = nullptr;

    PacedWindow()
    {
        auto countdown = std::make_unique<ManualCountdown>();
        frame = countdown.get();
        new FramePacer(&window, std::move(countdown));
        window.resize(200, 100);
        first->setGeometry(0, 0, 100, 100);
        second->setGeometry(100, 0, 100, 100);
    }

    // Shown, with the frames of its first paints over.
    bool show()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            frame->advance(FramePacer::FrameMs);
        }
        first->paints = 0;
        second->paints = 0;
        return !frame->isActive();
    }

    // Every turn Qt would take to paint what was asked.
    static void runTurns()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

void ask(QWidget* widget, bool now)
{
    if (now)
        widget->repaint();
    else
        widget->update();
}

} // namespace

class TestFramePacer : public QObject
{
    Q_OBJECT

private slots:
    void paintsAtMostOnceAFrame_data();
    void paintsAtMostOnceAFrame();
    void aQuietFrameEndsWithoutPainting();
};

void TestFramePacer::paintsAtMostOnceAFrame_data()
{
    QTest::addColumn<bool>("now");
    QTest::newRow("update") << false;
    QTest::newRow("repaint") << true;
}

void TestFramePacer::paintsAtMostOnceAFrame()
{
    QFETCH(bool, now);
    PacedWindow w;
    QVERIFY(w.show());

    for (int round = 1; round <= 2; ++round) {
        const int first = w.first->paints;
        const int second = w.second->paints;

        // After a quiet frame a change is painted as it always was, and starts a frame.
        ask(w.first, now);
        QTRY_COMPARE(w.first->paints, first + 1);
        QVERIFY(w.frame->isActive());

        // Changes within the frame wait for its end, the first widget's second change as well.
        ask(w.second, now);
        ask(w.first, now);
        PacedWindow::runTurns();
        QCOMPARE(w.second->paints, second);
        QCOMPARE(w.first->paints, first + 1);

        // At the frame's end both are painted together, once each, and that paint starts a frame.
        w.frame->advance(FramePacer::FrameMs);
        QCOMPARE(w.second->paints, second + 1);
        QCOMPARE(w.first->paints, first + 2);
        QVERIFY(w.frame->isActive());
        PacedWindow::runTurns();
        QCOMPARE(w.first->paints, first + 2);

        // That frame passes quietly; the next change is again painted at once.
        w.frame->advance(FramePacer::FrameMs);
        QVERIFY(!w.frame->isActive());
    }
}

void TestFramePacer::aQuietFrameEndsWithoutPainting()
{
    PacedWindow w;
    QVERIFY(w.show());
    w.first->update();
    QTRY_COMPARE(w.first->paints, 1);
    w.frame->advance(FramePacer::FrameMs);
    PacedWindow::runTurns();
    QCOMPARE(w.first->paints, 1);
    QCOMPARE(w.second->paints, 0);
    QVERIFY(!w.frame->isActive());
}

QTEST_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
