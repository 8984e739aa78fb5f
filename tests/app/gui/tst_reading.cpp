/*
 * Drives the real main window through its reading features and checks the widgets, the stores on
 * disk and the recorded message texts. Before each test a small channel tree and three stores are
 * written, then the window starts from them, so tests may change or delete them freely. A test
 * selects a node, acts through clicks, keys or commands, and reads the headers list back. Message
 * boxes share static state, so an expected answer has to be set before the command that asks.
 * Tests of the read mark's delay replace the countdown first and move time on by hand.
 */
#include "ChannelTreeCommands.h"
#include "ChannelTreeModel.h"
#include "ContentView.h"
#include "Countdown.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "ReadingPane.h"
#include "TfmMainFrm.h"
#include "TreeFile.h"
#include "WindowParts.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Gives 3 for an unread row and 4 for a read one, the two values the tests below compare with.
int icon(QTreeView* list, int row)
{
    return headerRow(list, row).icon();
}

// Paints every row with an empty picture of the same size as its mark.
class NoMarks : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call has to come first: it fills the option from the index, and with it the
        // HasDecoration flag tested next.
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->features & QStyleOptionViewItem::HasDecoration) {
            // The decoration is replaced rather than removed, so the text keeps its place and two
            // pictures of the list differ only where a mark was painted.
            QPixmap empty(16, 16);
            empty.fill(Qt::transparent);
            option->icon = QIcon(empty);
        }
    }
};

// Receives the addresses handed to the user's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // The list belongs to the caller and has to outlive this object, because only its address is
    // kept.
    explicit UrlCatcher(QStringList* opened)
        : m_opened(opened)
    {
    }

public slots:
    // Has to stay a slot with this name: QDesktopServices is given the string "open" and calls it
    // through the meta-object system.
    void open(const QUrl& url) { m_opened->append(url.toString()); }

private:
    QStringList* m_opened;
};

} // namespace

// The reading side of the main window: channel selection, the headers list, filter, sorting,
// read marks and the tree commands that reset it.
class TestReading : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectingChannelListsItsStore();
    void selectingGroupChangesNothing();
    void channelClickShowsOnePage();
    void channelWithoutStoreIsSynchronisedFirst();
    void keywordFilter();
    void sortingByColumnBothWays();
    void readTimerMarksRowKeptTwoSeconds();
    void movingOnEarlierLeavesRowUnread();
    void markAsUnreadHoldsAgainstTimer();
    void marksSurviveChannelSwitchAndRestart();
    void removingGroupDeletesEveryStoreBelow();
    void removalQuestionNamesTheNode_data();
    void removalQuestionNamesTheNode();
    void propertiesAcceptLongNames_data();
    void propertiesChangeBeyondTheTreeFileLimitIsTakenBack();
    void filterOffOnceTheListIsEmpty();
    void statusPanelReadyWhenNoLinkIsHovered();
    void sortingKeepsTheSelection();
    void newWindowButtonOpensTheItemLink();
    void readMarksStayDistinctOnSelectedRows();
    void propertiesAcceptLongNames();

private:
    void select(ChannelNode* node);
    // Looked up again on each call, so it follows the form when a test replaces it by a new one.
    QTreeView* list() const { return m_form->findChild<QTreeView*>("lvHeaders"); }
    QAction* action(const char* name) const { return m_form->findChild<QAction*>(name); }
    // As the user can: only a command that is enabled once the enable rules ran.
    void trigger(const char* name)
    {
        QAction* command = action(name);
        QTRY_VERIFY2(command->isEnabled(), name); // the enable rules run while the event loop waits
        command->trigger();
    }
    void startForm();
    // The read mark's delay from here on runs only as the test moves it on.
    ManualCountdown* handClock();

    // Members are destroyed in reverse order, so the form declared after the fixture goes before
    // the folders it was started on.
    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<TfmMainFrm> m_form;
    // Positions count the tree depth first with the root at 0: 1 is Wiadomości, 2 Pierwszy, 3
    // Podgrupa, 4 Drugi and 5 Trzeci. The tests below pick their nodes by these numbers, so a
    // change to the tree built in init() shifts them.
    ChannelNode* group() const { return m_form->channelTree().nodeAt(1); } // Wiadomości
};

