#include "FeedAddress.h"
#include "RecordLimits.h"

#include <QtTest>

// What comes into a channel record from outside: addresses as browsers and files write them,
// passwords written into addresses, and texts longer than a record keeps.
class TstRecordInput : public QObject
{
    Q_OBJECT
private slots:
    void fromFeedScheme_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("feed:// is http") << "feed://example.com/rss.xml"
                                         << "http://example.com/rss.xml";
        QTest::newRow("feed:https: is https") << "feed:https://example.com/rss?a=1&b=2"
                                              << "https://example.com/rss?a=1&b=2";
        QTest::newRow("feed:http: is http") << "feed:http://example.com/rss"
                                            << "http://example.com/rss";
        QTest::newRow("the scheme in any case") << "FEED:HTTPS://example.com/rss"
                                                << "HTTPS://example.com/rss";
        QTest::newRow("surrounding white space") << "  feed://example.com/rss\t"
                                                 << "http://example.com/rss";
        QTest::newRow("http stays") << "http://example.com/feed://x"
                                    << "http://example.com/feed://x";
        QTest::newRow("feed: with another scheme stays") << "feed:ftp://example.com/rss"
                                                         << "feed:ftp://example.com/rss";
        QTest::newRow("feed without a colon stays") << "feedexample.com/rss"
                                                    << "feedexample.com/rss";
    }

    void fromFeedScheme()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(feedaddress::fromFeedScheme(address), expected);
    }

    void takeCredentials_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("found");
        QTest::newRow("user and password") << "http://user:pw@example.com/feed"
                                           << "http://example.com/feed"
                                           << "user"
                                           << "pw" << true;
        QTest::newRow("percent-encoded, with port, query and fragment")
            << "https://jan%40firma:ta%3Ajne%20%C5%82@example.com:8443/f?a=1&b=@x#c@d"
            << "https://example.com:8443/f?a=1&b=@x#c@d"
            << "jan@firma"
            << "ta:jne ł" << true;
        QTest::newRow("an at sign in the password as typed") << "http://u:p@ss@example.com/"
                                                             << "http://example.com/"
                                                             << "u"
                                                             << "p@ss" << true;
        QTest::newRow("an empty password is still one") << "http://u:@example.com/"
                                                        << "http://example.com/"
                                                        << "u" << QString() << true;
        QTest::newRow("a user name alone stays") << "http://user@example.com/feed"
                                                 << "http://user@example.com/feed" << QString() << QString() << false;
        QTest::newRow("an at sign in the path only") << "http://example.com/a:b@c"
                                                     << "http://example.com/a:b@c" << QString() << QString() << false;
        QTest::newRow("an at sign in the query only")
            << "http://example.com?x=a:b@c"
            << "http://example.com?x=a:b@c" << QString() << QString() << false;
        QTest::newRow("no scheme") << "user:pw@example.com/feed"
                                   << "user:pw@example.com/feed" << QString() << QString() << false;
    }

    void takeCredentials()
    {
        QFETCH(QString, address);
        QFETCH(QString, clean);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, found);
        const feedaddress::Credentials result = feedaddress::takeCredentials(address);
        QCOMPARE(result.address, clean);
        QCOMPARE(result.userName, user);
        QCOMPARE(result.password, password);
        QCOMPARE(result.found, found);
        QCOMPARE(feedaddress::withoutPassword(address), clean);
    }

    void withoutUserInfo()
    {
        QCOMPARE(feedaddress::withoutUserInfo(QStringLiteral("http://user@example.com/f")),
                 QStringLiteral("http://example.com/f"));
        QCOMPARE(feedaddress::withoutUserInfo(QStringLiteral("http://u:p@example.com/f")),
                 QStringLiteral("http://example.com/f"));
        QCOMPARE(feedaddress::withoutUserInfo(QStringLiteral("http://example.com/a@b")),
                 QStringLiteral("http://example.com/a@b"));
    }

    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short enough") << "abc" << 3 << "abc";
        QTest::newRow("cut") << "abcdef" << 4 << "abcd";
        // U+1F600 is two UTF-16 units: half of it would be a character no file can carry.
        QTest::newRow("never half a surrogate pair") << QStringLiteral("ab\U0001F600c") << 3 << "ab";
        QTest::newRow("a whole pair fits") << QStringLiteral("ab\U0001F600c") << 4 << QStringLiteral("ab\U0001F600");
    }

    void cut()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(recordlimits::cut(text, max), expected);
    }

    void boundFeedTexts()
    {
        QString name(9000000, u'>');
        TtvChannel record;
        record.description = QString(9000000, u'>');
        record.copyright = QString(5000, u'c');
        record.link = QStringLiteral("http://example.com/") + QString(recordlimits::MaxAddress, u'a');
        record.image = QStringLiteral("http://example.com/") + QString(recordlimits::MaxAddress, u'i');
        record.url = QStringLiteral("http://example.com/feed");
        recordlimits::boundFeedTexts(name, record);
        QCOMPARE(name.size(), recordlimits::MaxName);
        QCOMPARE(record.description.size(), recordlimits::MaxDescription);
        QCOMPARE(record.copyright.size(), recordlimits::MaxCopyright);
        QCOMPARE(record.link, QString());
        QCOMPARE(record.image, QStringLiteral("archive.jpg"));
        QCOMPARE(record.url, QStringLiteral("http://example.com/feed"));
    }
};

QTEST_GUILESS_MAIN(TstRecordInput)
#include "tst_recordinput.moc"
