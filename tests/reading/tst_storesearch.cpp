#include "ChannelDocument.h"
#include "HeaderRows.h"
#include "StoreSearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray kNews =
    "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
    "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>Wiadomości</title>\r\n"
    "<item GUID=\"{N1}\"><title>\xA3\xF3"
    "d\x9F: nowy tramwaj</title><description>Miasto kupi \xBF\xF3\xB3te wagony"
    "</description><pubDate>2024-05-01</pubDate><dc:creator>Anna \x8C"
    "wi\xEA"
    "cka</dc:creator>"
    "<guid>n1</guid><unread>1</unread></item>\r\n"
    "<item GUID=\"{N2}\"><title>Pogoda</title><description>Deszcz nad \xA3odzi\xB9</description>"
    "<unread>0</unread></item>\r\n"
    "</channel></rss>\r\n";

const QByteArray kSport =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss version=\"2.0\"><channel><title>Sport</title>\r\n"
    "<item GUID=\"{S1}\"><title>ŁKS wygrywa w Łodzi</title><description>Mecz</description>"
    "<link>http://127.0.0.1/s1</link><unread>1</unread></item>\r\n"
    "<textinput/>\r\n"
    "<item GUID=\"{S2}\"><title>Żużel</title><description>Bez opisu</description>"
    "<author>z@example.com (Jan Żużlowiec)</author><unread>1</unread></item>\r\n"
    "</channel></rss>\r\n";

} // namespace

class TestStoreSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<SearchedStore> m_stores;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_stores = {{QStringLiteral("{A}"), QStringLiteral("Wiadomości"), m_dir.filePath(QStringLiteral("a.xml"))},
                    {QStringLiteral("{B}"), QStringLiteral("Sport"), m_dir.filePath(QStringLiteral("b.xml"))},
                    {QStringLiteral("{C}"), QStringLiteral("Bez pliku"), m_dir.filePath(QStringLiteral("c.xml"))}};
        QVERIFY(write(m_stores[0].storePath, kNews));
        QVERIFY(write(m_stores[1].storePath, kSport));
    }

    void findsInEveryStoreWithoutRegardToCase_data()
    {
        QTest::addColumn<SearchField>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hits"); // channel name / item GUID
        QTest::newRow("capitals find small letters")
            << SearchField::Title << QStringLiteral("ŁÓDŹ") << QStringList{QStringLiteral("Wiadomości/{N1}")};
        QTest::newRow("small letters find capitals")
            << SearchField::Title << QStringLiteral("łks") << QStringList{QStringLiteral("Sport/{S1}")};
        QTest::newRow("across channels") << SearchField::Description << QStringLiteral("ŁODZI")
                                         << QStringList{QStringLiteral("Wiadomości/{N2}")};
        QTest::newRow("title is not description")
            << SearchField::Description << QStringLiteral("żużel") << QStringList{};
        QTest::newRow("description of both")
            << SearchField::Description << QStringLiteral("E")
            << QStringList{QStringLiteral("Wiadomości/{N1}"), QStringLiteral("Wiadomości/{N2}"),
                           QStringLiteral("Sport/{S1}"), QStringLiteral("Sport/{S2}")};
        QTest::newRow("author as listed")
            << SearchField::Author << QStringLiteral("ŚWIĘCKA") << QStringList{QStringLiteral("Wiadomości/{N1}")};
        QTest::newRow("rss author by the name the list shows")
            << SearchField::Author << QStringLiteral("jan ż") << QStringList{QStringLiteral("Sport/{S2}")};
        QTest::newRow("nothing") << SearchField::Title << QStringLiteral("xyz") << QStringList{};
        QTest::newRow("empty text") << SearchField::Title << QString() << QStringList{};
    }
    void findsInEveryStoreWithoutRegardToCase()
    {
        QFETCH(SearchField, field);
        QFETCH(QString, text);
        QFETCH(QStringList, hits);
        QStringList found;
        for (const HeaderRow& row : searchStores(m_stores, field, text))
            found << row.channelName + QLatin1Char('/') + row.guid;
        QCOMPARE(found, hits);
        QFile file(m_stores[0].storePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kNews); // a search writes nothing
    }

    // A hit is the row the channel's list shows for the item, so opening it finds that row.
    void hitsAreTheListsRows()
    {
        for (const SearchedStore& store : m_stores.first(2)) {
            const QList<HeaderRow> hits = searchStores({store}, SearchField::Description, QStringLiteral("e"));
            ChannelDocument doc;
            QVERIFY(doc.open(store.storePath));
            const FillResult fill = fillHeaderRows(doc, {}, store.chGuid, store.channelName);
            QCOMPARE(hits.size(), fill.rows.size());
            for (int i = 0; i < hits.size(); ++i) {
                const HeaderRow& hit = hits[i];
                const HeaderRow& row = fill.rows[i];
                for (int column = 0; column < HeaderRow::ColumnCount; ++column)
                    QCOMPARE(hit.text(column), row.text(column));
                QCOMPARE(hit.unread, row.unread);
                QCOMPARE(hit.feedGuid, row.feedGuid);
                QCOMPARE(hit.link, row.link);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStoreSearch)
#include "tst_storesearch.moc"
