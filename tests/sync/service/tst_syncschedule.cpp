#include "SyncSchedule.h"

#include <QTest>

// The periodic sync-all's countdown, moved on by hand.
class TestSyncSchedule : public QObject
{
    Q_OBJECT

private slots:
    void duePerIntervalThatRunsOut_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<QList<int>>("steps"); // advance() calls, in ms
        QTest::addColumn<int>("dues");
        QTest::addColumn<int>("left");
        QTest::newRow("just-short") << 1000 << QList<int>{999} << 0 << 1;
        QTest::newRow("exactly-one-interval") << 1000 << QList<int>{1000} << 1 << 1000;
        QTest::newRow("in-pieces") << 1000 << QList<int>{400, 400, 400} << 1 << 800;
        QTest::newRow("three-intervals-at-once") << 1000 << QList<int>{3500} << 3 << 500;
        QTest::newRow("stopped-by-zero") << 0 << QList<int>{5000} << 0 << -1;
    }

    void duePerIntervalThatRunsOut()
    {
        QFETCH(int, interval);
        QFETCH(QList<int>, steps);
        QFETCH(int, dues);
        QFETCH(int, left);
        SyncSchedule schedule;
        schedule.setManualClock();
        int count = 0;
        connect(&schedule, &SyncSchedule::due, this, [&count] { ++count; });
        schedule.start(interval);
        QCOMPARE(schedule.isActive(), interval > 0);

        for (const int step : steps)
            schedule.advance(step);

        QCOMPARE(count, dues);
        QCOMPARE(schedule.remainingTime(), left);
    }

    // What runs on due() may stop the schedule: no further due() comes, however far time moves.
    void stopInsideDueEndsTheRun()
    {
        SyncSchedule schedule;
        schedule.setManualClock();
        int count = 0;
        connect(&schedule, &SyncSchedule::due, this, [&] {
            ++count;
            schedule.stop();
        });
        schedule.start(100);
        schedule.advance(1000);
        QCOMPARE(count, 1);
        QVERIFY(!schedule.isActive());
        schedule.advance(1000);
        QCOMPARE(count, 1);
    }

    // The manual clock takes over a running countdown with what was left of it; a restart then
    // counts the whole interval again.
    void manualClockKeepsTheRunningCountdown()
    {
        SyncSchedule schedule;
        schedule.start(60000);
        schedule.setManualClock();
        QVERIFY(schedule.isActive());
        const int left = schedule.remainingTime();
        QVERIFY2(left > 0 && left <= 60000, qPrintable(QString::number(left)));
        schedule.advance(left - 1);
        QCOMPARE(schedule.remainingTime(), 1);
        QCOMPARE(schedule.interval(), 60000);
        schedule.start(60000);
        QCOMPARE(schedule.remainingTime(), 60000);
        schedule.stop();
        QCOMPARE(schedule.remainingTime(), -1);
    }
};

QTEST_MAIN(TestSyncSchedule)
#include "tst_syncschedule.moc"
