/*
 * These tests build small feed stores as XML text in a temporary directory and run the counting
 * and marking functions on them. Expected counts are checked twice where it matters: by the fast
 * count and by listedUnread(), which loads the same file as a document and counts the unread
 * header rows, so the two views cannot drift apart. The marking tests compare file content before
 * and after, then count again. The counter tests need a running event loop, because its answers
 * come as signals some time after count() returns.
 */
#include "ChannelDocument.h"
#include "HeaderRows.h"
#include "StoreMarks.h"
#include "UnreadCounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The items go in as raw XML among the channel's children, so a row can also place siblings there
// that are not items.
QByteArray rss(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss version=\"2.0\"><channel><title>K</title>\r\n" + items +
           "</channel></rss>\r\n";
}

// The title doubles as the GUID, so titles must differ where items have to be distinct. The unread
// element is passed whole, which lets a row leave it out or give it odd text.
QByteArray item(const QByteArray& title, const QByteArray& unreadElement)
{
    return "<item GUID=\"{" + title + "}\"><title>" + title + "</title>" + unreadElement + "</item>\r\n";
}

// Opening with WriteOnly empties an existing file first. The file is closed when the function
// returns, so the bytes are in place before the code under test opens the path.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened and an empty file both give an empty array, so a comparison means
// something only against content that is not empty.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the headers list shows as unread for the same store.
int listedUnread(const QString& path)
{
    ChannelDocument doc;
    doc.open(path);
    const FillResult fill = fillHeaderRows(doc, {}, {}, {});
    return static_cast<int>(
        std::count_if(fill.rows.begin(), fill.rows.end(), [](const HeaderRow& row) { return row.unread; }));
}

} // namespace

