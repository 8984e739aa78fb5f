/*
 * Checks the decisions made about addresses around the page view: adding portal credentials to a
 * link, enabling Back and Forward, showing a link as status text, building the address of an
 * item's page, and letting a request load a local file. Most checks come as a pair: the _data
 * function fills a table of named rows, and Qt Test runs the function of the same name once for
 * each row, fetching the columns by the names declared there. The rows share no state. Only
 * localFiles needs real files, since links and missing files are part of what it checks, so it
 * builds a new folder tree for each row.
 */
#include "ContentUrls.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

class TestContentUrls : public QObject
{
    Q_OBJECT

private slots:
    void portalCredentials_data();
    void portalCredentials();
    void credentialsCannotAddParameters();
    void backForward_data();
    void backForward();
    void statusText_data();
    void statusText();
    void itemPage();
    void ownItemPage_data();
    void ownItemPage();
    void localFiles_data();
    void localFiles();
};

void TestContentUrls::portalCredentials_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("portal");
    QTest::addColumn<QString>("expected"); // empty: followed unchanged

    // The portal has a scheme and the path /news/, yet the rows below expect credentials for https
    // and for paths outside /news/. Only the host has to match, whole and without regard to case.
    const QString portal = QStringLiteral("http://portal.example.com/news/");
    QTest::newRow("without-query-gets-question-mark") << "http://portal.example.com/a.html" << portal
                                                      << "http://portal.example.com/a.html?UserName=jan&Password=tajne";
    QTest::newRow("with-query-gets-ampersand") << "http://portal.example.com/a?id=7" << portal
                                               << "http://portal.example.com/a?id=7&UserName=jan&Password=tajne";
    QTest::newRow("host-compares-without-case")
        << "https://PORTAL.Example.com/" << portal << "https://PORTAL.Example.com/?UserName=jan&Password=tajne";
    // The query has to go in front of the fragment: a#top becomes a?UserName=...#top. Text put
    // after the # would belong to the fragment, which is not sent to the server.
    QTest::newRow("fragment-stays-last") << "http://portal.example.com/a#top" << portal
                                         << "http://portal.example.com/a?UserName=jan&Password=tajne#top";
    // A link that already carries the password gives no new address, so following a rewritten link
    // does not append the pair a second time.
    QTest::newRow("already-carrying-password-unchanged")
        << "http://portal.example.com/a?UserName=jan&Password=tajne" << portal << "";
    QTest::newRow("host-as-part-of-a-longer-name-gets-none") << "http://portal.example.com.evil.net/a" << portal << "";
    QTest::newRow("longer-name-in-front-gets-none") << "http://myportal.example.com/a" << portal << "";
    QTest::newRow("host-only-in-path-gets-none") << "http://evil.net/portal.example.com/a" << portal << "";
    QTest::newRow("host-only-in-query-gets-none") << "http://evil.net/a?u=http://portal.example.com/" << portal << "";
    QTest::newRow("other-host-gets-none") << "http://example.com/" << portal << "";
    // With no portal set there is no host to match. The row keeps an empty portal from matching a
    // link.
    QTest::newRow("no-portal-configured-gets-none") << "http://portal.example.com/a"
                                                    << ""
                                                    << "";
    QTest::newRow("item-page-gets-none") << "file:///data/%7BAB%7D.xml" << portal << "";
}

void TestContentUrls::portalCredentials()
{
    QFETCH(QString, url);
    QFETCH(QString, portal);
    QFETCH(QString, expected);

    const std::optional<QString> result =
        portalCredentialsUrl(url, portal, QStringLiteral("jan"), QStringLiteral("tajne"));
    // An unset result is read as an empty string here, so this line alone could not tell it from a
    // result that holds an empty string. The has_value() check below separates the two.
    QCOMPARE(result.value_or(QString()), expected);
    QCOMPARE(result.has_value(), !expected.isEmpty());
}

