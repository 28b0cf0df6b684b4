/*
 * Exercises the relation list dialog over a graph that holds a collapsed group and a relation
 * whose target node does not exist. The tests cover the rows and their end columns, restricting
 * the list to chosen nodes, searching by label, attribute value or description, and the column box
 * that reruns the search. They also cover ticking rows to select, flash and frame the ends,
 * editing through the relation editor answered by DialogAnswers, and deleting the ticked
 * relations. Some edits change only the label, which updates the item in place. Others change an
 * end, which emits graphChanged so the scene rebuilds its items. DialogSeam hooks are reset after
 * each test so answers do not carry over.
 */
#include "common/testregistry.h"
#include "editing/listfixtures.h"

#include "canvas/edgeitem.h"
#include "editing/edgeslistdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

namespace {

// Table column indexes of the row fields. They start at 1, so column 0 is outside this range, and
// the loop in rowsShowBothEnds uses c - Id to index its expected texts.
enum { Id = 1, Label, SrcId, SrcLabel, DstId, DstLabel };

Edge labelledEdge(const QString &id, const QString &src, const QString &dst, const QString &label)
{
    Edge e = makeEdge(id, src, dst);
    e.label = label;
    return e;
}

// A, B, C in a row; B and C in the collapsed group G at the far right; relations A→B
// ("ab"), B→C ("bc") and C→X where X is not in the graph ("cx").
void groupedGraph(Graph &g)
{
    addNode(g, makeNode(QStringLiteral("A"), QPointF(0, 0)));
    Node group = makeNode(QStringLiteral("G"), QPointF(600, 0));
    group.isGroup = true;
    group.groupMembers = {QStringLiteral("B"), QStringLiteral("C")};
    addNode(g, group);
    for (const char *id : {"B", "C"}) {
        Node m = makeNode(QString::fromLatin1(id), QPointF(620, 0));
        m.parentGroup = QStringLiteral("G");
        addNode(g, m);
    }
    addEdge(g, labelledEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("vers b")));
    addEdge(g, labelledEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("interne")));
    addEdge(g, labelledEdge(QStringLiteral("cx"), QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("dehors")));
}

// A QVariantAnimation child on the view is the sign that the list is moving the view to frame the
// ticked ends.
bool viewAnimating(SceneTab &tab)
{
    return tab.view.findChild<QVariantAnimation *>() != nullptr;
}

// Answers the relation editor with another label and target; then presses OK.
std::function<int(QDialog *)> editEdgeTo(const QString &label, const QString &dst)
{
    // label and dst are captured by value because the returned function is called later, inside
    // the dialog exec. The destination combo is searched by item data, so dst must be a node id.
    return [label, dst](QDialog *d) {
        namedChild<QLineEdit>(d, "labelEdit")->setText(label);
        auto *combo = namedChild<QComboBox>(d, "destinationCombo");
        combo->setCurrentIndex(combo->findData(dst));
        pressButton(d, QDialogButtonBox::Ok);
        return d->result();
    };
}

} // namespace

class TestEdgesListDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs cleanup after each test function, so an answer hook set in one test cannot answer a
    // dialog in the next.
    void cleanup() { DialogSeam::resetHooks(); }

    void rowsShowBothEnds()
    {
        SceneTab tab;
        groupedGraph(tab.graph);
        EdgesListDialog list(&tab.graph, &tab.scene);
        QCOMPARE(list.windowTitle(), QStringLiteral("Liste des relations"));
        QCOMPARE(columnTexts(list, Id), QStringList({"ab", "bc", "cx"}));
        const int row = rowOf(list, Id, QStringLiteral("cx"));
        // C's source label is its id. X is absent from the graph, so its label column shows
        // "<missing>".
        const QStringList expected{"cx", "dehors", "C", "C", "X", "<missing>"};
        for (int c = Id; c <= DstLabel; ++c)
            QCOMPARE(tableOf(list)->item(row, c)->text(), expected.at(c - Id));
        QCOMPARE(pageTextOf(list), QStringLiteral("Page 1 / 1 — 3 élément(s)"));
        // Listing a relation whose end is missing must not add that node to the graph.
        QVERIFY(!tab.graph.nodes.contains(QStringLiteral("X")));
    }

    void restriction_data()
    {
        QTest::addColumn<QStringList>("nodeIds");
        QTest::addColumn<QStringList>("listed");
        // bc touches both B and C, yet it must appear once. cx is listed through C even though X
        // is absent.
        QTest::newRow("members: each relation once") << QStringList{"B", "C"} << QStringList{"ab", "bc", "cx"};
        QTest::newRow("one end") << QStringList{"A"} << QStringList{"ab"};
        QTest::newRow("target end") << QStringList{"X"} << QStringList{"cx"};
        QTest::newRow("empty: all") << QStringList{} << QStringList{"ab", "bc", "cx"};
    }

    void restriction()
    {
        QFETCH(QStringList, nodeIds);
        QFETCH(QStringList, listed);
        SceneTab tab;
        groupedGraph(tab.graph);
        // Y and Z share nothing with the other nodes, so "other" is listed only when the
        // restriction is empty.
        addEdge(tab.graph, makeEdge(QStringLiteral("other"), QStringLiteral("Y"), QStringLiteral("Z")));
        if (nodeIds.isEmpty())
            listed.append(QStringLiteral("other"));
        EdgesListDialog list(&tab.graph, &tab.scene);
        list.setRestrictIds(nodeIds);
        QCOMPARE(list.listedIds(), listed);
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<QStringList>("ids");
        // Field 0 searches labels, case-insensitively here ("INTERNE" matches "interne"). Field 1
        // searches attribute-map values but neither keys nor the attrs list. Field 2 searches the
        // description.
        QTest::newRow("label") << "INTERNE" << 0 << QStringList{"bc"};
        QTest::newRow("map value") << "tcp" << 1 << QStringList{"ab"};
        QTest::newRow("map key is not searched") << "proto" << 1 << QStringList{};
        QTest::newRow("list attribute is not searched") << "listonly" << 1 << QStringList{};
        QTest::newRow("description") << "nuit" << 2 << QStringList{"cx"};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(QStringList, ids);
        SceneTab tab;
        groupedGraph(tab.graph);
        tab.graph.edges[QStringLiteral("ab")].attrMap.insert(QStringLiteral("proto"), QStringLiteral("TCP"));
        tab.graph.edges[QStringLiteral("bc")].attrs.append(
            {QStringLiteral("i"), QStringLiteral("k"), QStringLiteral("listonly")});
        tab.graph.edges[QStringLiteral("cx")].description = QStringLiteral("Vu la nuit");
        EdgesListDialog list(&tab.graph, &tab.scene);
        list.applyFilter(text, field);
        QCOMPARE(list.matchingIds(), ids);
    }

    // The column box offers the label and the id; choosing one searches again, in the field the
    // search bar asked for (here the attributes): only applyFilter sets the field.
    void columnChoiceKeepsTheSearchBarsField()
    {
        SceneTab tab;
        groupedGraph(tab.graph);
        // Only ab holds "interne" in an attribute. bc's label also holds "interne" but must not
        // match while the field is 1.
        tab.graph.edges[QStringLiteral("ab")].attrMap.insert(QStringLiteral("note"), QStringLiteral("interne aussi"));
        tab.graph.edges[QStringLiteral("cx")].description = QStringLiteral("Vu la nuit");
        EdgesListDialog list(&tab.graph, &tab.scene);
        auto *column = namedChild<QComboBox>(&list, "columnCombo");
        QCOMPARE(column->count(), 2);
        QCOMPARE(column->itemText(0), QStringLiteral("Label"));
        QCOMPARE(column->itemText(1), QStringLiteral("ID"));
        list.applyFilter(QStringLiteral("interne"), 1);
        QCOMPARE(list.matchingIds(), QStringList{"ab"});
        // A value given meanwhile is found: the choice ran the search again, on the attributes.
        tab.graph.edges[QStringLiteral("cx")].attrMap.insert(QStringLiteral("note"), QStringLiteral("INTERNE"));
        // Changing the column box must run the search again with field 1, so the value added to cx
        // after the first search is found.
        column->setCurrentIndex(1);
        QCOMPARE(list.matchingIds(), QStringList({"ab", "cx"}));
        QCOMPARE(columnTexts(list, Id), list.matchingIds());
        QCOMPARE(namedChild<QLineEdit>(&list, "searchEdit")->text(), QStringLiteral("interne"));
        list.applyFilter(QStringLiteral("nuit"), 2);
        QCOMPARE(list.matchingIds(), QStringList{"cx"});
        // Back on the label field the column box decides: "ID" searches the ids.
        list.applyFilter(QStringLiteral("CX"), 0);
        QCOMPARE(list.matchingIds(), QStringList{"cx"});
        // With field 0 and the "Label" column, "CX" is looked for in labels, where nothing
        // matches. With "ID" it matched the id cx.
        column->setCurrentIndex(0);
        QCOMPARE(list.matchingIds(), QStringList{});
    }

    // A tick selects the relation and its ends, flashes the ends (a member hidden in a
    // collapsed group through its group's item) and frames them.
    void tickFocusesTheEnds()
    {
        SceneTab tab;
        groupedGraph(tab.graph);
        addNode(tab.graph, makeNode(QStringLiteral("D"), QPointF(0, 300)));
        addEdge(tab.graph, makeEdge(QStringLiteral("ad"), QStringLiteral("A"), QStringLiteral("D")));
        tab.rebuild();
        EdgesListDialog list(&tab.graph, &tab.scene);

        // B lives in the collapsed group G, so ticking ab selects and flashes G's item in its
        // place.
        tick(list, rowOf(list, Id, QStringLiteral("ab")));
        QVERIFY(tab.item(QStringLiteral("A"))->isSelected());
        QVERIFY(tab.item(QStringLiteral("G"))->isSelected());
        QVERIFY(isFlashing(tab.item(QStringLiteral("A"))));
        QVERIFY(isFlashing(tab.item(QStringLiteral("G"))));
        QVERIFY(viewAnimating(tab));

        tick(list, rowOf(list, Id, QStringLiteral("ad")));
        QVERIFY(tab.scene.edgeItem(QStringLiteral("ad"))->isSelected());
        // Only the ends flash. The relation's own item is selected but gets no graphics effect.
        QVERIFY(!tab.scene.edgeItem(QStringLiteral("ad"))->graphicsEffect());
        // Unticking clears the selection of both the relation and its end D.
        tick(list, rowOf(list, Id, QStringLiteral("ad")), false);
        QVERIFY(!tab.scene.edgeItem(QStringLiteral("ad"))->isSelected());
        QVERIFY(!tab.item(QStringLiteral("D"))->isSelected());
    }

    void tickWithoutItemsDoesNothing()
    {
        SceneTab tab;
        // P and Q are not in the graph, so the relation has no end items to select or frame.
        addEdge(tab.graph, makeEdge(QStringLiteral("e"), QStringLiteral("P"), QStringLiteral("Q")));
        tab.rebuild();
        EdgesListDialog list(&tab.graph, &tab.scene);
        tick(list, 0);
        QVERIFY(tab.scene.selectedItems().isEmpty());
        QVERIFY(!viewAnimating(tab));
    }

    // Another label updates the relation's item in place; another end rebuilds the items.
    // The end labels of the row wait for the next refill.
    void editFromDoubleClick()
    {
        SceneTab tab;
        addLinkedPair(tab.graph);
        addNode(tab.graph, makeNode(QStringLiteral("C"), QPointF(0, 200)));
        tab.rebuild();
        EdgesListDialog list(&tab.graph, &tab.scene);
        int rebuilds = 0;
        // The receiver counts rebuilds and rebuilds the tab itself, as an owner of the scene
        // would.
        connect(&list, &EdgesListDialog::graphChanged, &list, [&] {
            ++rebuilds;
            tab.rebuild();
        });
        DialogAnswers answers;

        const QPointer<EdgeItem> item = tab.scene.edgeItem(QStringLiteral("e"));
        answers.onExec = editEdgeTo(QStringLiteral("nouveau"), QStringLiteral("B"));
        // Double-clicking a row opens the editor. A label-only change updates the existing item,
        // so the QPointer stays set and graphChanged is not emitted.
        list.onCellDoubleClicked(0, 3);
        QCOMPARE(tab.graph.edges.value(QStringLiteral("e")).label, QStringLiteral("nouveau"));
        QVERIFY(item);
        QCOMPARE(item->edge().label, QStringLiteral("nouveau"));
        QCOMPARE(rebuilds, 0);

        answers.onExec = editEdgeTo(QStringLiteral("nouveau"), QStringLiteral("C"));
        // A new destination emits graphChanged once. The rebuild destroys the old item, which the
        // QPointer then shows as null.
        list.onCellDoubleClicked(0, 1);
        QCOMPARE(tab.graph.edges.value(QStringLiteral("e")).dst, QStringLiteral("C"));
        QCOMPARE(rebuilds, 1);
        QVERIFY(!item);
        QCOMPARE(tab.scene.edgeItem(QStringLiteral("e"))->edge().dst, QStringLiteral("C"));
        QCOMPARE(tableOf(list)->item(0, DstId)->text(), QStringLiteral("C"));
        // The destination label cell still shows B until the page is filled again. Paging and then
        // typing trigger that refill, after which it shows C.
        QCOMPARE(tableOf(list)->item(0, DstLabel)->text(), QStringLiteral("B"));
        clickNamed(list, "nextButton");
        typeSearch(list, QString(" "));
        QCOMPARE(tableOf(list)->item(0, DstLabel)->text(), QStringLiteral("C"));
    }

    // Typing then double-clicking at once: the page is filled anew while the editor is open,
    // and the edit still reaches the graph and the row that shows the relation now.
    void editWhileTheSearchRefills()
    {
        SceneTab tab;
        groupedGraph(tab.graph);
        tab.rebuild();
        EdgesListDialog list(&tab.graph, &tab.scene);
        QSignalSpy edited(&list, &GraphListDialog::graphEdited);
        // Setting the text leaves a search pending instead of refilling at once, which is what
        // lets the refill happen while the editor is open.
        namedChild<QLineEdit>(&list, "searchEdit")->setText(QStringLiteral("e"));
        QVERIFY(list.searchPending());
        DialogAnswers answers;
        answers.onExec = [&](QDialog *d) -> int {
            // The answer waits inside the editor until the pending search has refilled the page.
            // If the wait times out, it rejects, and the checks below then fail.
            if (!QTest::qWaitFor([&] { return !list.searchPending(); }))
                return int(QDialog::Rejected);
            namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("interne bis"));
            pressButton(d, QDialogButtonBox::Ok);
            return d->result();
        };
        list.onCellDoubleClicked(rowOf(list, Id, QStringLiteral("bc")), Label);
        QCOMPARE(answers.execTitles.size(), 1);
        QCOMPARE(tab.graph.edges.value(QStringLiteral("bc")).label, QStringLiteral("interne bis"));
        // The row is looked up again because the refill may have moved the relation to another
        // row.
        QCOMPARE(tableOf(list)->item(rowOf(list, Id, QStringLiteral("bc")), Label)->text(),
                 QStringLiteral("interne bis"));
        // graphEdited is emitted once for the accepted edit, despite the refill in between.
        QCOMPARE(edited.size(), 1);
    }

    // Without a receiver the list has the scene rebuild its items itself.
    void endChangeWithoutReceiverRebuilds()
    {
        SceneTab tab;
        addLinkedPair(tab.graph);
        addNode(tab.graph, makeNode(QStringLiteral("C"), QPointF(0, 200)));
        tab.rebuild();
        // No one connects to graphChanged here, so the end change relies on the list rebuilding
        // the scene's items itself.
        EdgesListDialog list(&tab.graph, &tab.scene);
        DialogAnswers answers;
        answers.onExec = editEdgeTo(QStringLiteral("x"), QStringLiteral("C"));
        list.onCellDoubleClicked(0, 1);
        QCOMPARE(tab.scene.edgeItem(QStringLiteral("e"))->edge().dst, QStringLiteral("C"));
    }

    void deleteTicked()
    {
        SceneTab tab;
        groupedGraph(tab.graph);
        EdgesListDialog list(&tab.graph, &tab.scene);
        QSignalSpy spy(&list, &EdgesListDialog::requestDeleteEdges);
        clickNamed(list, "deleteButton");
        // With no row ticked, the delete button emits nothing.
        QCOMPARE(spy.count(), 0);
        tick(list, rowOf(list, Id, QStringLiteral("cx")));
        tick(list, rowOf(list, Id, QStringLiteral("ab")));
        clickNamed(list, "deleteButton");
        QCOMPARE(spy.count(), 1);
        // The ids come in table order, ab before cx, not in the order they were ticked.
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList({"ab", "cx"}));
    }
};

KALVIO_TEST(TestEdgesListDialog)
#include "tst_edgeslistdialog.moc"
