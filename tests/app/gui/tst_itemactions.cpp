/*
 * Builds a main window over a small channel tree on disk, triggers its actions by object name and
 * checks what comes out: addresses handed to the desktop, clipboard text, message boxes, error
 * messages and exported files. Before each test init registers the UrlCatcher members as Qt's
 * handlers and saves a group with two channels; cleanup takes both down again. A test chooses a
 * channel with showChannel before it picks rows with selectTitles, because the rows come from the
 * channel. The last test makes its own ItemActions beside the window's, over a content view
 * without a page.
 */
#include "ChannelTreeModel.h"
#include "ContentView.h"
#include "FileDialog.h"
#include "HeadersPresenter.h"
#include "ItemActions.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "ReadingPane.h"
#include "TfmMainFrm.h"
#include "WindowParts.h"
#include "XmlDocument.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QUrlQuery>

namespace {

// The ampersand has to arrive inside the mail body and not end it. The port tells this address
// from the channel's own link, which has none, when a relative item link is resolved.
const QString kPrasaFeed = QStringLiteral("http://127.0.0.1:8080/prasa.xml?a=1&b=2");

// An RSS 2.0 store whose first item has a title the mail address must carry intact, an item
// without a link, an item whose link is no web address and one whose link is relative to the site.
QByteArray rss20Store()
{
    // The ampersands are escaped for XML only, so the tests look for the parsed text, with a plain
    // ampersand in the first title and link.
    return QString::fromUtf8(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
               "<rss version=\"2.0\"><channel><title>Prasa</title><link>http://127.0.0.1/</link>\n"
               "<item GUID=\"{10000000-0000-4000-8000-000000000001}\"><title>Zażółć &amp; co? #1 100%</title>"
               "<link>http://127.0.0.1/art?x=1&amp;y=ż#f</link><unread>1</unread></item>\n"
               "<item GUID=\"{10000000-0000-4000-8000-000000000002}\"><title>Bez linku</title>"
               "<unread>1</unread></item>\n"
               "<item GUID=\"{10000000-0000-4000-8000-000000000003}\"><title>Plik</title>"
               "<link>file:///etc/passwd</link><unread>1</unread></item>\n"
               "<item GUID=\"{10000000-0000-4000-8000-000000000004}\"><title>Względny</title>"
               "<link>/artykul/10.html</link><unread>1</unread></item>\n"
               "</channel></rss>\n")
        .toUtf8();
}

// Catches the addresses the program hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Addresses in the order they arrived. init empties the list, so the sizes the tests compare
    // count from the start of the running test.
    QList<QUrl> urls;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it must stay a slot with one QUrl
    // parameter.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// The commands on the selected item and the channel recommendation, driven through the main
// window's actions: enable rules, links, mails, export.
class TestItemActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void captionsShortcutsAndMenus_data();
    void captionsShortcutsAndMenus();
    void enableRules_data();
    void enableRules();
    void linkCommands_data();
    void linkCommands();
    void openLinkOnlyForWebAddresses();
    void itemWithoutLinkGivesEmptyLink();
    void recommendChannel();
    void withoutMailProgramTheUserIsTold_data();
    void withoutMailProgramTheUserIsTold();
    void exportItem_data();
    void exportItem();
    void exportCancelled();
    void exportFailureReachesErrorHandler();
    void exportInArchiveModeWritesArchivePage();
    void printWithoutPageIsRefused();

private:
    QTreeView* list() const { return m_form->findChild<QTreeView*>("lvHeaders"); }
    QAction* action(const char* name) const { return m_form->findChild<QAction*>(name); }
    // In the tree that init saves, 0 is the root, 1 the group, 2 the channel Prasa and 3 the
    // channel Miasta.
    ChannelNode* node(int index) const { return m_form->channelTree().nodeAt(index); }
    void showChannel(int index);
    void selectTitles(const QStringList& titles);

    // Declared before m_form so that the window, made from the fixture's options, is destroyed
    // first. cleanup keeps the same order.
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<TfmMainFrm> m_form;
    // One catcher for each scheme, so a test can tell by the list under which scheme an address
    // went out.
    UrlCatcher m_mail;
    UrlCatcher m_web;
    UrlCatcher m_file;
    QStringList m_errors;
};

