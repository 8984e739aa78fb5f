#include "ChannelTreeModel.h"
#include "Countdown.h"
#include "FoundItemsDialog.h"
#include "HeadersPresenter.h"
#include "HttpTestServer.h"
#include "IniFile.h"
#include "MainWindowFixture.h"
#include "MessageBox.h"
#include "ReadingPane.h"
#include "TfmFindFrm.h"
#include "TfmMainFrm.h"
#include "UnreadCommands.h"
#include "UnreadCounts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// An RSS 2.0 feed whose items have guids 1..count.
QByteArray feed(int count)
{
    QByteArray items;
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        items += "<item><title>Wiadomość " + n + "</title><guid>g" + n + "</guid><description>Opis " + n +
                 "</description></item>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>T</title>" + items +
           "</channel></rss>";
}

} // namespace

// The unread counts of the tree as the window keeps them, and the commands that use them.
class TestUnreadWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void countsFollowSynchronisations();
    void countsFollowMarksByHandAndByTheTimer();
    void countsEveryItemWhateverTheListShows();
    void markChannelGroupAndEverything();
    void markEverythingAsksFirst_data();
    void markEverythingAsksFirst();
    void nextUnreadWithinTheListAcrossChannelsAndRound();
    void nextUnreadWithNothingUnread();
    void searchOfEveryChannelOpensTheItemChosen();
    void commandsSitInTheirMenus();
    void unreadOnlyKeepsRowsReadWhileListed();
    void unreadOnlyAcrossSynchronisationsAndTheArchive();

private:
    void startForm();
    // Tree: Wiadomości (Pierwszy 1, Podgrupa (Drugi 2)), Trzeci 3; each store two unread of three.
    QString shown(int treeIndex) const
    {
        return m_form->channelTreeModel()->indexOf(m_form->channelTree().nodeAt(treeIndex)).data().toString();
    }
    bool countsKnown() const;
    void select(int treeIndex)
    {
        m_form->selectNode(m_form->channelTree().nodeAt(treeIndex));
    }
    QTreeView* list() const { return m_form->findChild<QTreeView*>("lvHeaders"); }
    QAction* action(const char* name) const { return m_form->findChild<QAction*>(name); }
    // Triggered as a user can: only when enabled.
    bool trigger(const char* name)
    {
        QAction* a = action(name);
        // The enable rules run while the event loop waits, as they do for a user.
        if (!a || !QTest::qWaitFor([a] { return a->isEnabled(); }, 5000))
            return false;
        a->trigger();
        return true;
    }
    QString selectedTitle() const
    {
        const QModelIndex row = list()->selectionModel()->selectedRows().value(0);
        return row.isValid() ? headerRow(list(), row.row()).title : QString();
    }
    QString onView() const { return m_form->readingPane().onView().channel; }
    QCheckBox* unreadOnlyBox() const { return m_form->findChild<QCheckBox*>("cbUnreadOnly"); }

    std::unique_ptr<MainWindowFixture> m_fixture;
    std::unique_ptr<HttpTestServer> m_server;
    std::unique_ptr<TfmMainFrm> m_form;
    ManualCountdown* m_clock = nullptr;
};

void TestUnreadWindow::init()
{
    MessageBox::clearShown();
    m_fixture = std::make_unique<MainWindowFixture>();
    m_server = std::make_unique<HttpTestServer>();
    m_server->setEndpoint("/3.xml", HttpTestServer::ok(feed(3)));
    ChannelTree tree;
    ChannelNode* news = tree.addGroup(tree.root(), "Wiadomości");
    auto first = MainWindowFixture::record(1);
    first->enabled = false;
    tree.addChannel(news, "Pierwszy", std::move(first));
    ChannelNode* sub = tree.addGroup(news, "Podgrupa");
    auto second = MainWindowFixture::record(2);
    second->enabled = false;
    tree.addChannel(sub, "Drugi", std::move(second));
    tree.addChannel(tree.root(), "Trzeci", MainWindowFixture::record(3, m_server->url("/3.xml")));
    QVERIFY(m_fixture->saveTree(tree));
    for (int channel = 1; channel <= 3; ++channel)
        QVERIFY(TestFolders::writeFile(m_fixture->storePath(channel), MainWindowFixture::rssStore(channel)));
}

