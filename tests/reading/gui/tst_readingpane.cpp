/*
 * Exercises the reading pane with real channel files in a temporary data folder.
 * ChannelStoreSource is tested first on its own: it turns a channel's XML file into rows, builds
 * the page of one item and keeps read marks in memory until they are saved. The pane tests then
 * follow a choice from openChannel through the sorted list and the selected row to a single
 * navigation of the content view. The longest ones replace the file while the pane holds it, and
 * check that listing it again keeps the item being read without mixing the old document with the
 * new one.
 */
#include "BaseFolder.h"
#include "ChannelStoreSource.h"
#include "ChannelTree.h"
#include "ContentView.h"
#include "Countdown.h"
#include "HeadersPresenter.h"
#include "ReadingPane.h"
#include "TestFolders.h"
#include "TtvChannel.h"

#include <QSignalSpy>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// kGuid names the channel and thereby its file; the other three name items inside it.
const QString kGuid = QStringLiteral("{00000000-0000-4000-8000-000000000001}");
const QString kBeta = QStringLiteral("{10000000-0000-4000-8000-000000000001}");
const QString kAlfa = QStringLiteral("{20000000-0000-4000-8000-000000000001}");
const QString kGamma = QStringLiteral("{30000000-0000-4000-8000-000000000001}");

// Beta (unread), alfa (read), Gamma (unread), with the item GUIDs given: a synchronisation gives
// the same items new ones.
QByteArray store(const QString& beta = kBeta, const QString& alfa = kAlfa, const QString& gamma = kGamma)
{
    // The file order Beta, alfa, Gamma differs from the order by title, and the small letter in
    // "alfa" shows whether sorting ignores case. A test can thus tell rows as read from rows as
    // listed.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" href=\"rss_xslt.xsl\"?>\n"
           "<rss version=\"2.0\"><channel><title>Kanał</title>\n"
           "<item GUID=\"" +
           beta.toUtf8() +
           "\"><title>Beta</title><link>http://127.0.0.1/b</link><description>Opis</description>"
           "<pubDate>2003-06-10</pubDate><unread>1</unread></item>\n"
           "<item GUID=\"" +
           alfa.toUtf8() +
           "\"><title>alfa</title><description>Żółw</description><unread>0</unread></item>\n"
           "<item GUID=\"" +
           gamma.toUtf8() + "\"><title>Gamma</title><unread>1</unread></item>\n</channel></rss>\n";
}

// Items with the titles given, unread where the title ends in "*"; GUIDs from first on.
QByteArray numberedStore(const QStringList& titles, int first = 1)
{
    QByteArray body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    // The asterisk is only the fixture's way to ask for an unread item; it is taken off before the
    // title is written.
    for (int i = 0; i < titles.size(); ++i) {
        QString title = titles.at(i);
        const bool unread = title.endsWith(QLatin1Char('*'));
        title.remove(QLatin1Char('*'));
        // The number is padded to eight decimal digits: first = 1000 and i = 2 give
        // "{00001002-0000-4000-8000-000000000001}". Stores written with distant starting numbers
        // share no item GUID.
        body += "<item GUID=\"" +
                QStringLiteral("{%1-0000-4000-8000-000000000001}").arg(first + i, 8, 10, QLatin1Char('0')).toUtf8() +
                "\"><title>" + title.toUtf8() + "</title><link>http://127.0.0.1/" + title.toUtf8() +
                "</link><pubDate>2003-06-10</pubDate><unread>" + (unread ? "1" : "0") + "</unread></item>\n";
    }
    return body + "</channel></rss>\n";
}

// A data folder as after a first run, a tree of one channel and the pane inside a window.
struct Pane
{
    // Members are destroyed in reverse order, so the window and what it owns go before the tree
    // and the folders.
    TestFolders folders;
    BaseFolder base;
    ChannelTree tree;
    QWidget window;
    ReadingPane* pane = nullptr;

