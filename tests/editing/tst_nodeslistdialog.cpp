/*
 * Drives NodesListDialog over a SceneTab's graph and scene, and checks its paging, sorting,
 * search, id restriction, tick focus, deletion and double-click editing through the widgets a user
 * would touch. Each test builds its own SceneTab, fills the graph and then constructs the dialog.
 * Tests that need scene items call rebuild() first. Modal editors are answered by a DialogAnswers
 * callback, and cleanup resets the DialogSeam hooks so that no scripted answer reaches the next
 * test.
 */
#include "common/testregistry.h"
#include "editing/listfixtures.h"

#include "editing/nodeeditdialog.h"
#include "editing/nodeslistdialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

// Ids are zero-padded to four digits ("n0000" to "n0249" for 250 nodes), so code-unit order
// matches numeric order and the prefix "n00" matches exactly the first 100 ids.
void addNodes(Graph &g, int count)
{
    for (int i = 0; i < count; ++i)
        addNode(g, makeNode(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0'))));
}

Node labelled(const QString &id, const QString &label)
{
    // Only the label differs from what makeNode gives, so a test can make label and id disagree.
    Node n = makeNode(id);
    n.label = label;
    return n;
}

// Answers the node editor with another label and, as an editor that lets the id change
// would, another id; then presses OK.
std::function<int(QDialog *)> editNodeTo(const QString &id, const QString &label)
{
    return [id, label](QDialog *d) {
        // Writes the id straight into the dialog's node member, since only the label has a line
        // edit; the callback expects the executed dialog to be a NodeEditDialog.
        qobject_cast<NodeEditDialog *>(d)->node.id = id;
        namedChild<QLineEdit>(d, "labelEdit")->setText(label);
        pressButton(d, QDialogButtonBox::Ok);
        // After OK this is Accepted, which tells the seam that the editor was confirmed.
        return d->result();
    };
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies rows, and the slot of
// the same name without the suffix runs once per row.
class TestNodesListDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so a hook a test installed cannot answer dialogs in the next
    // one.
    void cleanup() { DialogSeam::resetHooks(); }

    void paging_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::addColumn<QString>("steps"); // n next, p prev, and a page size as "s300"
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("prevEnabled");
        QTest::addColumn<bool>("nextEnabled");

        // Even an empty graph reports one page, and both buttons are off.
        QTest::newRow("empty graph") << 0 << "" << "Page 1 / 1 — 0 élément(s)" << 0 << false << false;
        // 250 nodes at the default 100 per page give ceil(250/100) = 3 pages, and the last page
        // holds 50 rows.
        QTest::newRow("first of three") << 250 << "" << "Page 1 / 3 — 250 élément(s)" << 100 << false << true;
        QTest::newRow("last page") << 250 << "n n" << "Page 3 / 3 — 250 élément(s)" << 50 << true << false;
        // A third next on the last page leaves the index at 2 and does not wrap around.
        QTest::newRow("next at the end stays") << 250 << "n n n" << "Page 3 / 3 — 250 élément(s)" << 50 << true << false;
        QTest::newRow("back one") << 250 << "n n p" << "Page 2 / 3 — 250 élément(s)" << 100 << true << true;
        QTest::newRow("prev at the start stays") << 250 << "p" << "Page 1 / 3 — 250 élément(s)" << 100 << false << true;
        // Two nexts put the index at 2; a page size of 300 leaves one page, so the index is
        // clamped back to 0.
        QTest::newRow("larger pages clamp the index") << 250 << "n n s300" << "Page 1 / 1 — 250 élément(s)" << 250 << false << false;
        // One next gives index 1; at 10 per page there are 25 pages, so index 1 stays valid and
        // shows 10 rows.
        QTest::newRow("smaller pages keep the index") << 250 << "n s10" << "Page 2 / 25 — 250 élément(s)" << 10 << true << true;
        // 200 nodes fill two pages exactly, with no empty third page, so next is off on page 2.
        QTest::newRow("exact multiple") << 200 << "n" << "Page 2 / 2 — 200 élément(s)" << 100 << true << false;
    }

    void paging()
    {
        QFETCH(int, nodes);
        QFETCH(QString, steps);
        SceneTab tab;
        addNodes(tab.graph, nodes);
        NodesListDialog list(&tab.graph, &tab.scene);
        // Steps are applied in order; "s300" becomes a page size of 300 through mid(1).
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("n"))
                clickNamed(list, "nextButton");
            else if (step == QLatin1String("p"))
                clickNamed(list, "prevButton");
            else
                namedChild<QSpinBox>(&list, "pageSizeSpin")->setValue(step.mid(1).toInt());
        }
        QFETCH(QString, pageText);
        QFETCH(int, rows);
        QFETCH(bool, prevEnabled);
        QFETCH(bool, nextEnabled);
        QCOMPARE(pageTextOf(list), pageText);
        QCOMPARE(tableOf(list)->rowCount(), rows);
        QCOMPARE(namedChild<QPushButton>(&list, "prevButton")->isEnabled(), prevEnabled);
        QCOMPARE(namedChild<QPushButton>(&list, "nextButton")->isEnabled(), nextEnabled);
    }

    // Ids in code-unit order; rows keep their own check box, id and label under any sort.
    void sortingKeepsRowsTogether()
    {
        SceneTab tab;
        addNode(tab.graph, labelled(QStringLiteral("a2"), QStringLiteral("zulu")));
        addNode(tab.graph, labelled(QStringLiteral("B9"), QStringLiteral("alpha")));
        addNode(tab.graph, labelled(QStringLiteral("B10"), QStringLiteral("mike")));
        NodesListDialog list(&tab.graph, &tab.scene);
        // The default sort is by id in code-unit order: 'B' (0x42) sorts before 'a' (0x61), and
        // "B10" sorts before "B9" because '1' < '9'.
        QCOMPARE(columnTexts(list, 1), QStringList({"B10", "B9", "a2"}));

        // A header click sorts by label; the rows of a refilled page follow that sort.
        tableOf(list)->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
        QCOMPARE(columnTexts(list, 2), QStringList({"alpha", "mike", "zulu"}));
        // The ids moved with their labels, so each row stayed together under the new sort.
        QCOMPARE(columnTexts(list, 1), QStringList({"B9", "B10", "a2"}));
        // Of zulu, alpha and mike, only "mike" contains an i.
        typeSearch(list, QStringLiteral("i"));
        QCOMPARE(columnTexts(list, 2), QStringList({"mike"}));
        // Clearing the search refills the page, and it comes back in label order, not in id order.
        typeSearch(list, QString());
        QCOMPARE(columnTexts(list, 1), QStringList({"B9", "B10", "a2"}));

        // Ticking the sorted first row focuses the node of that row.
        tab.rebuild();
        // Row 0 is B9 under the label sort, though B10 was first under the id sort.
        tick(list, 0);
        QVERIFY(tab.item(QStringLiteral("B9"))->isSelected());
        QVERIFY(!tab.item(QStringLiteral("B10"))->isSelected());
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column"); // index in the column box
        QTest::addColumn<int>("field");  // -1: typed, else applyFilter's field
        QTest::addColumn<QStringList>("ids");

        // After trimming, "router" matches "ROUTER edge" and "router core" regardless of case.
        QTest::newRow("label, trimmed, case ignored") << "  router " << 0 << -1 << QStringList{"n1", "n3"};
        QTest::newRow("label does not search ids") << "n2" << 0 << -1 << QStringList{};
        // Index 1 in the column box searches ids, and "N2" finds n2 regardless of case.
        QTest::newRow("id column") << "N2" << 1 << -1 << QStringList{"n2"};
        // Field 1 searches attributes: "asn" matches n2's key "ASN", and "ripe" matches n3's value
        // "RIPE".
        QTest::newRow("attribute key") << "asn" << 0 << 1 << QStringList{"n2"};
        QTest::newRow("attribute value") << "ripe" << 0 << 1 << QStringList{"n3"};
        QTest::newRow("description") << "suspect" << 0 << 2 << QStringList{"n1"};
        QTest::newRow("description ignores the label") << "router" << 0 << 2 << QStringList{};
        // Text that is only whitespace counts as no filter, so every node is listed.
        QTest::newRow("blank shows all") << "   " << 0 << 1 << QStringList{"n1", "n2", "n3"};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(int, field);
        QFETCH(QStringList, ids);
        SceneTab tab;
        Node n1 = labelled(QStringLiteral("n1"), QStringLiteral("ROUTER edge"));
        n1.description = QStringLiteral("Hôte suspect");
        Node n2 = labelled(QStringLiteral("n2"), QStringLiteral("serveur"));
        n2.attrs.append({QStringLiteral("a1"), QStringLiteral("ASN"), QStringLiteral("AS1")});
        Node n3 = labelled(QStringLiteral("n3"), QStringLiteral("router core"));
        n3.attrs.append({QStringLiteral("a2"), QStringLiteral("registre"), QStringLiteral("RIPE")});
        for (const Node &n : {n1, n2, n3})
            addNode(tab.graph, n);
        NodesListDialog list(&tab.graph, &tab.scene);
        clickNamed(list, "nextButton"); // nothing to page, but any search starts at page 1
        namedChild<QComboBox>(&list, "columnCombo")->setCurrentIndex(column);
        if (field < 0)
            typeSearch(list, text);
        else
            list.applyFilter(text, field);
        // The shown id column must equal the matches, and the page index must be back at 0 after
        // the earlier next.
        QCOMPARE(list.matchingIds(), ids);
        QCOMPARE(columnTexts(list, 1), list.matchingIds());
        QCOMPARE(list.currentPage(), 0);
    }

    // Typing waits for a pause before it filters; the timer's own run applies it.
    void searchWaitsForTyping()
    {
        SceneTab tab;
        addNodes(tab.graph, 250);
        NodesListDialog list(&tab.graph, &tab.scene);
        clickNamed(list, "nextButton");
        namedChild<QLineEdit>(&list, "searchEdit")->setText(QStringLiteral("n00"));
        // setText only schedules the search, so until the timer fires all 250 ids still match.
        QVERIFY(list.searchPending());
        QCOMPARE(list.matchingIds().size(), 250);
        // Polls the event loop for up to 5 seconds so the timer can fire.
        QTRY_VERIFY_WITH_TIMEOUT(!list.searchPending(), 5000);
        // "n00" matches n0000 to n0099, which is 100 ids and fits on one page of 100.
        QCOMPARE(list.matchingIds().size(), 100);
        QCOMPARE(pageTextOf(list), QStringLiteral("Page 1 / 1 — 100 élément(s)"));

        // applyFilter searches at once and leaves nothing pending behind it.
        list.applyFilter(QStringLiteral("n0001"), 0);
        QVERIFY(!list.searchPending());
        QCOMPARE(list.matchingIds(), QStringList{"n0001"});
    }

    void restriction_data()
    {
        QTest::addColumn<QStringList>("restrict");
        QTest::addColumn<QStringList>("listed");
        // "zz" is not in the graph and is dropped; the result is a, b although the restriction
        // named b first.
        QTest::newRow("absent id dropped") << QStringList{"b", "zz", "a"} << QStringList{"a", "b"};
        // A duplicate in the restriction gives a duplicate row.
        QTest::newRow("named twice, listed twice") << QStringList{"c", "c"} << QStringList{"c", "c"};
        // An empty restriction means no restriction at all.
        QTest::newRow("empty lists every node") << QStringList{} << QStringList{"a", "b", "c"};
    }

    void restriction()
    {
        QFETCH(QStringList, restrict);
        QFETCH(QStringList, listed);
        SceneTab tab;
        for (const char *id : {"a", "b", "c"})
            addNode(tab.graph, makeNode(QString::fromLatin1(id)));
        NodesListDialog list(&tab.graph, &tab.scene);
        list.setRestrictIds(restrict);
        QCOMPARE(list.listedIds(), listed);
        QCOMPARE(columnTexts(list, 1), list.listedIds());
        // Restricting changes only what is listed; the graph keeps all three nodes.
        QCOMPARE(tab.graph.nodes.size(), 3);
    }

    // A tick selects and flashes the node's item, or its collapsed group's; unticking
    // deselects. An id no longer in the graph shows an empty label and adds nothing.
    void tickFocusesTheNode()
    {
        SceneTab tab;
        addNode(tab.graph, makeNode(QStringLiteral("A"), QPointF(0, 0)));
        Node group = makeNode(QStringLiteral("G"), QPointF(300, 0));
        group.isGroup = true;
        group.groupMembers = {QStringLiteral("M")};
        addNode(tab.graph, group);
        Node member = makeNode(QStringLiteral("M"), QPointF(320, 10));
        member.parentGroup = QStringLiteral("G");
        addNode(tab.graph, member);
        tab.rebuild();
        // M gets no item of its own after rebuild, since its group G stands for it in the scene.
        QVERIFY(!tab.item(QStringLiteral("M")));

        NodesListDialog list(&tab.graph, &tab.scene);
        tick(list, rowOf(list, 1, QStringLiteral("A")));
        QVERIFY(tab.item(QStringLiteral("A"))->isSelected());
        QVERIFY(isFlashing(tab.item(QStringLiteral("A"))));

        // Ticking the member selects and flashes the group's item instead.
        tick(list, rowOf(list, 1, QStringLiteral("M")));
        QVERIFY(tab.item(QStringLiteral("G"))->isSelected());
        QVERIFY(isFlashing(tab.item(QStringLiteral("G"))));

        // Unticking A deselects only A; G keeps the selection it got from M's tick.
        tick(list, rowOf(list, 1, QStringLiteral("A")), false);
        QVERIFY(!tab.item(QStringLiteral("A"))->isSelected());
        QVERIFY(tab.item(QStringLiteral("G"))->isSelected());

        // A stays restricted while it is removed from the graph; next and the page size each
        // refill the page.
        list.setRestrictIds({QStringLiteral("A")});
        tab.graph.nodes.remove(QStringLiteral("A"));
        clickNamed(list, "nextButton");
        namedChild<QSpinBox>(&list, "pageSizeSpin")->setValue(20);
        // The row for the missing id shows an empty label, and refilling does not put A back into
        // the graph.
        QCOMPARE(columnTexts(list, 2), QStringList{QString()});
        QVERIFY(!tab.graph.nodes.contains(QStringLiteral("A")));
    }

    void deleteTicked()
    {
        SceneTab tab;
        for (const char *id : {"a", "b", "c", "d"})
            addNode(tab.graph, makeNode(QString::fromLatin1(id)));
        NodesListDialog list(&tab.graph, &tab.scene);
        QSignalSpy spy(&list, &NodesListDialog::requestDeleteNodes);

        // With nothing ticked, delete emits no request.
        clickNamed(list, "deleteButton");
        QCOMPARE(spy.count(), 0);

        // The receiver deletes at once, as the window does; the list collects anew.
        connect(&list, &NodesListDialog::requestDeleteNodes, &list, [&tab](const QStringList &ids) {
            for (const QString &id : ids)
                tab.graph.nodes.remove(id);
        });
        // The search is cleared through applyFilter, so all four rows are back before the ticks.
        typeSearch(list, QStringLiteral("b"));
        list.applyFilter(QString(), 0);
        tick(list, rowOf(list, 1, QStringLiteral("d")));
        tick(list, rowOf(list, 1, QStringLiteral("b")));
        clickNamed(list, "deleteButton");
        QCOMPARE(spy.count(), 1);
        // d was ticked before b, yet the ids arrive as b, d.
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList({"b", "d"}));
        // Once the receiver has removed them, the list collects again and shows only the remaining
        // nodes.
        QCOMPARE(list.listedIds(), QStringList({"a", "c"}));
        QCOMPARE(columnTexts(list, 1), QStringList({"a", "c"}));
    }

    void editFromDoubleClick_data()
    {
        QTest::addColumn<QString>("typedId");
        QTest::addColumn<QString>("storedId"); // "uuid": a fresh one
        QTest::newRow("label only") << "A" << "A";
        // A cleared id keeps the old one, A.
        QTest::newRow("cleared id keeps the old one") << "" << "A";
        QTest::newRow("free id") << "Z" << "Z";
        // B is already taken, so the node gets a fresh UUID and B keeps its own label.
        QTest::newRow("taken id gets a fresh one") << "B" << "uuid";
    }

    void editFromDoubleClick()
    {
        QFETCH(QString, typedId);
        QFETCH(QString, storedId);
        SceneTab tab;
        addNode(tab.graph, makeNode(QStringLiteral("A"), QPointF(0, 0)));
        addNode(tab.graph, makeNode(QStringLiteral("B"), QPointF(200, 0)));
        tab.rebuild();
        const QPointer<NodeItem> before = tab.item(QStringLiteral("A"));
        NodesListDialog list(&tab.graph, &tab.scene);
        DialogAnswers answers;
        answers.onExec = editNodeTo(typedId, QStringLiteral("Renommé"));

        // Opens the editor through the seam; the callback set above answers it.
        list.onCellDoubleClicked(rowOf(list, 1, QStringLiteral("A")), 2);

        // Renaming replaces the node and never adds one, so the count stays at 2.
        QCOMPARE(tab.graph.nodes.size(), 2);
        QString id = storedId;
        // Whichever key is not B must be the fresh id, and it must parse as a UUID.
        if (storedId == QLatin1String("uuid")) {
            const QStringList ids = tab.graph.nodes.keys();
            for (const QString &k : ids) {
                if (k != QLatin1String("B"))
                    id = k;
            }
            QVERIFY(!QUuid::fromString(id).isNull());
            QCOMPARE(tab.graph.nodes.value(QStringLiteral("B")).label, QStringLiteral("B"));
        }
        QCOMPARE(tab.graph.nodes.value(id).label, QStringLiteral("Renommé"));
        QCOMPARE(tab.graph.nodes.value(id).id, id);
        QCOMPARE(columnTexts(list, 1).contains(id), true);
        QCOMPARE(tableOf(list)->item(rowOf(list, 1, id), 2)->text(), QStringLiteral("Renommé"));
        QVERIFY(list.listedIds().contains(id));
        // The edited node's item carries the edit and is the only one selected.
        NodeItem *after = tab.item(id);
        QVERIFY(after);
        QCOMPARE(after->node().label, QStringLiteral("Renommé"));
        QVERIFY(after->isSelected());
        QCOMPARE(tab.scene.selectedItems().size(), 1);
        // Same id: the item is updated in place; another id: the items are rebuilt.
        QCOMPARE(!before.isNull(), id == QLatin1String("A"));
    }

    // With a receiver (the window), the list leaves the rebuild to it.
    void rebuildIsLeftToTheReceiver()
    {
        SceneTab tab;
        addNode(tab.graph, makeNode(QStringLiteral("A")));
        tab.rebuild();
        NodesListDialog list(&tab.graph, &tab.scene);
        int rebuilds = 0;
        connect(&list, &NodesListDialog::graphChanged, &list, [&] {
            ++rebuilds;
            tab.rebuild();
        });
        DialogAnswers answers;
        answers.onExec = editNodeTo(QStringLiteral("A"), QStringLiteral("x"));
        // Keeping the id A must not emit graphChanged, since the item is edited in place.
        list.onCellDoubleClicked(0, 1);
        QCOMPARE(rebuilds, 0); // updated in place: its item keeps its connections
        answers.onExec = editNodeTo(QStringLiteral("A2"), QStringLiteral("y"));
        list.onCellDoubleClicked(0, 1);
        // Changing the id to A2 emits graphChanged once, and the receiver's rebuild creates the A2
        // item that the list then selects.
        QCOMPARE(rebuilds, 1);
        QVERIFY(tab.item(QStringLiteral("A2")));
        QVERIFY(tab.item(QStringLiteral("A2"))->isSelected());
    }

    // Typing then double-clicking at once: the page is filled anew while the editor is open,
    // and the edit still reaches the graph, the item and the row that shows the node now.
    void editWhileTheSearchRefills()
    {
        SceneTab tab;
        addNode(tab.graph, labelled(QStringLiteral("A"), QStringLiteral("alpha")));
        addNode(tab.graph, labelled(QStringLiteral("B"), QStringLiteral("beta")));
        tab.rebuild();
        NodesListDialog list(&tab.graph, &tab.scene);
        QSignalSpy edited(&list, &GraphListDialog::graphEdited);
        // The search is only pending at this point, so the double-click below still sees the
        // unfiltered page.
        namedChild<QLineEdit>(&list, "searchEdit")->setText(QStringLiteral("a"));
        QVERIFY(list.searchPending());
        DialogAnswers answers;
        const auto edit = editNodeTo(QStringLiteral("A"), QStringLiteral("alphabet"));
        // Holds the editor open until the timer has refilled the page, then edits; if the wait
        // times out it rejects, and the checks below fail.
        answers.onExec = [&](QDialog *d) -> int {
            if (!QTest::qWaitFor([&] { return !list.searchPending(); }))
                return int(QDialog::Rejected);
            return edit(d);
        };
        // The row is looked up before the refill, so the edit has to follow the node to the row it
        // occupies now.
        list.onCellDoubleClicked(rowOf(list, 1, QStringLiteral("A")), 2);
        QCOMPARE(answers.execTitles.size(), 1);
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("A")).label, QStringLiteral("alphabet"));
        QCOMPARE(tab.item(QStringLiteral("A"))->node().label, QStringLiteral("alphabet"));
        QCOMPARE(tableOf(list)->item(rowOf(list, 1, QStringLiteral("A")), 2)->text(),
                 QStringLiteral("alphabet"));
        // One accepted edit emits graphEdited exactly once.
        QCOMPARE(edited.size(), 1);
    }

    void cancelledEditChangesNothing()
    {
        SceneTab tab;
        addNode(tab.graph, makeNode(QStringLiteral("A")));
        NodesListDialog list(&tab.graph, &tab.scene);
        DialogAnswers answers; // rejects
        list.onCellDoubleClicked(0, 1);
        // The editor opened once and its rejection left the label unchanged.
        QCOMPARE(answers.execTitles.size(), 1);
        QCOMPARE(tab.graph.nodes.value(QStringLiteral("A")).label, QStringLiteral("A"));
    }
};

KALVIO_TEST(TestNodesListDialog)
#include "tst_nodeslistdialog.moc"
