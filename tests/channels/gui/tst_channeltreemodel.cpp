#include "ChannelTree.h"
#include "ChannelTreeModel.h"
#include "ChannelTreeView.h"
#include "MessageBox.h"
#include "TreeOperations.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Returns the first node in tree order with this name, so the fixture keeps its names unique. An
// empty or unknown name gives null, which the data rows use to say "no node".
ChannelNode* byName(const ChannelTree& tree, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (ChannelNode* node : tree.treeOrder()) {
        if (node->name == name)
            return node;
    }
    return nullptr;
}

// Only the GUID is filled in, because that is what the tests use to tell records apart.
std::unique_ptr<TtvChannel> record(const QString& guid)
{
    auto r = std::make_unique<TtvChannel>();
    r->GUID = guid;
    return r;
}

// Moje kanały: Sport (Piłka {A}, Zima (Narty {B})), Wiadomości {C}, Pusta
void buildTree(ChannelTree& tree)
{
    // The order of these calls matters: the records are added as A, B, C, and remove() expects the
    // survivors in that order. The root ends up with three children, Sport, Wiadomości and Pusta,
    // in rows 0 to 2.
    ChannelNode* sport = tree.addGroup(tree.root(), QStringLiteral("Sport"));
    tree.addChannel(sport, QStringLiteral("Piłka"), record(QStringLiteral("A")));
    ChannelNode* zima = tree.addGroup(sport, QStringLiteral("Zima"));
    tree.addChannel(zima, QStringLiteral("Narty"), record(QStringLiteral("B")));
    tree.addChannel(tree.root(), QStringLiteral("Wiadomości"), record(QStringLiteral("C")));
    tree.addGroup(tree.root(), QStringLiteral("Pusta"));
}

// Flattens the tree, root included, into one list, so a single comparison shows whether a drop
// changed the order of the nodes.
QStringList names(const ChannelTree& tree)
{
    QStringList result;
    for (const ChannelNode* node : tree.treeOrder())
        result << node->name;
    return result;
}

} // namespace

class TstChannelTreeModel : public QObject
{
    Q_OBJECT

private:
    // Each member depends on the one before it: the model works on the tree and the tester watches
    // the model. Declared in this order they are also destroyed safely in reverse if cleanup() has
    // not run.
    std::unique_ptr<ChannelTree> m_tree;
    std::unique_ptr<ChannelTreeModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Looks the node up afresh on each call. After a rename the old name no longer finds it, so
    // tests that rename keep the index they took beforehand.
    QModelIndex at(const QString& name) const { return m_model->indexOf(byName(*m_tree, name)); }

private slots:
    // Set once for the whole run, while the list of shown messages is emptied before each test in
    // init().
    void initTestCase() { MessageBox::setAutoAnswer(true); }

    void init()
    {
        // The list of shown messages is static and outlives a test, so without this a message from
        // an earlier test would be counted in a later one.
        MessageBox::clearShown();
        m_tree = std::make_unique<ChannelTree>();
        buildTree(*m_tree);
        m_model = std::make_unique<ChannelTreeModel>(*m_tree);
        // The tester stays attached for the whole test and checks the model's consistency whenever
        // it signals a change. In QtTest mode a broken rule is reported as a failure of the
        // running test, even one that asserts nothing about it.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The tester goes before the model it watches, and the model before the tree it refers to.
        m_tester.reset();
        m_model.reset();
        m_tree.reset();
    }

