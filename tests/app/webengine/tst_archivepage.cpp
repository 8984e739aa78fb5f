/*
 * Runs the main window against an archive database holding a single record and checks the page
 * that the web engine makes of it. Each test first writes the channel tree, a channel store and
 * the archive record to the fixture's folders, then builds the window, switches the left panel to
 * its second tab and selects the only row. The finished page is read back through pageText, as
 * plain text for what the reader sees and as HTML for links and images.
 */
#include "ArchiveDatabase.h"
#include "ContentView.h"
#include "MainWindowFixture.h"
#include "PageText.h"
#include "ReadingPane.h"
#include "TfmMainFrm.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>

// An archived item rendered by the real engine through rss1_archive.xsl: the channel's name,
// link and image come from the record, so the page is whole after the channel left the tree.
class TestArchivePage : public QObject
{
    Q_OBJECT

private slots:
    void rendersRecordOfRemovedChannel();
    void relativeLinkResolvesAgainstItsChannel();
};

void TestArchivePage::rendersRecordOfRemovedChannel()
{
    MainWindowFixture fixture;
    ChannelTree tree;
    tree.addChannel(tree.root(), "Obecny", MainWindowFixture::record(1));
    QVERIFY(fixture.saveTree(tree));
    QVERIFY(TestFolders::writeFile(fixture.storePath(1), MainWindowFixture::rssStore(1)));
    {
        // The block ends the life of the table and then the connection before the window is built
        // on the same data folder.
        ArchiveConnection db;
        QVERIFY(db.open(fixture.data() + "archive.db"));
        TMyAdoTable table(db);
        QVERIFY(table.open());
        ArchiveRecord record;
        record.title = "Zapisany \"na zawsze\"";
        record.description = "<p>Treść <b>archiwalna</b></p>";
        record.author = "Anna";
        record.date = "2004-02-29";
        record.link = "http://127.0.0.1/wpis";
        record.guid = "{40000000-0000-4000-8000-000000000009}";
        record.chGuid = MainWindowFixture::guid(9); // no longer in the tree
        record.channelName = "Usunięty kanał";
        record.channelLink = "http://127.0.0.1/kanal";
        record.channelImage = "http://127.0.0.1/logo.png";
        QVERIFY(table.append(record));
    }

    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The later row count of 1 matches the one record appended above, so selectRow has just one
    // row it can pick.
    form.findChild<QTabWidget*>("pcLeftPanel")->setCurrentIndex(1);
    auto* rows = form.findChild<QTreeView*>("lvHeaders");
    QCOMPARE(rowCount(rows), 1);
    selectRow(rows, 0);

    QWebEnginePage* page = form.readingPane().content().browser()->page();
    // Rendering is asynchronous, so the text is asked for again until the title turns up; an
    // earlier page's text merely fails the test and is retried.
    QTRY_VERIFY_WITH_TIMEOUT(pageText(page).contains("Zapisany \"na zawsze\""), 20000);
    const QString text = pageText(page);
    QVERIFY(text.contains("Usunięty kanał", Qt::CaseInsensitive)); // shown in capitals
    QVERIFY(text.contains("Treść archiwalna"));
    QVERIFY(text.contains("29 lutego 2004"));
    QVERIFY(text.contains("Anna"));
    // Link targets and image sources don't appear in plain text, so they are checked in the
    // markup; the logo itself need not load.
    const QString html = pageText(page, true);
    QVERIFY(html.contains("href=\"http://127.0.0.1/kanal\""));
    QVERIFY(html.contains("src=\"http://127.0.0.1/logo.png\""));
    QVERIFY(html.contains("<b>archiwalna</b>"));
    QVERIFY(form.readingPane().content().browser()->url().toString().contains("arch_item.xml"));
    QVERIFY(!form.readingPane().content().backButton()->isEnabled());
}

void TestArchivePage::relativeLinkResolvesAgainstItsChannel()
{
    MainWindowFixture fixture;
    ChannelTree tree;
    tree.addChannel(tree.root(), "Obecny", MainWindowFixture::record(1, "http://127.0.0.1:9/kanal/rss.xml"));
    QVERIFY(fixture.saveTree(tree));
    QVERIFY(TestFolders::writeFile(fixture.storePath(1), MainWindowFixture::rssStore(1)));
    {
        ArchiveConnection db;
        QVERIFY(db.open(fixture.data() + "archive.db"));
        TMyAdoTable table(db);
        QVERIFY(table.open());
        ArchiveRecord record;
        record.title = "Względny";
        record.description = "<p><a href=\"6.html\">dalej</a></p>";
        record.link = "/wpis/5.html";
        record.guid = "{40000000-0000-4000-8000-00000000000A}";
        // This channel is in the tree and channelLink stays unset, so the host and port expected
        // below come from the channel's address there.
        record.chGuid = MainWindowFixture::guid(1);
        record.channelName = "Obecny";
        QVERIFY(table.append(record));
    }

    TfmMainFrm form(fixture.options());
    QVERIFY(form.created());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.findChild<QTabWidget*>("pcLeftPanel")->setCurrentIndex(1);
    auto* rows = form.findChild<QTreeView*>("lvHeaders");
    QCOMPARE(rowCount(rows), 1);
    selectRow(rows, 0);

    QWebEnginePage* page = form.readingPane().content().browser()->page();
    QTRY_VERIFY_WITH_TIMEOUT(pageText(page).contains("Względny"), 20000);
    const QString html = pageText(page, true);
    QVERIFY2(html.contains("<base href=\"http://127.0.0.1:9/wpis/5.html\">"), qPrintable(html));
    QVERIFY2(html.contains("<a href=\"http://127.0.0.1:9/wpis/5.html\">"), qPrintable(html));
}

QTEST_MAIN(TestArchivePage)
#include "tst_archivepage.moc"
