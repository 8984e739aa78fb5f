/*
 * Builds a small channel tree with store files in a temporary folder and checks the unread counts
 * the model shows after the names of channels and of the groups above them. init() makes a fresh
 * tree, model and model tester for every test function and data row, and cleanup() takes them down
 * again. The folder is shared by the whole run, so a test that rewrites a store relies on init()
 * to put A, B and C back. Counting is asynchronous: a test starts it through the model, then waits
 * for countsKnown before it reads the texts.
 */
#include "ChannelTree.h"
#include "ChannelTreeModel.h"
#include "PasswordVault.h"
#include "TreeFile.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The GUID is what ties a channel to its store: record("A") belongs with the A.xml that
// writeStore() makes. The caller gets ownership and hands it on to the tree or the model.
std::unique_ptr<TtvChannel> record(const QString& guid)
{
    auto r = std::make_unique<TtvChannel>();
    r->GUID = guid;
    return r;
}

// The unread items come first: store(2, 3) gives items {0} to {4}, of which {0} and {1} carry
// unread 1 and the other three 0. With 0 and 0 it is still a valid feed, only without items.
QByteArray store(int unread, int read)
{
    QByteArray items;
    for (int i = 0; i < unread + read; ++i)
        items += "<item GUID=\"{" + QByteArray::number(i) + "}\"><title>W" + QByteArray::number(i) +
                 "</title><unread>" + (i < unread ? "1" : "0") + "</unread></item>\r\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rss version=\"2.0\"><channel><title>K</title>\r\n" + items +
           "</channel></rss>\r\n";
}

} // namespace

class TstUnreadTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The model is built on a reference to this tree and the tester on a pointer to the model, so
    // the three are declared in order of dependence: destruction in reverse order takes the
    // dependent ones first, as cleanup() does.
    std::unique_ptr<ChannelTree> m_tree;
    std::unique_ptr<ChannelTreeModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Returns the first match in tree order, so the names within a test have to differ. Nodes are
    // looked up afresh for each use, because a test may have moved or removed them since.
    ChannelNode* byName(const QString& name) const
    {
        for (ChannelNode* node : m_tree->treeOrder()) {
            if (node->name == name)
                return node;
        }
        return nullptr;
    }
    QString shown(const QString& name) const { return m_model->indexOf(byName(name)).data().toString(); }
    // Opening with WriteOnly cuts off what the file held before, so a shorter store leaves no tail
    // of a longer one. The file is closed on return, which puts the bytes on disk before a count
    // is asked for.
    bool writeStore(const QString& guid, int unread, int read) const
    {
        QFile file(m_dir.filePath(guid + QStringLiteral(".xml")));
        const QByteArray bytes = store(unread, read);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // The spy has to exist before the count starts, and wait() only sees a signal that arrives
    // while it runs the event loop. True therefore means that countsKnown came within ten seconds
    // and that no count is outstanding.
    bool countAll() const
    {
        QSignalSpy known(m_model.get(), &ChannelTreeModel::countsKnown);
        m_model->countAll();
        return known.wait(10000) && !m_model->countsPending();
    }

private slots:
    void init()
    {
        // Moje kanały: Sport (Piłka {A} 2, Zima (Narty {B} 1)), Wiadomości {C} 0, Pusta
        m_tree = std::make_unique<ChannelTree>();
        // The tree is filled directly only here, before a model watches it. Later changes of its
        // structure go through m_model, which has to announce them to the views and to the tester.
        ChannelNode* sport = m_tree->addGroup(m_tree->root(), QStringLiteral("Sport"));
        m_tree->addChannel(sport, QStringLiteral("Piłka"), record(QStringLiteral("A")));
        ChannelNode* zima = m_tree->addGroup(sport, QStringLiteral("Zima"));
        m_tree->addChannel(zima, QStringLiteral("Narty"), record(QStringLiteral("B")));
        m_tree->addChannel(m_tree->root(), QStringLiteral("Wiadomości"), record(QStringLiteral("C")));
        m_tree->addGroup(m_tree->root(), QStringLiteral("Pusta"));
        QVERIFY(writeStore(QStringLiteral("A"), 2, 3));
        QVERIFY(writeStore(QStringLiteral("B"), 1, 0));
        QVERIFY(writeStore(QStringLiteral("C"), 0, 4));
        m_model = std::make_unique<ChannelTreeModel>(*m_tree);
        m_model->setStoreFolder(m_dir.path());
        // The tester follows the model's signals for the whole test and reports a breach of the
        // item model rules, such as a wrong row announcement, as a failure of the running test.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The tester goes before the model it watches, and the model before the tree it refers to.
        // In another order one of them would be left for a moment with a dangling pointer or
        // reference.
        m_tester.reset();
        m_model.reset();
        m_tree.reset();
    }

    void countsShowInChannelsAndGroups_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("channel") << "Piłka"
                                 << "Piłka (2)" << true;
        QTest::newRow("channel in a sub-group") << "Narty"
                                                << "Narty (1)" << true;
        QTest::newRow("group: the sum below") << "Sport"
                                              << "Sport (3)" << true;
        QTest::newRow("sub-group") << "Zima"
                                   << "Zima (1)" << true;
        // The root sums the whole tree: Piłka 2, Narty 1 and Wiadomości 0 make 3.
        QTest::newRow("root") << ChannelTree::defaultRootName() << ChannelTree::defaultRootName() + " (3)" << true;
        QTest::newRow("nothing unread") << "Wiadomości"
                                        << "Wiadomości" << false;
        QTest::newRow("empty group") << "Pusta"
                                     << "Pusta" << false;
    }
    void countsShowInChannelsAndGroups()
    {
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        // The same index is used before and after the count. That works because counting changes
        // only data; if it reset the model or moved rows, this index would no longer be valid.
        const QModelIndex index = m_model->indexOf(byName(node));
        QCOMPARE(index.data().toString(), node); // nothing before the counts are known
        QVERIFY(countAll());
        QCOMPARE(index.data().toString(), text);
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), text);
        QCOMPARE(index.data(Qt::EditRole).toString(), node); // an in-place edit starts from the name
        QCOMPARE(index.data(Qt::FontRole).value<QFont>().bold(), bold);
    }

    // A name is shown as it is written, whatever placeholders of Qt's it holds.
    void namesAreShownAsWrittenWithTheirCount_data()
    {
        QTest::addColumn<QString>("name");
        // With chained arg() calls on "%1 (%2)", this name would bring its own %1 into the
        // pattern, and the count 2 would land there: "Promo 2 tydzień (%2)".
        QTest::newRow("placeholder-one") << "Promo %1 tydzień";
        QTest::newRow("placeholder-two") << "100% %2 rabatu";
        QTest::newRow("both-placeholders") << "%2 i %1";
    }
    void namesAreShownAsWrittenWithTheirCount()
    {
        QFETCH(QString, name);
        // The rename comes before the count, so the 2 must still be found through the GUID and not
        // through the name. Sport keeps its 3 for the same reason.
        QVERIFY(m_model->rename(byName(QStringLiteral("Piłka")), name));
        QVERIFY(countAll());
        const QModelIndex index = m_model->indexOf(byName(name));
        QCOMPARE(index.data().toString(), name + " (2)");
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), name + " (2)");
        QCOMPARE(m_model->indexOf(byName(QStringLiteral("Sport"))).data().toString(), QStringLiteral("Sport (3)"));
    }

    void aCountSetOnTheSpotWinsOverOneBeingRead()
    {
        QSignalSpy known(m_model.get(), &ChannelTreeModel::countsKnown);
        m_model->countAll();
        // A.xml still says 2, so a result of the running read that was taken over would show as 2.
        // The 5 has to outlast it, which makes Sport 5 + 1 = 6.
        m_model->setUnreadCount(QStringLiteral("A"), 5); // the list on view marked items meanwhile
        QVERIFY(known.wait(10000));
        QCOMPARE(shown(QStringLiteral("Piłka")), QStringLiteral("Piłka (5)"));
        QCOMPARE(shown(QStringLiteral("Sport")), QStringLiteral("Sport (6)"));
        QVERIFY(writeStore(QStringLiteral("A"), 0, 5)); // then its store changed: asked again
        // Asking again lifts the value set by hand: the file now has no unread items, so Piłka
        // loses its suffix and Sport keeps only the 1 from Narty. The same spy serves, since each
        // wait() needs a new signal.
        m_model->recountChannel(QStringLiteral("A"));
        QVERIFY(known.wait(10000));
        QCOMPARE(shown(QStringLiteral("Piłka")), QStringLiteral("Piłka"));
        QCOMPARE(shown(QStringLiteral("Sport")), QStringLiteral("Sport (1)"));
    }

    // The groups above a change are told, so a view repaints them.
    void groupsFollowRemovalsAndMoves()
    {
        QVERIFY(countAll());
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        // The 2 of Piłka leaves Sport, where the 1 from Narty remains, and arrives in Pusta. No
        // recount is awaited, so the sums must be right as soon as the move returns.
        QVERIFY(m_model->dropNode(byName(QStringLiteral("Piłka")), byName(QStringLiteral("Pusta"))));
        QCOMPARE(shown(QStringLiteral("Sport")), QStringLiteral("Sport (1)"));
        QCOMPARE(shown(QStringLiteral("Pusta")), QStringLiteral("Pusta (2)"));
        QModelIndexList told;
        for (const QList<QVariant>& signal : changed)
            told << signal.at(0).toModelIndex();
        // Sport and Pusta keep their own rows during the move, so the indexes recorded from the
        // signals can be compared with fresh ones.
        QVERIFY(told.contains(m_model->indexOf(byName(QStringLiteral("Sport")))));
        QVERIFY(told.contains(m_model->indexOf(byName(QStringLiteral("Pusta")))));

        changed.clear();
        // Zima takes Narty along with it, so Sport drops from 1 to 0 and the root from 3 to 2.
        QVERIFY(m_model->removeNode(byName(QStringLiteral("Zima"))));
        QCOMPARE(shown(QStringLiteral("Sport")), QStringLiteral("Sport"));
        QCOMPARE(changed.size(), 2); // Sport and the root
        QCOMPARE(shown(ChannelTree::defaultRootName()), ChannelTree::defaultRootName() + QStringLiteral(" (2)"));
        QVERIFY(m_model->removeNode(byName(QStringLiteral("Piłka")))); // a channel
        QCOMPARE(shown(QStringLiteral("Pusta")), QStringLiteral("Pusta"));
        QCOMPARE(shown(ChannelTree::defaultRootName()), ChannelTree::defaultRootName());
        QVERIFY(m_model->removeNode(byName(QStringLiteral("Pusta"))));
        QCOMPARE(m_model->unreadCount(m_tree->root()), 0);
    }

    void importedAndAddedChannelsAreCounted()
    {
        QVERIFY(countAll());
        QVERIFY(writeStore(QStringLiteral("D"), 4, 0));
        QVERIFY(writeStore(QStringLiteral("E"), 7, 0));
        // This tree has its own root, which becomes the group "Import" below the model's root once
        // it is grafted. It is moved from there and must not be used afterwards.
        ChannelTree staged;
        staged.root()->name = QStringLiteral("Import");
        staged.addChannel(staged.root(), QStringLiteral("Nowy"), record(QStringLiteral("D")));
        QSignalSpy known(m_model.get(), &ChannelTreeModel::countsKnown);
        // Neither this call nor addChannel() below is followed by countAll(): the model has to
        // start counting the new channels by itself. Their stores are written beforehand, so the
        // files are there when it looks.
        m_model->graft(m_tree->root(), std::move(staged));
        QVERIFY(known.wait(10000));
        QCOMPARE(shown(QStringLiteral("Import")), QStringLiteral("Import (4)"));
        m_model->addChannel(byName(QStringLiteral("Pusta")), QStringLiteral("Dodany"), record(QStringLiteral("E")));
        QVERIFY(known.wait(10000));
        QCOMPARE(shown(QStringLiteral("Pusta")), QStringLiteral("Pusta (7)"));
    }

    void theTreeFileNeverHoldsACount()
    {
        const PasswordVault vault(m_dir.filePath(QStringLiteral("key/password.key")));
        const TreeFile file(vault, QLocale(QLocale::Polish, QLocale::Poland));
        // Taken before any count is known, as the reference for the bytes written after counting
        // and after a count set by hand.
        const QByteArray before = file.serialize(*m_tree);
        QVERIFY(countAll());
        m_model->setUnreadCount(QStringLiteral("C"), 9);
        QCOMPARE(shown(QStringLiteral("Wiadomości")), QStringLiteral("Wiadomości (9)"));
        QCOMPARE(file.serialize(*m_tree), before);
        // The serialized bytes are read as UTF-16, so there are half as many code units as bytes.
        // Searching the first copy is enough, as the comparison above has shown both to be equal.
        QVERIFY(!QString::fromUtf16(reinterpret_cast<const char16_t*>(before.constData()), before.size() / 2)
                     .contains(QStringLiteral("(9)")));
    }
};

// The model hands out a QFont, so the test runs with a GUI application object. The moc output is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstUnreadTree)
#include "tst_unreadtree.moc"