    // The GUID goes into the tree's channel record, which lets a test supply a malformed one. The
    // shipped data must be installed before the base folder is chosen from the two folders.
    explicit Pane(const QString& guid = kGuid)
    {
        folders.installShippedData();
        base = chooseBaseFolder(folders.appDataFolder(), folders.programFolder()).folder;
        auto record = std::make_unique<TtvChannel>();
        record->GUID = guid;
        tree.addChannel(tree.root(), QStringLiteral("Pierwszy"), std::move(record));
        pane = new ReadingPane(base, tree, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(pane->headersPane());
        layout->addWidget(&pane->content());
    }
    // Always the path for kGuid, whatever GUID the fixture was built with.
    QString storePath() const { return base.dataFile(kGuid + QStringLiteral(".xml")); }
    // A running count of navigations. Tests take it before an action and compare the difference,
    // so pages shown earlier do not matter.
    quint64 pages() const { return pane->content().navigationCount(); }
    QStringList titles() const
    {
        QStringList result;
        for (const HeaderRow& row : pane->rows())
            result << row.title;
        return result;
    }
    QString selectedTitle() const
    {
        // Without a selection the pointer is null and the title comes back empty.
        const HeaderRow* row = pane->headers().firstSelected();
        return row ? row->title : QString();
    }
};

} // namespace

// The reading pane on its own: what is on view as one value, the channel store as a source of
// rows and pages, and the one-way flow from a choice to one page.
class TestReadingPane : public QObject
{
    Q_OBJECT

private slots:
    void showsChannel_data();
    void showsChannel();
    void channelStoreFills_data();
    void channelStoreFills();
    void channelStorePageAndMarks();
    void openingAChannelShowsOnePage();
    void openingWithARowShowsThatRow();
    void relistKeepsTheItemBeingRead();
    void relistOfTheDocumentInMemory_data();
    void relistOfTheDocumentInMemory();
    void storeReadAgainIsListedAsItsFile_data();
    void storeReadAgainIsListedAsItsFile();
    void badChannelGuidIsReported();
    void readMarkAfterTheDelay();
    void clearLeavesNothingOnView();
    void engineStartsWithTheFirstPage();
};

void TestReadingPane::showsChannel_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("shows");
    const int channel = int(OnView::Source::Channel);
    QTest::newRow("same-channel") << channel << kGuid << kGuid << true;
    QTest::newRow("guid-in-other-case") << channel << kGuid.toLower() << kGuid << true;
    QTest::newRow("other-channel") << channel << kGuid << kAlfa << false;
    // Two empty GUIDs are equal, yet must not count as a channel on view.
    QTest::newRow("empty-guid-asked") << channel << QString() << QString() << false;
    // The GUIDs match here and in the next row, but the source is not Channel, so the answer must
    // still be no.
    QTest::newRow("archive-rows-of-that-channel") << int(OnView::Source::Archive) << kGuid << kGuid << false;
    QTest::newRow("nothing-on-view") << int(OnView::Source::None) << kGuid << kGuid << false;
}

void TestReadingPane::showsChannel()
{
    QFETCH(int, source);
    QFETCH(QString, channel);
    QFETCH(QString, asked);
    QFETCH(bool, shows);
    OnView view;
    view.source = OnView::Source(source);
    view.channel = channel;
    QCOMPARE(view.showsChannel(asked), shows);
}

void TestReadingPane::channelStoreFills_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no store
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("listed") << store() << int(ChannelStoreSource::Fill::Listed) << QStringList{"Beta", "alfa", "Gamma"};
    QTest::newRow("no-store") << QByteArray() << int(ChannelStoreSource::Fill::NoStore) << QStringList();
    // The document breaks off after an item has begun. The expected result is no rows at all, not
    // the part read so far.
    QTest::newRow("cut-short") << QByteArray("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><item><title>B")
                               << int(ChannelStoreSource::Fill::BadFormat) << QStringList();
}

void TestReadingPane::channelStoreFills()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, result);
    QFETCH(QStringList, titles);
    Pane fixture;
    if (!contents.isEmpty())
        QVERIFY(TestFolders::writeFile(fixture.storePath(), contents));
    const QString temp = fixture.base.tempFile(kGuid + QStringLiteral(".xml"));
    // Planted before every case, so the working copy has to be gone after a missing or broken
    // store as well as after a good one.
    QVERIFY(TestFolders::writeFile(temp, "left by a failed download"));

    ChannelStoreSource source(fixture.base);
    QList<HeaderRow> rows;
    // The fifth argument says whether a synchronisation is running. With false the leftover
    // working copy is removed; the second call below passes true and must leave it in place.
    QCOMPARE(int(source.fill(kGuid, QStringLiteral("Pierwszy"), QString(), false, false, rows)), result);
    QStringList listed;
    for (const HeaderRow& row : rows)
        listed << row.title;
    QCOMPARE(listed, titles);
    QVERIFY(!QFile::exists(temp));

    // A synchronisation running keeps its download's working copy.
    QVERIFY(TestFolders::writeFile(temp, "a download in progress"));
    source.fill(kGuid, QStringLiteral("Pierwszy"), QString(), false, true, rows);
    QVERIFY(QFile::exists(temp));
}