// Qt Test runs this before every test function and again before each data row, so a row never sees
// what the one before it did to the tree or the stores.
void TestReading::init()
{
    // The recorded texts are static and outlast a test; without clearing them, comparisons with
    // the whole list would also see earlier questions.
    MessageBox::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    ChannelTree tree;
    ChannelNode* news = tree.addGroup(tree.root(), "Wiadomości");
    tree.addChannel(news, "Pierwszy", MainWindowFixture::record(1));
    ChannelNode* sub = tree.addGroup(news, "Podgrupa");
    tree.addChannel(sub, "Drugi", MainWindowFixture::record(2));
    tree.addChannel(tree.root(), "Trzeci", MainWindowFixture::record(3));
    // The tree and the stores have to be on disk before startForm(), since the window gets its
    // channels from the fixture's options and not from this local tree.
    QVERIFY(m_fixture->saveTree(tree));
    for (int channel = 1; channel <= 3; ++channel)
        QVERIFY(TestFolders::writeFile(m_fixture->storePath(channel), MainWindowFixture::rssStore(channel)));
    startForm();
}

void TestReading::startForm()
{
    // Needs m_fixture to be set already, because the options come from it.
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestReading::cleanup()
{
    // Puts back a static setting that a test may have turned on; left on, it would answer the
    // questions of later tests too.
    MessageBox::setAutoAnswer(false);
    // The window goes first, while the fixture behind its options still exists.
    m_form.reset();
    m_fixture.reset();
}

void TestReading::select(ChannelNode* node)
{
    m_form->selectNode(node);
}

// Checks what one selection puts into the list: order, shown columns, the rows' own fields, marks
// and the current row.
void TestReading::selectingChannelListsItsStore()
{
    select(m_form->channelTree().nodeAt(2)); // Pierwszy

    QTreeView* rows = list();
    QCOMPARE(rowCount(rows), 3);
    // The order ignores letter case: by plain character codes "Beta 1" would come before "alfa 1".
    QCOMPARE(titles(rows), (QStringList{"alfa 1", "Beta 1", "Gamma 1"})); // title column, ascending
    const HeaderRow& alfa = headerRow(rows, 0);
    QCOMPARE(rows->model()->index(0, 1).data().toString(), QStringLiteral("b.d."));
    QCOMPARE(rows->model()->index(0, 2).data().toString(), QStringLiteral("Jan"));
    QCOMPARE(alfa.text(3), QStringLiteral("2")); // the category element between counts
    QCOMPARE(alfa.text(4), QStringLiteral("{20000000-0000-4000-8000-000000000001}"));
    QCOMPARE(alfa.text(5), MainWindowFixture::guid(1));
    QCOMPARE(alfa.text(6), QStringLiteral("2.0"));
    QCOMPARE(alfa.text(7), QStringLiteral("Pierwszy"));
    QCOMPARE(rows->model()->index(1, 1).data().toString(), QStringLiteral("2003-06-10"));
    QCOMPARE(headerRow(rows, 2).text(3), QStringLiteral("3"));
    // The store itself holds alfa as read and Beta as unread. Later tests lean on this when they
    // choose row 1 or 2 to watch a mark change.
    QCOMPARE(icon(rows, 0), 4);
    QCOMPARE(icon(rows, 1), 3);
    QCOMPARE(rows->model()->columnCount(), 4); // the hidden fields above are the rows' own, not columns
    QCOMPARE(currentRow(rows), 0);             // the first row is selected
}

// Counts page loads, so a click that loaded the channel first and its first row afterwards would
// show up as two.
void TestReading::channelClickShowsOnePage()
{
    // Trzeci lies at the top of the tree, so the click finds it without unfolding a group.
    ChannelNode* third = m_form->channelTree().nodeAt(m_form->channelTree().nodeCount() - 1);
    auto* tree = m_form->findChild<QTreeView*>("tvChannels");
    // visualRect() answers in the viewport's coordinates, which is why the clicks below go to the
    // viewport and not to the tree widget.
    const QPoint where = tree->visualRect(m_form->channelTreeModel()->indexOf(third)).center();
    ContentView& view = m_form->readingPane().content();
    // Starting the form may already have loaded pages, so the checks count from here.
    const quint64 before = view.navigationCount();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, where);

    QCOMPARE(view.navigationCount(), before + 1);
    const OnView& shown = m_form->readingPane().onView();
    QCOMPARE(shown.source, OnView::Source::Channel);
    QCOMPARE(shown.channel, MainWindowFixture::guid(3));
    QCOMPARE(shown.row, QStringLiteral("{20000000-0000-4000-8000-000000000003}")); // alfa 3, first
    // The page is asked for with the row's identifier as the URL fragment, so fragment and row on
    // view have to agree.
    QCOMPARE(view.requestedUrl().fragment(QUrl::FullyDecoded), shown.row);

    // A click on the channel on view lists it again from its file and shows its first row again.
    selectRow(list(), 2);
    // The total of three is one for the first click, one for selecting row 2 and one for this
    // click, which leads back to the first row.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, where);
    QCOMPARE(view.navigationCount(), before + 3);
    QCOMPARE(m_form->readingPane().onView().row, QStringLiteral("{20000000-0000-4000-8000-000000000003}"));
}

