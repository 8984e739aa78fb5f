/*
 * Drives the real main window over a base folder on disk and checks what archiving does to three
 * things: the lists on view, the records in the database and the message boxes shown. Before each
 * test a tree of two channels and their stores is written; the window then starts from those
 * files, so a test that needs a damaged archive or another tree changes the disk before the window
 * is built. Actions go through the window's own QAction objects and widgets, found by object name.
 * The outcome is read back through a separate database connection, so the list and the file are
 * checked apart. Answers to questions are set before the step that asks them.
 */
#include "ArchiveDatabase.h"
#include "ArchivePresenter.h"
#include "ContentView.h"
#include "FileDialog.h"
#include "FileSizeLimit.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "ReadingPane.h"
#include "TfmFindFrm.h"
#include "TfmMainFrm.h"
#include "WindowParts.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Selects exactly these rows: the old selection is cleared first, then each row joins by itself.
// The current index is not moved here, only the selection, and an empty list of rows leaves
// nothing selected.
void selectRows(QTreeView* list, const QList<int>& rows)
{
    list->clearSelection();
    for (int row : rows)
        addToSelection(list, row);
}

// A channel store of `count` items, each with its own GUID and title.
QByteArray storeOf(int count)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml-stylesheet type=\"text/xsl\" "
                      "href=\"rss_xslt.xsl\"?>\n<rss version=\"2.0\"><channel><title>Kanał</title>\n";
    for (int i = 0; i < count; ++i) {
        // Both numbers are padded with zeros, so item 7 gets a GUID ending in 000000000007 and the
        // title "Wiadomość 007". Equal widths make the order by title the same as the order by
        // number, for up to 1000 items.
        body += "<item GUID=\"{40000000-0000-4000-8000-" + QByteArray::number(i).rightJustified(12, '0') +
                "}\"><title>Wiadomość " + QByteArray::number(i).rightJustified(3, '0') +
                "</title><description>Opis</description><unread>1</unread></item>\n";
    }
    return body + "</channel></rss>\n";
}

// Compared as a whole with the text of the box, so a change of wording in the program has to be
// made here too.
const QString kArchiveMissing =
    QStringLiteral("Nie można nawiązać połączenia z bazą danych archiwum. Jest to spowodowane brakiem pliku bazy "
                   "lub brakiem sterowników w systemie. Program kończy działanie.");

} // namespace

// The archive in the main window: the fatal start without a database, adding rows, the tab and
// its whole-archive box, deleting, read marks and the filter bar on archive rows.
class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and around each data row of the
    // data-driven ones, so no test sees the archive another one left.
    void init();
    void cleanup();

    void startWithoutArchiveEnds();
    void damagedArchiveOffersAnEmptyOne_data();
    void damagedArchiveOffersAnEmptyOne();
    void addingSelectedRowsStoresEachRow();
    void archivingTwiceStoresOnce_data();
    void archivingTwiceStoresOnce();
    void deletingARowDeletesItsRecordOnly();
    void tabSwitchAndWholeArchiveBox();
    void buttonsShareOnePlace();
    void deletingAsksFirst();
    void readMarksOfArchiveRows();
    void filterBarListsArchiveAgain();
    void searchDialogSearchesTheArchive();
    void syncAllLeavesArchiveRowsOnView();
    void exportWritesTheArchivePageOnView();
    void deletingManyRowsShowsNoneOfThem();
    void archiveIsTheSourceOnView();
    void sortArrowOnlyOverSortedRows();
    void delKeyDeletesArchiveRowsOnly();
    void refusedBatchChangesNothing_data();
    void refusedBatchChangesNothing();

