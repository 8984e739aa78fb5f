/*
 * Checks how header rows are sorted: stably, ignoring case, with Polish letters in their places,
 * and with the same result in pieces as in one go. It also checks which sort order follows a click
 * on a column and which image a column header gets. Rows are built by row(), sorted in place and
 * read back through titles(), so an expected order is a plain list of titles. All tests but the C
 * locale one take their cases from a table.
 */
#include "HeaderRows.h"
#include "HeaderSort.h"

#include <QTest>

#include <algorithm>

namespace {

// Each row gets the same author, and rows built from a title alone differ in nothing else, which
// compare() counts on for its column 2 check.
HeaderRow row(const QString& title, const QString& date = QString(), int id = 0)
{
    HeaderRow result;
    result.title = title;
    result.date = date;
    result.author = QStringLiteral("b.d.");
    result.id = id;
    return result;
}

QStringList titles(const QList<HeaderRow>& rows)
{
    QStringList result;
    for (const HeaderRow& r : rows)
        result << r.title;
    return result;
}

QCollator polish()
{
    return headerCollator(QLocale(QLocale::Polish, QLocale::Poland));
}

} // namespace

class TestHeaderSort : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test treats a slot ending in _data as the table of the test named before the suffix.
    // Rename the two together, or the test loses its rows.
    void sort_data();
    void sort();
    void sortInTheCLocaleIgnoresCase();
    void listSortsPolishWhateverTheSystemLocale_data();
    void listSortsPolishWhateverTheSystemLocale();
    void sortLettingTheWindowRunGivesTheSameOrder_data();
    void sortLettingTheWindowRunGivesTheSameOrder();
    void compare_data();
    void compare();
    void nextSort_data();
    void nextSort();
    void headerImage_data();
    void headerImage();
};

void TestHeaderSort::sort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected"); // titles after sorting

    // Added in this order: Maków, Łódź, lublin, Zabrze, Lublin.
    QTest::newRow("title-ascending-polish-l-stroke-between-lublin-and-makow")
        << 0 << false << QStringList{"lublin", "Lublin", "Łódź", "Maków", "Zabrze"};
    // This is not the ascending list read backwards: lublin and Lublin compare equal and lublin
    // was added first, so it stays first in both directions. Sorting ascending and then reversing
    // would fail here.
    QTest::newRow("title-descending-keeps-equal-rows-in-order")
        << 0 << true << QStringList{"Zabrze", "Maków", "Łódź", "lublin", "Lublin"};
    // Digits come before letters, so the two rows dated "b.d." follow 2024-03-01 when ascending
    // and lead when descending, in the order added both times.
    QTest::newRow("date-ascending-as-text") << 1 << false << QStringList{"Zabrze", "Łódź", "Maków", "lublin", "Lublin"};
    QTest::newRow("date-descending-as-text") << 1 << true << QStringList{"lublin", "Lublin", "Maków", "Łódź", "Zabrze"};
    // The ids 2, 9, 1, 10 and 90 are compared as strings, giving 1, 10, 2, 9, 90; numbers would
    // give 1, 2, 9, 10, 90.
    QTest::newRow("id-compares-as-text-10-before-2")
        << 3 << false << QStringList{"lublin", "Zabrze", "Maków", "Łódź", "Lublin"};
    QTest::newRow("column-outside-0-7-keeps-the-order")
        << 12 << false << QStringList{"Maków", "Łódź", "lublin", "Zabrze", "Lublin"};
    // Descending is set, yet the rows are not reversed: without a valid column the direction has
    // no effect.
    QTest::newRow("negative-column-keeps-the-order")
        << -1 << true << QStringList{"Maków", "Łódź", "lublin", "Zabrze", "Lublin"};
}

