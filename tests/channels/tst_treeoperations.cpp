/*
 * Exercises the channel tree's add, remove, move, search and store-file operations through Qt
 * Test. Most tests build the same small tree, run one operation from `treeops` or `ChannelTree`,
 * then compare the result as a text picture of the tree and as the list of record GUIDs. That text
 * and the record list are separate views, so a change that updates one and forgets the other shows
 * up. Trees and temporary folders are local to their test, so tests pass nothing on to one
 * another. The expected strings hold tree positions, so changing the shared tree means
 * recalculating them.
 */
#include "ChannelTree.h"
#include "PasswordVault.h"
#include "TreeFile.h"
#include "TreeOperations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {

// "G:name@parent" per node in tree order; the root has no parent.
QString shape(const ChannelTree& tree)
{
    QStringList parts;
    for (const ChannelNode* node : tree.treeOrder()) {
        // The parent is written as its position in tree order, not its name. Narty's parent Zima
        // stands at position 3, so Narty reads "C:Narty@3". Taking a node out therefore also
        // changes the numbers of children whose parent stood after it.
        QString part = (node->isChannel() ? QStringLiteral("C:") : QStringLiteral("G:")) + node->name;
        if (node->parent())
            part += u'@' + QString::number(tree.treeIndex(node->parent()));
        parts << part;
    }
    return parts.join(QStringLiteral("; "));
}

// Follows the order of the record list, which need not match the tree: a move rearranges nodes but
// leaves this list as it was.
QStringList recordGuids(const ChannelTree& tree)
{
    QStringList guids;
    for (const auto& record : tree.records())
        guids << record->GUID;
    return guids;
}

// The first node in tree order with exactly this name; null for the empty name.
ChannelNode* byName(const ChannelTree& tree, const QString& name)
{
    // Data rows use an empty string for "no node", and `drop()` relies on getting null here for
    // its row without a target.
    if (name.isEmpty())
        return nullptr;
    // With duplicate names the earliest node wins, whereas `treeops::findNodeByName` gives the
    // later one. Names in the shared tree are unique, so lookups there are unambiguous.
    for (ChannelNode* node : tree.treeOrder()) {
        if (node->name == name)
            return node;
    }
    return nullptr;
}

// Ownership of the record passes to the tree; the returned pointer is just a handle to a node the
// tree owns. Callers must choose distinct GUIDs within a tree, because the tests find and compare
// records by GUID.
ChannelNode* channel(ChannelTree& tree, ChannelNode* parent, const QString& name, const QString& guid)
{
    auto record = std::make_unique<TtvChannel>();
    record->GUID = guid;
    record->url = QStringLiteral("http://127.0.0.1/") + name;
    return tree.addChannel(parent, name, std::move(record));
}

// Moje kanały
//   Sport           Piłka {A}, Zima (Narty {B})
//   Wiadomości {C}  with the child channel Pod kanałem {D}
//   Pogoda {E}
//   Pusta
void buildTree(ChannelTree& tree)
{
    // Expects a fresh tree whose root already exists and carries its name. Channels are added in
    // the same order as a depth-first walk meets them, so the record list and tree order both read
    // A, B, C, D, E. The removal tests depend on that match.
    ChannelNode* root = tree.root();
    ChannelNode* sport = tree.addGroup(root, QStringLiteral("Sport"));
    channel(tree, sport, QStringLiteral("Piłka"), QStringLiteral("A"));
    ChannelNode* zima = tree.addGroup(sport, QStringLiteral("Zima"));
    channel(tree, zima, QStringLiteral("Narty"), QStringLiteral("B"));
    ChannelNode* news = channel(tree, root, QStringLiteral("Wiadomości"), QStringLiteral("C"));
    channel(tree, news, QStringLiteral("Pod kanałem"), QStringLiteral("D"));
    channel(tree, root, QStringLiteral("Pogoda"), QStringLiteral("E"));
    tree.addGroup(root, QStringLiteral("Pusta"));
}