class TestUnreadCounts : public QObject
{
    Q_OBJECT

private slots:
    void countsAsTheListShows_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<int>("unread");
        QTest::newRow("mixed") << rss(item("a", "<unread>1</unread>") + item("b", "<unread>0</unread>") +
                                      item("c", "<unread>1</unread>"))
                               << 2;
        // An item without the element counts as read, so only b is counted.
        QTest::newRow("no unread child is read") << rss(item("a", "") + item("b", "<unread>1</unread>")) << 1;
        // The element's text is neither trimmed nor taken as a number or flag: " 1" and "2" both
        // leave the item read.
        QTest::newRow("only exactly 1") << rss(item("a", "<unread> 1</unread>") + item("b", "<unread>2</unread>")) << 0;
        // The textInput between the items has an unread element of its own. Counting by element
        // name alone would give 3 instead of 2.
        QTest::newRow("other siblings are not items")
            << rss(item("a", "<unread>1</unread>") + "<textInput><unread>1</unread></textInput>" +
                   item("b", "<unread>1</unread>"))
            << 2;
        // In RDF the items stand beside the channel under the root, not inside it, and carry a
        // namespace. Both still have to be found.
        QTest::newRow("rdf") << QByteArray("<?xml version=\"1.0\"?><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/"
                                           "22-rdf-syntax-ns#\" xmlns=\"http://purl.org/rss/1.0/\"><channel/>" +
                                           item("a", "<unread>1</unread>") + item("b", "<unread>1</unread>") +
                                           "</rdf:RDF>")
                             << 2;
        QTest::newRow("no items") << rss("") << 0;
    }
    void countsAsTheListShows()
    {
        QFETCH(QByteArray, store);
        QFETCH(int, unread);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.xml"));
        QVERIFY(write(path, store));
        // Comparing with a filled optional keeps "no items", which is 0, apart from "no feed",
        // which is std::nullopt.
        QCOMPARE(countStoreUnread(path), std::optional<int>(unread));
        QCOMPARE(listedUnread(path), unread);
    }

    void noCountWithoutAFeed_data()
    {
        QTest::addColumn<QByteArray>("store");
        // The empty array stands for a file that is not there: the test skips writing it.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not xml") << QByteArray("<rss><channel><item>");
        // This is well-formed XML, but the item hangs directly under rss. The answer must be no
        // count at all, neither 1 nor 0.
        QTest::newRow("rss without channel")
            << QByteArray("<rss version=\"2.0\"><item><unread>1</unread></item></rss>");
    }
    void noCountWithoutAFeed()
    {
        QFETCH(QByteArray, store);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.xml"));
        if (!store.isEmpty())
            QVERIFY(write(path, store));
        QCOMPARE(countStoreUnread(path), std::nullopt);
        if (!store.isEmpty())
            QCOMPARE(read(path), store); // counting never writes
    }

    void counterAnswersEveryStoreWithItsTicket()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.xml"));
        const QString b = dir.filePath(QStringLiteral("b.xml"));
        QVERIFY(write(a, rss(item("x", "<unread>1</unread>") + item("y", "<unread>1</unread>"))));
        QVERIFY(write(b, rss(item("x", "<unread>0</unread>"))));
        UnreadCounter counter;
        QSignalSpy counted(&counter, &UnreadCounter::counted);
        counter.count({{QStringLiteral("A"), a, 7}, {QStringLiteral("B"), b, 8}});
        // A second batch is queued without waiting for the first, and must not replace it.
        counter.count({{QStringLiteral("C"), dir.filePath(QStringLiteral("none.xml")), 9}});
        QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 3, 10000);
        // Answers come in the order asked, across both batches, each with the ticket of its own
        // request. C has no file, yet it is answered too, with 0, so a caller never waits in vain.
        const QList<QVariantList> expected{{QStringLiteral("A"), 2, quint64(7)},
                                           {QStringLiteral("B"), 0, quint64(8)},
                                           {QStringLiteral("C"), 0, quint64(9)}};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(counted.at(i), expected.at(i));
    }

    void counterEndsWithWorkQueued()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.xml"));
        QVERIFY(write(a, rss(item("x", "<unread>1</unread>"))));
        auto counter = std::make_unique<UnreadCounter>();
        // So many requests make it likely that work is still waiting when the counter is
        // destroyed.
        QList<UnreadCounter::Store> many(500, UnreadCounter::Store{QStringLiteral("A"), a, 1});
        counter->count(many);
        counter.reset(); // joins its thread; no answer reaches a dead object
        // Anything still posted to this thread is delivered here, so a stray answer would show up
        // inside this test.
        QCoreApplication::processEvents();
    }

    void markStoreReadWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<int>("marked");
        QTest::newRow("two unread") << rss(item("a", "<unread>1</unread>") + item("b", "<unread>0</unread>") +
                                           item("c", "<unread>1</unread>"))
                                    << 2;
        // Item b has no unread element and must not be given one, since the file has to stay the
        // same byte for byte.
        QTest::newRow("all read") << rss(item("a", "<unread>0</unread>") + item("b", "")) << 0;
    }
    void markStoreReadWritesOnlyWhatChanged()
    {
        QFETCH(QByteArray, store);
        QFETCH(int, marked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.xml"));
        QVERIFY(write(path, store));
        const StoreMarkResult result = markStoreRead(path);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.marked, marked);
        // In the "two unread" row one item was already read, so 1 + 2 = 3 zero elements are
        // expected afterwards.
        if (marked == 0)
            QCOMPARE(read(path), store);
        else
            QCOMPARE(read(path).count("<unread>0</unread>"), store.count("<unread>0</unread>") + marked);
        // Written through a temporary file beside it, which is gone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("store.xml")});
        QCOMPARE(countStoreUnread(path), std::optional<int>(0));
        QCOMPARE(listedUnread(path), 0);
    }

    void markStoresReadAnswersInOrder()
    {
        QTemporaryDir dir;
        QStringList paths;
        QList<int> expected;
        // Store i holds i unread items, so every result is different and a swapped pair would be
        // noticed. Store 5 is cut off and must fail without stopping the others; -1 stands for
        // that failure.
        for (int i = 0; i < 12; ++i) {
            paths << dir.filePath(QStringLiteral("s%1.xml").arg(i));
            QByteArray items;
            for (int j = 0; j < i; ++j)
                items += item("t" + QByteArray::number(j), "<unread>1</unread>");
            QVERIFY(write(paths.last(), i == 5 ? QByteArray("<rss") : rss(items)));
            expected << (i == 5 ? -1 : i);
        }
        // A missing store is a success with nothing marked, not an error.
        paths << dir.filePath(QStringLiteral("missing.xml"));
        expected << 0;
        const QList<StoreMarkResult> results = markStoresRead(paths, 4);
        QCOMPARE(results.size(), paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            QCOMPARE(results[i].ok ? results[i].marked : -1, expected[i]);
            if (expected[i] > 0)
                QCOMPARE(countStoreUnread(paths[i]), std::optional<int>(0));
        }
    }

    void markStoreReadLeavesABrokenStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.xml"));
        // The unread element itself is complete; only the closing tags are lacking. Marking must
        // still fail and leave the bytes alone.
        const QByteArray broken = "<rss version=\"2.0\"><channel><item><unread>1</unread>";
        QVERIFY(write(path, broken));
        const StoreMarkResult result = markStoreRead(path);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(read(path), broken);
        // Success here must not come from creating the file, which the next line checks.
        QVERIFY(markStoreRead(dir.filePath(QStringLiteral("missing.xml"))).ok);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing.xml"))));
    }
};

QTEST_GUILESS_MAIN(TestUnreadCounts)
#include "tst_unreadcounts.moc"
