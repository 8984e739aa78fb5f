/*
 * Checks the zoom arithmetic with plain numbers: moving between zoom steps, turning the desktop
 * font size into page pixels, and bringing a stored zoom into the range 25 to 300. Each table
 * feeds the slot of the same name without the _data suffix.
 */
#include "ContentZoom.h"

#include <QTest>

class TestContentZoom : public QObject
{
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("to");
        QTest::newRow("up from the default") << 100 << 1 << 110;
        QTest::newRow("down from the default") << 100 << -1 << 90;
        QTest::newRow("back to the default") << 250 << 0 << 100;
        QTest::newRow("stops at the top") << 300 << 1 << 300;
        QTest::newRow("stops at the bottom") << 25 << -1 << 25;
        // A value between steps goes to the nearest step in the asked direction, so 105 gives 110
        // or 100, not 115 or 95.
        QTest::newRow("between steps, up") << 105 << 1 << 110;
        QTest::newRow("between steps, down") << 105 << -1 << 100;
        // The value is first brought down to 300, and the step below that is 250.
        QTest::newRow("above the range, down") << 1000 << -1 << 250;
        // Zero counts as 100 before the step is taken.
        QTest::newRow("unreadable, up from the default") << 0 << 1 << 110;
    }

    void steps()
    {
        QFETCH(int, from);
        QFETCH(int, direction);
        QFETCH(int, to);
        QCOMPARE(zoom::step(from, direction), to);
    }

    void pageTextFollowsTheDesktopFont_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("pixels");
        // Pixels are 1.6 times the points but not below 16: 15 gives 24, while 8 would give 12.8
        // and stays at 16.
        QTest::newRow("a small font keeps the design") << 8.0 << 16;
        QTest::newRow("the designed font") << 10.0 << 16;
        QTest::newRow("a larger font") << 15.0 << 24;
        // Qt reports -1 points for a font whose size was set in pixels.
        QTest::newRow("unknown size") << -1.0 << 16;
    }

    void pageTextFollowsTheDesktopFont()
    {
        QFETCH(double, points);
        QFETCH(int, pixels);
        QCOMPARE(zoom::pageFontPixels(points), pixels);
    }

    void storedValuesComeIntoRange_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("a step") << 150 << 150;
        // Clamping only limits the range and does not round to a step.
        QTest::newRow("between steps is kept") << 140 << 140;
        QTest::newRow("too small") << 5 << 25;
        QTest::newRow("too large") << 900 << 300;
        // Zero and negative values fall back to 100, not to the lower limit that 5 gets.
        QTest::newRow("zero") << 0 << 100;
        QTest::newRow("negative") << -50 << 100;
    }

    void storedValuesComeIntoRange()
    {
        QFETCH(int, stored);
        QFETCH(int, used);
        QCOMPARE(zoom::clamp(stored), used);
    }
};

QTEST_GUILESS_MAIN(TestContentZoom)
#include "tst_contentzoom.moc"
