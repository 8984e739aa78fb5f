/*
 * Drives an item page in the real engine and records where each navigation ends: refused, followed
 * in the view or handed to the desktop. ItemOnView builds a one-item store, page and style sheet
 * in a temporary data folder, shows them and sends mouse events to the engine's widget.
 * DesktopCatcher takes over the URL schemes so that nothing leaves the test, and HttpTestServer
 * counts what the engine fetched. Tests with a good and a bad outcome wait for either one and then
 * check which it was, so a wrong result fails quickly. Spies for things that happen during loading
 * have to be attached before show().
 */
#include "BaseFolder.h"
#include "ChannelDocument.h"
#include "ContentPage.h"
#include "ContentView.h"
#include "HttpTestServer.h"
#include "ItemPage.h"
#include "LocalFileGuard.h"
#include "PageText.h"
#include "SaveFileCommit.h"
#include "TestFolders.h"
#include "WorkingStyleSheet.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <libxml/tree.h>

#include <memory>
#include <optional>

namespace {

const QString kChannel = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
const QString kItem = QStringLiteral("{10000000-0000-4000-8000-000000000001}");

// Stands for the desktop: records what would have gone to the user's browser or another program.
class DesktopCatcher : public QObject
{
    Q_OBJECT
public:
    // One list serves the constructor and the destructor, so whatever is taken over is given back.
    // A scheme used in a test row must be listed here, or an opened link would go to the real
    // desktop.
    static QStringList schemes()
    {
        return {"http", "https", "mailto", "file", "ssh", "smb", "ftp", "tel", "steam", "vscode", "zmyslony"};
    }
    DesktopCatcher()
    {
        // Qt calls the handler by its name, so open() has to stay a slot that takes one QUrl.
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers are global to the process and would otherwise point to a destroyed object. The
    // tests declare the catcher before the item, so it also outlives the view.
    ~DesktopCatcher() override
    {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// A null parent gives null, so calls can be nested and checked once at the end. Text nodes, such
// as the line break before the item in the store, are skipped.
xmlNode* firstChild(xmlNode* parent, const char* name)
{
    for (xmlNode* node = parent ? parent->children : nullptr; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && !xmlStrcmp(node->name, BAD_CAST name))
            return node;
    }
    return nullptr;
}

// One item shown as the program shows it: its page beside the store in the data folder, styled by
// the working copy of the shipped style sheet, in a content view on screen.
struct ItemOnView
{
    // The order of the members counts: they are destroyed from the last to the first, so the view
    // goes before the folders it was showing files from.
    TestFolders folders;
    BaseFolder base;
    std::unique_ptr<ContentView> view;

    ItemOnView()
    {
        folders.installShippedData();
        base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
        // The view is made here but loads nothing yet, so a test can attach spies to page() before
        // it calls show(). It is held by pointer because the base folder has to be chosen first.
        view = std::make_unique<ContentView>(base.data());
        view->resize(800, 600);
    }

    // itemChildren: more elements of the item (an enclosure), written as they stand.
    bool show(const QByteArray& description, const QByteArray& itemChildren = {})
    {
        // The description is given as plain HTML and escaped here, so "<p>" is stored as
        // "&lt;p&gt;", the way a feed carries it. The itemChildren are not escaped and must be
        // well-formed XML.
        const QByteArray store =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
            "<rss version=\"2.0\"><channel><title>Kanał</title><link>http://127.0.0.1/</link>\n<item GUID=\"" +
            kItem.toUtf8() + "\"><title>Wpis na widoku</title><link>http://127.0.0.1/1</link><description>" +
            QString::fromUtf8(description).toHtmlEscaped().toUtf8() +
            "</description>" + itemChildren + "<unread>1</unread></item></channel></rss>\n";
        const QString storePath = base.dataFile(kChannel + ".xml");
        ChannelDocument doc;
        // The steps run in this order and stop at the first that fails: the store on disk, the
        // store parsed, the style sheet written for this item.
        if (!TestFolders::writeFile(storePath, store) || !doc.open(storePath) ||
            writeWorkingStyleSheet(base.dataFile(styleSheetTemplateName("2.0")), kItem,
                                   base.dataFile("rss_xslt.xsl")) != StyleSheetResult::Written)
            return false;
        xmlNode* item = firstChild(firstChild(xmlDocGetRootElement(doc.document().get()), "channel"), "item");
        const QString pagePath = base.dataFile(itempage::fileName());
        // The item is checked before itempage::document() gets it, since firstChild() returns null
        // when the store has another shape.
        if (!item || !SaveScratchFile(pagePath, itempage::document(doc.document().get(), item)))
            return false;

        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return false;
        QSignalSpy done(view.get(), &ContentView::pageCompleted);
        QUrl page = QUrl::fromLocalFile(pagePath);
        page.setFragment(kItem);
        view->NavigateContent(page);
        // Completion alone does not tell what was rendered; finding the item's title shows that
        // the style sheet produced this item and not an error page.
        return done.wait(30000) && pageText(view->page()).contains("Wpis na widoku");
    }

    ContentPage* page() const { return view->page(); }
    // For a web address toLocalFile() is empty, so this turns false as soon as the view has gone
    // to the server.
    bool onItemPage() const { return page()->url().toLocalFile().endsWith(itempage::fileName()); }

    // A click in the middle of the page, where a link laid over the whole page waits, or at the
    // point given: the pointer comes over the link first, as a hand's does.
    bool click(Qt::MouseButton button = Qt::LeftButton, std::optional<QPoint> at = {}) const
    {
        // The engine takes its input in a child widget that is the view's focus proxy; events sent
        // to the view itself would not reach the page.
        QWidget* area = view->browser()->focusProxy();
        QSignalSpy hovered(page(), &QWebEnginePage::linkHovered);
        const QPoint point = at.value_or(area->rect().center());
        QMouseEvent move(QEvent::MouseMove, point, area->mapToGlobal(point), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(area, &move);
        // The engine reports the link from its own process, some time after the move. If no link
        // is reported within 10 seconds the click is not sent and the caller's QVERIFY fails,
        // instead of a click beside the link passing for a refused one.
        if (!QTest::qWaitFor([&] { return !hovered.isEmpty(); }, 10000))
            return false;
        QTest::mouseClick(area, button, {}, point);
        return true;
    }

    // The centre of the first element the selector finds, as the page lays it out.
    std::optional<QPoint> centreOf(const QString& selector) const
    {
        std::optional<QVariant> result;
        // The selector is put between apostrophes in the script, so it must not contain one. The
        // point is relative to the visible area: an element 100 wide whose left edge is at 8 has
        // its centre at 8 + 50 = 58.
        page()->runJavaScript(QStringLiteral("(function(){var r=document.querySelector('%1').getBoundingClientRect();"
                                             "return [r.left+r.width/2, r.top+r.height/2];})()")
                                  .arg(selector),
                              QWebEngineScript::ApplicationWorld, [&](const QVariant& value) { result = value; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
            return {};
        const QVariantList xy = result->toList();
        // When nothing matches the selector the script throws, the answer is invalid and its list
        // is empty, so no point is returned.
        if (xy.size() != 2)
            return {};
        return QPoint(qRound(xy.at(0).toDouble()), qRound(xy.at(1).toDouble()));
    }
};

// A link laid over the whole page, so a click anywhere takes it.
QByteArray pageLink(const QString& href, const QByteArray& attributes = {})
{
    // The address is escaped here for the attribute and again by show() for the XML, so "&" is
    // stored as "&amp;amp;". The XML parser undoes one layer and the HTML parser the other. The
    // attributes are put in as they stand.
    return "<a style=\"display:block;position:fixed;left:0;top:0;width:100%;height:100%\" " + attributes + " href=\"" +
           href.toHtmlEscaped().toUtf8() + "\">odnośnik</a>";
}

} // namespace

// What an item page may do by itself and what a click in it reaches: the real engine, the page
// loaded from the data folder as the program loads it, a server on 127.0.0.1 for the web.
class TestPageNavigation : public QObject
{
    Q_OBJECT

private slots:
    void pageDoesNotNavigateByItself_data();
    void pageDoesNotNavigateByItself();
    void clickedLinkFollowsItsRedirect();
    void clickedLinkSchemes_data();
    void clickedLinkSchemes();
    void newWindowLinksGoToTheBrowser_data();
    void newWindowLinksGoToTheBrowser();
    void framesShowNoFileOfTheDataFolder();
    void enclosureGoesToTheDesktop();
};

void TestPageNavigation::pageDoesNotNavigateByItself_data()
{
    QTest::addColumn<QByteArray>("description"); // %1: the server, %2: a local file outside the data folder
    QTest::addColumn<QString>("refused");        // what the refused navigation asked for

    // With a delay of 0 the refresh may fire while the page is still loading; the next row fires
    // it a second later.
    QTest::newRow("refresh-to-the-web")
        << QByteArray("<p>Treść</p><meta http-equiv=\"refresh\" content=\"0;url=%1/cel.html\">") << "/cel.html";
    QTest::newRow("refresh-after-a-while")
        << QByteArray("<meta http-equiv=\"refresh\" content=\"1; url=%1/cel.html\"><p>Treść</p>") << "/cel.html";
    // The refused column holds just the end of the address, since the folder's path differs from
    // run to run.
    QTest::newRow("refresh-to-a-local-file")
        << QByteArray("<meta http-equiv=\"refresh\" content=\"0;url=file://%2\">") << "sekret.txt";
    // The frame itself may load from the server; what must be refused is the refresh inside it, so
    // the address expected is the refresh's target and not the frame's.
    QTest::newRow("refresh-of-a-frame") << QByteArray("<iframe src=\"%1/ramka.html\"></iframe>") << "/cel.html";
}

void TestPageNavigation::pageDoesNotNavigateByItself()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, refused);

    HttpTestServer server;
    server.setEndpoint("/cel.html", HttpTestServer::ok("<html><body>Obca strona</body></html>", "text/html"));
    server.setEndpoint("/ramka.html",
                       HttpTestServer::ok("<html><head><meta http-equiv=\"refresh\" content=\"0;url=/cel.html\">"
                                          "</head><body>Ramka</body></html>",
                                          "text/html"));
    ItemOnView item;
    // The file exists, so a refusal can't be mistaken for a failure to find it.
    const QString secret = item.folders.root() + "sekret.txt";
    QVERIFY(TestFolders::writeFile(secret, "tajemnica"));
    const QString origin = server.url("");
    // This has to come before show(), because an immediate refresh can be refused before show()
    // returns.
    QSignalSpy refusals(item.page(), &ContentPage::navigationRefused);
    QVERIFY(item.show(QString::fromUtf8(description).replace("%1", origin).replace("%2", secret).toUtf8()));

    // The engine had its go at the refresh: refused, or followed.
    const auto refreshRefused = [&] {
        return std::any_of(refusals.cbegin(), refusals.cend(), [&](const QList<QVariant>& args) {
            return args.at(0).toUrl().toString().endsWith(refused);
        });
    };
    // Any of the three outcomes ends the wait: the refusal, a request for the target or a page
    // other than the item's. The checks below then tell them apart, and the last one rules out
    // that nothing happened.
    QTRY_VERIFY_WITH_TIMEOUT(refreshRefused() || server.hits("/cel.html") > 0 || !item.onItemPage(), 20000);
    QCOMPARE(server.hits("/cel.html"), 0);
    QVERIFY2(item.onItemPage(), qPrintable(item.page()->url().toString()));
    QVERIFY(refreshRefused());
}

// The counterpart of the refresh rows: a navigation that began with a click may leave the item
// page, and the server's redirect after it belongs to the same click.
void TestPageNavigation::clickedLinkFollowsItsRedirect()
{
    HttpTestServer server;
    server.setEndpoint("/przekieruj", HttpTestServer::redirect("/cel.html"));
    server.setEndpoint("/cel.html", HttpTestServer::ok("<html><body>Strona artykulu</body></html>", "text/html"));
    ItemOnView item;
    QVERIFY(item.show(pageLink(server.url("/przekieruj"))));

    QVERIFY(item.click());
    QTRY_VERIFY_WITH_TIMEOUT(pageText(item.page()).contains("Strona artykulu"), 20000);
    // The view must end at the target of the redirect, not at the address that was clicked.
    QCOMPARE(item.page()->url(), QUrl(server.url("/cel.html")));
}

void TestPageNavigation::clickedLinkSchemes_data()
{
    QTest::addColumn<QString>("link"); // %1: a local file outside the data folder
    QTest::addColumn<bool>("toDesktop");

    // Of the schemes listed here, mail is the one that is handed to the desktop; the others must
    // be refused and leave the page where it was.
    QTest::newRow("mail") << "mailto:redakcja@example.com?subject=Wpis" << true;
    QTest::newRow("local-file") << "file://%1" << false;
    QTest::newRow("ssh") << "ssh://root@127.0.0.1/" << false;
    QTest::newRow("smb") << "smb://127.0.0.1/udzial" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/plik" << false;
    QTest::newRow("tel") << "tel:+48123456789" << false;
    QTest::newRow("steam") << "steam://run/10" << false;
    QTest::newRow("editor-opening-a-file") << "vscode://file/etc/passwd" << false;
    QTest::newRow("made-up-scheme") << "zmyslony:cokolwiek" << false;
}

void TestPageNavigation::clickedLinkSchemes()
{
    QFETCH(QString, link);
    QFETCH(bool, toDesktop);

    DesktopCatcher desktop;
    ItemOnView item;
    const QString secret = item.folders.root() + "sekret.txt";
    QVERIFY(TestFolders::writeFile(secret, "tajemnica"));
    // replace() changes the text it is called on, so it works on a copy and the fetched column
    // stays as it was.
    const QUrl url(QString(link).replace("%1", secret));
    QVERIFY(item.show(pageLink(url.toString())));
    // These are attached after show(), so what they record comes from the pointer and the click,
    // not from loading.
    QSignalSpy refused(item.page(), &ContentPage::linkRefused);
    QSignalSpy status(item.view.get(), &ContentView::statusTextChanged);

    QVERIFY(item.click());
    if (toDesktop) {
        // The whole list is compared, so the link must reach the desktop unchanged and exactly
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened, QList<QUrl>{url}, 20000);
    } else {
        // The wait also ends on the wrong outcomes, an opened link or a changed page, so that the
        // checks below can name them without running into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty() || !desktop.opened.isEmpty() || !item.onItemPage(), 20000);
        QCOMPARE(desktop.opened, QList<QUrl>{});
        QCOMPARE(refused.size(), 1);
        // The user must be told of the refusal: the last status text is the one that stays in
        // view.
        QVERIFY2(status.last().at(0).toString().startsWith("Nie otwarto odnośnika"),
                 qPrintable(status.last().at(0).toString()));
    }
    // Whichever way the link went, the item must still be on the page.
    QVERIFY(item.onItemPage());
    QVERIFY(pageText(item.page()).contains("Wpis na widoku"));
}

void TestPageNavigation::newWindowLinksGoToTheBrowser_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("link"); // %1: the server
    QTest::addColumn<bool>("toBrowser");