void TestReadingPane::channelStorePageAndMarks()
{
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    ChannelStoreSource source(fixture.base);
    QList<HeaderRow> rows;
    QCOMPARE(source.fill(kGuid, QStringLiteral("Pierwszy"), QString(), false, false, rows),
             ChannelStoreSource::Fill::Listed);
    // The source gives rows in file order, so the first is Beta; sorting by title happens later,
    // in the pane. The row is copied and serves the calls that follow.
    const HeaderRow beta = rows.at(0);

    // The page is the item alone, beside the store.
    const std::optional<QUrl> page = source.page(beta);
    QVERIFY(page);
    QCOMPARE(page->toLocalFile(), fixture.base.dataFile(QStringLiteral("item_page.xml")));
    // The page's address carries the item's GUID as its fragment. Full decoding is needed for the
    // comparison, since braces may be percent-encoded in a URL.
    QCOMPARE(page->fragment(QUrl::FullyDecoded), beta.guid);
    const QByteArray pageDocument = TestFolders::readFile(page->toLocalFile());
    QVERIFY(pageDocument.contains(beta.guid.toUtf8()));
    QVERIFY(pageDocument.contains("href=\"rss_xslt.xsl\""));
    QVERIFY(!pageDocument.contains(kAlfa.toUtf8()));
    QVERIFY(!pageDocument.contains(kGamma.toUtf8()));
    // The style sheet on disk must name the same item as the page. It is stored as UTF-16 behind a
    // two-byte mark, so the text starts at byte 2 and has (size - 2) / 2 units: a file of 10 bytes
    // would hold 4.
    const QByteArray sheet = TestFolders::readFile(fixture.base.dataFile(QStringLiteral("rss_xslt.xsl")));
    QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(sheet.constData() + 2), (sheet.size() - 2) / 2)
                .contains(beta.guid));

    HeaderRow refused = beta;
    // A GUID that does not have the usual form gets no page at all.
    refused.guid = QStringLiteral("x' or '1'='1");
    QVERIFY(!source.page(refused)); // never put into the style sheet's XPath

    // A mark changes the document in memory and reaches the file only when saved.
    QVERIFY(source.setUnread(beta, false));
    // A second source reads the file afresh, because the first one would answer from its document
    // in memory. An empty list would give a default row through value(0) instead of failing on the
    // index.
    const auto betaUnreadOnDisk = [&fixture] {
        ChannelStoreSource reader(fixture.base);
        QList<HeaderRow> stored;
        reader.fill(kGuid, QStringLiteral("Pierwszy"), QString(), false, false, stored);
        return stored.value(0).unread;
    };
    // Still unread on disk although the mark was changed above; only saveChanged() below may alter
    // that.
    QVERIFY(betaUnreadOnDisk());
    QVERIFY(source.saveChanged());
    QVERIFY(!betaUnreadOnDisk());
}

void TestReadingPane::openingAChannelShowsOnePage()
{
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    // The spy has to exist before the channel is opened, or the signals of the opening would be
    // missed.
    QSignalSpy changed(fixture.pane, &ReadingPane::selectionChanged);
    const quint64 before = fixture.pages();

    fixture.pane->openChannel(kGuid);

    // Filling, sorting and selecting the first row must together cause one navigation, not one for
    // each step.
    QCOMPARE(fixture.pages(), before + 1);
    QCOMPARE(fixture.titles(), (QStringList{"alfa", "Beta", "Gamma"})); // sorted by title
    OnView expected;
    expected.source = OnView::Source::Channel;
    expected.channel = kGuid;
    // The row on view is the first by title, alfa, and not Beta, which is first in the file.
    expected.row = kAlfa;
    QCOMPARE(fixture.pane->onView(), expected);
    QCOMPARE(fixture.pane->content().requestedUrl().fragment(QUrl::FullyDecoded), kAlfa);
    QVERIFY(!changed.isEmpty());

    // The same row selected again is not shown again; another one is, once.
    fixture.pane->selectFirstRow();
    QCOMPARE(fixture.pages(), before + 1);
    QVERIFY(fixture.pane->showRow(kGamma));
    QCOMPARE(fixture.pages(), before + 2);
    QCOMPARE(fixture.pane->onView().row, kGamma);
}