private:
    // Not called by init, because several tests must change files first or expect the window not
    // to start.
    void startForm();
    void archiveRows(int channel, const QList<int>& rows);
    // The argument is a whole SQL clause with its WHERE keyword, or empty for the full table.
    QList<StoredRecord> records(const QString& where = QString());
    // Looks the widget or action up by object name anywhere below the window. The result is null
    // when the name or the type does not match, and the callers use it without a check, so a
    // renamed object has to be renamed here too.
    template <typename T> T* child(const char* name) const { return m_form->findChild<T*>(QLatin1String(name)); }
    QTreeView* headers() const { return child<QTreeView>("lvHeaders"); }
    QTreeWidget* archiveChannels() const { return child<QTreeWidget>("lvArchiveCategories"); }
    QCheckBox* allBox() const { return child<QCheckBox>("cbAllArchiveFilter"); }
    QTabWidget* tabs() const { return child<QTabWidget>("pcLeftPanel"); }
    // Asks the reading pane for the source of its rows and not the tab widget for its page, so the
    // tests can check that the two change together.
    bool archiveMode() const { return m_form->readingPane().onView().source == OnView::Source::Archive; }
    // Triggers a named action as a menu or button would, once it is enabled. When it stays
    // disabled the check fails and returns from this helper alone; the calling test goes on with
    // its next line.
    void trigger(const char* action)
    {
        QAction* a = child<QAction>(action);
        QTRY_VERIFY2(a->isEnabled(), action); // the enable rules run while the event loop waits
        a->trigger();
    }

    std::unique_ptr<MainWindowFixture> m_fixture;
    // Declared after the fixture, so that it is destroyed before it: the window was built from the
    // fixture's folders.
    std::unique_ptr<TfmMainFrm> m_form;
};

// Writes the starting state to disk: channel n has the GUID guid(n), the store storePath(n) and
// the position n that the tests pass to nodeAt. Adding the channels in another order would break
// that match.
void TestArchive::init()
{
    // The record of shown boxes is static and outlives a test. Tests that compare the full list of
    // texts would otherwise see boxes from the test before.
    MessageBox::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    ChannelTree tree;
    auto first = MainWindowFixture::record(1);
    // Only the first channel gets a link and an image; the adding test checks that both reach the
    // archive record.
    first->link = "http://127.0.0.1/pierwszy";
    first->image = "http://127.0.0.1/pierwszy.png";
    tree.addChannel(tree.root(), "Pierwszy", std::move(first));
    tree.addChannel(tree.root(), "Drugi", MainWindowFixture::record(2));
    QVERIFY(m_fixture->saveTree(tree));
    // Both stores hold alfa, Beta and Gamma with the channel's number in their titles and GUIDs.
    // Beta's link is the same in both, which the test of repeated archiving relies on.
    for (int channel = 1; channel <= 2; ++channel)
        QVERIFY(TestFolders::writeFile(m_fixture->storePath(channel), MainWindowFixture::rssStore(channel)));
}

void TestArchive::cleanup()
{
    // Static as well, and set by the test of the missing archive. It is reset here and not in that
    // test, since cleanup also runs after a check has failed halfway.
    MessageBox::setAutoAnswer(false);
    m_form.reset();
    m_fixture.reset();
}