void TestItemActions::init()
{
    // These records are reached through static functions and do not belong to the fixture, so what
    // an earlier test showed would otherwise be counted in this one.
    MessageBox::clearShown();
    FileDialog::clearShown();
    m_mail.urls.clear();
    m_web.urls.clear();
    m_file.urls.clear();
    m_errors.clear();
    QDesktopServices::setUrlHandler("mailto", &m_mail, "open");
    QDesktopServices::setUrlHandler("http", &m_web, "open");
    QDesktopServices::setUrlHandler("file", &m_file, "open");

    m_fixture = std::make_unique<MainWindowFixture>();
    ChannelTree tree;
    // The tree and both stores are written before the window is made, since its rows come from
    // these files. The number after each line is the node's index for node().
    ChannelNode* group = tree.addGroup(tree.root(), "Wiadomości");             // 1
    tree.addChannel(group, "Prasa", MainWindowFixture::record(1, kPrasaFeed)); // 2
    tree.addChannel(group, "Miasta", MainWindowFixture::record(2));            // 3
    QVERIFY(m_fixture->saveTree(tree));
    QVERIFY(TestFolders::writeFile(m_fixture->storePath(1), rss20Store()));
    QVERIFY(QFile::copy(FEEDWATCH_TEST_DATA "/reading/rdf_dc_textinput.xml", m_fixture->storePath(2)));

    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    // Messages are collected in m_errors instead of being shown, so an empty list means that no
    // command has reported a failure.
    windowPart<ItemActions>(*m_form, "itemActions").setErrorHandler([this](const QString& message) {
        m_errors.append(message);
    });
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestItemActions::cleanup()
{
    // Handlers are registered for the whole process and outlive the window, so they are taken back
    // by hand.
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
    m_form.reset();
    m_fixture.reset();
}

void TestItemActions::showChannel(int index)
{
    m_form->selectNode(node(index));
}

void TestItemActions::selectTitles(const QStringList& titles)
{
    QTreeView* rows = list();
    // Clearing first makes the given titles the whole selection; an empty list leaves no row
    // selected.
    rows->clearSelection();
    for (int i = 0; i < rows->model()->rowCount(); ++i) {
        const QModelIndex row = rows->model()->index(i, 0);
        // Select without Clear adds to the selection, so two titles give two selected rows, and
        // the last match becomes the current row.
        if (titles.contains(row.data().toString()))
            rows->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Counted by the reading pane and not by the view, which also shows that the pane has followed
    // the selection. A title that is missing from the list, or that stands there twice, fails
    // here.
    QCOMPARE(m_form->readingPane().selectedCount(), titles.size());
}

void TestItemActions::captionsShortcutsAndMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QStringList>("menus");

    QTest::newRow("copy-link") << "acCopyLink"
                               << "Kopiuj link do schowka" << QKeySequence() << QStringList{"Nagłówek", "mnHeaders"};
    QTest::newRow("open-link") << "acOpenLink" << QString::fromUtf8("Otwórz link w nowym oknie") << QKeySequence()
                               << QStringList{"mnHeaders"};
    QTest::newRow("mail") << "acSendAsMail" << QString::fromUtf8("Wyślij pocztą") << QKeySequence()
                          << QStringList{"Nagłówek", "mnHeaders"};
    QTest::newRow("print") << "acPrintHeader"
                           << "&Drukuj" << QKeySequence(Qt::CTRL | Qt::Key_P) << QStringList{"&Plik", "mnHeaders"};
    QTest::newRow("export") << "acSaveToFile" << QString::fromUtf8("Ek&sportuj wiadomość do pliku XML")
                            << QKeySequence(Qt::CTRL | Qt::Key_E) << QStringList{"&Plik", "mnHeaders"};
    QTest::newRow("recommend") << "acChannelsSendChannel" << QString::fromUtf8("&Poleć znajomemu") << QKeySequence()
                               << QStringList{"mnChannels"};
    QTest::newRow("about") << "acAbout"
                           << "&O programie" << QKeySequence() << QStringList{"Pomo&c"};
}

void TestItemActions::captionsShortcutsAndMenus()
{
    QFETCH(QString, name);
    // The byte array from toLatin1 lives until the end of this statement, long enough for the
    // lookup inside action().
    QAction* command = action(name.toLatin1().constData());
    QVERIFY(command);
    // QTEST takes the expected value from the named column of the current row, so the name must
    // match the one given to addColumn.
    QTEST(command->text(), "caption");
    QTEST(command->shortcut(), "shortcut");
    QStringList menus;
    for (QMenu* menu : m_form->findChildren<QMenu*>()) {
        // A menu without an object name is listed by its title with the mnemonic sign kept, hence
        // "&Plik" beside "mnHeaders" in the data.
        if (menu->actions().contains(command))
            menus.append(menu->objectName().isEmpty() ? menu->title() : menu->objectName());
    }
    // Sorting makes the result independent of the order in which findChildren meets the menus.
    // Capitals sort before small letters, so "Nagłówek" stands before "mnHeaders", and a new row
    // must list its menus in that order.
    menus.sort();
    QTEST(menus, "menus");
    QCOMPARE(m_form->findChild<QMenu*>("mnHeaders")->defaultAction(), action("acOpenLink"));
}

void TestItemActions::enableRules_data()
{
    QTest::addColumn<int>("treeNode");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("rowCommands");
    QTest::addColumn<bool>("recommend");

    QTest::newRow("one-row-of-a-channel") << 2 << QStringList{"Bez linku"} << true << true;
    QTest::newRow("two-rows") << 2 << QStringList{"Bez linku", "Plik"} << false << true;
    QTest::newRow("no-row") << 2 << QStringList{} << false << true;
    // Choosing a group or the root leaves the last channel's rows on view. The row commands go on
    // following the selected row, while the recommendation needs a channel chosen in the tree.
    QTest::newRow("group-keeps-rows-of-last-channel") << 1 << QStringList{"Plik"} << true << false;
    QTest::newRow("root") << 0 << QStringList{"Plik"} << true << false;
}

void TestItemActions::enableRules()
{
    QFETCH(int, treeNode);
    QFETCH(QStringList, rows);
    // The channel is shown first even when the node under test is the group or the root, because
    // those bring no rows of their own for selectTitles to find.
    showChannel(2);
    m_form->selectNode(node(treeNode));
    selectTitles(rows);

    QFETCH(bool, rowCommands);
    // These commands share one rule: exactly one selected row. The name goes into the check so
    // that a failure tells which command broke it.
    for (const char* name : {"acCopyLink", "acOpenLink", "acSendAsMail", "acPrintHeader", "acSaveToFile"})
        QVERIFY2(action(name)->isEnabled() == rowCommands, name);
    QTEST(action("acChannelsSendChannel")->isEnabled(), "recommend");
}

void TestItemActions::linkCommands_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("link");

    // Both columns hold decoded text. Unencoded, the ampersand would end the subject after "Zażółć
    // ", and the # would start a fragment and cut off the rest of the mail address.
    QTest::newRow("rss20-title-with-delimiters")
        << 2 << QString::fromUtf8("Zażółć & co? #1 100%") << QString::fromUtf8("http://127.0.0.1/art?x=1&y=ż#f");
    QTest::newRow("rss10-item") << 3 << QString::fromUtf8("Łódź nocą") << "http://example.com/a";
    // The store holds only /artykul/10.html. Resolved against the feed's address, the leading
    // slash replaces the path and query but keeps host and port 8080; resolved against the
    // channel's link it would lose the port.
    QTest::newRow("relative-link-against-the-feed")
        << 2 << QString::fromUtf8("Względny") << "http://127.0.0.1:8080/artykul/10.html";
}