void TestUnreadWindow::startForm()
{
    m_form = std::make_unique<TfmMainFrm>(m_fixture->options());
    QVERIFY(m_form->created());
    auto clock = std::make_unique<ManualCountdown>();
    m_clock = clock.get();
    m_form->readingPane().setReadCountdown(std::move(clock));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(countsKnown(), 10000);
}

bool TestUnreadWindow::countsKnown() const
{
    return !m_form->channelTreeModel()->countsPending() &&
           m_form->channelTreeModel()->unreadCount(m_form->channelTree().root()) > 0;
}

void TestUnreadWindow::cleanup()
{
    MessageBox::setAutoAnswer(false);
    m_form.reset();
    m_server.reset();
    m_fixture.reset();
}

void TestUnreadWindow::countsFollowSynchronisations()
{
    // The counts of the latest downloads alone: no item that left a feed is kept.
    QVERIFY(IniFile(m_fixture->data() + "config.ini").writeInteger("config", "cbKeepItems", 2));
    startForm();
    QCOMPARE(shown(0), ChannelTree::defaultRootName() + " (6)");
    QCOMPARE(shown(1), QStringLiteral("Wiadomości (4)"));
    QCOMPARE(shown(3), QStringLiteral("Podgrupa (2)"));
    QCOMPARE(shown(5), QStringLiteral("Trzeci (2)"));

    // A first synchronisation of Trzeci's feed: none of its items was seen.
    QVERIFY(trigger("acSyncAll"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(5), QStringLiteral("Trzeci (3)"), 10000);
    QCOMPARE(shown(0), ChannelTree::defaultRootName() + " (7)");

    // The second brings two new ones; the three known keep their marks.
    m_server->setEndpoint("/3.xml", HttpTestServer::ok(feed(5)));
    QTRY_VERIFY_WITH_TIMEOUT(trigger("acSyncAll"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(5), QStringLiteral("Trzeci (5)"), 10000);

    // The channel synchronised by hand while on view.
    select(5);
    QTRY_COMPARE_WITH_TIMEOUT(onView(), MainWindowFixture::guid(3), 10000);
    m_server->setEndpoint("/3.xml", HttpTestServer::ok(feed(6)));
    QVERIFY(trigger("acSyncSelected"));
    QTRY_COMPARE_WITH_TIMEOUT(shown(5), QStringLiteral("Trzeci (6)"), 10000);
    QCOMPARE(countStoreUnread(m_fixture->storePath(3)), std::optional<int>(6));
}

void TestUnreadWindow::countsFollowMarksByHandAndByTheTimer()
{
    startForm();
    select(2); // Pierwszy: alfa (read), Beta, Gamma
    QCOMPARE(titles(list()), (QStringList{"alfa 1", "Beta 1", "Gamma 1"}));
    selectRow(list(), 1);
    m_clock->advance(2000); // the read timer marks Beta
    QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy (1)"));
    QCOMPARE(shown(1), QStringLiteral("Wiadomości (3)"));

    QVERIFY(trigger("acMarkAsUnread"));
    QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy (2)"));
    list()->selectAll();
    QVERIFY(trigger("acMarkAsRead"));
    QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy"));
    QCOMPARE(shown(1), QStringLiteral("Wiadomości (2)"));

    // A removal takes its count with it.
    MessageBox::setAutoAnswer(true);
    select(3); // Podgrupa
    QVERIFY(trigger("acRemoveTreeItem"));
    QTRY_COMPARE(shown(1), QStringLiteral("Wiadomości"));
    QCOMPARE(shown(0), ChannelTree::defaultRootName() + " (2)");
}

// A keyword lists only some items; the channel's count still counts them all, the hidden ones too.
void TestUnreadWindow::countsEveryItemWhateverTheListShows()
{
    startForm();
    select(2); // Pierwszy: alfa (read), Beta, Gamma
    QCOMPARE(shown(2), QStringLiteral("Pierwszy (2)"));
    auto* keyword = m_form->findChild<QLineEdit*>("edKeyWord");
    auto* filter = m_form->findChild<QPushButton*>("btFilter");
    keyword->setText("alfa");
    QTest::mouseClick(filter, Qt::LeftButton);
    QCOMPARE(titles(list()), QStringList{"alfa 1"});
    selectRow(list(), 0);
    QVERIFY(trigger("acMarkAsUnread"));
    QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy (3)"));

    QTest::mouseClick(filter, Qt::LeftButton); // the whole channel again
    QCOMPARE(rowCount(list()), 3);
    selectRow(list(), 1);
    m_clock->advance(2000); // the read timer marks a row of the whole list
    QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy (2)"));
    list()->selectAll();
    QVERIFY(trigger("acMarkAsRead"));
    QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy"));
}

void TestUnreadWindow::markChannelGroupAndEverything()
{
    startForm();
    select(1); // Wiadomości: Pierwszy and Drugi below it
    QVERIFY(trigger("acMarkChannelRead"));
    QCOMPARE(countStoreUnread(m_fixture->storePath(1)), std::optional<int>(0));
    QCOMPARE(countStoreUnread(m_fixture->storePath(2)), std::optional<int>(0));
    QCOMPARE(countStoreUnread(m_fixture->storePath(3)), std::optional<int>(2));
    QCOMPARE(shown(1), QStringLiteral("Wiadomości"));
    QCOMPARE(shown(0), ChannelTree::defaultRootName() + " (2)");

    // The channel on view: its list follows, and marks made on screen are not lost.
    select(5);
    QCOMPARE(onView(), MainWindowFixture::guid(3));
    selectRow(list(), 0);
    QVERIFY(trigger("acMarkChannelRead"));
    for (int row = 0; row < rowCount(list()); ++row)
        QCOMPARE(headerRow(list(), row).unread, false);
    QCOMPARE(countStoreUnread(m_fixture->storePath(3)), std::optional<int>(0));
    QCOMPARE(shown(5), QStringLiteral("Trzeci"));
    QCOMPARE(selectedTitle(), QStringLiteral("alfa 3")); // the row being read stays
    QVERIFY(!action("acMarkChannelRead")->text().isEmpty());
}

void TestUnreadWindow::markEverythingAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TestUnreadWindow::markEverythingAsksFirst()
{
    QFETCH(bool, yes);
    startForm();
    select(2);
    MessageBox::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    MessageBox::setAutoAnswer(true);
    QVERIFY(trigger("acMarkAllRead"));
    QCOMPARE(MessageBox::shownTexts(),
             QStringList{"Czy oznaczyć wszystkie wiadomości we wszystkich kanałach jako przeczytane?"});
    for (int channel = 1; channel <= 3; ++channel)
        QCOMPARE(countStoreUnread(m_fixture->storePath(channel)), std::optional<int>(yes ? 0 : 2));
    QCOMPARE(shown(0), yes ? ChannelTree::defaultRootName() : ChannelTree::defaultRootName() + " (6)");
    int unreadRows = 0;
    for (int row = 0; row < rowCount(list()); ++row)
        unreadRows += headerRow(list(), row).unread ? 1 : 0;
    QCOMPARE(unreadRows, yes ? 0 : 2);
}

void TestUnreadWindow::nextUnreadWithinTheListAcrossChannelsAndRound()
{
    startForm();
    select(2); // Pierwszy: alfa (read), Beta, Gamma
    QCOMPARE(selectedTitle(), QStringLiteral("alfa 1"));
    QTest::keyClick(list(), Qt::Key_N); // the key, as the user presses it
    QCOMPARE(selectedTitle(), QStringLiteral("Beta 1"));
    QVERIFY(m_clock->isActive()); // its read mark comes as for any row
    QVERIFY(trigger("acNextUnread"));
    QCOMPARE(selectedTitle(), QStringLiteral("Gamma 1"));
    QVERIFY(trigger("acNextUnread")); // past the last: the next channel with unread items
    QCOMPARE(onView(), MainWindowFixture::guid(2));
    QCOMPARE(m_form->selectedNode(), m_form->channelTree().nodeAt(4));
    QCOMPARE(selectedTitle(), QStringLiteral("Beta 2"));

    // From the last channel round to the first.
    select(5);
    selectRow(list(), 2);
    QCOMPARE(selectedTitle(), QStringLiteral("Gamma 3"));
    QVERIFY(trigger("acNextUnread"));
    QCOMPARE(onView(), MainWindowFixture::guid(1));
    QCOMPARE(selectedTitle(), QStringLiteral("Beta 1"));
}

// "Następna nieprzeczytana" is there only while some item is unread, and comes back with one.
void TestUnreadWindow::nextUnreadWithNothingUnread()
{
    startForm();
    QAction* next = action("acNextUnread");
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setAutoAnswer(true);
    QVERIFY(trigger("acMarkAllRead"));
    select(5);
    for (int round = 0; round < 2; ++round) {
        selectRow(list(), 1);
        QVERIFY(waitUntilEnabled(next, false));
        QTest::keyClick(list(), Qt::Key_N);
        QCOMPARE(selectedTitle(), QStringLiteral("Beta 3"));

        selectRow(list(), 2); // Gamma 3, marked unread by hand
        QVERIFY(trigger("acMarkAsUnread"));
        selectRow(list(), 0);
        QVERIFY(trigger("acNextUnread"));
        QCOMPARE(selectedTitle(), QStringLiteral("Gamma 3"));
        m_clock->advance(2000); // read: nothing is unread again
        QCOMPARE(headerRow(list(), 2).unread, false);
    }
    QVERIFY(waitUntilEnabled(next, false));
}

void TestUnreadWindow::searchOfEveryChannelOpensTheItemChosen()
{
    startForm();
    select(2);
    // "ŻÓŁW" in capitals finds "Żółw w opisie", the description of alfa in every channel.
    QStringList listed;
    QTimer::singleShot(0, this, [this, &listed] {
        TfmFindFrm& find = m_form->readingPane().findDialog();
        find.findChild<QLineEdit*>("edWhat")->setText(QStringLiteral("ŻÓŁW"));
        find.findChild<QRadioButton*>("cbDesc")->setChecked(true);
        find.findChild<QCheckBox*>("cbAllChannels")->setChecked(true);
        QTimer::singleShot(0, this, [&listed] {
            auto* found = qobject_cast<FoundItemsDialog*>(QApplication::activeModalWidget());
            if (!found)
                return;
            QAbstractItemModel* rows = found->list()->model();
            for (int row = 0; row < rows->rowCount(); ++row)
                listed << rows->index(row, 0).data().toString() + " / " + rows->index(row, 3).data().toString();
            found->list()->setCurrentIndex(rows->index(2, 0));
            found->list()->setFocus();
            QTest::keyClick(found->list(), Qt::Key_Return);
        });
        find.accept();
    });
    QVERIFY(trigger("acFind"));
    QCOMPARE(listed, (QStringList{"alfa 1 / Pierwszy", "alfa 2 / Drugi", "alfa 3 / Trzeci"}));
    QCOMPARE(onView(), MainWindowFixture::guid(3));
    QCOMPARE(m_form->selectedNode(), m_form->channelTree().nodeAt(5));
    QCOMPARE(selectedTitle(), QStringLiteral("alfa 3"));
}

void TestUnreadWindow::commandsSitInTheirMenus()
{
    startForm();
    const auto captions = [this](const char* menu) {
        QStringList result;
        if (auto* m = m_form->findChild<QMenu*>(menu))
            for (QAction* a : m->actions())
                result << a->text();
        return result;
    };
    QVERIFY(captions("mnChannels").contains("Oznacz kanał jako przeczytany"));
    QVERIFY(captions("mnChannels").contains("Oznacz wszystkie kanały jako przeczytane"));
    QVERIFY(captions("mnHeaders").contains("Następna nieprzeczytana"));
    QCOMPARE(action("acNextUnread")->shortcut(), QKeySequence(Qt::Key_N));
    // The tree file keeps names without counts.
    QVERIFY(m_form->SaveState());
    const QByteArray file = TestFolders::readFile(m_fixture->data() + "tvChannels.xml");
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData()), file.size() / 2);
    QVERIFY(text.contains("Wiadomości"));
    QVERIFY(!text.contains("Wiadomości ("));
    QVERIFY(!text.contains("(2)"));
}