// Builds and shows the window from the files as they are on disk at this moment. A failed check in
// here ends this helper only, not the test that called it.
void TestArchive::startForm()
{
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    m_form->show();
    // Visibility and keyboard checks need a window that is really on the screen, and show() alone
    // does not wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// Reads the archive through a connection of its own, opened anew for each call, so the result is
// what the database file holds and not what the window remembers. Records come in the order of
// nID. A failed open or query gives an empty list too.
QList<StoredRecord> TestArchive::records(const QString& where)
{
    ArchiveConnection db;
    QList<StoredRecord> result;
    if (!db.open(m_fixture->data() + "archive.db"))
        return result;
    TMyAdoDataSet view(db);
    if (!view.open("SELECT * FROM archive " + where + " ORDER BY nID", {}))
        return result;
    for (int i = 0; i < view.recordCount(); ++i) {
        StoredRecord full;
        view.fullRecord(i, full);
        result << full;
    }
    return result;
}

// Archives rows of one channel the way a user does: choose the channel, select the rows, trigger
// the action. Row numbers are places in the headers list, which is sorted by title without regard
// to case: in the usual store 0 is alfa, 1 is Beta and 2 is Gamma, though the file holds Beta
// first.
void TestArchive::archiveRows(int channel, const QList<int>& rows)
{
    m_form->selectNode(m_form->channelTree().nodeAt(channel));
    selectRows(headers(), rows);
    trigger("acAddToArchive");
}

void TestArchive::startWithoutArchiveEnds()
{
    const QString path = m_fixture->data() + "archive.db";
    QVERIFY(QFile::remove(path));
    // The box comes up while the window is being constructed, when the test has no chance to
    // answer it, so the answer is arranged beforehand.
    MessageBox::setAutoAnswer(true);

    // A local window instead of startForm, which would fail on created().
    TfmMainFrm form(m_fixture->options());
    QVERIFY(!form.created());
    QCOMPARE(MessageBox::shownTexts(), QStringList{kArchiveMissing});
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Błąd:"});
    QVERIFY(!QFile::exists(path)); // never created
}

void TestArchive::damagedArchiveOffersAnEmptyOne_data()
{
    QTest::addColumn<QByteArray>("content"); // "folder": a folder in its place
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("startEmpty"); // the answer
    QTest::newRow("not-a-database-kept-aside")
        << QByteArray("tekst, nie baza danych") << "plik %1 nie jest bazą danych" << true;
    QTest::newRow("not-a-database-left-as-it-is")
        << QByteArray("tekst, nie baza danych") << "plik %1 nie jest bazą danych" << false;
    // A null byte array, unlike an empty one, selects the branch that builds a real database
    // holding some other table. The %1 in each reason is replaced by the archive's path in the
    // test.
    QTest::newRow("database-without-the-table")
        << QByteArray(nullptr) << "w pliku %1 nie ma tabeli archive" << true;
    QTest::newRow("folder-kept-aside") << QByteArray("folder") << "w miejscu pliku %1 jest folder" << true;
}

void TestArchive::damagedArchiveOffersAnEmptyOne()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(bool, startEmpty);
    const QString path = m_fixture->data() + "archive.db";
    QVERIFY(QFile::remove(path));
    if (content == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (content.isNull()) {
        sqlite3* raw = nullptr;
        // The file was removed above, so SQLite makes a new one. It is a valid database, and only
        // the archive table is absent, which is a different case from a file of plain text.
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        sqlite::DbPtr db(raw);
        QVERIFY(sqlite::exec(db.get(), "CREATE TABLE other (sTitle)"));
    } else {
        QVERIFY(TestFolders::writeFile(path, content));
    }
    // Taken before the window starts, to show later that the damaged file was kept byte for byte.
    // A folder has no content to compare, so it is checked by its kind alone.
    const QByteArray before = content == "folder" ? QByteArray() : TestFolders::readFile(path);
    // The question is asked inside the window's constructor, so the answer has to be in place
    // before the next statement.
    MessageBox::setNextAnswer(startEmpty ? QMessageBox::Yes : QMessageBox::No);

    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{"Baza danych archiwum jest uszkodzona: " + reason.arg(path) + ". Czy zachować ten plik jako " +
                         path + ".broken i uruchomić program z pustym archiwum? Odpowiedź „Nie” kończy działanie "
                                "programu."});
    QCOMPARE(MessageBox::shownCaptions(), QStringList{"Błąd:"});
    QCOMPARE(m_form->created(), startEmpty);
    QCOMPARE(QFileInfo::exists(path + ".broken"), startEmpty);
    // The damaged content must still exist after either answer: under the .broken name after Yes,
    // at its old path after No.
    const QString kept = startEmpty ? path + ".broken" : path;
    QCOMPARE(QFileInfo(kept).isDir(), content == "folder");
    if (content != "folder")
        QCOMPARE(TestFolders::readFile(kept), before);
    // After No the window was not created, so there is nothing to show or to archive into.
    if (!startEmpty)
        return;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(archiveChannels()->topLevelItemCount(), 0);
    archiveRows(1, {1}); // the empty archive takes items
    QCOMPARE(records().size(), 1);
}

