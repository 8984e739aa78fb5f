/*
 * Checks discoverFeeds and looksLikeHtml against tables of small inputs. A page is passed with one
 * fixed address, and the result must equal the expected list in content and order, which covers
 * link resolution, filtering and removal of duplicates. The HTML check works on a body alone and
 * must tell web pages from feed XML.
 */
#include "FeedDiscovery.h"

#include <QTest>

using Feeds = QList<DiscoveredFeed>;

class TestFeedDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void discover_data();
    void discover();
    void looksLikeHtml_data();
    void looksLikeHtml();
};

void TestFeedDiscovery::discover_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<Feeds>("feeds");

    // Against the page address, feed.xml becomes /blog/feed.xml while /atom starts at the host
    // root. The double space in the first title is expected back as one.
    QTest::newRow("relative links, RSS and Atom, in document order")
        << QByteArray("<!DOCTYPE html><html><head><title>Blog</title>"
                      "<link rel=\"stylesheet\" href=\"style.css\">"
                      "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Wpisy  (RSS)\" href=\"feed.xml\">"
                      "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Wpisy (Atom)\" href=\"/atom\">"
                      "</head><body><p>x</p></body></html>")
        << Feeds{{QUrl("http://www.example.com/blog/feed.xml"), "Wpisy (RSS)", "application/rss+xml"},
                 {QUrl("http://www.example.com/atom"), "Wpisy (Atom)", "application/atom+xml"}};
    // The base element replaces the page address, so rdf resolves to the very address the second
    // link spells out, and one entry is left. The type is expected in lower case.
    QTest::newRow("base href, upper-case tags, rel with other tokens, one address once")
        << QByteArray("<HTML><HEAD><BASE HREF=\"https://cdn.example.org/site/\">"
                      "<LINK REL=\"Alternate Home\" TYPE=\"Application/RDF+XML\" HREF=\"rdf\">"
                      "<link rel=\"alternate\" type=\"application/rdf+xml\" href=\"https://cdn.example.org/site/rdf\">"
                      "</HEAD></HTML>")
        << Feeds{{QUrl("https://cdn.example.org/site/rdf"), QString(), "application/rdf+xml"}};
    // These links fail for different reasons: a type that is no feed, a javascript or file scheme,
    // no href, a place in the body, or being mere script text.
    QTest::newRow("no feed, other schemes and links in the body are not taken")
        << QByteArray("<html><head><link rel=\"alternate\" type=\"text/html\" href=\"/en\">"
                      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"javascript:alert(1)\">"
                      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"file:///etc/passwd\">"
                      "<link rel=\"alternate\" type=\"application/rss+xml\">"
                      "</head><body><link rel=\"alternate\" type=\"application/rss+xml\" href=\"/late\">"
                      "<script>document.write('<link rel=alternate type=application/rss+xml href=/js>')</script>"
                      "</body></html>")
        << Feeds{};
    // An address starting with two slashes takes its scheme from the page, here http.
    QTest::newRow("head without its tags, a protocol-relative address")
        << QByteArray("<title>T</title><link rel=alternate type=\"application/atom+xml\" href=\"//other.example/a\">")
        << Feeds{{QUrl("http://other.example/a"), QString(), "application/atom+xml"}};
    QTest::newRow("not html at all") << QByteArray("\x01\x02 plain") << Feeds{};
}

void TestFeedDiscovery::discover()
{
    QFETCH(QByteArray, page);
    QFETCH(Feeds, feeds);
    const Feeds found = discoverFeeds(page, QUrl("http://www.example.com/blog/index.html"));
    // Printed first because a failing QCOMPARE leaves the function.
    if (found != feeds) {
        for (const DiscoveredFeed& feed : found)
            qWarning() << feed.url << feed.title << feed.type;
    }
    QCOMPARE(found, feeds);
}

void TestFeedDiscovery::looksLikeHtml_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("html");
    QTest::newRow("doctype") << QByteArray("\n<!DOCTYPE HTML>\n<html lang=pl>") << true;
    QTest::newRow("html element after a comment") << QByteArray("<!-- x --><html>") << true;
    QTest::newRow("rss") << QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>") << false;
    QTest::newRow("atom") << QByteArray("<feed xmlns=\"http://www.w3.org/2005/Atom\"/>") << false;
}

void TestFeedDiscovery::looksLikeHtml()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, html);
    // The leading :: is needed: inside the class, the slot of the same name hides the free
    // function.
    QCOMPARE(::looksLikeHtml(body), html);
}

QTEST_GUILESS_MAIN(TestFeedDiscovery)
#include "tst_feeddiscovery.moc"