    QTest::newRow("blank-target") << QByteArray("target=\"_blank\"") << int(Qt::LeftButton) << "%1/artykul.html"
                                  << true;
    QTest::newRow("middle-click") << QByteArray() << int(Qt::MiddleButton) << "%1/artykul.html" << true;
    QTest::newRow("blank-target-to-ftp") << QByteArray("target=\"_blank\"") << int(Qt::LeftButton)
                                         << "ftp://127.0.0.1/plik" << false;
    // A plain click on a mail link reaches the desktop, as clickedLinkSchemes() checks, but the
    // same link asked for in a new window does not.
    QTest::newRow("middle-click-on-mail") << QByteArray() << int(Qt::MiddleButton) << "mailto:a@example.com" << false;
}

void TestPageNavigation::newWindowLinksGoToTheBrowser()
{
    QFETCH(QByteArray, attributes);
    QFETCH(int, button);
    QFETCH(QString, link);
    QFETCH(bool, toBrowser);

    HttpTestServer server;
    DesktopCatcher desktop;
    ItemOnView item;
    const QUrl url(QString(link).replace("%1", server.url("")));
    QVERIFY(item.show(pageLink(url.toString(), attributes)));
    QSignalSpy refused(item.page(), &ContentPage::linkRefused);

    // The button travels through the data table as an int and is turned back here.
    QVERIFY(item.click(Qt::MouseButton(button)));
    if (toBrowser) {
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened, QList<QUrl>{url}, 20000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!refused.isEmpty() || !desktop.opened.isEmpty(), 20000);
        QCOMPARE(desktop.opened, QList<QUrl>{});
    }
    // The view stays on the item, and the engine fetched nothing itself.
    QVERIFY(item.onItemPage());
    // A hit would mean that the engine had loaded the article in some hidden window besides
    // passing the link on.
    QCOMPARE(server.hits("/artykul.html"), 0);
}