void TestReadingPane::openingWithARowShowsThatRow()
{
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    const quint64 before = fixture.pages();
    // Gamma is last in the list, so going through the first row on the way would show as a second
    // page.
    fixture.pane->openChannel(kGuid, kGamma);
    QCOMPARE(fixture.pages(), before + 1);
    QCOMPARE(fixture.selectedTitle(), QStringLiteral("Gamma"));
    QCOMPARE(fixture.pane->onView().row, kGamma);

    fixture.pane->openChannel(kGuid, QStringLiteral("{99999999-0000-4000-8000-000000000001}")); // gone: the first
    QCOMPARE(fixture.selectedTitle(), QStringLiteral("alfa"));
}

void TestReadingPane::relistKeepsTheItemBeingRead()
{
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    fixture.pane->openChannel(kGuid, kGamma);
    // Each item gets a new GUID while titles and contents stay the same, so the old GUID cannot
    // find the item any more. The pane has to recognise it by something else and then take over
    // its new GUID.
    const QString newGamma = QStringLiteral("{33333333-0000-4000-8000-000000000001}");
    QVERIFY(TestFolders::writeFile(fixture.storePath(),
                                   store(QStringLiteral("{11111111-0000-4000-8000-000000000001}"),
                                         QStringLiteral("{22222222-0000-4000-8000-000000000001}"), newGamma)));

    // An item's GUID stands in for a channel that is not on view; the call must refuse it and
    // report false.
    QVERIFY(!fixture.pane->relistIfShown(kAlfa)); // not the channel on view
    QVERIFY(fixture.pane->relistIfShown(kGuid));

    QCOMPARE(fixture.selectedTitle(), QStringLiteral("Gamma"));
    QCOMPARE(fixture.pane->onView().row, newGamma);
    // The page has to follow too: a fragment with the old GUID would point at an item the new file
    // does not have.
    QCOMPARE(fixture.pane->content().requestedUrl().fragment(QUrl::FullyDecoded), newGamma);
}

// A caller that knows nothing else wrote the store has the document in memory listed, with the
// marks made on screen; otherwise, or when the pane read the store again, the file is listed.
void TestReadingPane::relistOfTheDocumentInMemory_data()
{
    QTest::addColumn<bool>("documentIsFile");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("expected"); // titles, every one unread
    // The titles tell which source was listed: these three come from the document in memory, while
    // "Inna" exists only in the file written later.
    const QStringList inMemory{"alfa", "Beta", "Gamma"};
    QTest::newRow("document-in-memory") << true << "" << inMemory;
    QTest::newRow("document-in-memory-marked-again") << true << "mark" << inMemory;
    // The caller passes true here as well, but the pane has read the file again since, so the new
    // file has to win.
    QTest::newRow("store-read-again-by-the-pane") << true << "read-again" << QStringList{"Inna"};
    QTest::newRow("file-read-again") << false << "" << QStringList{"Inna"};
}

void TestReadingPane::relistOfTheDocumentInMemory()
{
    QFETCH(bool, documentIsFile);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, expected);
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    fixture.pane->openChannel(kGuid, kAlfa);
    // The argument means read, so false makes alfa unread. The file had it as read, and the final
    // check that the rows are unread therefore proves that this mark was kept.
    fixture.pane->markSelected(false); // alfa unread
    fixture.pane->saveChangedStore();
    // The order matters: the pane lets go of its document, then the file is replaced, then it is
    // read again. In the other cases the pane keeps its document while the file changes
    // underneath.
    if (meanwhile == "read-again")
        fixture.pane->letGoOfStore();
    // Written behind the pane's back, unless the pane reads it again.
    QVERIFY(TestFolders::writeFile(fixture.storePath(), numberedStore({"Inna*"})));
    if (meanwhile == "read-again")
        fixture.pane->readStoreAgain([] {});
    if (meanwhile == "mark") {
        // Ends with the same mark as before, but changes the document twice after it was saved;
        // the relist must still use it.
        fixture.pane->markSelected(true);
        fixture.pane->markSelected(false);
    }

    fixture.pane->relist(kGuid, documentIsFile);

    QCOMPARE(fixture.titles(), expected);
    for (const HeaderRow& row : fixture.pane->rows())
        QVERIFY2(row.unread, qPrintable(row.title));
    // More than one title means the document in memory was listed, and there the selection has to
    // stay on the item that was open.
    if (expected.size() > 1)
        QCOMPARE(fixture.selectedTitle(), QStringLiteral("alfa"));
}