void TestItemActions::linkCommands()
{
    QFETCH(int, channel);
    QFETCH(QString, title);
    QFETCH(QString, link);
    showChannel(channel);
    selectTitles({title});

    // Emptied so that the text compared next cannot be left over from an earlier row.
    QGuiApplication::clipboard()->clear();
    action("acCopyLink")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), link);

    action("acOpenLink")->trigger();
    QCOMPARE(m_web.urls.size(), 1);
    QCOMPARE(m_web.urls.constFirst(), QUrl(link));

    action("acSendAsMail")->trigger();
    QCOMPARE(m_mail.urls.size(), 1);
    const QUrlQuery query(m_mail.urls.constFirst());
    // The path of a mailto address is the recipient. It stays empty, so the mail program opens
    // with nobody filled in.
    QVERIFY(m_mail.urls.constFirst().path().isEmpty());
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), title);
    // The body is the link and a closing CRLF; compare itemWithoutLinkGivesEmptyLink, where
    // nothing is left of either.
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), link + "\r\n");
    QVERIFY(m_errors.isEmpty());
}

void TestItemActions::openLinkOnlyForWebAddresses()
{
    showChannel(2);
    selectTitles({"Plik"});
    action("acOpenLink")->trigger();
    // A double click on the row is the same command.
    emit list()->doubleClicked(list()->currentIndex());
    // Both lists are checked, since the address must not go out under its own scheme nor be turned
    // into a web address.
    QVERIFY(m_file.urls.isEmpty());
    QVERIFY(m_web.urls.isEmpty());

    // A web address opened by double click shows that the signal is connected, so the empty lists
    // above come from the refusal and not from a signal nobody hears.
    selectTitles({QString::fromUtf8("Zażółć & co? #1 100%")});
    emit list()->doubleClicked(list()->currentIndex());
    QCOMPARE(m_web.urls.size(), 1);
}