void TestPageNavigation::framesShowNoFileOfTheDataFolder()
{
    HttpTestServer server;
    // The body is just the start of a GIF and need not decode: the test counts the request, not
    // the picture.
    server.setEndpoint("/obraz.png", HttpTestServer::ok("GIF89a", "image/gif"));
    ItemOnView item;
    // The relative names resolve against the item page and so point into the data folder itself.
    // The store is named by its full encoded address instead, and a style sheet is asked for as a
    // picture, so frames, objects and images are covered.
    QVERIFY(item.show("<iframe src=\"config.ini\"></iframe><iframe src=\"tvChannels.xml\"></iframe>"
                      "<object data=\"" +
                      QUrl::fromLocalFile(item.base.dataFile(kChannel + ".xml")).toEncoded() +
                      "\"></object><img src=\"rss2.xsl\"><img src=\"" + server.url("/obraz.png").toUtf8() + "\">"));

    const QStringList refused{"config.ini", "tvChannels.xml", kChannel + ".xml", "rss2.xsl"};
    // The list of blocked addresses is read again at each try, since the engine asks for the files
    // one after another.
    const auto allRefused = [&] {
        const QStringList& blocked = item.view->fileGuard()->blocked();
        return std::all_of(refused.cbegin(), refused.cend(), [&](const QString& name) {
            return std::any_of(blocked.cbegin(), blocked.cend(), [&](const QString& url) {
                // The channel's name has braces, which may stand in an address as %7B and %7D, so
                // the name is compared with the decoded forms.
                return QUrl(url).fileName() == name || QUrl::fromPercentEncoding(url.toUtf8()).endsWith(name);
            });
        });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(allRefused(), qPrintable(item.view->fileGuard()->blocked().join(' ')), 20000);
    // A picture from the web still loads.
    QTRY_COMPARE_WITH_TIMEOUT(server.hits("/obraz.png"), 1, 20000);
    QVERIFY(pageText(item.page()).contains("Wpis na widoku"));
}

// A click on an enclosure hands the file to the user's program; the page stays on the item and
// the engine fetches nothing itself.
void TestPageNavigation::enclosureGoesToTheDesktop()
{
    HttpTestServer server;
    server.setEndpoint("/audycja.mp3", HttpTestServer::ok("ID3", "audio/mpeg"));
    DesktopCatcher desktop;
    ItemOnView item;
    const QUrl file(server.url("/audycja.mp3"));
    // The enclosure is passed as itemChildren, beside the description, so it reaches the page as a
    // list entry made by the style sheet and not as part of the content.
    QVERIFY(item.show("<p>Treść</p>", "<enclosure url=\"" + file.toString().toUtf8() +
                                          "\" type=\"audio/mpeg\" length=\"3\"/>"));
    // The link is small, unlike the one from pageLink(), so its place has to be asked of the page,
    // and that can be done just after show() has laid it out.
    const std::optional<QPoint> link = item.centreOf(".enclosures a");
    QVERIFY(link);

    QVERIFY(item.click(Qt::LeftButton, link));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.opened, QList<QUrl>{file}, 20000);
    QVERIFY2(item.onItemPage(), qPrintable(item.page()->url().toString()));
    // The endpoint exists and would have answered, so zero hits means that the engine did not try
    // to play or download the file.
    QCOMPARE(server.hits("/audycja.mp3"), 0);
}

// Both QObject classes are declared in a .cpp, so the moc output has to be included after them for
// their slots and signals to link.
QTEST_MAIN(TestPageNavigation)
#include "tst_pagenavigation.moc"