void TestHeaderSort::sort()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);

    QList<HeaderRow> rows = {row(QStringLiteral("Maków"), QStringLiteral("2024-03-01"), 2),
                             row(QStringLiteral("Łódź"), QStringLiteral("2024-02-28"), 9),
                             row(QStringLiteral("lublin"), QStringLiteral("b.d."), 1),
                             row(QStringLiteral("Zabrze"), QStringLiteral("2023-12-31"), 10),
                             row(QStringLiteral("Lublin"), QStringLiteral("b.d."), 90)};
    sortHeaderRows(rows, SortOrder{column, descending}, polish());
    QCOMPARE(titles(rows), expected);
}

// Where no locale is set the collator is the C locale's, whose sort keys know no case setting.
void TestHeaderSort::sortInTheCLocaleIgnoresCase()
{
    QList<HeaderRow> rows = {row(QStringLiteral("Maków"), QString(), 1), row(QStringLiteral("lublin"), QString(), 2),
                             row(QStringLiteral("Zabrze"), QString(), 3), row(QStringLiteral("Lublin"), QString(), 4),
                             row(QStringLiteral("alfa"), QString(), 5)};
    sortHeaderRows(rows, SortOrder{0, false}, headerCollator(QLocale::c()));
    QCOMPARE(titles(rows), (QStringList{"alfa", "lublin", "Lublin", "Maków", "Zabrze"}));
}

// The program speaks Polish: its list sorts Polish under any system locale; the tests run under
// C.UTF-8, whose code point order puts "Ł" after "Z".
void TestHeaderSort::listSortsPolishWhateverTheSystemLocale_data()
{
    QTest::addColumn<bool>("descending");
    QTest::newRow("ascending") << false;
    QTest::newRow("descending") << true;
}

void TestHeaderSort::listSortsPolishWhateverTheSystemLocale()
{
    QFETCH(bool, descending);
    // A precondition of the test: under a Polish system locale the order would come out right even
    // if headerCollator() followed the system, and the test would prove nothing.
    QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    QList<HeaderRow> rows = {row(QStringLiteral("Zabrze")),  row(QStringLiteral("łódź nocą")),
                             row(QStringLiteral("Lublin")),  row(QStringLiteral("Żywiec")),
                             row(QStringLiteral("Źródło")),  row(QStringLiteral("Maków")),
                             row(QStringLiteral("Ćmielów")), row(QStringLiteral("Czersk"))};
    sortHeaderRows(rows, SortOrder{0, descending}, headerCollator());
    QStringList polish{"Czersk", "Ćmielów", "Lublin", "łódź nocą", "Maków", "Zabrze", "Źródło", "Żywiec"};
    // Reversing gives the right answer only while no two of these titles compare equal; an equal
    // pair would have to keep its order.
    if (descending)
        std::reverse(polish.begin(), polish.end());
    QCOMPARE(titles(rows), polish);
}

// A big list is sorted while the window runs between pieces: the order is the one of a sort in
// one go, equal rows included.
// Sorted in pieces (runs, then merges), the rows come out as one sort gives them, equal ones
// included: a list of one run, of a run and one row more, of many runs and a short last one.
void TestHeaderSort::sortLettingTheWindowRunGivesTheSameOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::newRow("one-run") << 1000 << 0 << true;
    // One row more than the run length of 1024 leaves a second run of a single row; 5000 rows make
    // four full runs and a last one of 904.
    QTest::newRow("a-run-and-one-row") << 1025 << 0 << false;
    QTest::newRow("many-runs-short-last") << 5000 << 0 << true;
    QTest::newRow("many-runs-by-date-mostly-equal") << 5000 << 1 << false;
}