void TestArchive::addingSelectedRowsStoresEachRow()
{
    startForm();
    QCOMPARE(archiveChannels()->topLevelItemCount(), 0);
    archiveRows(1, {1, 2}); // Beta 1, Gamma 1 (alfa 1 sorts first)
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Gotowe."));

    const QList<StoredRecord> stored = records();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].title, "Beta 1");
    QCOMPARE(stored[0].link, "http://127.0.0.1/1");
    QCOMPARE(stored[0].description, "Opis pierwszy");
    QCOMPARE(stored[0].date, "2003-06-10");
    // Beta has no author in the store, and the archive keeps this text in its place. Gamma's
    // absent link, checked below, is stored as empty text instead.
    QCOMPARE(stored[0].author, "b.d.");
    QCOMPARE(stored[0].guid, "{10000000-0000-4000-8000-000000000001}");
    QCOMPARE(stored[0].chGuid, MainWindowFixture::guid(1).toUtf8());
    QCOMPARE(stored[0].channelName, "Pierwszy");
    QCOMPARE(stored[0].channelLink, "http://127.0.0.1/pierwszy");
    QCOMPARE(stored[0].channelImage, "http://127.0.0.1/pierwszy.png");
    QCOMPARE(stored[0].unread, 0); // the database's default, though the item was unread
    QCOMPARE(stored[1].title, "Gamma 1");
    QCOMPARE(stored[1].guid, "{30000000-0000-4000-8000-000000000001}");
    QCOMPARE(stored[1].link, "");

    QCOMPARE(titles(archiveChannels()), QStringList{"Pierwszy"});
    // The second column carries the channel's GUID, which tells apart channels of the same name.
    QCOMPARE(archiveChannels()->topLevelItem(0)->text(1), MainWindowFixture::guid(1));
    // Adding leaves the channel's list as it was.
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 1", "Gamma 1"}));
    QVERIFY(!archiveMode());
}

// An item is archived once, and the status line says when one was there already.
void TestArchive::archivingTwiceStoresOnce_data()
{
    QTest::addColumn<QList<int>>("again");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("records");
    QTest::newRow("one-item-again") << QList<int>{1} << "Ta wiadomość jest już w archiwum." << 2;
    QTest::newRow("both-again") << QList<int>{1, 2} << "Wybrane wiadomości są już w archiwum." << 2;
    // Row 0, alfa, is new while rows 1 and 2 are there from the first round: one added, two found,
    // and the total goes from 2 to 3.
    QTest::newRow("one-new-two-again") << QList<int>{0, 1, 2}
                                       << "Dodano do archiwum wiadomości: 1. Już były w archiwum: 2." << 3;
}

void TestArchive::archivingTwiceStoresOnce()
{
    QFETCH(QList<int>, again);
    QFETCH(QString, status);
    QFETCH(int, records);
    startForm();
    archiveRows(1, {1, 2}); // Beta 1 (by its link), Gamma 1 (by its title)
    archiveRows(1, again);
    QCOMPARE(statusPanelText(*m_form, 0), status);
    // The fetched column named records hides the method of that name, hence this->.
    QCOMPARE(this->records().size(), records);
    archiveRows(2, {1}); // the same titles and link in another channel are other items
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Gotowe."));
    QCOMPARE(this->records().size(), records + 1);
}

// A row's deletion deletes the record it stands for, also where records share a GUID (an older
// archive holds such twins); the other row stays and addresses its own record.
void TestArchive::deletingARowDeletesItsRecordOnly()
{
    {
        // The twins are written straight into the table, since archiving through the window stores
        // an item once. The block closes this connection before the window opens its own.
        ArchiveConnection db;
        QVERIFY(db.open(m_fixture->data() + "archive.db"));
        TMyAdoTable table(db);
        QVERIFY(table.open());
        for (const QString& channel : {MainWindowFixture::guid(1), MainWindowFixture::guid(2)}) {
            ArchiveRecord twin;
            twin.title = "Bliźniak";
            twin.guid = "{10000000-0000-4000-8000-000000000001}";
            twin.chGuid = channel;
            twin.channelName = "Pierwszy";
            // The two records share title, GUID and channel name; the channel GUID and this
            // description are what differ.
            twin.description = channel;
            QVERIFY(table.append(twin));
        }
    }
    startForm();
    tabs()->setCurrentIndex(1);
    // This button ticks the whole-archive box, which is needed here because the twins belong to
    // two channels.
    child<QToolButton>("TntSpeedButton1")->click();
    QCOMPARE(titles(headers()), (QStringList{"Bliźniak", "Bliźniak"}));
    selectRows(headers(), {0});
    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger("acArchiveDelete");

    const QList<StoredRecord> left = records();
    QCOMPARE(left.size(), 1);
    // Row 0 stood for the record added first, that of channel 1, so the record of channel 2 must
    // be the one left. A deletion by GUID would have taken both.
    QCOMPARE(left[0].chGuid, MainWindowFixture::guid(2).toUtf8());
    QCOMPARE(titles(headers()), QStringList{"Bliźniak"});
    // The remaining row was row 1 and is now row 0. Deleting it shows that it still leads to its
    // own record after the shift.
    selectRows(headers(), {0});
    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger("acArchiveDelete");
    QVERIFY(records().isEmpty());
    QCOMPARE(rowCount(headers()), 0);
}