void TestItemActions::itemWithoutLinkGivesEmptyLink()
{
    showChannel(2);
    selectTitles({"Bez linku"});
    // The old text shows that the command writes an empty text over it; a command that did nothing
    // would leave "poprzedni" in place.
    QGuiApplication::clipboard()->setText("poprzedni");
    action("acCopyLink")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    action("acSendAsMail")->trigger();
    QCOMPARE(m_mail.urls.size(), 1);
    const QUrlQuery query(m_mail.urls.constFirst());
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("Bez linku"));
    // queryItemValue also gives an empty string for a missing key, so this holds for an empty body
    // as well as for a mail with no body at all.
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded), QString());
    action("acOpenLink")->trigger();
    QVERIFY(m_web.urls.isEmpty());

    // The item in the document on view has gained an empty link element.
    HeadersPresenter& headers = m_form->readingPane().headers();
    xmlNode* item = headers.GetItemNode(headers.firstSelected());
    // Reading the link through the commands is therefore not free of side effects: afterwards a
    // link element can be present and empty, so its presence does not prove that the item has an
    // address.
    QVERIFY(xml::childElement(item, "link"));
}

void TestItemActions::recommendChannel()
{
    showChannel(2);
    action("acChannelsSendChannel")->trigger();
    QCOMPARE(m_mail.urls.size(), 1);
    const QUrlQuery query(m_mail.urls.constFirst());
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QString::fromUtf8("Ciekawy kanał RSS: Prasa"));
    // The feed's address comes first and whole, with its query, then an empty line and the
    // signature. Line breaks in a mailto body are CRLF.
    QCOMPARE(query.queryItemValue("body", QUrl::FullyDecoded),
             kPrasaFeed + QString::fromUtf8("\r\n\r\nWysłano z program Feedlark (" FEEDWATCH_MAKER_ADDRESS ")\r\n"));

    // A group is no channel: the command does nothing even when triggered past its rule.
    m_form->selectNode(node(1));
    QVERIFY(!action("acChannelsSendChannel")->isEnabled());
    // Calls the method directly, past the disabled action. The count goes from 1 to 2 because the
    // rule about channels lives in the action's enabled state and not in this method.
    windowPart<ItemActions>(*m_form, "itemActions")
        .acChannelsSendChannelExecute("x", "y"); // the presenter sends what it is given
    QCOMPARE(m_mail.urls.size(), 2);
}

void TestItemActions::withoutMailProgramTheUserIsTold_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("mail-an-item") << "acSendAsMail";
    QTest::newRow("recommend-a-channel") << "acChannelsSendChannel";
}