// Positions run from 0 for the root to 8 for Pusta: Sport 1, Piłka 2, Zima 3, Narty 4, Wiadomości
// 5, Pod kanałem 6, Pogoda 7. Tests of refused operations compare against this to show that
// nothing moved.
const QString fullShape = QStringLiteral("G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@3; C:Wiadomości@0; "
                                         "C:Pod kanałem@5; C:Pogoda@0; G:Pusta@0");

} // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner ending in `_data`, that one
// runs first and the test is repeated for each of its rows, reading the columns by name with
// `QFETCH`.
class TstTreeOperations : public QObject
{
    Q_OBJECT

private slots:
    // A selected group receives the new group itself, while a selected channel passes it to its
    // own parent, even when that parent is a channel too. An empty `selected` stands for no
    // selection.
    void addNewGroup_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("parent");
        QTest::newRow("nothing-selected-adds-under-the-root") << ""
                                                              << "Moje kanały";
        QTest::newRow("root-selected-adds-under-the-root") << "Moje kanały"
                                                           << "Moje kanały";
        QTest::newRow("group-selected-adds-inside-it") << "Zima"
                                                       << "Zima";
        QTest::newRow("channel-selected-adds-next-to-it") << "Narty"
                                                          << "Zima";
        QTest::newRow("channel-below-root-selected-adds-under-the-root") << "Pogoda"
                                                                         << "Moje kanały";
        QTest::newRow("child-of-a-channel-selected-adds-under-that-channel") << "Pod kanałem"
                                                                             << "Wiadomości";
    }

    void addNewGroup()
    {
        QFETCH(QString, selected);
        QFETCH(QString, parent);
        ChannelTree tree;
        buildTree(tree);
        ChannelNode* selectedNode = selected.isEmpty() ? nullptr : byName(tree, selected);
        // Stops a misspelled row name from becoming null and silently testing the case without a
        // selection.
        QVERIFY(selected.isEmpty() || selectedNode);

        ChannelNode* added = treeops::addNewGroup(tree, selectedNode);

        QVERIFY(added);
        QCOMPARE(added->name, QStringLiteral("Nowy folder"));
        QCOMPARE(added->kind(), NodeKind::Group);
        QCOMPARE(added->parent(), byName(tree, parent));
        // The new group goes last among its siblings; comparing pointers shows that the returned
        // node is the one in the tree.
        QCOMPARE(added->parent()->children().back().get(), added);
        // A group brings no record, so the count stays at the five channels.
        QCOMPARE(tree.records().size(), size_t(5));
    }

    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty-name-is-accepted") << "" << true;
        // The limit is inclusive and counts `QString` units, not bytes: 250 times "ż" passes
        // although it would take 500 bytes in UTF-8.
        QTest::newRow("exactly-250-characters-are-accepted") << QString(250, u'ż') << true;
        QTest::newRow("251-characters-are-refused") << QString(251, u'a') << false;
    }

    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(treeops::isAcceptableName(name), accepted);
        QCOMPARE(treeops::nameTooLongText(), QStringLiteral("Maksymalna długość nazwy wynosi 250 znaków."));
    }

    // The expected parent numbers are those after the removal. Removing Sport takes out four
    // nodes, so Wiadomości slides from position 5 to 1 and its child reads "@1". Removing Zima
    // takes out two, which gives "@3".
    void remove_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("shapeAfter");
        QTest::addColumn<QStringList>("guidsAfter");
        QTest::newRow("channel-below-root")
            << "Pogoda"
            << "G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@3; C:Wiadomości@0; C:Pod kanałem@5; G:Pusta@0"
            << QStringList{"A", "B", "C", "D"};
        QTest::newRow("group-removes-channels-of-its-sub-groups-too")
            << "Sport"
            << "G:Moje kanały; C:Wiadomości@0; C:Pod kanałem@1; C:Pogoda@0; G:Pusta@0" << QStringList{"C", "D", "E"};
        QTest::newRow("nested-group")
            << "Zima"
            << "G:Moje kanały; G:Sport@0; C:Piłka@1; C:Wiadomości@0; C:Pod kanałem@3; C:Pogoda@0; G:Pusta@0"
            << QStringList{"A", "C", "D", "E"};
        QTest::newRow("channel-with-child-nodes-removes-them-with-their-stores")
            << "Wiadomości"
            << "G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@3; C:Pogoda@0; G:Pusta@0"
            << QStringList{"A", "B", "E"};
        QTest::newRow("empty-group-touches-no-record") << "Pusta"
                                                       << "G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@3; "
                                                          "C:Wiadomości@0; C:Pod kanałem@5; C:Pogoda@0"
                                                       << QStringList{"A", "B", "C", "D", "E"};
    }

    // The record list and the data folder lose exactly the removed channels, at any depth.
    void remove()
    {
        QFETCH(QString, removed);
        QFETCH(QString, shapeAfter);
        QFETCH(QStringList, guidsAfter);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        ChannelTree tree;
        buildTree(tree);
        const QStringList all = recordGuids(tree);
        // Opening for writing creates an empty file, and the temporary `QFile` closes it at the
        // end of the statement, so no handle is left open when the store is deleted.
        for (const QString& guid : all)
            QVERIFY(QFile(data.filePath(guid + ".xml")).open(QIODevice::WriteOnly));
        QVERIFY(QFile(data.filePath("tvChannels.xml")).open(QIODevice::WriteOnly));

        QStringList visited;
        // The callback runs once per removed channel, before its record leaves the list. A failed
        // `QVERIFY` in the lambda returns from the lambda alone, not from the test; the GUID is
        // then missing from `visited`, so the later comparison fails as well.
        const bool ok = treeops::removeNode(tree, byName(tree, removed), [&](const TtvChannel& record) {
            // Still in the list while its store goes.
            QVERIFY(tree.recordByGuid(record.GUID) == &record);
            visited << record.GUID;
            treeops::deleteItemStore(data.path(), record.GUID);
        });

        QVERIFY(ok);
        QCOMPARE(shape(tree), shapeAfter);
        QCOMPARE(recordGuids(tree), guidsAfter);
        // Derives the expected visits from the list as it was before the removal. For Wiadomości,
        // A to E minus A, B, E leaves C, D, so the parent channel must be visited before its
        // child.
        QStringList gone;
        for (const QString& guid : all) {
            if (!guidsAfter.contains(guid))
                gone << guid;
        }
        QCOMPARE(visited, gone); // tree order of the removed subtree
        // Sorting by name makes the listing comparable with `guidsAfter`, whose single letters are
        // in alphabetical order in these rows.
        QStringList stores = QDir(data.path()).entryList({"*.xml"}, QDir::Files, QDir::Name);
        stores.removeOne("tvChannels.xml");
        QStringList expectedStores;
        for (const QString& guid : guidsAfter)
            expectedStores << guid + ".xml";
        QCOMPARE(stores, expectedStores);
    }

    void removeRefusesTheRoot()
    {
        ChannelTree tree;
        buildTree(tree);
        int calls = 0;
        QVERIFY(!treeops::removeNode(tree, tree.root(), [&calls](const TtvChannel&) { ++calls; }));
        // The lower-level call refuses the root as well and reports it by releasing no records.
        QVERIFY(tree.removeSubtree(tree.root()).empty());
        ChannelTree other;
        buildTree(other);
        // A node of another tree is refused although this tree has a Sport too, so membership is
        // decided by the node itself and not by its name.
        QVERIFY(!treeops::removeNode(tree, byName(other, "Sport"), [&calls](const TtvChannel&) { ++calls; }));
        QCOMPARE(calls, 0);
        QCOMPARE(shape(tree), fullShape);
        QCOMPARE(recordGuids(tree), QStringList({"A", "B", "C", "D", "E"}));
    }

    // A failure with one channel (its store cannot be handled) must not keep the others.
    void removeGoesOnAfterAFailingChannel()
    {
        ChannelTree tree;
        buildTree(tree);
        QStringList handled;
        // The exception for A must be caught inside `removeNode`; if it escaped, the test would
        // fail here. B must still be handled, and A's record must leave the list despite the
        // failure.
        treeops::removeNode(tree, byName(tree, "Sport"), [&handled](const TtvChannel& record) {
            if (record.GUID == u"A")
                throw std::runtime_error("locked");
            handled << record.GUID;
        });
        QCOMPARE(handled, QStringList{"B"});
        QCOMPARE(recordGuids(tree), QStringList({"C", "D", "E"}));
    }

    void removeReleasesTheRecords()
    {
        ChannelTree tree;
        buildTree(tree);
        // The address is taken before the removal so that it can be compared afterwards.
        // `removeSubtree` hands the records to the caller, so the same object lives on in
        // `released` instead of being copied or destroyed. They come in tree order: A, then B from
        // the nested group.
        const TtvChannel* narty = byName(tree, "Narty")->record();
        const auto released = tree.removeSubtree(byName(tree, "Sport"));
        QCOMPARE(released.size(), size_t(2));
        QCOMPARE(released[0]->GUID, QStringLiteral("A"));
        QCOMPARE(released[1].get(), narty);
    }

    // An empty `fileName` means that the GUID must not produce a path. Both kinds of slash are
    // covered because either could lead out of the data folder, depending on the platform.
    void itemStorePath_data()
    {
        QTest::addColumn<QString>("guid");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("guid-names-the-store") << "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"
                                              << "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}.xml";
        QTest::newRow("slash-in-guid-names-no-file") << "../tvChannels"
                                                     << "";
        QTest::newRow("backslash-in-guid-names-no-file") << "..\\tvChannels"
                                                         << "";
    }

    void itemStorePath()
    {
        QFETCH(QString, guid);
        QFETCH(QString, fileName);
        // The data folder sits one level below `base`, with a real file placed beside it. Joined
        // naively, "../tvChannels" plus ".xml" would lead from the data folder to exactly that
        // file, so its survival shows that the GUID was refused.
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QVERIFY(QDir(base.path()).mkdir("data"));
        const QString dataFolder = base.filePath("data");
        const QString outside = base.filePath("tvChannels.xml");
        QVERIFY(QFile(outside).open(QIODevice::WriteOnly));

        const QString path = treeops::itemStorePath(dataFolder, guid);
        QCOMPARE(path, fileName.isEmpty() ? QString() : dataFolder + u'/' + fileName);
        if (!fileName.isEmpty())
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        // Deleting reports true when a store was there to remove. A refused GUID gives false, and
        // so does the second attempt below, without throwing.
        QCOMPARE(treeops::deleteItemStore(dataFolder, guid), !fileName.isEmpty());
        QVERIFY(QFile::exists(outside));
        QVERIFY(path.isEmpty() || !QFile::exists(path));
        QVERIFY(!treeops::deleteItemStore(dataFolder, guid)); // a missing store is no error worth raising
    }

    // A drop needs a target other than the dragged node, its current parent or a node in its own
    // subtree, and the root cannot be dragged. An accepted node becomes the target's last child.
    // Dropping on the current parent is refused, so it cannot be used to send a node to the end of
    // its siblings.
    void drop_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shapeAfter"); // empty: refused, nothing changes
        QTest::newRow("no-target-is-refused") << "Piłka"
                                              << ""
                                              << "";
        QTest::newRow("on-itself-is-refused") << "Zima"
                                              << "Zima"
                                              << "";
        QTest::newRow("on-its-parent-is-refused") << "Narty"
                                                  << "Zima"
                                                  << "";
        QTest::newRow("group-on-its-parent-is-refused") << "Sport"
                                                        << "Moje kanały"
                                                        << "";
        QTest::newRow("on-own-sub-group-is-refused") << "Sport"
                                                     << "Zima"
                                                     << "";
        QTest::newRow("on-a-node-deep-in-own-subtree-is-refused") << "Sport"
                                                                  << "Narty"
                                                                  << "";
        QTest::newRow("root-dragged-is-refused") << "Moje kanały"
                                                 << "Pusta"
                                                 << "";
        QTest::newRow("channel-on-a-channel-becomes-its-last-child")
            << "Pogoda"
            << "Wiadomości"
            << "G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@3; C:Wiadomości@0; C:Pod kanałem@5; "
               "C:Pogoda@5; G:Pusta@0";
        // Once Sport has left its old place, Wiadomości, Pod kanałem, Pogoda and Pusta take
        // positions 1 to 4. Sport follows at 5, Piłka at 6, Zima at 7 and Narty at 8, hence "@4",
        // "@5", "@5" and "@7".
        QTest::newRow("group-with-subtree-moves-whole")
            << "Sport"
            << "Pusta"
            << "G:Moje kanały; C:Wiadomości@0; C:Pod kanałem@1; C:Pogoda@0; G:Pusta@0; G:Sport@4; C:Piłka@5; "
               "G:Zima@5; C:Narty@7";
        QTest::newRow("channel-on-its-grandparent")
            << "Narty"
            << "Sport"
            << "G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@1; C:Wiadomości@0; C:Pod kanałem@5; "
               "C:Pogoda@0; G:Pusta@0";
        QTest::newRow("child-of-a-channel-to-the-root")
            << "Pod kanałem"
            << "Moje kanały"
            << "G:Moje kanały; G:Sport@0; C:Piłka@1; G:Zima@1; C:Narty@3; C:Wiadomości@0; C:Pogoda@0; G:Pusta@0; "
               "C:Pod kanałem@0";
    }

    // Moves keep every record, in list and node, as they were.
    void drop()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QString, shapeAfter);
        ChannelTree tree;
        buildTree(tree);
        ChannelNode* draggedNode = byName(tree, dragged);
        ChannelNode* targetNode = byName(tree, target);
        // Only the dragged node must exist; the target is null in the row without one, and both
        // drop functions have to cope with that.
        QVERIFY(draggedNode);
        const TtvChannel* record = draggedNode->record();
        std::vector<const TtvChannel*> before;
        for (const auto& r : tree.records())
            before.push_back(r.get());

        // `canDrop` has to be asked before the move. Afterwards the target is the node's parent,
        // and the same question would be answered with no. The two functions must agree, so that
        // what is offered as a drop is also carried out.
        QCOMPARE(treeops::canDrop(draggedNode, targetNode), !shapeAfter.isEmpty());
        QCOMPARE(treeops::dropNode(tree, draggedNode, targetNode), !shapeAfter.isEmpty());

        QCOMPARE(shape(tree), shapeAfter.isEmpty() ? fullShape : shapeAfter);
        QCOMPARE(draggedNode->record(), record); // the node itself moved
        if (!shapeAfter.isEmpty())
            QCOMPARE(draggedNode->parent(), targetNode);
        std::vector<const TtvChannel*> after;
        for (const auto& r : tree.records())
            after.push_back(r.get());
        // Compares addresses and order, so records may be neither recreated nor rearranged. After
        // Sport moves into Pusta the tree meets C, D, E, A, B while the list stays A, B, C, D, E.
        QVERIFY(after == before);
    }

    // `moveNode` keeps these rules itself, so a caller that skips `canDrop` still cannot hang a
    // node below itself or move the root.
    void moveNodeRefusesOwnSubtree()
    {
        ChannelTree tree;
        buildTree(tree);
        ChannelNode* sport = byName(tree, "Sport");
        QVERIFY(!tree.moveNode(sport, sport));
        QVERIFY(!tree.moveNode(sport, byName(tree, "Narty")));
        QVERIFY(!tree.moveNode(tree.root(), byName(tree, "Pusta")));
        QCOMPARE(shape(tree), fullShape);
    }

    // The moved channel is saved with its new parent's tree index and loaded back in place.
    void dropSurvivesSaveAndLoad()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const PasswordVault vault(dir.filePath("key/password.key"));
        const TreeFile file(vault);
        ChannelTree tree;
        buildTree(tree);
        // Pogoda lands at position 3, between Piłka and Zima, which pushes Zima to 4 and
        // Wiadomości to 6. Its record E is still last in the list, so record order and tree order
        // differ when the file is written.
        QVERIFY(treeops::dropNode(tree, byName(tree, "Pogoda"), byName(tree, "Piłka")));
        const QString expected = QStringLiteral("G:Moje kanały; G:Sport@0; C:Piłka@1; C:Pogoda@2; G:Zima@1; C:Narty@4; "
                                                "C:Wiadomości@0; C:Pod kanałem@6; G:Pusta@0");
        QCOMPARE(shape(tree), expected);
        QVERIFY(file.save(dir.filePath("tvChannels.xml"), tree));

        ChannelTree loaded;
        QVERIFY(file.load(dir.filePath("tvChannels.xml"), loaded).ok);
        QCOMPARE(shape(loaded), expected);
        const ChannelNode* pogoda = byName(loaded, "Pogoda");
        QVERIFY(pogoda && pogoda->record());
        // Compares contents instead of addresses, since loading creates new records.
        QCOMPARE(*pogoda->record(), *byName(tree, "Pogoda")->record());
    }

    // Matching ignores case, including for Polish letters, but "s" does not stand for "ś". Among
    // several matches the last in tree order wins, even when an earlier one has exactly the
    // requested case.
    void findNodeByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("treeIndex"); // -1: none
        QTest::newRow("exact-name-gives-the-later-of-two") << "Wiadomości" << 4;
        QTest::newRow("lower-case-gives-the-later-of-two") << "wiadomości" << 4;
        QTest::newRow("upper-case-polish-letters-match") << "WIADOMOŚCI" << 4;
        QTest::newRow("the-root-is-found") << "moje KANAŁY" << 0;
        QTest::newRow("no-match-gives-none") << "Wiadomosci" << -1;
    }

    void findNodeByName()
    {
        QFETCH(QString, text);
        QFETCH(int, treeIndex);
        ChannelTree tree;
        ChannelNode* first = tree.addGroup(tree.root(), QStringLiteral("Wiadomości"));
        channel(tree, first, QStringLiteral("Kraj"), QStringLiteral("A"));
        ChannelNode* other = tree.addGroup(tree.root(), QStringLiteral("Inne"));
        tree.addGroup(other, QStringLiteral("wiadomości"));
        tree.addGroup(tree.root(), QStringLiteral("Świat"));
        // Positions are root 0, Wiadomości 1, Kraj 2, Inne 3, wiadomości 4 and Świat 5, so the
        // later match gives 4. When nothing is found, `treeIndex` receives null and must return
        // -1.
        QCOMPARE(tree.treeIndex(treeops::findNodeByName(tree, text)), treeIndex);
    }

    void firstChannel()
    {
        ChannelTree tree;
        QVERIFY(!treeops::firstChannel(tree)); // the root alone
        ChannelNode* group = tree.addGroup(tree.root(), QStringLiteral("Grupa"));
        QVERIFY(!treeops::firstChannel(tree)); // the root and one group
        ChannelNode* nested = tree.addGroup(group, QStringLiteral("Głębiej"));
        // Added before the deeper channel, so it comes first in insertion order. The expected
        // answer is still the nested one, because the group stands before this channel among the
        // root's children.
        channel(tree, tree.root(), QStringLiteral("Pod korzeniem"), QStringLiteral("A"));
        ChannelNode* deep = channel(tree, nested, QStringLiteral("Głęboki"), QStringLiteral("B"));
        QCOMPARE(treeops::firstChannel(tree), deep); // depth-first: the group's subtree comes first
    }

    void channelByGuid()
    {
        ChannelTree tree;
        buildTree(tree);
        QCOMPARE(tree.channelByGuid(QStringLiteral("B")), byName(tree, QStringLiteral("Narty"))); // at depth
        QCOMPARE(tree.channelByGuid(QStringLiteral("D")), byName(tree, QStringLiteral("Pod kanałem")));
        QVERIFY(!tree.channelByGuid(QStringLiteral("Z")));
        // An empty GUID must find nothing, just like an unknown one.
        QVERIFY(!tree.channelByGuid(QString()));
        // The callback does nothing, as no store files exist here. What matters is that the lookup
        // no longer returns the removed node, which would leave callers with a stale pointer.
        treeops::removeNode(tree, byName(tree, QStringLiteral("Zima")), [](const TtvChannel&) {});
        QVERIFY(!tree.channelByGuid(QStringLiteral("B"))); // removed with its group
    }
};

// The guiless variant creates a `QCoreApplication`, so the tests run without a display. The moc
// include below is needed because the `Q_OBJECT` class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TstTreeOperations)
#include "tst_treeoperations.moc"
