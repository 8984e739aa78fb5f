#include "HeadersPresenter.h"

#include <QTest>
#include <QTreeWidget>

// A row of the headers list as a screen reader hears it: its title with its read mark, which
// the list shows only as a picture.
class TestHeaderItem : public QObject
{
    Q_OBJECT

private slots:
    void titleIsHeardWithTheReadMark()
    {
        HeaderRow row;
        row.title = QStringLiteral("Żółta kartka");
        row.unread = true;
        QTreeWidget list;
        list.setColumnCount(HeaderRow::ColumnCount);
        auto* item = new HeaderItem(row);
        list.addTopLevelItem(item);

        QCOMPARE(item->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Żółta kartka, nieprzeczytana"));
        item->setUnread(false);
        QCOMPARE(item->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Żółta kartka, przeczytana"));
        QVERIFY(!item->data(1, Qt::AccessibleTextRole).isValid()); // the other columns read as shown
        QCOMPARE(item->data(0, Qt::DisplayRole).toString(), QStringLiteral("Żółta kartka"));
    }
};

QTEST_MAIN(TestHeaderItem)
#include "tst_headeritem.moc"