void TestContentUrls::credentialsCannotAddParameters()
{
    // Both values hold characters with a meaning in a query. Left raw, jan&admin=1 would split
    // into UserName=jan and a parameter of its own, admin=1.
    const QString user = QStringLiteral("jan&admin=1");
    const QString password = QStringLiteral("a#b=c&d ż");
    const std::optional<QString> result =
        portalCredentialsUrl(QStringLiteral("http://portal.example.com/a?id=7"),
                             QStringLiteral("http://portal.example.com/"), user, password);
    QVERIFY(result);
    const QUrl url(*result);
    // The # in the password must arrive encoded. A raw one would end the query there and turn the
    // rest into a fragment.
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    // Three items are id, UserName and Password. A fourth would mean that an & inside one of the
    // values had been taken as a separator.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 3);
    QCOMPARE(query.queryItemValue(QStringLiteral("id")), QStringLiteral("7"));
    QCOMPARE(query.queryItemValue(QStringLiteral("UserName"), QUrl::FullyDecoded), user);
    QCOMPARE(query.queryItemValue(QStringLiteral("Password"), QUrl::FullyDecoded), password);
}

void TestContentUrls::backForward_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("web-page-enables") << "http://example.com/a" << true;
    // The same kind of store address appears twice, with literal braces and with %7B and %7D,
    // because both spellings must be recognised.
    QTest::newRow("item-store-with-braces-disables") << "file:///home/u/data/{AB-CD}.xml#{EF}" << false;
    QTest::newRow("item-store-as-qurl-writes-it-disables") << "file:///home/u/data/%7BAB-CD%7D.xml#%7BEF%7D" << false;
    QTest::newRow("archive-page-disables") << "file:///home/u/data/arch_item.xml" << false;
    QTest::newRow("item-page-disables") << "file:///home/u/data/item_page.xml?n=2" << false;
    QTest::newRow("blank-page-disables") << "about:blank" << false;
    // This file lies in the same folder as the stores and the item page, so the folder alone must
    // not switch Back and Forward off; the file name counts too.
    QTest::newRow("other-local-file-enables") << "file:///home/u/data/other.xml" << true;
}

void TestContentUrls::backForward()
{
    QFETCH(QString, url);
    QFETCH(bool, enabled);

    QCOMPARE(backForwardEnabled(url), enabled);
}

void TestContentUrls::statusText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("plain-link-shown") << "http://example.com/a?id=1" << true;
    QTest::newRow("empty-text-shown") << "" << true;
    // Status text is visible on screen, so a link that carries the password is held back from it.
    QTest::newRow("credentialed-link-hidden") << "http://portal.example.com/a?UserName=jan&Password=tajne" << false;
}

void TestContentUrls::statusText()
{
    QFETCH(QString, text);
    QFETCH(bool, allowed);

    QCOMPARE(statusTextAllowed(text), allowed);
}

void TestContentUrls::itemPage()
{
    const QString chGuid = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
    const QString guid = QStringLiteral("{10000000-0000-0000-0000-00000000000B}");
    // The folder name contains a space, so the address is checked with a character that needs
    // encoding. Parsing it again and comparing toLocalFile() shows that the path survives the
    // round trip.
    const QUrl url(itemPageUrl(QStringLiteral("/home/jan kowalski/Newsling/data/"), chGuid, guid));
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), "/home/jan kowalski/Newsling/data/" + chGuid + ".xml");
    // Full decoding makes the comparison independent of whether the braces of the guid are stored
    // literally or as percent escapes.
    QCOMPARE(url.fragment(QUrl::FullyDecoded), guid);
    // The page of an item is one of the program's own: no Back, no Forward, no credentials.
    QVERIFY(!backForwardEnabled(url.toString()));
    QVERIFY(isOwnItemPage(url.toString()));
}

void TestContentUrls::ownItemPage_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("own");

    QTest::newRow("item-store") << "file:///data/%7BAB%7D.xml#%7BEF%7D" << true;
    QTest::newRow("blank-page") << "about:blank" << true;
    QTest::newRow("followed-web-link") << "http://example.com/news.html" << false;
    // An empty address, as before a first page has completed, does not count as an own page,
    // although about:blank does.
    QTest::newRow("nothing-completed-yet") << "" << false;
}

void TestContentUrls::ownItemPage()
{
    QFETCH(QString, url);
    QFETCH(bool, own);

    QCOMPARE(isOwnItemPage(url), own);
}