// "Tylko nieprzeczytane" lists the unread rows of every channel shown; a row read while listed
// stays until the channel is listed anew.
void TestUnreadWindow::unreadOnlyKeepsRowsReadWhileListed()
{
    startForm();
    QVERIFY(unreadOnlyBox());
    QCOMPARE(unreadOnlyBox()->accessibleName(), QStringLiteral("Tylko nieprzeczytane"));
    QCOMPARE(action("acUnreadOnly")->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_U));
    select(2); // Pierwszy: alfa (read), Beta, Gamma
    for (int round = 0; round < 2; ++round) {
        // The command the first time, the box the second: one setting.
        if (round == 0) {
            QVERIFY(trigger("acUnreadOnly"));
        } else {
            QVERIFY(QTest::qWaitFor([this] { return unreadOnlyBox()->isEnabled(); }, 5000));
            QTest::mouseClick(unreadOnlyBox(), Qt::LeftButton);
        }
        QVERIFY(unreadOnlyBox()->isChecked());
        QVERIFY(action("acUnreadOnly")->isChecked());
        QCOMPARE(titles(list()), (QStringList{"Beta 1", "Gamma 1"}));

        // The row being read (alfa) is gone; "Następna nieprzeczytana" goes to the first unread.
        QCOMPARE(selectedRowCount(list()), 0);
        QVERIFY(trigger("acNextUnread"));
        QCOMPARE(selectedTitle(), QStringLiteral("Beta 1"));
        // Read by the delay, read by hand and back to unread: the rows stay.
        m_clock->advance(2000);
        QCOMPARE(headerRow(list(), 0).unread, false);
        selectRow(list(), 1);
        QVERIFY(trigger("acMarkAsRead"));
        QCOMPARE(titles(list()), (QStringList{"Beta 1", "Gamma 1"}));
        QVERIFY(trigger("acMarkAsUnread"));
        QCOMPARE(titles(list()), (QStringList{"Beta 1", "Gamma 1"}));
        QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy (1)")); // counts as ever

        // Another channel keeps the setting.
        select(4);
        QCOMPARE(titles(list()), (QStringList{"Beta 2", "Gamma 2"}));
        QVERIFY(unreadOnlyBox()->isChecked());
        // Listed anew: the row read is gone; the keyword applies as well.
        select(2);
        QCOMPARE(titles(list()), QStringList{"Gamma 1"});
        auto* keyword = m_form->findChild<QLineEdit*>("edKeyWord");
        auto* filter = m_form->findChild<QPushButton*>("btFilter");
        keyword->setText("beta");
        select(4);
        QCOMPARE(titles(list()), QStringList{"Beta 2"});
        QTest::mouseClick(filter, Qt::LeftButton); // on, then off: the keyword goes
        QTest::mouseClick(filter, Qt::LeftButton);
        QCOMPARE(titles(list()), (QStringList{"Beta 2", "Gamma 2"}));

        // Off: every row, the read ones too.
        select(2);
        QVERIFY(trigger("acUnreadOnly"));
        QVERIFY(!unreadOnlyBox()->isChecked());
        QCOMPARE(titles(list()), (QStringList{"alfa 1", "Beta 1", "Gamma 1"}));
        QCOMPARE(selectedTitle(), QStringLiteral("Gamma 1")); // the row being read stays selected
        selectRow(list(), 1);
        QVERIFY(trigger("acMarkAsUnread")); // Beta unread again for the second round
        selectRow(list(), 0);
        QTRY_COMPARE(shown(2), QStringLiteral("Pierwszy (2)"));
    }
}