void TestReading::selectingGroupChangesNothing()
{
    select(m_form->channelTree().nodeAt(2));
    const QStringList before = titles(list());

    select(group());

    QCOMPARE(titles(list()), before);
}

// Selecting a channel that has no store file fetches the feed, writes the store and lists it, all
// before select() returns: the checks follow without any wait.
void TestReading::channelWithoutStoreIsSynchronisedFirst()
{
    HttpTestServer server;
    // The answer has to be in place before the selection below, which sends the request.
    server.setEndpoint("/feed.xml", HttpTestServer::ok("<rss version=\"2.0\"><channel><title>N</title>"
                                                       "<item><title>Nowa</title></item></channel></rss>"));
    ChannelTree& tree = m_form->channelTree();
    // The channel is added to the tree directly, behind the model's back, so the reset calls must
    // enclose the change for the view to drop its old indexes.
    m_form->channelTreeModel()->beginReset();
    tree.addChannel(tree.root(), "Nowy", MainWindowFixture::record(9, server.url("/feed.xml")));
    m_form->channelTreeModel()->endReset();

    // A channel added to the root comes last in depth-first order: with seven nodes now, its
    // position is 6.
    select(tree.nodeAt(tree.nodeCount() - 1));

    QCOMPARE(titles(list()), QStringList{"Nowa"});
    QVERIFY(QFile::exists(m_fixture->storePath(9)));
    // Exactly one request, so the selection did not fetch the feed twice.
    QCOMPARE(server.hits("/feed.xml"), 1);
}

// One button switches the filter both ways; its caption tells the state, and the keyword is locked
// while the filter is on.
void TestReading::keywordFilter()
{
    select(m_form->channelTree().nodeAt(2));
    auto* keyword = m_form->findChild<QLineEdit*>("edKeyWord");
    auto* filter = m_form->findChild<QPushButton*>("btFilter");
    QVERIFY(filter->isEnabled());

    // The keyword matches without regard to case for Polish letters too, and in a field that the
    // list has no column for.
    keyword->setText("ŻÓŁW"); // only in alfa's description, in other letter case
    QTest::mouseClick(filter, Qt::LeftButton);

    QCOMPARE(titles(list()), QStringList{"alfa 1"});
    QCOMPARE(filter->text(), QStringLiteral("&Wyłącz filtr"));
    QVERIFY(!keyword->isEnabled());

    QTest::mouseClick(filter, Qt::LeftButton);

    QCOMPARE(rowCount(list()), 3);
    QCOMPARE(filter->text(), QStringLiteral("&Filtruj"));
    // Switching the filter off also clears the keyword, so the next filter starts from an empty
    // field.
    QVERIFY(keyword->text().isEmpty());
    QVERIFY(keyword->isEnabled());
}

