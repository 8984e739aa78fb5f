/*
 * Drives the progress dialog of a sync through its public calls and through its child widgets. The
 * tests build a SyncReport and a TfmUpdateProgressFrm on top of it, add lines to the report or
 * start and end a run, and then read the outcome from the widgets found by object name. The report
 * is declared before the dialog, so it outlives the dialog that points to it. Checks of layout and
 * scrolling retry while events are processed, because those settle only once the event loop has
 * run.
 */
#include "SyncReport.h"
#include "TfmUpdateProgressFrm.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// FEEDWATCH_TEST_DATA must be a string literal set by the build, since it is joined to the folder
// name at compile time. The path is not checked here, which lets the tests name a file such as
// missing.ini.
QString fixture(const char* name)
{
    return QStringLiteral(FEEDWATCH_TEST_DATA "/sync/gui/") + QLatin1String(name);
}

// QIcon has no comparison of its own, so icons are compared by the pixels of their 16 by 16 image.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// The three ways to dismiss the dialog that the cancellation test tells apart; only the first may
// count as a request to cancel.
enum class CloseWay { CancelButton, CloseBox, EscapeKey };

} // namespace

// Lets addColumn() and QFETCH carry a CloseWay inside a QVariant. The macro has to stand at global
// scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(CloseWay)

class TstUpdateProgress : public QObject
{
    Q_OBJECT

    template <typename T> static T* control(QWidget& form, const char* name)
    {
        // The lookup uses the object names as well as the types, so renaming a control of the
        // dialog stops these tests. qFatal() ends the process, because QVERIFY returns without a
        // value and cannot be used in a function that must return one.
        auto* child = form.findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

private slots:
    void reportLinesShowTheIconOfTheirKind()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* lvLog = control<QTableView>(form, "lvLog");
        QAbstractItemModel* model = lvLog->model();

        // The two lines come in by different calls: one states its kind, the other is made an
        // error by ReportError() itself. The row with index 1 must therefore get the error icon
        // without a kind being passed.
        report.AddReportLine(QStringLiteral("Uaktualniono Kanał A"), ReportKind::Information);
        report.ReportError(QStringLiteral("Nie można pobrać kanału B"));

        QCOMPARE(model->columnCount(), 1);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Raport:"));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Uaktualniono Kanał A"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Nie można pobrać kanału B"));

        const QImage information = picture(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>());
        const QImage error = picture(model->index(1, 0).data(Qt::DecorationRole).value<QIcon>());
        QVERIFY(!information.isNull());
        QVERIFY(!error.isNull());
        QCOMPARE(information, picture(TfmUpdateProgressFrm::reportIcon(ReportKind::Information)));
        QCOMPARE(error, picture(TfmUpdateProgressFrm::reportIcon(ReportKind::Error)));
        // Without this check the two comparisons above would also pass if both kinds had the same
        // picture.
        QVERIFY(information != error);

        // A new run clears the report, and the list with it.
        report.clear();
        QCOMPARE(model->rowCount(), 0);
    }

    void reportListFillsTheWidthAndFollowsTheNewestLine()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* lvLog = control<QTableView>(form, "lvLog");
        QVERIFY(lvLog->showGrid());
        // Read out by name, not as a bare "table" and "progress bar".
        QCOMPARE(lvLog->accessibleName(), QStringLiteral("Raport"));
        QCOMPARE(control<QProgressBar>(form, "pbProgress")->accessibleName(), QStringLiteral("Postęp synchronizacji"));
        QCOMPARE(lvLog->editTriggers(), QAbstractItemView::NoEditTriggers);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Forty lines are meant to be more than the list can show at once. The last check of this
        // test depends on it: row 0 must have scrolled out of view, which proves that the list
        // moved to row 39 rather than simply showing everything.
        for (int i = 1; i <= 40; ++i)
            report.AddReportLine(QStringLiteral("Uaktualniono kanał %1").arg(i), ReportKind::Information);