// A synchronisation lets go of the store on view, replaces its file and reads it again in pieces,
// running the window between them; the relist then lists the new file as it is, whatever the
// user did meanwhile with rows that still belong to the old document.
void TestReadingPane::storeReadAgainIsListedAsItsFile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("nothing") << "";
    QTest::newRow("mark-the-row-on-view") << "mark";
    QTest::newRow("sort-by-another-column") << "sort";
    QTest::newRow("open-another-channel") << "open";
}

void TestReadingPane::storeReadAgainIsListedAsItsFile()
{
    QFETCH(QString, meanwhile);
    // This channel has a store file but no entry in the tree; its three titles differ from those
    // of the first channel, so the lists cannot be confused.
    const QString other = QStringLiteral("{00000000-0000-4000-8000-000000000002}");
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.base.dataFile(other + QStringLiteral(".xml")), store()));
    // Enough items for the walk to let the window run; every old item unread.
    QStringList oldTitles;
    // Numbers padded to three digits make the order by title the same as the order by number, from
    // "Stara 000" to "Stara 199".
    for (int i = 0; i < 200; ++i)
        oldTitles << QStringLiteral("Stara %1*").arg(i, 3, 10, QLatin1Char('0'));
    QVERIFY(TestFolders::writeFile(fixture.storePath(), numberedStore(oldTitles)));
    fixture.pane->openChannel(kGuid);
    QCOMPARE(fixture.selectedTitle(), QStringLiteral("Stara 000"));

    // New items come first, so the old positions hold other items; every item is unread.
    QStringList newTitles;
    for (int i = 0; i < 150; ++i)
        newTitles << QStringLiteral("Nowa %1*").arg(i, 3, 10, QLatin1Char('0'));
    newTitles += oldTitles;
    fixture.pane->letGoOfStore();
    // The new file holds 350 items numbered from 1000. "Stara 000" moves from position 0 to 150
    // and its GUID number from 1 to 1150, so neither position nor GUID leads from an old row to
    // its item.
    QVERIFY(TestFolders::writeFile(fixture.storePath(), numberedStore(newTitles, 1000)));
    int turns = 0;
    fixture.pane->readStoreAgain([&] {
        // The post-increment lets the user's action run on the first turn alone while still
        // counting the later ones.
        if (turns++ != 0)
            return;
        // The rows on screen still belong to the old document at this moment. A mark made through
        // them must not land on the new item that now has the same position.
        if (meanwhile == "mark")
            fixture.pane->markSelected(true);
        else if (meanwhile == "sort")
            fixture.pane->headers().lvHeadersColumnClick(0); // descending
        else if (meanwhile == "open")
            fixture.pane->openChannel(other);
    });
    // Without at least one turn the action would never have run, and the checks below would pass
    // without testing anything.
    QVERIFY(turns > 0);

    // The user has moved to another channel, so the relist has to decline and leave that channel's
    // list alone.
    if (meanwhile == "open") {
        QVERIFY(!fixture.pane->relistIfShown(kGuid));
        QCOMPARE(fixture.titles(), (QStringList{"alfa", "Beta", "Gamma"}));
        return;
    }
    QVERIFY(fixture.pane->relistIfShown(kGuid));
    QStringList expected;
    // Each title is taken by value because remove() changes it; newTitles is needed again with its
    // asterisks for the comparison of the file.
    for (QString title : newTitles)
        expected << title.remove(QLatin1Char('*'));
    // A plain comparison is enough, since titles of one kind differ only in their digits: the
    // "Nowa" titles come first, then the "Stara" ones.
    std::sort(expected.begin(), expected.end());
    // The list was already sorted by title, so the click reversed it, and the relist has to keep
    // that direction.
    if (meanwhile == "sort")
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(fixture.titles(), expected);
    // The marks are the file's: nothing was marked through a row of the old document.
    for (const HeaderRow& row : fixture.pane->rows())
        QVERIFY2(row.unread, qPrintable(row.title));
    QCOMPARE(fixture.selectedTitle(), QStringLiteral("Stara 000")); // the item being read
    // Nothing changed: the file stays byte for byte.
    fixture.pane->saveChangedStore();
    // The same arguments give the same bytes again, so any stray write to the store would show up
    // here.
    QCOMPARE(TestFolders::readFile(fixture.storePath()), numberedStore(newTitles, 1000));
}