void TestReading::sortingByColumnBothWays()
{
    select(m_form->channelTree().nodeAt(2));
    QHeaderView* header = list()->header();

    // Emitting the signal stands in for a click on the header. The same column turns the direction
    // round; another column keeps the direction.
    emit header->sectionClicked(0); // the sort column again: descending
    QCOMPARE(titles(list()), (QStringList{"Gamma 1", "Beta 1", "alfa 1"}));
    QVERIFY(!list()->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());

    emit header->sectionClicked(2); // another column, still descending
    QCOMPARE(m_form->readingPane().headers().sortColumn(), 2);
    QVERIFY(m_form->readingPane().headers().sortDescending());
    QCOMPARE(titles(list()).constFirst(), QStringLiteral("alfa 1")); // "Jan" before "b.d." descending
    // The arrow is the header's decoration, and it has to leave the old column when the new one
    // gets it.
    QVERIFY(list()->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!list()->model()->headerData(2, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
}

ManualCountdown* TestReading::handClock()
{
    auto clock = std::make_unique<ManualCountdown>();
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // pane owns the countdown, so the pointer must not be used once the form is gone.
    ManualCountdown* hand = clock.get();
    m_form->readingPane().setReadCountdown(std::move(clock));
    return hand;
}

void TestReading::readTimerMarksRowKeptTwoSeconds()
{
    // The clock is swapped before the selection, so no real timer is running when the rows come on
    // view.
    ManualCountdown* clock = handClock();
    select(m_form->channelTree().nodeAt(2));
    QTreeView* rows = list();
    selectRow(rows, 1); // Beta, unread

    // Tests the edge of the delay: at 1999 ms the row is still unread, and one more millisecond
    // makes the 2000 that mark it.
    clock->advance(1999);
    QCOMPARE(icon(rows, 1), 3);
    clock->advance(1);
    QCOMPARE(icon(rows, 1), 4);
    QCOMPARE(icon(rows, 2), 3); // Gamma, not selected, stays unread
}

void TestReading::movingOnEarlierLeavesRowUnread()
{
    ManualCountdown* clock = handClock();
    select(m_form->channelTree().nodeAt(2));
    QTreeView* rows = list();
    selectRow(rows, 1); // Beta
    clock->advance(1000);
    selectRow(rows, 2); // Gamma, before Beta's two seconds
    // By now 2000 ms have passed since Beta was selected but only 1000 since Gamma. A countdown
    // that was not restarted would mark Gamma here.
    clock->advance(1000);
    QCOMPARE(icon(rows, 2), 3); // Gamma's own two seconds start again

    clock->advance(1000);
    QCOMPARE(icon(rows, 2), 4);
    QCOMPARE(icon(rows, 1), 3);
}

void TestReading::markAsUnreadHoldsAgainstTimer()
{
    ManualCountdown* clock = handClock();
    select(m_form->channelTree().nodeAt(2));
    QTreeView* rows = list();
    selectRow(rows, 1); // Beta, unread
    clock->advance(2000);
    QCOMPARE(icon(rows, 1), 4);

    // The key goes to the form, so the command's shortcut is tested along with the command.
    QTest::keyClick(m_form.get(), Qt::Key_U, Qt::ControlModifier);

    QCOMPARE(icon(rows, 1), 3);
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Gotowe."));
    // Marking by hand must not start a new countdown for the row still selected; the 2500 ms that
    // follow would otherwise turn it read again.
    QVERIFY(!clock->isActive());
    clock->advance(2500);
    QCOMPARE(icon(rows, 1), 3);

    // A mark still pending when the user marks the row unread is dropped.
    selectRow(rows, 2); // Gamma, unread
    QVERIFY(clock->isActive());
    QTest::keyClick(m_form.get(), Qt::Key_U, Qt::ControlModifier);
    clock->advance(2500);
    QCOMPARE(icon(rows, 2), 3);
}

// Follows the marks through two round trips: to another channel and back, then through closing the
// window and starting a new one on the same folders.
void TestReading::marksSurviveChannelSwitchAndRestart()
{
    select(m_form->channelTree().nodeAt(2));
    list()->selectAll();
    trigger("acMarkAsRead");
    QCOMPARE(icon(list(), 2), 4);

    select(m_form->channelTree().nodeAt(m_form->channelTree().nodeCount() - 1)); // Trzeci
    select(m_form->channelTree().nodeAt(2));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(icon(list(), row), 4);

    // One row is set back to unread, so the restart has to bring back a mixed state of 3, 4, 4 and
    // not one mark for all.
    selectRow(list(), 0);
    trigger("acMarkAsUnread");
    QCOMPARE(icon(list(), 0), 3);
    MessageBox::setNextAnswer(QMessageBox::Yes); // no notification area here: the close asks
    QVERIFY(m_form->close());
    // The old window is destroyed before the new one is made, so the two never work on the same
    // files at once.
    m_form.reset();
    // Not shown this time: the first show would start the read timer on the first row.
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    select(m_form->channelTree().nodeAt(2));
    QCOMPARE(icon(list(), 0), 3);
    QCOMPARE(icon(list(), 1), 4);
    QCOMPARE(icon(list(), 2), 4);
}

// Covers both wordings: a group's question warns about its whole content, a channel's does not.
// The first column is a position as nodeAt() counts it.
void TestReading::removalQuestionNamesTheNode_data()
{
    QTest::addColumn<int>("treeIndex");
    QTest::addColumn<QString>("question");
    QTest::newRow("group-with-a-sub-group") << 1 << "Czy chcesz usunąć grupę Wiadomości z całą zawartością?";
    QTest::newRow("sub-group") << 3 << "Czy chcesz usunąć grupę Podgrupa z całą zawartością?";
    QTest::newRow("channel") << 2 << "Czy chcesz usunąć kanał Pierwszy?";
}

void TestReading::removalQuestionNamesTheNode()
{
    QFETCH(int, treeIndex);
    QFETCH(QString, question);
    select(m_form->channelTree().nodeAt(treeIndex));
    // Set ahead of the command, because the question is asked and answered while trigger() is
    // still running.
    MessageBox::setNextAnswer(QMessageBox::No);
    trigger("acRemoveTreeItem");
    QCOMPARE(MessageBox::shownTexts(), QStringList{question});
    // Six nodes are the root, two groups and three channels.
    QCOMPARE(m_form->channelTree().nodeCount(), 6); // No keeps everything
}

void TestReading::removingGroupDeletesEveryStoreBelow()
{
    select(group());
    MessageBox::setAutoAnswer(true);

    trigger("acRemoveTreeItem");

    // Both channels go, the one in the sub-group too.
    QCOMPARE(MessageBox::shownTexts(), QStringList{"Czy chcesz usunąć grupę Wiadomości z całą zawartością?"});
    QVERIFY(!QFile::exists(m_fixture->storePath(1)));
    QVERIFY(!QFile::exists(m_fixture->storePath(2))); // in a sub-group
    QVERIFY(QFile::exists(m_fixture->storePath(3)));
    // Of three channel records only Trzeci's is left, and of six nodes only the root and Trzeci.
    QCOMPARE(m_form->channelTree().records().size(), size_t(1));
    QCOMPARE(m_form->channelTree().nodeCount(), 2);
    // The views were reset to the first channel left.
    QCOMPARE(titles(list()), (QStringList{"alfa 3", "Beta 3", "Gamma 3"}));
}

void TestReading::propertiesAcceptLongNames_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed"); // into edName; null: only the password changes
    // QString() is null and not merely empty; the test tells "leave the name alone" from "type
    // this name" by isNull().
    QTest::newRow("long-name-from-a-feed-title-kept-when-password-changes") << QString(300, u'x') << QString();
    QTest::newRow("name-typed-longer-than-250") << QStringLiteral("Pierwszy") << QString(260, u'ż');
}

void TestReading::propertiesAcceptLongNames()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    ChannelNode* node = m_form->channelTree().nodeAt(2); // Pierwszy
    // Renamed through the model and before the selection, so the dialog opens on a name already
    // longer than 250 characters.
    m_form->channelTreeModel()->rename(node, before);
    select(node);
    // The answer to the dialog is queued before the command that opens it, since the checks after
    // trigger() count on OK having been pressed. The lambda holds the test's locals by reference
    // and so must run before the test returns.
    QTimer::singleShot(0, m_form.get(), [&] {
        auto* dialog = m_form->findChild<QDialog*>("fmEditChannelFrm");
        QVERIFY(dialog && dialog->isVisible());
        if (!typed.isNull())
            dialog->findChild<QLineEdit*>("edName")->setText(typed);
        dialog->findChild<QLineEdit*>("edPassword")->setText("nowe hasło");
        QTest::mouseClick(dialog->findChild<QPushButton*>("btOK"), Qt::LeftButton);
    });
    trigger("acChannelsEditChanel");
    QCoreApplication::processEvents(); // a refusal would show its message queued

    QVERIFY2(MessageBox::shownTexts().isEmpty(), qPrintable(MessageBox::shownTexts().join('|')));
    QCOMPARE(node->name, typed.isNull() ? before : typed);
    QCOMPARE(node->record()->password, QStringLiteral("nowe hasło"));
}

