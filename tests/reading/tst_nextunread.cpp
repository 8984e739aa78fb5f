#include "NextUnread.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<ChannelUnread>)

class TestNextUnread : public QObject
{
    Q_OBJECT

private slots:
    void choosesRowThenChannelWrappingOnce_data()
    {
        QTest::addColumn<QList<bool>>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<ChannelUnread>>("channels");
        QTest::addColumn<QString>("onView");
        QTest::addColumn<QString>("expected"); // "row N", "channel G" or "none"

        const QList<ChannelUnread> tree{
            {QStringLiteral("A"), 2}, {QStringLiteral("B"), 0}, {QStringLiteral("C"), 1}, {QStringLiteral("D"), 0}};
        const QList<ChannelUnread> nothing{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}};
        QTest::newRow("next row below") << QList<bool>{false, true, false, true} << 1 << tree << "B"
                                        << "row 3";
        QTest::newRow("none selected takes the first") << QList<bool>{false, true} << -1 << tree << "B"
                                                       << "row 1";
        QTest::newRow("then the next channel") << QList<bool>{true, false} << 1 << tree << "B"
                                               << "channel C";
        QTest::newRow("past the end wraps to the first") << QList<bool>{false} << 0 << tree << "C"
                                                         << "channel A";
        QTest::newRow("the list answers for its own channel")
            << QList<bool>{false, false} << 0 << QList<ChannelUnread>{{"A", 0}, {"B", 5}} << "B"
            << "none";
        QTest::newRow("once round, a row above") << QList<bool>{true, false, false} << 2 << nothing << "A"
                                                 << "row 0";
        QTest::newRow("the current row is not next") << QList<bool>{true} << 0 << nothing << "A"
                                                     << "none";
        QTest::newRow("nothing unread anywhere") << QList<bool>{} << -1 << nothing << ""
                                                 << "none";
        QTest::newRow("no channel on view starts at the top") << QList<bool>{} << -1 << tree << ""
                                                              << "channel A";
        QTest::newRow("empty tree") << QList<bool>{false, true} << 1 << QList<ChannelUnread>{} << "A"
                                    << "none";
    }
    void choosesRowThenChannelWrappingOnce()
    {
        QFETCH(QList<bool>, rows);
        QFETCH(int, current);
        QFETCH(QList<ChannelUnread>, channels);
        QFETCH(QString, onView);
        QFETCH(QString, expected);
        const NextUnread next = chooseNextUnread(rows, current, channels, onView);
        QString got = QStringLiteral("none");
        if (next.kind == NextUnread::Kind::Row)
            got = QStringLiteral("row %1").arg(next.row);
        else if (next.kind == NextUnread::Kind::Channel)
            got = QStringLiteral("channel ") + next.guid;
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestNextUnread)
#include "tst_nextunread.moc"
