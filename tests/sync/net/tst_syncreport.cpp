/*
 * Checks the synchronisation report as a list model and the timer that writes a warning into it
 * when a channel answers slowly. Lines go in through AddReportLine() or ReportError() and are read
 * back through lines(), through the model roles and through signals. The timer tests shorten its
 * interval to 20 ms and let a signal spy run the event loop, so a warning, or its absence, shows
 * up quickly.
 */
#include "LongResponseTimer.h"
#include "SyncReport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class tst_SyncReport : public QObject
{
    Q_OBJECT

private slots:
    void linesAreAppendedInOrder();
    void onlyErrorsRaiseTheNotice();
    void clearEmptiesTheReport();
    void longResponseWarningIsReportedOncePerArming();
    void disarmedTimerReportsNothing();
};

void tst_SyncReport::linesAreAppendedInOrder()
{
    SyncReport report;
    // Attached before the first line is added, so that it sees the insertions; a breach of the
    // model rules fails the test.
    QAbstractItemModelTester tester(&report, QAbstractItemModelTester::FailureReportingMode::QtTest);

    report.AddReportLine(QStringLiteral("Kanał zaktualizowany"), ReportKind::Information);
    report.ReportError(QStringLiteral("Niepoprawny adres URL (http://a/)"));

    QCOMPARE(report.rowCount(), 2);
    QCOMPARE(report.lines().at(0).text, QStringLiteral("Kanał zaktualizowany"));
    QCOMPARE(report.lines().at(1).kind, ReportKind::Error);
    QCOMPARE(report.data(report.index(1), Qt::DisplayRole).toString(),
             QStringLiteral("Niepoprawny adres URL (http://a/)"));
    // The icon index of the report list: 0 error, 1 information.
    QCOMPARE(report.data(report.index(0), SyncReport::IconIndexRole).toInt(), 1);
    QCOMPARE(report.data(report.index(1), SyncReport::IconIndexRole).toInt(), 0);
}

void tst_SyncReport::onlyErrorsRaiseTheNotice()
{
    SyncReport report;
    QSignalSpy added(&report, &SyncReport::lineAdded);
    QSignalSpy errors(&report, &SyncReport::errorReported);

    report.AddReportLine(QStringLiteral("informacja"), ReportKind::Information);
    QCOMPARE(added.count(), 1);
    QCOMPARE(errors.count(), 0);
    QVERIFY(!report.hasErrors());

    report.AddReportLine(QStringLiteral("błąd"), ReportKind::Error);
    // The spies count from their creation: both lines are in added, only the second is in errors.
    QCOMPARE(added.count(), 2);
    QCOMPARE(errors.count(), 1);
    QVERIFY(report.hasErrors());
}

void tst_SyncReport::clearEmptiesTheReport()
{
    SyncReport report;
    QAbstractItemModelTester tester(&report, QAbstractItemModelTester::FailureReportingMode::QtTest);
    report.ReportError(QStringLiteral("błąd"));
    // Has to reset the error state along with the lines, or an emptied report would still claim
    // errors.
    report.clear();
    QCOMPARE(report.rowCount(), 0);
    QVERIFY(!report.hasErrors());
}

void tst_SyncReport::longResponseWarningIsReportedOncePerArming()
{
    SyncReport report;
    LongResponseTimer timer(&report);
    // The default of one minute is read before the test shortens it.
    QCOMPARE(timer.interval(), 60000);
    QVERIFY(!timer.isArmed());
    timer.setInterval(20);
    QSignalSpy added(&report, &SyncReport::lineAdded);

    timer.arm(QStringLiteral("Kanał odpowiada zbyt długo"));
    QVERIFY(added.wait());
    QVERIFY(!timer.isArmed()); // stopped itself, so it cannot fire again
    // 200 ms are ten intervals, enough for a repeating timer to show itself.
    QVERIFY(!added.wait(200));
    QCOMPARE(report.lines().size(), 1);
    QCOMPARE(report.lines().first().text, QStringLiteral("Kanał odpowiada zbyt długo"));
    QCOMPARE(report.lines().first().kind, ReportKind::Error);

    // Having fired does not use the timer up: it can be armed again, with a new text.
    timer.arm(QStringLiteral("drugi kanał"));
    QVERIFY(added.wait());
    QCOMPARE(report.lines().last().text, QStringLiteral("drugi kanał"));
}

void tst_SyncReport::disarmedTimerReportsNothing()
{
    SyncReport report;
    LongResponseTimer timer(&report);
    timer.setInterval(20);
    QSignalSpy added(&report, &SyncReport::lineAdded);

    timer.arm(QStringLiteral("ostrzeżenie"));
    // No event loop has run since arm(), so the timer cannot have fired before it is stopped.
    timer.disarm();
    QVERIFY(!timer.isArmed());
    QVERIFY(!added.wait(200));
    QVERIFY(report.lines().isEmpty());
}

QTEST_GUILESS_MAIN(tst_SyncReport)
#include "tst_syncreport.moc"