void TestItemActions::withoutMailProgramTheUserIsTold()
{
    QFETCH(QString, command);
    showChannel(2);
    // Only the mail command needs the row; the recommendation works from the channel chosen above.
    selectTitles({"Bez linku"});
    // No handler of our own: the offscreen desktop has no program for mailto: addresses.
    QDesktopServices::unsetUrlHandler("mailto");
    QVERIFY(action(qPrintable(command))->isEnabled());
    action(qPrintable(command))->trigger();
    // The lists are compared whole, so a second box would fail the test too.
    QCOMPARE(MessageBox::shownTexts(), QStringList{ItemActions::noMailProgramText()});
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Informacja:"});

    // With a program for them the mail goes without a word.
    MessageBox::clearShown();
    QDesktopServices::setUrlHandler("mailto", &m_mail, "open");
    // The same action is triggered again in the same window, which shows that an earlier failure
    // is not remembered.
    action(qPrintable(command))->trigger();
    QCOMPARE(m_mail.urls.size(), 1);
    QVERIFY(MessageBox::shownTexts().isEmpty());
}

void TestItemActions::exportItem_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("guid");

    // A name without .xml gets it appended: news becomes news.xml.
    QTest::newRow("rss20-bare-name") << 2 << "Bez linku"
                                     << "news"
                                     << "news.xml"
                                     << "{10000000-0000-4000-8000-000000000002}";
    // The search for .xml heeds case, so news.XML does not count as having it and becomes
    // news.XML.xml.
    QTest::newRow("rss10-upper-case-extension") << 3 << "Lublin"
                                                << "news.XML"
                                                << "news.XML.xml"
                                                << "{20000000-0000-0000-0000-00000000000B}";
    // An .xml anywhere in the name is enough, not only at its end, so a.xml.txt is kept as typed.
    QTest::newRow("xml-inside-the-name") << 3 << "Lublin"
                                         << "a.xml.txt"
                                         << "a.xml.txt"
                                         << "{20000000-0000-0000-0000-00000000000B}";
}

void TestItemActions::exportItem()
{
    QFETCH(int, channel);
    QFETCH(QString, title);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    showChannel(channel);
    selectTitles({title});
    const QString folder = m_fixture->folders.root() + "export/";
    QVERIFY(QDir().mkpath(folder));
    // An old style sheet of the same name is replaced.
    QVERIFY(TestFolders::writeFile(folder + written + ".xsl", "stary"));

    // The answer is set before the command runs, so no dialog waits for a user. typed is what the
    // user would enter and written is the name the export makes of it.
    FileDialog::setNextFileName(folder + typed);
    action("acSaveToFile")->trigger();
    QVERIFY(m_errors.isEmpty());

    const QList<FileDialog::Shown> shown = FileDialog::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].caption, QStringLiteral("Eksportuj..."));
    QCOMPARE(shown[0].nameFilters, QStringList{"Dokument XML (*.xml)"});
    QCOMPARE(shown[0].acceptMode, QFileDialog::AcceptSave);
    QVERIFY(!shown[0].options.testFlag(QFileDialog::DontConfirmOverwrite));
    // The ending is left to the export code. A default suffix on the dialog could change the name
    // before the rule in the data rows gets to see it.
    QVERIFY(shown[0].defaultSuffix.isEmpty());

    const XmlDocument doc = XmlDocument::fromFile(folder + written);
    QVERIFY2(!doc.isNull(), qPrintable(doc.errorString()));
    // The page must refer to the style sheet copied beside it: news.xml names news.xml.xsl, not
    // the rss_xslt.xsl of the data folder.
    QVERIFY(TestFolders::readFile(folder + written).contains("href=\"" + (written + ".xsl").toUtf8() + "\""));
    QFETCH(QString, guid);
    int items = 0;
    // The loop has no step of its own, since the body moves node on. The whole document is walked
    // so that an item is found at whatever depth the format puts it.
    for (xmlNode* node = doc.root(); node;) {
        if (xml::hasLocalName(node, "item")) {
            ++items;
            QCOMPARE(xml::attribute(node, "GUID"), guid);
        }
        // depth-first walk
        if (node->children)
            node = node->children;
        else {
            // A node without children climbs until an ancestor has a next sibling. From the last
            // node the climb passes the root and the document node, runs out of parents and leaves
            // node null, which ends the walk.
            while (node && !node->next)
                node = node->parent;
            node = node ? node->next : nullptr;
        }
    }
    // Exactly one item means that the channel's others were left out; the GUID check in the loop
    // makes sure it is the chosen one.
    QCOMPARE(items, 1);
    QCOMPARE(TestFolders::readFile(folder + written + ".xsl"),
             TestFolders::readFile(m_fixture->data() + "rss_xslt.xsl"));
    // Two empty results would also compare equal, so the copy has to have content.
    QVERIFY(!TestFolders::readFile(folder + written + ".xsl").isEmpty());
}