void TestArchive::tabSwitchAndWholeArchiveBox()
{
    startForm();
    archiveRows(1, {0});
    archiveRows(2, {1});
    // The archive's channels are listed by name: Pierwszy was archived first and still comes
    // second.
    QCOMPARE(titles(archiveChannels()), (QStringList{"Drugi", "Pierwszy"}));
    QVERIFY(allBox()->isHidden());

    tabs()->setCurrentIndex(1);
    QVERIFY(archiveMode());
    QVERIFY(!allBox()->isHidden());
    QVERIFY(!allBox()->isChecked());
    QCOMPARE(titles(headers()), QStringList{"Beta 2"}); // the first archived channel
    QCOMPARE(headerRow(headers(), 0).version, QStringLiteral("1.0"));

    child<QToolButton>("TntSpeedButton1")->click();
    QVERIFY(allBox()->isChecked());
    // The whole archive lists its records in the order they were added, across channels.
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 2"}));

    archiveChannels()->setCurrentItem(archiveChannels()->topLevelItem(1)); // Pierwszy
    QVERIFY(!allBox()->isChecked());
    QCOMPARE(titles(headers()), QStringList{"alfa 1"});

    allBox()->setChecked(true);
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 2"}));
    allBox()->setChecked(false); // lists the chosen channel again
    QCOMPARE(titles(headers()), QStringList{"alfa 1"});

    // The tick survives a trip to the channels tab, which leaves archive mode.
    allBox()->setChecked(true);
    // The channel is chosen while the archive tab is open, so the switch back to the first tab has
    // to list Drugi's own three rows.
    m_form->selectNode(m_form->channelTree().nodeAt(2)); // Drugi
    tabs()->setCurrentIndex(0);
    QVERIFY(!archiveMode());
    QVERIFY(allBox()->isHidden());
    QCOMPARE(titles(headers()), (QStringList{"alfa 2", "Beta 2", "Gamma 2"}));
    tabs()->setCurrentIndex(1);
    QVERIFY(allBox()->isChecked());
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 2"}));
}

void TestArchive::buttonsShareOnePlace()
{
    startForm();
    auto* add = child<QToolButton>("sbAddToArchive");
    auto* remove = child<QToolButton>("sbArchiveDelete");
    m_form->selectNode(m_form->channelTree().nodeAt(1));
    QVERIFY(add->isVisible());
    QVERIFY(!remove->isVisible());
    // With no row selected neither button has anything to act on, so both are hidden.
    headers()->clearSelection();
    QVERIFY(!add->isVisible());
    QVERIFY(!remove->isVisible());

    archiveRows(1, {0});
    tabs()->setCurrentIndex(1);
    selectRows(headers(), {0});
    QVERIFY(!add->isVisible());
    // The action is checked beside the button, since a hidden button alone would not stop a menu
    // or a shortcut.
    QVERIFY(!child<QAction>("acAddToArchive")->isEnabled());
    QVERIFY(remove->isVisible());
}

void TestArchive::deletingAsksFirst()
{
    startForm();
    archiveRows(1, {0, 1});
    archiveRows(2, {0});
    tabs()->setCurrentIndex(1); // Drugi comes first
    child<QToolButton>("TntSpeedButton1")->click();
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 1", "alfa 2"}));
    selectRows(headers(), {2});

    MessageBox::setNextAnswer(QMessageBox::No);
    trigger("acArchiveDelete");
    // After No the record and the row both stay. The selection stays as well: the second attempt
    // below triggers the action without selecting again.
    QCOMPARE(records().size(), 3);
    QCOMPARE(rowCount(headers()), 3);

    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger("acArchiveDelete");
    QCOMPARE(MessageBox::shownTexts().last(), QStringLiteral("Czy chcesz trwale usunąć wybrane elementy?"));
    QCOMPARE(records().size(), 2);
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 1"}));
    QCOMPARE(titles(archiveChannels()), QStringList{"Pierwszy"}); // its last item went
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Gotowe."));

    // The next listing of the first channel comes from the database again.
    archiveChannels()->setCurrentItem(archiveChannels()->topLevelItem(0));
    QCOMPARE(titles(headers()), (QStringList{"alfa 1", "Beta 1"}));
}