void TestHeaderSort::sortLettingTheWindowRunGivesTheSameOrder()
{
    QFETCH(int, count);
    QFETCH(int, column);
    QFETCH(bool, descending);
    QList<HeaderRow> rows;
    const QStringList names{QStringLiteral("Łódź"), QStringLiteral("lublin"), QStringLiteral("Maków"),
                            QStringLiteral("Lublin"), QStringLiteral("Zabrze")};
    for (int i = 0; i < count; ++i) {
        // Five names and thirteen suffixes repeat after 65 rows, so many titles are equal, and
        // lublin3 equals Lublin3 too. Dates take two values, "b.d." on rows 0, 3, 6 and so on. The
        // id is the row's place before sorting; being unique, it shows equal rows that changed
        // places, which titles and dates cannot.
        rows.append(row(names.at((i * 7) % names.size()) + QString::number(i % 13),
                        i % 3 ? QStringLiteral("2024-05-17") : QStringLiteral("b.d."), i));
    }
    QList<HeaderRow> inOneGo = rows;
    sortHeaderRows(inOneGo, SortOrder{column, descending}, polish());
    int turns = 0;
    sortHeaderRows(rows, SortOrder{column, descending}, polish(), [&turns] { ++turns; });
    // With integer division, 1000 rows need at least 3 turns, 1025 need 4 and 5000 need 7. It is a
    // lower bound, so smaller pieces pass, but a sort that never calls back fails.
    QVERIFY(turns >= count / 1024 + 3);
    QCOMPARE(titles(rows), titles(inOneGo));
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).id, inOneGo.at(i).id);
}

void TestHeaderSort::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The result expected when ascending; the test negates it for descending, which leaves 0 as it
    // is.
    QTest::addColumn<int>("ascending");

    QTest::newRow("case-is-ignored") << "ŻÓŁW"
                                     << "żółw" << 0;
    QTest::newRow("smaller-gives-minus-one") << "Lublin"
                                             << "Łódź" << -1;
    QTest::newRow("greater-gives-one") << "Zabrze"
                                       << "Łódź" << 1;
    QTest::newRow("s-acute-after-s") << "Śląsk"
                                     << "Sopot" << 1;
}

void TestHeaderSort::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, ascending);

    const QCollator collator = polish();
    QCOMPARE(compareHeaderRows(row(a), row(b), 0, false, collator), ascending);
    QCOMPARE(compareHeaderRows(row(a), row(b), 0, true, collator), -ascending);
    // The caption is column 0 only; the sub-items are equal here.
    QCOMPARE(compareHeaderRows(row(a), row(b), 2, false, collator), 0);
}

void TestHeaderSort::nextSort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("newColumn");
    QTest::addColumn<bool>("newDescending");

    QTest::newRow("click-on-sort-column-reverses") << 0 << false << 0 << 0 << true;
    QTest::newRow("second-click-reverses-back") << 0 << true << 0 << 0 << false;
    // Another column takes over the sort but not a fresh direction: from column 2 descending, a
    // click on 1 gives 1 descending.
    QTest::newRow("other-column-keeps-ascending") << 0 << false << 1 << 1 << false;
    QTest::newRow("other-column-keeps-descending") << 2 << true << 1 << 1 << true;
}

void TestHeaderSort::nextSort()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(int, clicked);
    QFETCH(int, newColumn);
    QFETCH(bool, newDescending);

    // The leading :: is needed, since inside the class a plain nextSort finds the test slot, which
    // takes no arguments. The parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    QCOMPARE(::nextSort(SortOrder{column, descending}, clicked), (SortOrder{newColumn, newDescending}));
}

void TestHeaderSort::headerImage_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("image");

    QTest::newRow("descending-sort-column-image-5") << 1 << 1 << true << 5;
    QTest::newRow("ascending-sort-column-image-6") << 0 << 0 << false << 6;
    QTest::newRow("other-column-no-image") << 2 << 1 << true << -1;
    QTest::newRow("sort-column-outside-0-7-no-image") << 9 << 9 << false << -1;
}

void TestHeaderSort::headerImage()
{
    QFETCH(int, column);
    QFETCH(int, sortColumn);
    QFETCH(bool, descending);
    QFETCH(int, image);

    QCOMPARE(sortHeaderImage(column, SortOrder{sortColumn, descending}), image);
}

QTEST_GUILESS_MAIN(TestHeaderSort)
#include "tst_headersort.moc"
