#include "HeaderListModel.h"
#include "HeadersPresenter.h"
#include "ImageList.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

HeaderRow rowTitled(const QString& title, bool unread = false)
{
    HeaderRow row;
    row.title = title;
    row.guid = QStringLiteral("guid-") + title;
    row.unread = unread;
    return row;
}

// The list as the reading pane has it: a view over the presenter's model.
struct List
{
    QTreeView view;
    QLineEdit keyword;
    QPushButton filter;
    HeadersPresenter headers{&view, &keyword, &filter};

    explicit List(const QStringList& titles)
    {
        QList<HeaderRow> rows;
        for (const QString& title : titles)
            rows.append(rowTitled(title));
        headers.showRows(rows); // in the order given
    }
    QStringList shown() const
    {
        QStringList result;
        for (int i = 0; i < headers.rowCount(); ++i)
            result << headers.row(i).title;
        return result;
    }
    QStringList selected() const
    {
        QStringList result;
        for (int position : headers.selectedPositions())
            result << headers.row(position).title;
        return result;
    }
    QString current() const
    {
        const int position = headers.currentPosition();
        return position >= 0 ? headers.row(position).title : QString();
    }
    void select(const QList<int>& positions, int current)
    {
        headers.select(current);
        for (int position : positions)
            view.selectionModel()->select(headers.model()->index(position, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

// The headers list's model: what a row shows and says, rows fetched only when they come on view,
// and the selection and focus mark following their rows when the list is sorted or thinned.
class TestHeaderListModel : public QObject
{
    Q_OBJECT

private slots:
    void titleIsHeardWithTheReadMark()
    {
        HeaderListModel model;
        new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        HeaderRow row = rowTitled(QStringLiteral("Żółta kartka"), true);
        row.date = QStringLiteral("2024-05-17");
        row.chGuid = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
        model.setRows({row});

        const QModelIndex title = model.index(0, 0);
        QCOMPARE(model.columnCount(), 4); // the hidden fields are the row's own, not columns
        QCOMPARE(title.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Żółta kartka, nieprzeczytana"));
        model.setUnread({0}, false);
        QCOMPARE(title.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Żółta kartka, przeczytana"));
        QVERIFY(!model.index(0, 1).data(Qt::AccessibleTextRole).isValid()); // the other columns read as shown
        QCOMPARE(title.data(Qt::DisplayRole).toString(), QStringLiteral("Żółta kartka"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("2024-05-17"));
        QCOMPARE(model.row(0).text(5), row.chGuid);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data publikacji:"));
    }

    // A row without a title says what the item's page says, on screen and to a screen reader;
    // the row's own title stays as stored.
    void untitledRowSaysSoAsThePageDoes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("unread");
        QTest::newRow("empty-read") << "" << false;
        QTest::newRow("empty-unread") << "" << true;
        QTest::newRow("white-space-only") << " \t\r\n " << false;
    }
    void untitledRowSaysSoAsThePageDoes()
    {
        QFETCH(QString, title);
        QFETCH(bool, unread);
        HeaderListModel model;
        model.setRows({rowTitled(title, unread), rowTitled(QStringLiteral(" Tytuł "))});
        const QModelIndex untitled = model.index(0, 0);
        QCOMPARE(untitled.data().toString(), QStringLiteral("(bez tytułu)"));
        QCOMPARE(untitled.data(Qt::AccessibleTextRole).toString(),
                 unread ? QStringLiteral("(bez tytułu), nieprzeczytana") : QStringLiteral("(bez tytułu), przeczytana"));
        QCOMPARE(model.row(0).title, title);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral(" Tytuł "));
    }

    // The list a channel shows sorts Polish, also under the C.UTF-8 locale the tests run in.
    void channelRowsSortPolish()
    {
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        List list({});
        QList<HeaderRow> rows;
        for (const QString& title : QStringList{"Zabrze", "Łódź", "Lublin", "Maków"})
            rows.append(rowTitled(title));
        list.headers.listRows(rows);
        QCOMPARE(list.shown(), (QStringList{"Lublin", "Łódź", "Maków", "Zabrze"}));
        list.headers.lvHeadersColumnClick(0); // the user's click on the caption reverses it
        QCOMPARE(list.shown(), (QStringList{"Zabrze", "Maków", "Łódź", "Lublin"}));
    }

    // A paper clip marks the rows whose item comes with a file; a screen reader hears it as
    // "Załącznik", in its column and with the title. The column sorts nothing.
    void enclosureIsShownAndHeard()
    {
        List list({});
        HeaderRow with = rowTitled(QStringLiteral("Odcinek"), true);
        with.enclosure = true;
        list.headers.listRows({with, rowTitled(QStringLiteral("Artykuł"))});
        const QAbstractItemModel* model = list.headers.model();
        new QAbstractItemModelTester(list.headers.model(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     list.headers.model());
        QCOMPARE(list.shown(), (QStringList{"Artykuł", "Odcinek"}));
        const int clip = HeaderListModel::EnclosureColumn;
        QCOMPARE(model->headerData(clip, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Załącznik"));
        QVERIFY(!model->headerData(clip, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());

        const QModelIndex withClip = model->index(1, clip);
        QVERIFY(!withClip.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(withClip.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Załącznik"));
        QCOMPARE(withClip.data(Qt::ToolTipRole).toString(), QStringLiteral("Załącznik"));
        QCOMPARE(withClip.data().toString(), QString());
        QCOMPARE(model->index(1, 0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Odcinek, nieprzeczytana, załącznik"));

        const QModelIndex without = model->index(0, clip);
        QVERIFY(without.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(without.data(Qt::AccessibleTextRole).toString(), QString());
        QCOMPARE(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Artykuł, przeczytana"));

        // A click on the clip's caption leaves the order and the sort arrows as they were; one on
        // the title's reverses the order, as ever.
        QHeaderView* header = list.view.header();
        header->setSectionsClickable(true); // as the reading pane has it
        list.view.resize(600, 200);
        list.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        const auto click = [header](int section) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                     header->height() / 2));
        };
        click(clip);
        click(clip);
        QCOMPARE(list.shown(), (QStringList{"Artykuł", "Odcinek"}));
        QCOMPARE(list.headers.sortColumn(), 0);
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(model->headerData(clip, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().cacheKey() ==
                images::icon(images::Enclosure).cacheKey());
        click(0);
        QCOMPARE(list.shown(), (QStringList{"Odcinek", "Artykuł"}));
    }

    // A hundred thousand archive records: the rows far down show their own records when scrolled
    // to, and only the pages looked at are fetched.
    void fetchedRowsShowTheirRecordsFarDown()
    {
        HeaderListModel model;
        new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest, &model);
        int fetched = 0;
        model.setFetchedRows(100000, [&fetched](const QList<int>& keys) {
            QList<HeaderRow> rows;
            for (int key : keys)
                rows.append(rowTitled(QStringLiteral("Rekord %1").arg(key)));
            fetched += static_cast<int>(keys.size());
            return rows;
        });
        QTreeView view;
        view.setModel(&model);
        view.resize(400, 300);
        view.scrollTo(model.index(99990, 0));
        QCOMPARE(model.index(99990, 0).data().toString(), QStringLiteral("Rekord 99990"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Rekord 0"));
        QVERIFY2(fetched <= 1024, qPrintable(QString::number(fetched)));

        model.removePositions({0, 1, 99998});
        QCOMPARE(model.rowCount(), 99997);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Rekord 2"));
        QCOMPARE(model.index(99996, 0).data().toString(), QStringLiteral("Rekord 99999"));
        QCOMPARE(model.index(50000, 0).data().toString(), QStringLiteral("Rekord 50002")); // fetched after
    }

    void selectionFollowsRows_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("removed"); // empty: the list is sorted by title instead
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("selectedAfter");
        QTest::addColumn<QString>("currentAfter");

        // Listed: delta, alfa, echo, charlie, bravo.
        // Rows in the order given stand unsorted: a click on the title column sorts them, reversed.
        QTest::newRow("sorting-moves-selection-and-focus-with-their-rows")
            << QList<int>{0, 4} << 4 << QList<int>{} << QStringList{"echo", "delta", "charlie", "bravo", "alfa"}
            << QStringList{"delta", "bravo"} << "bravo";
        QTest::newRow("removing-keeps-the-rest-selected-and-the-focus-mark")
            << QList<int>{0, 3} << 3 << QList<int>{1, 2} << QStringList{"delta", "charlie", "bravo"}
            << QStringList{"delta", "charlie"} << "charlie";
        QTest::newRow("removing-the-current-row-moves-the-mark-to-the-next-kept")
            << QList<int>{1, 2} << 1 << QList<int>{1, 2} << QStringList{"delta", "charlie", "bravo"} << QStringList{}
            << "charlie";
        QTest::newRow("removing-the-last-rows-leaves-no-mark")
            << QList<int>{3, 4} << 3 << QList<int>{3, 4} << QStringList{"delta", "alfa", "echo"} << QStringList{} << "";
    }

    void selectionFollowsRows()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, current);
        QFETCH(QList<int>, removed);
        List list({"delta", "alfa", "echo", "charlie", "bravo"});
        list.select(selected, current);
        int reported = 0;
        connect(&list.headers, &HeadersPresenter::selectionChanged, this, [&reported] { ++reported; });

        if (removed.isEmpty())
            list.headers.lvHeadersColumnClick(0);
        else
            list.headers.removeRows(removed);

        QTEST(list.shown(), "rows");
        QTEST(list.selected(), "selectedAfter");
        QTEST(list.current(), "currentAfter");
        QCOMPARE(reported, 0); // nothing is shown again for a row that moved or went
    }
};

QTEST_MAIN(TestHeaderListModel)
#include "tst_headerlistmodel.moc"