void TestArchive::readMarksOfArchiveRows()
{
    startForm();
    archiveRows(1, {0, 1});
    tabs()->setCurrentIndex(1);
    selectRows(headers(), {1});
    // Archived rows start as read, so a row has to be marked unread before marking it read can
    // prove anything.
    trigger("acMarkAsUnread");
    QCOMPARE(records("WHERE bUnread <> 0").size(), 1);
    QCOMPARE(records("WHERE bUnread <> 0").first().title, "Beta 1");

    child<QToolButton>("TntSpeedButton1")->click(); // listed again from the database
    QCOMPARE(headerRow(headers(), 1).icon(), int(HeaderRow::UnreadIcon));
    QCOMPARE(headerRow(headers(), 0).icon(), int(HeaderRow::ReadIcon));

    selectRows(headers(), {0, 1});
    trigger("acMarkAsRead");
    QCOMPARE(records("WHERE bUnread <> 0").size(), 0);
}

void TestArchive::filterBarListsArchiveAgain()
{
    startForm();
    archiveRows(1, {0, 1, 2});
    tabs()->setCurrentIndex(1);
    QCOMPARE(rowCount(headers()), 3);
    // The description says "Żółw", so the match must ignore case for Polish letters too, which a
    // comparison of ASCII letters alone would miss.
    child<QLineEdit>("edKeyWord")->setText("ŻÓŁW"); // only alfa's description holds it
    child<QPushButton>("btFilter")->click();
    QVERIFY(archiveMode());
    QCOMPARE(titles(headers()), QStringList{"alfa 1"});
    child<QPushButton>("btFilter")->click(); // off again: keyword cleared
    QCOMPARE(rowCount(headers()), 3);
}

void TestArchive::searchDialogSearchesTheArchive()
{
    startForm();
    archiveRows(1, {0, 1, 2});
    archiveRows(2, {2});
    // Queued before the action is triggered, because the checks right after it expect a finished
    // search: the dialog has to be filled in and accepted while the trigger is still running.
    QTimer::singleShot(0, this, [this] {
        TfmFindFrm& find = m_form->readingPane().findDialog();
        find.findChild<QLineEdit*>("edWhat")->setText("GAMMA");
        // The search is limited to titles. Of the four archived records two match, Gamma 1 and
        // Gamma 2, one from each channel.
        find.findChild<QRadioButton*>("cbTit")->setChecked(true);
        find.findChild<QCheckBox*>("cbArch")->setChecked(true);
        find.accept();
    });
    trigger("acFind");
    QVERIFY(archiveMode());
    QCOMPARE(tabs()->currentIndex(), 1);
    QVERIFY(allBox()->isChecked());
    QCOMPARE(titles(headers()), (QStringList{"Gamma 1", "Gamma 2"}));
    QVERIFY(isRowSelected(headers(), 0));
}

void TestArchive::syncAllLeavesArchiveRowsOnView()
{
    HttpTestServer server;
    server.setEndpoint("/1.xml", HttpTestServer::ok(MainWindowFixture::rssStore(1)));
    ChannelTree tree;
    tree.addChannel(tree.root(), "Pierwszy", MainWindowFixture::record(1, server.url("/1.xml")));
    // Replaces the tree from init with a single channel whose address leads to the test server, so
    // synchronising it needs no outside network.
    QVERIFY(m_fixture->saveTree(tree));
    QVERIFY(QFile::remove(m_fixture->storePath(1))); // every item is new
    {
        ArchiveConnection db;
        QVERIFY(db.open(m_fixture->data() + "archive.db"));
        TMyAdoTable table(db);
        QVERIFY(table.open());
        ArchiveRecord kept;
        kept.title = "Zachowany";
        kept.chGuid = MainWindowFixture::guid(1);
        kept.channelName = "Pierwszy";
        QVERIFY(table.append(kept));
    }
    startForm();
    tabs()->setCurrentIndex(1);
    QCOMPARE(titles(headers()), QStringList{"Zachowany"});

    trigger("acSyncAll");
    // Both conditions are needed: just after the trigger the synchronisation may not have begun,
    // and then only the absent store file tells that it is not over. The file was removed above,
    // so its return shows that new items were written.
    QTRY_VERIFY_WITH_TIMEOUT(!syncingAll(*m_form) && QFile::exists(m_fixture->storePath(1)), 20000);
    QVERIFY(archiveMode());
    QCOMPARE(titles(headers()), QStringList{"Zachowany"});
}

