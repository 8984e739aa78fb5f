/*
 * Drives the dialog that lists found items, and the find form's boxes for where to search, through
 * the widgets a user would touch. Rows made by one helper go into the dialog's constructor; a test
 * then reads them back through the list's model, or presses a key or button and looks at the
 * result code and the chosen row.
 */
#include "FoundItemsDialog.h"
#include "TfmFindFrm.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

namespace {

// The channel's guid is its name in braces, so K2 gives {K2} and chGuid tells which channel's row
// came back.
HeaderRow row(const QString& title, const QString& channel, const QString& guid, bool unread)
{
    HeaderRow r;
    r.title = title;
    r.date = QStringLiteral("2024-05-01");
    r.author = QStringLiteral("b.d.");
    r.channelName = channel;
    r.chGuid = QStringLiteral("{") + channel + QLatin1Char('}');
    r.guid = guid;
    r.unread = unread;
    return r;
}

} // namespace

class TstFoundItems : public QObject
{
    Q_OBJECT

private slots:
    void listsRowsWithTheirChannel()
    {
        FoundItemsDialog dialog({row(QStringLiteral("Łódź"), QStringLiteral("Wiadomości"), QStringLiteral("{1}"), true),
                                 row(QStringLiteral("Żużel"), QStringLiteral("Sport"), QStringLiteral("{2}"), false),
                                 row(QString(), QStringLiteral("Sport"), QStringLiteral("{3}"), false)});
        QAbstractItemModel* model = dialog.list()->model();
        // Checks the model's consistency at once and again at its later signals, reporting faults
        // as test failures. Declared after the dialog, so it is destroyed before the model it
        // watches.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("(bez tytułu)")); // as the page says
        QStringList captions;
        for (int column = 0; column < model->columnCount(); ++column)
            captions << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{"Tytuł:", "Data publikacji:", "Autor:", "Kanał:"}));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Żużel"));
        QCOMPARE(model->index(1, 3).data().toString(), QStringLiteral("Sport"));
    }

    void openingARowChoosesIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("OK") << "ok";
    }
    void openingARowChoosesIt()
    {
        QFETCH(QString, how);
        FoundItemsDialog dialog({row(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("{1}"), true),
                                 row(QStringLiteral("B"), QStringLiteral("K2"), QStringLiteral("{2}"), true)});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.list()->setFocus();
        // The second row is made current, so a dialog that simply returned its first row would
        // fail.
        dialog.list()->setCurrentIndex(dialog.list()->model()->index(1, 0));
        if (how == QLatin1String("enter"))
            QTest::keyClick(dialog.list(), Qt::Key_Return);
        else
            dialog.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
        // Retries while events are processed, so the dialog may also close a little after the key
        // or click.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Must come before the two lines below: a failed QVERIFY leaves the function, so an empty
        // choice is not dereferenced.
        QVERIFY(dialog.chosen());
        QCOMPARE(dialog.chosen()->guid, QStringLiteral("{2}"));
        QCOMPARE(dialog.chosen()->chGuid, QStringLiteral("{K2}"));
    }

    void closingChoosesNothing()
    {
        FoundItemsDialog dialog({row(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("{1}"), true)});
        dialog.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.chosen());
        // With no rows there is nothing to accept, so OK must be disabled from the start.
        FoundItemsDialog none({});
        QVERIFY(!none.findChild<QPushButton*>(QStringLiteral("btOK"))->isEnabled());
    }

    // The archive and every channel are searched one at a time.
    void oneSearchPlaceAtATime()
    {
        TfmFindFrm find;
        auto* archive = find.findChild<QCheckBox*>(QStringLiteral("cbArch"));
        auto* channels = find.findChild<QCheckBox*>(QStringLiteral("cbAllChannels"));
        QVERIFY(archive && channels);
        QCOMPARE(channels->text(), QStringLiteral("Przeszukuj wszystkie kanały"));
        QVERIFY(!find.searchAllChannels());
        channels->setChecked(true);
        QVERIFY(find.searchAllChannels());
        // The exclusion must work both ways: ticking the archive ends the search of all channels
        // here, and ticking the channels ends the archive search below.
        archive->setChecked(true);
        QVERIFY(find.searchArchive());
        QVERIFY(!find.searchAllChannels());
        channels->setChecked(true);
        QVERIFY(!find.searchArchive());
    }
};

// Widgets need a QApplication, which the guiless main does not create.
QTEST_MAIN(TstFoundItems)
#include "tst_founditems.moc"
