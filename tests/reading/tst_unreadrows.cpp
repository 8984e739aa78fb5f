/*
 * The tests feed unreadRows() with rows written as short texts. Each case gives the rows present
 * now and the rows listed earlier; rowItemKeys() turns the earlier ones into keys, and a current
 * row is expected in the result if it is unread or matches a key. Titles are compared in sequence,
 * so the order of the current rows is checked as well.
 */
#include "UnreadRows.h"

#include <QTest>

namespace {

// "title|feed guid|link|u" (u unread, r read) as a row.
HeaderRow rowOf(const QString& text)
{
    // Fields left out at the end become empty strings, because value() does not fail past the end.
    // "B|g2||r" gives title B, guid g2, no link, read.
    const QStringList parts = text.split(QLatin1Char('|'));
    HeaderRow row;
    row.title = parts.value(0);
    row.feedGuid = parts.value(1);
    row.link = parts.value(2);
    row.unread = parts.value(3) == QLatin1String("u");
    return row;
}

QList<HeaderRow> rowsOf(const QStringList& texts)
{
    QList<HeaderRow> rows;
    for (const QString& text : texts)
        rows << rowOf(text);
    return rows;
}

} // namespace

class TestUnreadRows : public QObject
{
    Q_OBJECT

private slots:
    void unreadRowsAndKeptOnes_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("listedBefore"); // rows the list showed, as they were then
        QTest::addColumn<QStringList>("expected");     // titles

        const QStringList mixed{"A|g1||u", "B|g2||r", "C|g3||u", "D|g4||r"};
        QTest::newRow("nothing") << QStringList() << QStringList() << QStringList();
        QTest::newRow("read rows go, the order stays") << mixed << QStringList() << QStringList{"A", "C"};
        QTest::newRow("every row read") << QStringList{"B|g2||r", "D|g4||r"} << QStringList() << QStringList();
        // B is read now but was listed, so it stays. D is read and was not listed, so it goes.
        QTest::newRow("a row read while listed stays")
            << mixed << QStringList{"A|g1||u", "B|g2||u", "C|g3||u"} << QStringList{"A", "B", "C"};
        // The store's GUIDs and captions change with a synchronisation; the feed's guid does not.
        QTest::newRow("kept by feed guid, title changed")
            << QStringList{"Nowy tytuł|g2||r"} << QStringList{"B|g2||u"} << QStringList{"Nowy tytuł"};
        QTest::newRow("kept by link without a guid") << QStringList{"Nowy||http://127.0.0.1/b|r"}
                                                     << QStringList{"B||http://127.0.0.1/b|u"} << QStringList{"Nowy"};
        QTest::newRow("kept by title without guid and link")
            << QStringList{"B|||r", "E|||r"} << QStringList{"B|||u"} << QStringList{"B"};
        // The earlier B had only its title as key. These rows have a guid or a link, which is used
        // instead, so the equal title does not count.
        QTest::newRow("another item of the same title is not kept")
            << QStringList{"B|g9||r", "B||http://127.0.0.1/x|r"} << QStringList{"B|||u"} << QStringList();
        // The same address is a guid in one row and a link in the other. A key therefore has to
        // tell which field it came from.
        QTest::newRow("a guid that reads as another item's link is another item")
            << QStringList{"X|http://127.0.0.1/b||r"} << QStringList{"B||http://127.0.0.1/b|u"} << QStringList();
        QTest::newRow("an item gone from the store stays gone")
            << QStringList{"A|g1||u"} << QStringList{"A|g1||u", "B|g2||r"} << QStringList{"A"};
    }

    void unreadRowsAndKeptOnes()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, listedBefore);
        QFETCH(QStringList, expected);

        QStringList titles;
        for (const HeaderRow& row : unreadRows(rowsOf(rows), rowItemKeys(rowsOf(listedBefore))))
            titles << row.title;
        QCOMPARE(titles, expected);
    }
};

// No application object is created, as the code under test only works on plain values here.
QTEST_APPLESS_MAIN(TestUnreadRows)
#include "tst_unreadrows.moc"