void TestArchive::archiveIsTheSourceOnView()
{
    startForm();
    archiveRows(1, {0, 1});
    tabs()->setCurrentIndex(1);
    // The row is left empty in the expected value, and the comparison covers it.
    OnView expected;
    expected.source = OnView::Source::Archive;
    expected.channel = MainWindowFixture::guid(1);
    QCOMPARE(m_form->readingPane().onView(), expected); // listed, no row on view yet

    selectRows(headers(), {1});
    QCOMPARE(m_form->readingPane().onView().row, headerRow(headers(), 1).guid);
    // Listing the whole archive also takes the row off view, as the comparison with the expected
    // value below requires.
    child<QToolButton>("TntSpeedButton1")->click();
    expected.channel.clear(); // the whole archive
    QCOMPARE(m_form->readingPane().onView(), expected);

    tabs()->setCurrentIndex(0);
    QCOMPARE(m_form->readingPane().onView().source, OnView::Source::Channel);
    QVERIFY(!allBox()->isVisible());
}

// Archive rows come in the archive's order: the header shows no arrow until a column sorts them.
void TestArchive::sortArrowOnlyOverSortedRows()
{
    startForm();
    archiveRows(1, {0, 1});
    // Counts the columns whose header has an icon; a sorted list must give 1, an unsorted one 0.
    const auto arrows = [this] {
        int shown = 0;
        for (int column = 0; column < 3; ++column)
            shown += headers()->model()->headerData(column, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull()
                         ? 0
                         : 1;
        return shown;
    };
    QCOMPARE(arrows(), 1); // the channel's rows, sorted
    tabs()->setCurrentIndex(1);
    QCOMPARE(rowCount(headers()), 2);
    QCOMPARE(arrows(), 0);
    // Sends the header's own signal, so the sort runs without mouse positions that depend on
    // column widths.
    emit headers()->header()->sectionClicked(0);
    QCOMPARE(arrows(), 1);
    tabs()->setCurrentIndex(0);
    QCOMPARE(arrows(), 1);
}

void TestArchive::exportWritesTheArchivePageOnView()
{
    startForm();
    archiveRows(1, {0, 1});
    tabs()->setCurrentIndex(1);
    selectRows(headers(), {1}); // Beta 1: its page is written for the view
    // The name has no extension: the export is expected to add .xml, and .xml.xsl for the
    // stylesheet beside it.
    const QString target = m_fixture->folders.root() + "wiadomosc";
    FileDialog::setNextFileName(target);
    trigger("acSaveToFile");

    const QByteArray exported = TestFolders::readFile(target + ".xml");
    QVERIFY(exported.contains("Beta 1"));
    QVERIFY(exported.contains("sChannelName"));
    // The exported page must point to the stylesheet saved with it, under its new name, and no
    // longer to the one in the data folder, or it would not display once moved elsewhere.
    QVERIFY(exported.contains("href=\"wiadomosc.xml.xsl\""));
    QVERIFY(!exported.contains("rss_xslt.xsl"));
    QVERIFY(QFile::exists(target + ".xml.xsl"));
}

void TestArchive::deletingManyRowsShowsNoneOfThem()
{
    // Replaces the three-item store before the window reads it.
    QVERIFY(TestFolders::writeFile(m_fixture->storePath(1), storeOf(300)));
    startForm();
    m_form->selectNode(m_form->channelTree().nodeAt(1));
    headers()->selectAll();
    trigger("acAddToArchive");
    archiveRows(2, {1}); // Beta 2
    tabs()->setCurrentIndex(1);
    child<QToolButton>("TntSpeedButton1")->click();
    QCOMPARE(rowCount(headers()), 301);

    // The first channel's 300 rows selected at once, the first of them on view.
    QItemSelectionModel* selection = headers()->selectionModel();
    const QModelIndex first = headers()->model()->index(0, 0);
    // The 300 items were archived first and so fill rows 0 to 299; row 300 is Beta 2, which must
    // survive. One range is selected in one step, so the selection changes once and not 300 times.
    const QModelIndex last = headers()->model()->index(299, 0);
    selection->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(selectedRowCount(headers()), 300);
    ContentView& view = m_form->readingPane().content();
    QVERIFY(view.requestedUrl().isLocalFile());
    // Any row rendered from here on fails: its page's template is gone.
    QVERIFY(QFile::remove(m_fixture->data() + "rss1_archive.xsl"));
    QVERIFY(QFile::remove(m_fixture->data() + "arch_item.xml"));
    // The count so far is kept because the rows shown up to here have navigated too; only the
    // difference belongs to the deletion.
    const quint64 before = view.navigationCount();

    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger("acArchiveDelete");

    QCOMPARE(view.navigationCount(), before + 1); // one empty page, no row's page on the way
    QCOMPARE(view.requestedUrl(), QUrl("about:blank"));
    QVERIFY(!QFile::exists(m_fixture->data() + "arch_item.xml"));
    QVERIFY(archiveMode());
    QCOMPARE(titles(headers()), QStringList{"Beta 2"});
    QVERIFY(selectedRowCount(headers()) == 0);
    QCOMPARE(records().size(), 1);
    QCOMPARE(titles(archiveChannels()), QStringList{"Drugi"});
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Gotowe."));
}

void TestArchive::delKeyDeletesArchiveRowsOnly()
{
    startForm();
    archiveRows(1, {0});
    m_form->activateWindow();
    // Key events and focus need an active window; being exposed is not enough.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    MessageBox::clearShown();

    // On a channel's rows Del is not the archive's.
    selectRows(headers(), {0});
    headers()->setFocus();
    QTest::keyClick(headers(), Qt::Key_Delete);
    // No question was asked, so the key did not reach the archive's delete action; the row count
    // confirms that the channel kept its rows.
    QVERIFY(MessageBox::shownTexts().isEmpty());
    QCOMPARE(rowCount(headers()), 3);

    tabs()->setCurrentIndex(1);
    selectRows(headers(), {0});
    headers()->setFocus();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    QTest::keyClick(headers(), Qt::Key_Delete);
    QCOMPARE(MessageBox::shownTexts(), QStringList{"Czy chcesz trwale usunąć wybrane elementy?"});
    QCOMPARE(records().size(), 0);
    QCOMPARE(rowCount(headers()), 0);
}

void TestArchive::refusedBatchChangesNothing_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<QString>("message");
    QTest::newRow("adding") << false
                            << "Nie udało się dodać wybranych wiadomości do archiwum. Archiwum pozostało bez zmian.";
    QTest::newRow("deleting") << true
                              << "Nie udało się usunąć wybranych elementów z archiwum. Archiwum pozostało bez zmian.";
}