// A synchronisation of the channel on view lists it again keeping the rows read meanwhile; the
// archive lists every row, with the setting out of reach; a restart keeps it.
void TestUnreadWindow::unreadOnlyAcrossSynchronisationsAndTheArchive()
{
    startForm();
    QVERIFY(trigger("acUnreadOnly"));
    select(5); // Trzeci
    QCOMPARE(onView(), MainWindowFixture::guid(3));
    QVERIFY(!titles(list()).contains("alfa 3"));
    QVERIFY(trigger("acSyncSelected"));
    QTRY_VERIFY_WITH_TIMEOUT(titles(list()).contains("Wiadomość 3"), 10000);

    for (int round = 0; round < 2; ++round) {
        const QString read = QStringLiteral("Wiadomość %1").arg(round + 1);
        const QString added = QStringLiteral("Wiadomość %1").arg(round + 4);
        QVERIFY(titles(list()).contains(read));
        selectRow(list(), rowCount(list()) - 1); // from another row, as the row read may be the one selected
        selectRow(list(), int(titles(list()).indexOf(read)));
        m_clock->advance(2000);
        QCOMPARE(headerRow(list(), int(titles(list()).indexOf(read))).unread, false);
        m_server->setEndpoint("/3.xml", HttpTestServer::ok(feed(round + 4)));
        QVERIFY(trigger("acSyncSelected"));
        QTRY_VERIFY_WITH_TIMEOUT(titles(list()).contains(added), 10000);
        QVERIFY(titles(list()).contains(read)); // read while listed: kept, still the one being read
        QCOMPARE(selectedTitle(), read);

        // The user lists it anew: gone.
        select(2);
        select(5);
        QCOMPARE(onView(), MainWindowFixture::guid(3));
        QVERIFY(!titles(list()).contains(read));
        QVERIFY(titles(list()).contains(added));
    }

    // The archive holds a read item of Pierwszy; it lists it whatever the setting.
    select(2);
    QCOMPARE(titles(list()), (QStringList{"Beta 1", "Gamma 1"}));
    selectRow(list(), 1);
    QVERIFY(trigger("acMarkAsRead"));
    QVERIFY(trigger("acAddToArchive"));
    auto* tabs = m_form->findChild<QTabWidget*>("pcLeftPanel");
    for (int round = 0; round < 2; ++round) {
        tabs->setCurrentIndex(1);
        QTRY_COMPARE(m_form->readingPane().onView().source, OnView::Source::Archive);
        QCOMPARE(titles(list()), QStringList{"Gamma 1"});
        QVERIFY(waitUntilEnabled(action("acUnreadOnly"), false));
        QVERIFY(!unreadOnlyBox()->isEnabled());
        QVERIFY(unreadOnlyBox()->isChecked());
        tabs->setCurrentIndex(0);
        select(4);
        QVERIFY(waitUntilEnabled(action("acUnreadOnly"), true));
        QCOMPARE(titles(list()), (QStringList{"Beta 2", "Gamma 2"}));
    }

    MessageBox::setNextAnswer(QMessageBox::Yes); // no notification area here: the close asks
    QVERIFY(m_form->close());
    m_form.reset();
    startForm();
    QVERIFY(unreadOnlyBox()->isChecked());
    select(2);
    QCOMPARE(titles(list()), QStringList{"Beta 1"});
}

QTEST_MAIN(TestUnreadWindow)
#include "tst_unreadwindow.moc"