void TestReadingPane::badChannelGuidIsReported()
{
    const QString bad = QStringLiteral("../../etc/passwd");
    // The bad GUID is put into the tree as well, so the pane finds the channel and can name it by
    // title in its message.
    Pane fixture(bad);
    QSignalSpy errors(fixture.pane, &ReadingPane::errorReported);
    fixture.pane->openChannel(bad);
    // One error is expected, with no rows and the blank page left behind.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Zły format kanału Pierwszy"));
    QVERIFY(fixture.pane->rows().isEmpty());
    QCOMPARE(fixture.pane->content().requestedUrl(), QUrl(QStringLiteral("about:blank")));
}

void TestReadingPane::readMarkAfterTheDelay()
{
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    auto clock = std::make_unique<ManualCountdown>();
    // The raw pointer is taken before ownership moves to the pane, which keeps the countdown alive
    // while the test turns it by hand.
    ManualCountdown* hand = clock.get();
    // The countdown is set before the channel is opened, so the delay for the first row already
    // runs on it.
    fixture.pane->setReadCountdown(std::move(clock));
    fixture.pane->openChannel(kGuid, kBeta);
    // Sorted by title, Beta stands at position 1 and Gamma at 2.
    QVERIFY(fixture.pane->rows().at(1).unread);

    // The mark is due after 2000 in total: at 1999 the row is still unread, and one more step has
    // to change it.
    hand->advance(1999);
    QVERIFY(fixture.pane->rows().at(1).unread);
    hand->advance(1);
    QVERIFY(!fixture.pane->rows().at(1).unread);
    QVERIFY(fixture.pane->rows().at(2).unread); // Gamma was never on view
}

void TestReadingPane::clearLeavesNothingOnView()
{
    Pane fixture;
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    fixture.pane->openChannel(kGuid);
    fixture.pane->clear();
    // Compared with a default OnView, so source, channel and row all have to be reset.
    QCOMPARE(fixture.pane->onView(), OnView());
    QVERIFY(fixture.pane->rows().isEmpty());
    QCOMPARE(fixture.pane->content().requestedUrl(), QUrl(QStringLiteral("about:blank")));
    // The channel was on view a moment ago; once cleared, it must no longer be listed again.
    QVERIFY(!fixture.pane->relistIfShown(kGuid));
}

void TestReadingPane::engineStartsWithTheFirstPage()
{
    Pane fixture;
    ContentView& view = fixture.pane->content();
    QVERIFY(!view.engineStarted());

    // A channel without a store shows the blank page, which needs no engine.
    QSignalSpy completed(&view, &ContentView::pageCompleted);
    fixture.pane->openChannel(kGuid);
    QVERIFY(completed.wait(5000));
    QCOMPARE(view.lastCompletedUrl(), QUrl(QStringLiteral("about:blank")));
    QVERIFY(!view.engineStarted());

    // The store appears after the first opening, so opening the same channel again has to look at
    // the disk anew.
    QVERIFY(TestFolders::writeFile(fixture.storePath(), store()));
    fixture.pane->openChannel(kGuid);
    // The engine has to be started by the time openChannel returns; the page itself completes
    // later, in the event loop.
    QVERIFY(view.engineStarted());
    // The limit is longer than for the blank page because the engine's start is included.
    QVERIFY(completed.wait(20000));
    QCOMPARE(view.lastCompletedUrl().fragment(QUrl::FullyDecoded), kAlfa);
}

QTEST_MAIN(TestReadingPane)
#include "tst_readingpane.moc"