void TestArchive::refusedBatchChangesNothing()
{
    QFETCH(bool, deleting);
    QFETCH(QString, message);
    startForm();
    // Two records are there before the refused step. A deletion that went through would leave 0
    // and an addition 3, so the count of 2 below catches a change in either case.
    archiveRows(1, {0, 1});
    if (deleting) {
        tabs()->setCurrentIndex(1);
        selectRows(headers(), {0, 1});
    } else {
        selectRows(headers(), {2});
    }
    const QStringList listed = titles(headers());
    MessageBox::clearShown();
    {
        // The limit is held by this object and confined to the block, so it covers the refused
        // action and not the checks that follow.
        const FileSizeLimit noRoom(0); // the commit's write fails as on a full disk
        QVERIFY(noRoom.isSet());
        if (deleting)
            MessageBox::setNextAnswer(QMessageBox::Yes);
        trigger(deleting ? "acArchiveDelete" : "acAddToArchive");
    }

    QCOMPARE(records().size(), 2);
    QCOMPARE(titles(headers()), listed); // the list shows what the database holds
    QCOMPARE(MessageBox::shownCaptions().last(), QStringLiteral("Błąd:"));
    QCOMPARE(MessageBox::shownTexts().last(), message);
    QVERIFY(!MessageBox::shownDetails().last().isEmpty()); // the database's own words
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Archiwum nie zostało zmienione."));
}

// Supplies main with an application object for the widgets. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestArchive)
#include "tst_archive.moc"
