/*
 * Checks when a channel is due for periodic synchronisation and how a stored interval is brought
 * into range. Each test function runs once per row of the table filled by the function of the same
 * name ending in _data. The due rule gets the clock, the slack and the time of the last failure as
 * arguments, so the rows turn seconds into moments around one fixed noon and do not depend on when
 * the test runs.
 */
#include "TtvChannel.h"
#include "UpdateInterval.h"

#include <QtTest>

class TstUpdateInterval : public QObject
{
    Q_OBJECT

private slots:
    void dueRule_data()
    {
        QTest::addColumn<int>("own");          // the channel's interval in minutes; 0: as the settings say
        QTest::addColumn<int>("settings");     // the settings' interval; 0: periodic synchronisation off
        QTest::addColumn<qint64>("sinceLast"); // seconds since lastupdate; -1: never synchronised
        // Seconds by which an interval may still fall short and yet count as passed.
        QTest::addColumn<qint64>("slack");
        QTest::addColumn<qint64>("sinceFailure"); // seconds since a failed try; -1: none
        QTest::addColumn<bool>("due");

        QTest::newRow("never-synchronised-is-due") << 0 << 30 << qint64(-1) << qint64(0) << qint64(-1) << true;
        // Having no interval outweighs never having been synchronised: with 0 in both places the
        // channel waits, while 30 in the settings makes the row above due.
        QTest::newRow("never-synchronised-without-interval-is-not")
            << 0 << 0 << qint64(-1) << qint64(0) << qint64(-1) << false;
        QTest::newRow("settings-interval-not-yet-passed")
            << 0 << 30 << qint64(29 * 60 + 59) << qint64(0) << qint64(-1) << false;
        // The bound is inclusive: 1800 seconds is due, 1799 in the row before is not.
        QTest::newRow("settings-interval-just-passed") << 0 << 30 << qint64(30 * 60) << qint64(0) << qint64(-1) << true;
        QTest::newRow("settings-off-leaves-the-channel-alone")
            << 0 << 0 << qint64(86400 * 30) << qint64(0) << qint64(-1) << false;
        QTest::newRow("own-interval-longer-than-the-settings-waits")
            << 7 * 24 * 60 << 30 << qint64(86400) << qint64(0) << qint64(-1) << false;
        QTest::newRow("own-interval-of-a-week-passed")
            << 7 * 24 * 60 << 30 << qint64(7 * 86400) << qint64(0) << qint64(-1) << true;
        QTest::newRow("own-interval-shorter-than-the-settings")
            << 10 << 60 << qint64(10 * 60) << qint64(0) << qint64(-1) << true;
        QTest::newRow("own-interval-applies-with-settings-off")
            << 120 << 0 << qint64(2 * 3600) << qint64(0) << qint64(-1) << true;
        // 1740 + 60 reaches the 1800 seconds of the interval; in the next row 1680 + 60 stops at
        // 1740.
        QTest::newRow("slack-counts-a-run-that-ends-just-before")
            << 0 << 30 << qint64(29 * 60) << qint64(60) << qint64(-1) << true;
        QTest::newRow("slack-is-no-more-than-it-says")
            << 0 << 30 << qint64(28 * 60) << qint64(60) << qint64(-1) << false;
        QTest::newRow("lastupdate-ahead-of-the-clock-is-due")
            << 0 << 30 << qint64(-3600) << qint64(0) << qint64(-1) << true;
        // Taken as 1 minute, the interval would have passed after 4, so this row holds only while
        // the minimum is above 4 minutes.
        QTest::newRow("own-interval-below-the-minimum-counts-as-the-minimum")
            << 1 << 30 << qint64(4 * 60) << qint64(0) << qint64(-1) << false;
        // 3600 seconds since lastupdate would be due, but the later failure restarts the wait: 600
        // is short of 1800.
        QTest::newRow("failed-try-counts-as-the-last-synchronisation")
            << 0 << 30 << qint64(3600) << qint64(0) << qint64(10 * 60) << false;
        QTest::newRow("failed-try-of-one-interval-ago-is-due-again")
            << 0 << 30 << qint64(3600) << qint64(0) << qint64(30 * 60) << true;
        QTest::newRow("never-synchronised-and-just-failed-waits")
            << 0 << 30 << qint64(-1) << qint64(0) << qint64(60) << false;
        QTest::newRow("failure-older-than-lastupdate-is-left-out")
            << 0 << 30 << qint64(40 * 60) << qint64(0) << qint64(3600) << true;
    }

    void dueRule()
    {
        QFETCH(int, own);
        QFETCH(int, settings);
        QFETCH(qint64, sinceLast);
        QFETCH(qint64, slack);
        QFETCH(qint64, sinceFailure);
        QFETCH(bool, due);
        const QDateTime now(QDate(2027, 1, 5), QTime(12, 0));
        TtvChannel record;
        record.updateInterval = own;
        // Only -1 leaves lastupdate unset; another negative value is a real time ahead of now, so
        // -3600 gives 13:00.
        if (sinceLast != -1)
            record.lastupdate = now.addSecs(-sinceLast);
        const QDateTime failedAt = sinceFailure == -1 ? QDateTime() : now.addSecs(-sinceFailure);
        QCOMPARE(updateinterval::isDue(record, settings, now, slack, failedAt), due);
    }

    void heldToRange_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("held");
        QTest::newRow("zero-is-as-the-settings-say") << 0 << 0;
        // Not raised to the minimum, though below it: zero and less mean the channel has no
        // interval of its own.
        QTest::newRow("negative-is-as-the-settings-say") << -5 << 0;
        QTest::newRow("below-the-minimum") << 1 << updateinterval::MinMinutes;
        QTest::newRow("in-range") << 90 << 90;
        QTest::newRow("beyond-a-year") << 10'000'000 << updateinterval::MaxMinutes;
    }

    void heldToRange()
    {
        QFETCH(int, stored);
        QFETCH(int, held);
        QCOMPARE(updateinterval::held(stored), held);
    }
};

QTEST_GUILESS_MAIN(TstUpdateInterval)
#include "tst_updateinterval.moc"