void TestContentUrls::localFiles_data()
{
    QTest::addColumn<QString>("path"); // under the test's root, which holds data/ and a file beside it
    // The enum travels through the table as an int, a type Qt Test can already store in a column.
    // localFiles casts it back to LocalRequest.
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("allowed");

    const int page = int(LocalRequest::Page);
    const int frame = int(LocalRequest::Frame);
    const int resource = int(LocalRequest::Resource);
    QTest::newRow("the-page-itself") << "data/item_page.xml?n=3#%7BAB%7D" << page << true;
    QTest::newRow("its-style-sheet") << "data/rss_xslt.xsl" << resource << true;
    // %72 is the letter r, so this decodes to data/rss_xslt.xsl. The decision has to be made on
    // the decoded path, not on the spelling.
    QTest::newRow("style-sheet-spelt-encoded") << "data/%72ss_xslt.xsl" << resource << true;
    QTest::newRow("style-sheet-by-a-detour") << "data/sub/../rss_xslt.xsl" << resource << true;
    // The same file is allowed as the page in the first row. What is asked for and how it is asked
    // for both count.
    QTest::newRow("the-page-in-a-frame") << "data/item_page.xml" << frame << false;
    QTest::newRow("style-sheet-in-a-frame") << "data/rss_xslt.xsl" << frame << false;
    QTest::newRow("style-sheet-as-the-page") << "data/rss_xslt.xsl" << page << false;
    QTest::newRow("settings-in-a-frame") << "data/config.ini" << frame << false;
    QTest::newRow("settings-as-a-picture") << "data/config.ini" << resource << false;
    QTest::newRow("channel-tree-as-the-page") << "data/tvChannels.xml" << page << false;
    // The file exists and is a store, but localFiles names item_page.xml as the page being shown,
    // and only that one may load as the page.
    QTest::newRow("a-store-while-another-page-shows") << "data/%7BAB%7D.xml" << page << false;
    QTest::newRow("out-by-dots") << "data/../secret.txt" << resource << false;
    // %2e is a dot, so the path decodes to data/../secret.txt and leaves the folder just as the
    // row above does.
    QTest::newRow("out-by-encoded-dots") << "data/%2e%2e/secret.txt" << resource << false;
    // data-2 begins with the same letters as data, so a prefix comparison that ignored the closing
    // slash would accept it.
    QTest::newRow("folder-with-a-longer-name") << "data-2/rss_xslt.xsl" << resource << false;
    // The linked folder holds a file with the very name of the allowed style sheet, so checking
    // the name without resolving the link would let it through.
    QTest::newRow("link-out-named-as-the-sheet") << "data/linked/rss_xslt.xsl" << resource << false;
    QTest::newRow("link-inside-to-outside") << "data/secret-link.xsl" << resource << false;
    QTest::newRow("a-missing-file") << "data/brak.png" << resource << false;
    // A web address is outside this rule, which judges local files only.
    QTest::newRow("web-picture") << "http://127.0.0.1/obraz.png" << resource << true;
}

void TestContentUrls::localFiles()
{
    QFETCH(QString, path);
    QFETCH(int, request);
    QFETCH(bool, allowed);

    TestFolders folders;
    const QString root = folders.root();
    QVERIFY(QDir().mkpath(root + "data/sub") && QDir().mkpath(root + "data-2") && QDir().mkpath(root + "outside"));
    // The files behind the refused rows exist, except brak.png, so those refusals come from the
    // rule and not from a file that could not be found.
    for (const char* name : {"data/item_page.xml", "data/rss_xslt.xsl", "data/config.ini", "data/tvChannels.xml",
                             "data/{AB}.xml", "secret.txt", "data-2/rss_xslt.xsl", "outside/rss_xslt.xsl"})
        QVERIFY(TestFolders::writeFile(root + name, "x"));
    QVERIFY(QFile::link(root + "outside", root + "data/linked"));
    QVERIFY(QFile::link(root + "secret.txt", root + "data/secret-link.xsl"));

    // The row's path is pasted in as text so that QUrl parses its escapes, query and fragment.
    // QUrl::fromLocalFile() would treat %, ? and # as part of the file name and change what the
    // rows test.
    const QUrl url = path.startsWith("http") ? QUrl(path) : QUrl("file://" + root + path);
    QCOMPARE(localFileAllowed(url, LocalRequest(request), root + "data/", root + "data/item_page.xml"), allowed);
}

QTEST_GUILESS_MAIN(TestContentUrls)
#include "tst_contenturls.moc"