// A description typed into a channel of a tree near the tree file's limit would make a file the
// next start refuses: the change is taken back with a message.
void TestReading::propertiesChangeBeyondTheTreeFileLimitIsTakenBack()
{
    ChannelTree& tree = m_form->channelTree();
    ChannelNode* node = tree.nodeAt(2); // Pierwszy
    const PasswordVault vault(m_fixture->folders.configFolder() + "password.key");
    const TreeFile treeFile(vault);
    // The filler is added before the room is measured, so its own entry is already part of the
    // serialized size.
    m_form->channelTreeModel()->addChannel(tree.root(), "Wypełniacz", std::make_unique<TtvChannel>());
    // Leaves about 4000 bytes free. The filler text takes at most the computed room, as the
    // division rounds down, so the tree still fits. The 2000 signs typed below need 2000 × 8 =
    // 16000 bytes, which is well over what is left.
    const qint64 room = TreeFile::MaxFileSize - treeFile.serializedSize(tree) - 4000;
    // The filler was added last to the root, so its record is the last one.
    tree.records().back()->description = QString(int(room / 8), u'>'); // 8 bytes a '>'
    QVERIFY(treeFile.fits(tree));
    // A copy and not a reference, as the record itself is what the dialog changes.
    const TtvChannel before = *node->record();
    select(node);
    QTimer::singleShot(0, m_form.get(), [&] {
        auto* dialog = m_form->findChild<QDialog*>("fmEditChannelFrm");
        QVERIFY(dialog && dialog->isVisible());
        dialog->findChild<QLineEdit*>("edName")->setText("Nowa nazwa");
        auto* description = dialog->findChild<QPlainTextEdit*>("mmDescription");
        description->setPlainText(QString(2000, u'>'));
        // setPlainText() leaves the document unmodified, so the flag has to be set after it.
        description->document()->setModified(true); // as typing would leave it
        QTest::mouseClick(dialog->findChild<QPushButton*>("btOK"), Qt::LeftButton);
    });
    trigger("acChannelsEditChanel");

    QCOMPARE(MessageBox::shownTexts(), QStringList{ChannelTreeCommands::editTooLargeText()});
    // The new name would have fitted by itself; it is taken back as well, so the edit is kept or
    // dropped as a whole.
    QCOMPARE(node->name, QStringLiteral("Pierwszy"));
    QCOMPARE(node->record()->description, before.description);
    QVERIFY(treeFile.fits(tree));
}