    void flags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("draggable");
        QTest::newRow("root-is-editable-but-not-draggable") << "Moje kanały" << false;
        QTest::newRow("group-is-draggable") << "Zima" << true;
        QTest::newRow("channel-is-draggable") << "Narty" << true;
    }

    void flags()
    {
        QFETCH(QString, name);
        QFETCH(bool, draggable);
        const Qt::ItemFlags f = m_model->flags(at(name));
        QVERIFY(f & Qt::ItemIsEditable);
        QVERIFY(f & Qt::ItemIsDropEnabled);
        // The bool() cast turns the flag test into the same type as the data column, which
        // QCOMPARE requires.
        QCOMPARE(bool(f & Qt::ItemIsDragEnabled), draggable);
        QVERIFY(!(m_model->flags(QModelIndex()) & Qt::ItemIsDropEnabled)); // no node under the point
        QCOMPARE(m_model->supportedDropActions(), Qt::MoveAction);
    }

    void addNewGroup_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("parent");
        // The parent depends on the selection: without one it is the root, for a group the group
        // itself, and for a channel the group that holds it, so selecting Piłka adds to Sport.
        QTest::newRow("nothing-selected") << ""
                                          << "Moje kanały";
        QTest::newRow("group-selected") << "Zima"
                                        << "Zima";
        QTest::newRow("channel-selected") << "Piłka"
                                          << "Sport";
    }

    void addNewGroup()
    {
        QFETCH(QString, selected);
        QFETCH(QString, parent);
        const QModelIndex parentIndex = at(parent);
        // The row count before the insertion is the row the new group must get, because it goes
        // last. Under Sport, which holds Piłka and Zima, that is row 2.
        const int row = m_model->rowCount(parentIndex);
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);

        const QModelIndex added = m_model->addNewGroup(byName(*m_tree, selected));

        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), parentIndex);
        QCOMPARE(inserted.at(0).at(1).toInt(), row);
        // A reset would make attached views drop their expansion and selection, so the insertion
        // has to be announced as a single rowsInserted.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(added, m_model->index(row, 0, parentIndex));
        QCOMPARE(added.data().toString(), QStringLiteral("Nowy folder"));
        QCOMPARE(added.data(ChannelTreeModel::ImageIndexRole).toInt(), 0);
    }

    void addChannel()
    {
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        const QModelIndex added = m_model->addChannel(byName(*m_tree, "Pusta"), QStringLiteral("Nowy"), record("N"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(added.parent(), at("Pusta"));
        // Channels carry image 1, whereas the new group in addNewGroup() carries image 0.
        QCOMPARE(added.data(ChannelTreeModel::ImageIndexRole).toInt(), 1);
        QCOMPARE(m_tree->records().back()->GUID, QStringLiteral("N"));
        // Compares addresses, not contents: the node must point at the very record the tree owns,
        // which was appended at the end of records().
        QCOMPARE(m_model->node(added)->record(), m_tree->records().back().get());
    }

    // An import's nodes come in one row insertion after the group's own children.
    void graftChildrenInsertsOnce()
    {
        ChannelTree staged;
        ChannelNode* group = staged.addGroup(staged.root(), QStringLiteral("Z pliku"));
        staged.addChannel(group, QStringLiteral("P"), record("P"));
        staged.addChannel(staged.root(), QStringLiteral("Q"), record("Q"));
        QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
        const QModelIndex first = m_model->graftChildren(byName(*m_tree, "Sport"), std::move(staged));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 3);
        QCOMPARE(first.data().toString(), QStringLiteral("Z pliku"));
        QCOMPARE(first.parent(), at("Sport"));
        QCOMPARE(names(*m_tree), (QStringList{"Moje kanały", "Sport", "Piłka", "Zima", "Narty", "Z pliku", "P", "Q",
                                              "Wiadomości", "Pusta"}));
        QCOMPARE(m_tree->records().back()->GUID, QStringLiteral("Q"));
        QVERIFY(!m_model->graftChildren(byName(*m_tree, "Pusta"), ChannelTree()).isValid());
    }

    void rename_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 250 characters pass and 251 are refused. The letter ł takes two
        // bytes in UTF-8, so this row also shows that characters are counted, not bytes.
        QTest::newRow("exactly-250-characters") << "Zima" << QString(250, u'ł') << true;
        QTest::newRow("251-characters-keep-the-old-name") << "Zima" << QString(251, u'x') << false;
        QTest::newRow("empty-name") << "Narty"
                                    << "" << true;
        // Names need not be unique in the tree, so taking the name of another node is accepted.
        QTest::newRow("name-of-another-node") << "Narty"
                                              << "Sport" << true;
        QTest::newRow("the-root") << "Moje kanały"
                                  << "Wszystko" << true;
    }

    void rename()
    {
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Taken before the change, since a lookup by the old name would fail once the rename has
        // succeeded.
        const QModelIndex index = at(node);
        QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy tooLong(m_model.get(), &ChannelTreeModel::nameTooLong);

        QCOMPARE(m_model->setData(index, text, Qt::EditRole), accepted);

        QCOMPARE(index.data().toString(), accepted ? text : node);
        // The two signals exclude each other: an accepted name gives one dataChanged and no
        // nameTooLong, a refused one the opposite.
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(tooLong.count(), accepted ? 0 : 1);
    }

    // The view clears the roles of the dragged row after a successful move; the name must stay.
    void clearedRolesKeepTheName()
    {
        const QModelIndex index = at("Zima");
        QMap<int, QVariant> roles = m_model->itemData(index);
        QVERIFY(roles.contains(Qt::EditRole));
        // Keeps the role keys but replaces each value with an invalid QVariant, the form in which
        // the cleared row reaches the model.
        for (auto it = roles.begin(); it != roles.end(); ++it)
            it.value() = QVariant();
        m_model->setItemData(index, roles);
        // An invalid QVariant is not the same as an empty string: the first is refused here, while
        // the empty-name row of rename() is accepted.
        QVERIFY(!m_model->setData(index, QVariant(), Qt::EditRole));
        QCOMPARE(index.data().toString(), QStringLiteral("Zima"));
    }

    void renameInTheViewShowsTheMessageOnce()
    {
        QTreeView view;
        channeltreeview::setup(view, *m_model, &view);
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QModelIndex index = at("Zima");
        view.setCurrentIndex(index);
        view.edit(index);
        // The delegate creates the editor as a descendant of the view, so it can be found only
        // after edit() has opened it.
        auto* editor = view.findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QString(251, u'a'));
        QTest::keyClick(editor, Qt::Key_Return);

        // The delegate commits on Return through a queued call, so the message appears after
        // keyClick() has returned and has to be waited for. Comparing with a one-element list also
        // fails if the text was shown twice.
        QTRY_COMPARE(MessageBox::shownTexts(), QStringList{"Maksymalna długość nazwy wynosi 250 znaków."});
        QCOMPARE(MessageBox::shownCaptions(), QStringList{"Informacja:"});
        QCOMPARE(index.data().toString(), QStringLiteral("Zima"));
        // A closed editor is hidden first and deleted later, so either state counts as closed.
        QTRY_VERIFY(!view.findChild<QLineEdit*>() || !view.findChild<QLineEdit*>()->isVisible());
    }

    void remove_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<QStringList>("released");
        QTest::addColumn<QStringList>("guidsAfter");
        // Removing a group releases the records of the whole subtree: A directly from Sport and B
        // from the nested Zima, leaving C.
        QTest::newRow("group-with-nested-group") << "Sport" << QStringList{"A", "B"} << QStringList{"C"};
        QTest::newRow("channel") << "Wiadomości" << QStringList{"C"} << QStringList{"A", "B"};
        QTest::newRow("empty-group") << "Pusta" << QStringList{} << QStringList{"A", "B", "C"};
    }

    void remove()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, released);
        QFETCH(QStringList, guidsAfter);
        const QModelIndex index = at(node);
        // Persistent, because it is used again after the rows below it have changed.
        const QPersistentModelIndex parent = index.parent();
        const int row = index.row();
        const int rowsBefore = m_model->rowCount(parent);
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);

        QStringList handled;
        // The callback gets each record of the subtree before its node goes away. For the empty
        // group it is not called at all, and handled stays empty.
        QVERIFY(m_model->removeNode(byName(*m_tree, node), [&](const TtvChannel& r) {
            QCOMPARE(m_model->rowCount(parent), rowsBefore); // the model is whole while the caller works
            handled << r.GUID;
        }));

        QCOMPARE(handled, released);
        // The whole subtree goes in one rowsRemoved for its top node. Removing Sport takes the
        // root from 3 rows to 2, with no separate signals for the nodes inside.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).value<QModelIndex>(), QModelIndex(parent));
        QCOMPARE(removed.at(0).at(1).toInt(), row);
        QCOMPARE(m_model->rowCount(parent), rowsBefore - 1);
        QStringList guids;
        for (const auto& r : m_tree->records())
            guids << r->GUID;
        QCOMPARE(guids, guidsAfter);
    }

    void removeRefusesTheRoot()
    {
        QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
        // The return value alone reports the refusal, so the test also checks that no signal was
        // sent and all three records are still there.
        QVERIFY(!m_model->removeNode(m_tree->root()));
        QCOMPARE(removed.count(), 0);
        QCOMPARE(m_tree->records().size(), size_t(3));
    }

    void dropRefused_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("action");
        // Row -1 means the drop is on the target itself. The between-rows case differs by passing
        // row 0, which asks for an insertion before the first child.
        QTest::newRow("no-node-under-the-point") << "Piłka"
                                                 << "" << -1 << int(Qt::MoveAction);
        QTest::newRow("on-itself") << "Zima"
                                   << "Zima" << -1 << int(Qt::MoveAction);
        QTest::newRow("on-its-parent") << "Zima"
                                       << "Sport" << -1 << int(Qt::MoveAction);
        // Sport contains Zima, so accepting this drop would cut the subtree off from the root in a
        // cycle.
        QTest::newRow("on-own-sub-group") << "Sport"
                                          << "Zima" << -1 << int(Qt::MoveAction);
        QTest::newRow("root-dragged") << "Moje kanały"
                                      << "Pusta" << -1 << int(Qt::MoveAction);
        QTest::newRow("between-rows") << "Piłka"
                                      << "Pusta" << 0 << int(Qt::MoveAction);
        QTest::newRow("copy-action") << "Piłka"
                                     << "Pusta" << -1 << int(Qt::CopyAction);
    }

    void dropRefused()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(int, row);
        QFETCH(int, action);
        const QStringList before = names(*m_tree);
        // The root gives no mime data at all, so in that row the two drop calls below receive a
        // null pointer and must refuse it as well.
        std::unique_ptr<QMimeData> mime(m_model->mimeData({at(dragged)}));
        QCOMPARE(bool(mime), dragged != u"Moje kanały");
        QSignalSpy moved(m_model.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy dropped(m_model.get(), &ChannelTreeModel::nodeDropped);
        const auto dropAction = Qt::DropAction(action);

        // Both calls are checked, because dropMimeData() can be reached without canDropMimeData()
        // being asked first and has to refuse by itself.
        QVERIFY(!m_model->canDropMimeData(mime.get(), dropAction, row, 0, at(target)));
        QVERIFY(!m_model->dropMimeData(mime.get(), dropAction, row, 0, at(target)));

        QCOMPARE(names(*m_tree), before);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(dropped.count(), 0);
    }

    // A drag from another model over the same tree is not ours to move.
    void dropFromAnotherModelIsRefused()
    {
        ChannelTreeModel other(*m_tree);
        std::unique_ptr<QMimeData> mime(other.mimeData({other.indexOf(byName(*m_tree, "Piłka"))}));
        QVERIFY(mime);
        QVERIFY(!m_model->dropMimeData(mime.get(), Qt::MoveAction, -1, -1, at("Pusta")));
        // The model that made the mime data accepts it for the same target, so the refusal above
        // is due to the source model and not to the data or the target.
        QVERIFY(other.dropMimeData(mime.get(), Qt::MoveAction, -1, -1, other.indexOf(byName(*m_tree, "Pusta"))));
    }

    void dropOnAChannelMakesItsChild()
    {
        const QPersistentModelIndex dragged = at("Sport");
        // The address of a record deep in the dragged group; after the move it must be the same
        // object, not a copy.
        const TtvChannel* narty = byName(*m_tree, "Narty")->record();
        std::unique_ptr<QMimeData> mime(m_model->mimeData({dragged}));
        QSignalSpy moved(m_model.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy dropped(m_model.get(), &ChannelTreeModel::nodeDropped);

        QVERIFY(m_model->canDropMimeData(mime.get(), Qt::MoveAction, -1, 0, at("Wiadomości")));
        QVERIFY(m_model->dropMimeData(mime.get(), Qt::MoveAction, -1, 0, at("Wiadomości")));

        QCOMPARE(moved.count(), 1);
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).value<QModelIndex>(), at("Wiadomości"));
        QVERIFY(dragged.isValid()); // the node moved; persistent indexes follow it
        QCOMPARE(dragged.parent(), at("Wiadomości"));
        QCOMPARE(dragged.row(), 0);
        // Sport moves with everything in it, keeping its inner order, and now stands below
        // Wiadomości. Pusta remains last.
        QCOMPARE(names(*m_tree),
                 QStringList({"Moje kanały", "Wiadomości", "Sport", "Piłka", "Zima", "Narty", "Pusta"}));
        QCOMPARE(byName(*m_tree, "Narty")->record(), narty);
    }

    // After a drop the target and every node below it are expanded.
    void dropInTheViewExpandsTheTarget()
    {
        QTreeView view;
        channeltreeview::setup(view, *m_model, &view);
        QCOMPARE(view.dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(view.dragDropOverwriteMode());
        QCOMPARE(view.indentation(), 19);
        // Only the root is opened. Sport is checked to be collapsed first, so its expansion
        // afterwards can only come from the drop.
        view.expand(at("Moje kanały"));
        QVERIFY(!view.isExpanded(at("Sport")));

        std::unique_ptr<QMimeData> mime(m_model->mimeData({at("Sport")}));
        // The drop goes straight to the model, with no event sent to the view, so the view has to
        // react to what the model announces.
        QVERIFY(m_model->dropMimeData(mime.get(), Qt::MoveAction, -1, 0, at("Pusta")));

        for (const char* name : {"Pusta", "Sport", "Zima"})
            QVERIFY2(view.isExpanded(at(name)), qPrintable(name));
    }

    void dropInTheView_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("parentAfter");
        QTest::newRow("near-the-top-edge-of-a-row-is-still-on-its-node") << "top-of-Pusta"
                                                                         << "Pusta";
        QTest::newRow("middle-of-a-row") << "middle-of-Pusta"
                                         << "Pusta";
        QTest::newRow("empty-area-below-the-rows-changes-nothing") << "empty-area"
                                                                   << "Sport";
    }

    // Real drop events through the view: the target is the node under the point wherever in its row.
    void dropInTheView()
    {
        // This local hides the member function at(), which is why the lookups below are written
        // with this->.
        QFETCH(QString, at);
        QFETCH(QString, parentAfter);
        QTreeView view;
        channeltreeview::setup(view, *m_model, &view);
        // A synthetic drag has no source widget, which an internal-move view ignores.
        view.setDragDropMode(QAbstractItemView::DragDrop);
        view.resize(300, 400);
        view.expandAll();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // visualRect() is in viewport coordinates, the same ones the events below use.
        const QRect row = view.visualRect(this->at("Pusta"));
        QPoint point = row.center();
        // One pixel below the top edge a view without overwrite mode would take the drop as
        // between two rows, which the model refuses. In overwrite mode the same point still counts
        // as on the row.
        if (at == u"top-of-Pusta")
            point.setY(row.top() + 1);
        else if (at == u"empty-area")
            point.setY(view.viewport()->height() - 2);
        // Guards the geometry: the point must miss all the rows in the empty-area case and hit one
        // in the others, otherwise the result below would prove nothing.
        QVERIFY(!view.indexAt(point).isValid() == (at == u"empty-area"));

        std::unique_ptr<QMimeData> mime(m_model->mimeData({this->at("Piłka")}));
        // The three events follow the order of a real drag. Qt hands moves and drops to the widget
        // that accepted the enter event, so leaving out the first would leave the drop without a
        // receiver.
        QDragEnterEvent enter(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &enter);
        QDragMoveEvent move(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        QDropEvent drop(point, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &drop);

        QCOMPARE(byName(*m_tree, "Piłka")->parent()->name, parentAfter);
        QCOMPARE(drop.isAccepted(), parentAfter == u"Pusta");
    }
};

QTEST_MAIN(TstChannelTreeModel)
#include "tst_channeltreemodel.moc"