        // The single column takes the width of the viewport only after a layout pass, so the
        // comparison is retried instead of made once.
        QTRY_COMPARE(lvLog->horizontalHeader()->sectionSize(0), lvLog->viewport()->width());
        const QModelIndex last = lvLog->model()->index(39, 0);
        QTRY_VERIFY(lvLog->viewport()->rect().contains(lvLog->visualRect(last)));
        QVERIFY(!lvLog->viewport()->rect().intersects(lvLog->visualRect(lvLog->model()->index(0, 0))));
    }

    // A line longer than the list wraps within it: the whole report reads without scrolling
    // sideways, and a wider dialog gives the line more room.
    void longLineIsReadWhole_data()
    {
        // The first line can wrap at its spaces. The second has one run of 20 times 19 characters
        // without a space, so it fits only if the list also breaks inside a word.
        QTest::addColumn<QString>("line");
        QTest::newRow("words") << QStringLiteral("Nie można pobrać nowych nagłówków z kanału ") +
                                      QStringLiteral("Wiadomości ze świata i z kraju ").repeated(8);
        QTest::newRow("one-long-address") << QStringLiteral("Niepoprawny adres URL (http://127.0.0.1:9/") +
                                                 QStringLiteral("bardzo/dlugi/adres/").repeated(20) + u')';
    }

    void longLineIsReadWhole()
    {
        QFETCH(QString, line);
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* lvLog = control<QTableView>(form, "lvLog");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        report.AddReportLine(QStringLiteral("Uaktualniono kanał"), ReportKind::Information);
        report.AddReportLine(line, ReportKind::Error);

        const int lineHeight = lvLog->fontMetrics().height();
        QTRY_COMPARE(lvLog->horizontalHeader()->sectionSize(0), lvLog->viewport()->width());
        // Row 0 is the control: the short line must stay under two line heights, so the height of
        // row 1 comes from wrapping and not from rows that are tall in general.
        QTRY_VERIFY(lvLog->rowHeight(1) >= 3 * lineHeight); // wrapped over several lines
        QVERIFY(lvLog->rowHeight(0) < 2 * lineHeight);
        QVERIFY(!lvLog->horizontalScrollBar()->isVisible());
        const QRect whole = lvLog->visualRect(lvLog->model()->index(1, 0));
        const QSize needed = lvLog->sizeHintForIndex(lvLog->model()->index(1, 0));
        QVERIFY(whole.height() >= needed.height());

        // The height is kept before the resize, because the doubled width should need fewer lines
        // and so give a lower row.
        const int narrowHeight = lvLog->rowHeight(1);
        form.resize(form.width() * 2, form.height());
        QTRY_COMPARE(lvLog->horizontalHeader()->sectionSize(0), lvLog->viewport()->width());
        QTRY_VERIFY(lvLog->rowHeight(1) < narrowHeight);
    }

    // Every row is as tall as its line needs at the list's width, however the lines came: before
    // the dialog was shown, one at a time while it shows, and after it was made wider or narrower.
    void everyRowFitsItsLine()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* lvLog = control<QTableView>(form, "lvLog");
        const QString longLine = QStringLiteral("Nie można pobrać nowych nagłówków z kanału ") +
                                 QStringLiteral("Wiadomości ze świata i z kraju ").repeated(6);
        const auto add = [&](int from, int to) {
            // Each third line is long: rows 0, 3, 6 and 9 of the twelve. Row 0 is thus a wrapped
            // row and row 1 a plain one, which the height checks below rely on.
            for (int i = from; i < to; ++i) {
                report.AddReportLine(i % 3 ? QStringLiteral("Uaktualniono kanał %1").arg(i) : longLine,
                                     i % 3 ? ReportKind::Information : ReportKind::Error);
            }
        };
        // Compares each row with the height its text asks for at the present width. The header's
        // minimum section size is a floor, so a short line may rightly get more than its hint. One
        // differing row is enough for false, and QTRY_VERIFY then asks again until the layout has
        // caught up.
        const auto fitted = [lvLog] {
            const QHeaderView* rows = lvLog->verticalHeader();
            const QAbstractItemView* view = lvLog; // where sizeHintForRow is public
            for (int row = 0; row < lvLog->model()->rowCount(); ++row) {
                const int needed = std::max(view->sizeHintForRow(row), rows->minimumSectionSize());
                if (lvLog->rowHeight(row) != needed)
                    return false;
            }
            return true;
        };
        add(0, 6);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        add(6, 12);
        QTRY_VERIFY(fitted());
        const int wrapped = lvLog->rowHeight(0);
        QVERIFY(wrapped >= 2 * lvLog->rowHeight(1));
        // Both widths are worked out before the first resize, so the doubling starts from the
        // original width. The minimum comes last, because the check after the loop compares the
        // narrowest layout with the first one.
        for (const int width : {form.width() * 2, form.minimumWidth()}) {
            form.resize(width, form.height());
            QTRY_COMPARE(lvLog->horizontalHeader()->sectionSize(0), lvLog->viewport()->width());
            QTRY_VERIFY(fitted());
        }
        QVERIFY(lvLog->rowHeight(0) > wrapped); // narrower than at first: more lines
    }

    void reportShownAfterARunOpensAtTheNewestLine()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* lvLog = control<QTableView>(form, "lvLog");
        // The lines are added while the dialog has not been shown yet, so scrolling at the moment
        // a line arrives is not enough; the position has to be right once the dialog opens.
        for (int i = 1; i <= 40; ++i)
            report.AddReportLine(QStringLiteral("Uaktualniono kanał %1").arg(i), ReportKind::Information);

        form.show(); // as a click on the status bar does after a run that kept the dialog hidden
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        const QModelIndex last = lvLog->model()->index(39, 0);
        QTRY_VERIFY(lvLog->viewport()->rect().contains(lvLog->visualRect(last)));
        QVERIFY(!lvLog->viewport()->rect().intersects(lvLog->visualRect(lvLog->model()->index(0, 0))));
    }

    void dontShowIsReadFromTheSettingsFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("checked");
        // The expected value follows from the key alone; a key of the wrong section and a file
        // that is not there both count as not ticked.
        QTest::newRow("key-1-ticks-the-box") << fixture("dontshow-on.ini") << true;
        QTest::newRow("key-0-leaves-it-off") << fixture("dontshow-off.ini") << false;
        QTest::newRow("key-in-another-section-is-not-read") << fixture("dontshow-other-section.ini") << false;
        QTest::newRow("missing-file-leaves-it-off") << fixture("missing.ini") << false;
    }

    void dontShowIsReadFromTheSettingsFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, checked);
        SyncReport report;
        TfmUpdateProgressFrm form(&report, file);
        QCOMPARE(form.dontShow(), checked);
        QCOMPARE(control<QCheckBox>(form, "cbDontShow")->isChecked(), checked);
        QCOMPARE(control<QCheckBox>(form, "cbDontShow")->text(), QStringLiteral("Nie pokazuj domyślnie tego okna"));

        // The timed run ticks it for the run and restores it afterwards.
        form.setDontShow(!checked);
        // Setting the opposite of what was read covers both directions: ticked to clear in the
        // first row, clear to ticked in the others.
        QCOMPARE(control<QCheckBox>(form, "cbDontShow")->isChecked(), !checked);
    }

    void onlyTheCancelButtonRequestsCancellation_data()
    {
        QTest::addColumn<CloseWay>("way");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("cancel-button-cancels-and-hides") << CloseWay::CancelButton << true;
        QTest::newRow("close-box-only-hides") << CloseWay::CloseBox << false;
        QTest::newRow("escape-only-hides") << CloseWay::EscapeKey << false;
    }

    void onlyTheCancelButtonRequestsCancellation()
    {
        QFETCH(CloseWay, way);
        QFETCH(bool, cancelled);
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* btCancel = control<QPushButton>(form, "btCancel");
        QCOMPARE(btCancel->text(), QStringLiteral("&Anuluj"));
        // The spy is connected before any input, so a signal sent while the dialog closes is
        // counted too. In each row the dialog must end up hidden; the count alone separates
        // cancelling from hiding.
        QSignalSpy cancelRequested(&form, &TfmUpdateProgressFrm::cancelRequested);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        switch (way) {
        case CloseWay::CancelButton:
            QTest::mouseClick(btCancel, Qt::LeftButton);
            break;
        case CloseWay::CloseBox:
            form.close();
            break;
        case CloseWay::EscapeKey:
            QTest::keyClick(&form, Qt::Key_Escape);
            break;
        }

        QVERIFY(!form.isVisible());
        QCOMPARE(cancelRequested.count(), cancelled ? 1 : 0);
    }

    void runEnablesTheProgressAndResetsTheCurrentItem()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        auto* pbProgress = control<QProgressBar>(form, "pbProgress");
        auto* label = control<QLabel>(form, "TntLabel1");
        auto* edCurrentFile = control<QLineEdit>(form, "edCurrentFile");
        QCOMPARE(label->text(), QStringLiteral("Bieżący element:"));
        QVERIFY(edCurrentFile->isReadOnly());
        QCOMPARE(edCurrentFile->text(), QStringLiteral("nie dotyczy"));
        QVERIFY(!pbProgress->isEnabled());
        QVERIFY(!label->isEnabled());
        QVERIFY(!edCurrentFile->isEnabled());

        // The argument becomes the maximum of the bar: with 7 items, position 3 is shown as 3 of 7
        // and position 7 as complete.
        form.beginRun(7);
        QVERIFY(pbProgress->isEnabled());
        QVERIFY(label->isEnabled());
        QVERIFY(edCurrentFile->isEnabled());
        QCOMPARE(pbProgress->maximum(), 7);
        QCOMPARE(pbProgress->value(), 0);
        form.setPosition(3);
        QCOMPARE(pbProgress->value(), 3);
        form.setPosition(7);
        QCOMPARE(pbProgress->value(), 7);

        // The field gets some other text first, so that the check after endRun() proves a reset
        // and not just an untouched default.
        edCurrentFile->setText(QStringLiteral("Kanał A"));
        form.endRun();
        QVERIFY(!pbProgress->isEnabled());
        QVERIFY(!label->isEnabled());
        QVERIFY(!edCurrentFile->isEnabled());
        QCOMPARE(edCurrentFile->text(), QStringLiteral("nie dotyczy"));
        // The label and the field stay hidden throughout.
        QVERIFY(label->isHidden());
        // isHidden() is asked because the dialog is never shown in this test, and isVisible()
        // would be false for its children in any case.
        QVERIFY(edCurrentFile->isHidden());

        // The next run starts from the beginning.
        form.beginRun(4);
        // The bar was left at 7 of 7, a value beyond the new maximum of 4, so the next run has to
        // reset both value and range.
        QCOMPARE(pbProgress->value(), 0);
        QCOMPARE(pbProgress->maximum(), 4);
    }

    void showingEmitsShownEveryTime()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Newsling"));
        QVERIFY(!form.isModal());
        QSignalSpy shown(&form, &TfmUpdateProgressFrm::shown);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(shown.count(), 1);
        form.hide();
        // Hiding must not emit the signal. The second show() is then counted at once, without
        // waiting for the window to be exposed, so the signal has to come from within show().
        QCOMPARE(shown.count(), 1);
        form.show();
        QCOMPARE(shown.count(), 2);
    }

    void resizableCentredOnTheScreen()
    {
        SyncReport report;
        TfmUpdateProgressFrm form(&report, fixture("missing.ini"));
        QVERIFY(form.width() >= 452);
        QVERIFY(form.height() >= 192);
        QVERIFY(form.maximumWidth() > form.width());
        QVERIFY(form.maximumHeight() > form.height());
        QVERIFY(form.isSizeGripEnabled());

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The frame's centre is used, so title bar and borders count as part of the window. The
        // tolerance is the sum of both distances: 1 and 1 pass, 2 and 1 do not. It leaves room for
        // rounding in the integer centres.
        const QPoint offset = form.frameGeometry().center() - screenCentre;
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("off centre by %1, %2").arg(offset.x()).arg(offset.y())));
    }
};

QTEST_MAIN(TstUpdateProgress)
#include "tst_updateprogress.moc"