void TestItemActions::exportCancelled()
{
    showChannel(2);
    selectTitles({"Plik"});
    // An empty name stands for a dialog closed without a choice. That is no failure, so no error
    // is expected either.
    FileDialog::setNextFileName(QString());
    action("acSaveToFile")->trigger();
    QCOMPARE(FileDialog::shown().size(), 1);
    QVERIFY(m_errors.isEmpty());
    QVERIFY(!QFile::exists(m_fixture->folders.root() + "export"));
}

void TestItemActions::exportFailureReachesErrorHandler()
{
    showChannel(2);
    selectTitles({"Plik"});
    // The folders are never created, so the file cannot be written.
    const QString target = m_fixture->folders.root() + "no/such/folder/out";
    FileDialog::setNextFileName(target);
    action("acSaveToFile")->trigger();
    // One failed export gives one message, although it would have written two files.
    QCOMPARE(m_errors.size(), 1);
    // The name follows the usual steps: out becomes out.xml, and its style sheet out.xml.xsl. A
    // failed export must not leave the sheet behind.
    QVERIFY(!QFile::exists(target + ".xml.xsl"));
}

void TestItemActions::exportInArchiveModeWritesArchivePage()
{
    showChannel(2);
    selectTitles({"Plik"});
    QVERIFY(action("acAddToArchive")->isEnabled());
    action("acAddToArchive")->trigger();
    m_form->findChild<QTabWidget*>("pcLeftPanel")->setCurrentIndex(1); // the archived row on view
    // The other tab brings its own rows, so the choice made in the channel's list has to be made
    // again.
    selectTitles({"Plik"});
    QCOMPARE(m_form->readingPane().onView().source, OnView::Source::Archive);
    // The page on view, as the export must take it.
    QVERIFY(
        TestFolders::writeFile(m_fixture->data() + "arch_item.xml",
                               "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
                               "<rss><item><title>Z archiwum</title></item></rss>\n"));
    const QString target = m_fixture->folders.root() + "arch";
    FileDialog::setNextFileName(target);
    action("acSaveToFile")->trigger();
    QVERIFY(m_errors.isEmpty());
    // The title comes from the file written above and not from the selected row "Plik", so the
    // export takes the page as it stands. Only the style sheet's name and the line ends change:
    // rss_xslt.xsl becomes arch.xml.xsl and each LF becomes CRLF.
    QCOMPARE(TestFolders::readFile(target + ".xml"),
             QByteArray("<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"arch.xml.xsl\"?>\r\n"
                        "<rss><item><title>Z archiwum</title></item></rss>\r\n"));
    QVERIFY(QFile::exists(target + ".xml.xsl"));
}

void TestItemActions::printWithoutPageIsRefused()
{
    // A content view that has shown nothing yet.
    QTreeView list;
    QLineEdit keyword;
    QPushButton filter;
    HeadersPresenter headers(&list, &keyword, &filter);
    ContentView content(m_fixture->data());
    QWidget window;
    ItemActions actions(headers, content, m_fixture->data(), "https://m.example/", &window);
    QStringList errors;
    actions.setErrorHandler([&](const QString& message) { errors.append(message); });
    int asked = 0;
    // Counts the calls and accepts from the first one on, so a refusal seen below cannot come from
    // a printer choice that was turned down.
    actions.setPrinterChooser([&](QPrinter&) { return ++asked > 0; });

    actions.acPrintHeaderExecute();
    QCOMPARE(errors.size(), 1);
    // Zero shows that the missing page is noticed before the user is asked for a printer.
    QCOMPARE(asked, 0);
    QVERIFY(!actions.isPrinting());
}

QTEST_MAIN(TestItemActions)
#include "tst_itemactions.moc"
