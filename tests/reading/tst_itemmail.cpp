#include "ItemMail.h"

#include <QTest>
#include <QUrlQuery>

// The mails handed to the user's mail program: the body's line rule, the address's encoding and
// the channel recommendation.
class TestItemMail : public QObject
{
    Q_OBJECT

private slots:
    void bodyLines_data();
    void bodyLines();
    void addressCarriesSubjectAndBody_data();
    void addressCarriesSubjectAndBody();
    void recommendation();
};

void TestItemMail::bodyLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");

    QTest::newRow("empty-stays-empty") << ""
                                       << "";
    QTest::newRow("one-line-gets-crlf") << "http://a/"
                                        << "http://a/\r\n";
    QTest::newRow("lf") << "a\nb"
                        << "a\r\nb\r\n";
    QTest::newRow("cr") << "a\rb"
                        << "a\r\nb\r\n";
    QTest::newRow("crlf-is-one-break") << "a\r\nb"
                                       << "a\r\nb\r\n";
    QTest::newRow("two-cr-make-an-empty-line") << "a\r\rb"
                                               << "a\r\n\r\nb\r\n";
    QTest::newRow("lf-cr-is-two-breaks") << "a\n\rb"
                                         << "a\r\n\r\nb\r\n";
    QTest::newRow("final-break-adds-no-line") << "a\n"
                                              << "a\r\n";
}

void TestItemMail::bodyLines()
{
    QFETCH(QString, text);
    QTEST(mailBodyLines(text), "body");
}

void TestItemMail::addressCarriesSubjectAndBody_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");

    QTest::newRow("polish-letters") << QString::fromUtf8("Zażółć gęślą jaźń") << "http://example.com/ż";
    QTest::newRow("delimiters-survive") << "A & B? #1 100% + 2=2"
                                        << "http://e.com/?a=1&b=2#frag";
    QTest::newRow("encoded-looking-text-stays-literal") << "%20%26"
                                                        << "%0D%0A";
    QTest::newRow("empty-link") << "Bez linku"
                                << "";
}

void TestItemMail::addressCarriesSubjectAndBody()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    const QUrl url = mailtoUrl({subject, body});
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QVERIFY(url.path().isEmpty()); // no recipient
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), mailBodyLines(body));
    QVERIFY(!url.toEncoded().contains(' '));
}

void TestItemMail::recommendation()
{
    const MailMessage mail =
        recommendChannelMail("Prasa", "http://example.com/rss.xml", "https://www.vellora.example/");
    QCOMPARE(mail.subject, QString::fromUtf8("Ciekawy kanał RSS: Prasa"));
    QCOMPARE(mailBodyLines(mail.body), QString::fromUtf8("http://example.com/rss.xml\r\n\r\nWysłano z program Feedlark "
                                                         "(https://www.vellora.example/)\r\n"));

    // A channel address with credentials in it (from before they moved into their own fields).
    const MailMessage withUser = recommendChannelMail("Prasa", "http://jan:tajne@example.com:8080/rss.xml?a=1", "");
    QVERIFY(!withUser.body.contains("jan"));
    QVERIFY(!withUser.body.contains("tajne"));
    QVERIFY(withUser.body.startsWith("http://example.com:8080/rss.xml?a=1\r\r"));
}

QTEST_GUILESS_MAIN(TestItemMail)
#include "tst_itemmail.moc"