void TestReading::filterOffOnceTheListIsEmpty()
{
    select(m_form->channelTree().nodeAt(2)); // Pierwszy, three rows
    auto* filter = m_form->findChild<QPushButton*>("btFilter");
    QVERIFY(filter->isEnabled());

    MessageBox::setNextAnswer(QMessageBox::Yes);
    trigger("acRemoveTreeItem");
    // Called directly, so the check below does not depend on when the event loop next idles.
    m_form->updateActions(); // the enable rules run when the event loop idles

    QCOMPARE(rowCount(list()), 0);
    QVERIFY(!filter->isEnabled());
}

// An empty text means no link is under the pointer, and the panel then falls back to its ready
// text instead of going blank.
void TestReading::statusPanelReadyWhenNoLinkIsHovered()
{
    ContentView& view = m_form->readingPane().content();
    emit view.statusTextChanged(QStringLiteral("http://127.0.0.1/strona"));
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("http://127.0.0.1/strona"));
    emit view.statusTextChanged(QString());
    QCOMPARE(statusPanelText(*m_form, 0), QStringLiteral("Gotowe."));
}

void TestReading::sortingKeepsTheSelection()
{
    select(m_form->channelTree().nodeAt(2)); // rows: alfa 1, Beta 1, Gamma 1
    QTreeView* rows = list();
    // Beta becomes the current row and Gamma is only added, so the current row and the first
    // selected one can be told apart after sorting.
    selectRow(rows, 1);
    addToSelection(rows, 2);
    QCOMPARE(m_form->readingPane().selectedCount(), 2);

    emit rows->header()->sectionClicked(0); // descending: Gamma 1, Beta 1, alfa 1

    QCOMPARE(titles(rows), (QStringList{"Gamma 1", "Beta 1", "alfa 1"}));
    QStringList selected;
    for (const QModelIndex& row : rows->selectionModel()->selectedRows())
        selected << row.data().toString();
    // The order in which selectedRows() lists rows is not promised, so the titles are sorted
    // before comparing.
    selected.sort();
    QCOMPARE(selected, (QStringList{"Beta 1", "Gamma 1"}));
    QVERIFY(rows->currentIndex().isValid());
    QCOMPARE(rows->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Beta 1"));
    QVERIFY(m_form->readingPane().headers().firstSelected());
    // "First" goes by position in the list: after the descending sort Gamma is at row 0 and Beta
    // at row 1, though Beta is still the current row.
    QCOMPARE(m_form->readingPane().headers().firstSelected()->title, QStringLiteral("Gamma 1"));
}

void TestReading::newWindowButtonOpensTheItemLink()
{
    QStringList opened;
    UrlCatcher catcher(&opened);
    // Catches http addresses before they reach the desktop, so the test opens no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    select(m_form->channelTree().nodeAt(2));
    selectRow(list(), 1); // Beta 1, link http://127.0.0.1/1
    QToolButton* button = m_form->readingPane().content().newWindowButton();
    QVERIFY(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);

    // The handler applies to the whole process, so it is taken off before the comparison, which
    // leaves the function when it fails.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(opened, QStringList{"http://127.0.0.1/1"});
}

// Paints the selected rows twice, with and without marks, and compares the pictures. This shows
// whether the marks are visible on the highlight and differ in shape, without naming any colour of
// the style.
void TestReading::readMarksStayDistinctOnSelectedRows()
{
    select(m_form->channelTree().nodeAt(2)); // alfa 1 read, Beta 1 unread
    QTreeView* rows = list();
    rows->selectAll();
    // A countdown that ran out between the two pictures could change a mark and spoil the
    // comparison.
    m_form->readingPane().readCountdown().stop();
    rows->setFocus();
    // One fixed pixel format for both pictures lets their colours be compared point by point.
    auto shot = [rows] { return rows->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage withMarks = shot();
    // The same rows with an empty picture of the same size: what differs is the mark itself.
    QAbstractItemDelegate* painter = rows->itemDelegate();
    NoMarks noMarks;
    // The view does not take ownership of a delegate. The local one is replaced by the saved one
    // right after the picture, before it goes out of scope.
    rows->setItemDelegate(&noMarks);
    const QImage withoutMarks = shot();
    rows->setItemDelegate(painter);

    // Pixels of a row where its mark stands out clearly from the highlighted background.
    auto visibleMark = [&](int row) {
        // Cut to the picture's bounds, so pixelColor() is not asked for a point outside it.
        const QRect area = rows->visualRect(rows->model()->index(row, 0)) & withMarks.rect();
        QList<QPoint> points;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor a = withMarks.pixelColor(x, y);
                const QColor b = withoutMarks.pixelColor(x, y);
                // A point counts when at least one colour channel differs by 96 or more of 255.
                // White on (0, 120, 215), for example, differs by 255, 135 and 40, and the 255
                // decides.
                if (qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue()))) >= 96)
                    points << QPoint(x, y - area.top());
            }
        return points;
    };
    const QList<QPoint> read = visibleMark(0);
    const QList<QPoint> unread = visibleMark(1);
    // At least eight clear points are asked for, so a few stray pixels do not pass for a mark and
    // two empty lists cannot reach the comparison.
    QVERIFY2(read.size() >= 8, qPrintable(QString::number(read.size())));
    QVERIFY2(unread.size() >= 8, qPrintable(QString::number(unread.size())));
    QVERIFY(read != unread); // a ring and a dot
}

// Makes the application object that widgets need and runs the private slots. The moc file is
// included below because classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(TestReading)
#include "tst_reading.moc"
