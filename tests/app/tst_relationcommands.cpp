/*
 * Drives an EditingWindow's relation commands on a graph of A, B, C and a collapsed group G with a
 * member H. Covered: making relations from several picked nodes, editing the selected one,
 * deleting by selection, item request or ids, and taking edited relations back through
 * onEdgeEdited. Dialogs are answered through f.answers: editor callbacks, boxAnswer, and the
 * record of boxes asked and editor runs. Each test reads back f.tab->graph, the scene's items and
 * the status bar. Some changes reach the graph through queued signals, so those checks use QTRY_*.
 */
#include "editingfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "canvas/edgeitem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QUuid>

namespace {

// Nodes A, B, C spread out (labels padded with blanks), and a collapsed group G whose member H
// has no item.
void addNodes(Graph &g)
{
    // C is inserted before A, so the sorted list of ends checked later is not just insertion
    // order.
    fillGraph(g, {{QStringLiteral("C"), QPointF(300, 0)},
                  {QStringLiteral("A"), QPointF(-300, 0)},
                  {QStringLiteral("B"), QPointF(0, 250)}});
    // A's padded label is shown trimmed as "Alpha" in the end boxes; B's blank label falls back to
    // its id "B", as the expected texts show.
    g.nodes[QStringLiteral("A")].label = QStringLiteral("  Alpha ");
    g.nodes[QStringLiteral("B")].label = QStringLiteral(" ");
    Node group = makeNode(QStringLiteral("G"), QPointF(0, -250));
    group.isGroup = true;
    group.groupMembers = {QStringLiteral("H")};
    addNode(g, group);
    // H sits at G's place and names G as its parent group; because G is collapsed, H has no scene
    // item, so lists built from the scene leave it out.
    Node member = makeNode(QStringLiteral("H"), QPointF(0, -250));
    member.parentGroup = QStringLiteral("G");
    addNode(g, member);
}

// The ids and texts a relation end box offers, its list opened as the analyst opens it.
QStringList offeredIds(QComboBox *combo)
{
    // The popup is shown and hidden before reading, so the ids counted are those offered once the
    // list has been opened.
    combo->showPopup();
    combo->hidePopup();
    QStringList ids;
    for (int i = 0; i < combo->count(); ++i)
        ids.append(combo->itemData(i).toString());
    return ids;
}

QStringList offeredTexts(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// Left presses on the nodes' items in this order, every press after the first with Ctrl, so
// that all end selected.
void pick(GraphScene *scene, const QStringList &order)
{
    // The first press replaces the selection and each later Ctrl press adds to it, so the order
    // given is the click order that decides which node is first or last picked.
    for (int i = 0; i < order.size(); ++i)
        clickScene(*scene, scene->nodeItem(order.at(i))->pos(),
                   i == 0 ? Qt::NoModifier : Qt::ControlModifier);
}

// Lines are sorted, so comparisons do not depend on the container's order; duplicates stay.
QStringList edgeSummaries(const Graph &g)
{
    QStringList lines;
    for (const Edge &e : g.edges)
        lines.append(e.src + QLatin1String("->") + e.dst);
    lines.sort();
    return lines;
}

} // namespace

class TestRelationCommands : public QObject
{
    Q_OBJECT

    // Every scene rebuild of a test checks the tab's graph.
    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void createFromTheFirstOrLastPicked_data();
    void createFromTheFirstOrLastPicked();
    void madeRelationsNeverTakeTheTemplatesId();
    void sourceAmongTheOthersIsIgnored();
    void selectionRequired_data();
    void selectionRequired();
    void invalidSourceIsRefused();
    void cancelledEditorCreatesNothing();
    void editTheSelectedRelation();
    void deleteTheSelectedRelations();
    void deleteOnTheItemsRequest();
    void deleteByIds();
    void editedRelationWithCheckedEnds();
    void endsChangedInTheEditor_data();
    void endsChangedInTheEditor();
    void editedRelationFollowsTheFilters_data();
    void editedRelationFollowsTheFilters();
};

// First picked: A is the source and the template's target is the next pick, B. Last picked: C is
// the source and the template targets the first other pick, A. created lists one relation per
// other pick.
void TestRelationCommands::createFromTheFirstOrLastPicked_data()
{
    QTest::addColumn<bool>("last");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("templateTarget");
    QTest::addColumn<QStringList>("created");
    QTest::newRow("first picked") << false << "A" << "B" << QStringList{"A->B", "A->C"};
    QTest::newRow("last picked") << true << "C" << "A" << QStringList{"C->A", "C->B"};
}

void TestRelationCommands::createFromTheFirstOrLastPicked()
{
    QFETCH(bool, last);
    QFETCH(QString, source);
    QFETCH(QString, templateTarget);
    QFETCH(QStringList, created);

    EditingWindow f(addNodes);
    pick(f.scene(), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});

    Edge offered;
    QStringList ids, texts;
    // Records the template the dialog got and the source box's offers, then sets the label
    // "contacte" that every created relation must carry.
    f.answers.editor = acceptEditor<EdgeEditDialog>([&](EdgeEditDialog *d) {
        offered = d->edge;
        auto *sourceBox = namedChild<QComboBox>(d, "sourceCombo");
        ids = offeredIds(sourceBox);
        texts = offeredTexts(sourceBox);
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("contacte"));
    });
    menuEntry(f.w, last ? QStringLiteral("&Edition>Créer relation(s) du dernier cliqué → autres…")
                      : QStringLiteral("&Edition>Créer relation(s) du premier cliqué → autres…"))
        ->trigger();

    // The template.
    QCOMPARE(offered.src, source);
    QCOMPARE(offered.dst, templateTarget);
    QCOMPARE(offered.label, QStringLiteral("relation"));
    QCOMPARE(offered.direction, EdgeDirection::Directed);
    QCOMPARE(offered.color, QColor(QStringLiteral("#ff0000")));
    QCOMPARE(offered.width, 1.0);
    // The ends offered: the scene's nodes, or every node of the graph in sorted order.
    if (last) {
        // With the last picked as source, every node of the graph is offered, H included, sorted
        // by id. With the first picked, only the scene's nodes are offered, which lack H since it
        // has no item.
        QCOMPARE(ids, (QStringList{"A", "B", "C", "G", "H"}));
        QCOMPARE(texts, (QStringList{"Alpha", "B", "C", "G", "H"}));
    } else {
        QCOMPARE(ids, f.scene()->nodeIds());
        QVERIFY(!ids.contains(QStringLiteral("H")));
    }

    // Each created relation has a fresh non-empty id unlike the template's, the editor's label,
    // type "défaut", the template's colour and width, and an item in the scene.
    QCOMPARE(edgeSummaries(f.tab->graph), created);
    for (const Edge &e : f.tab->graph.edges) {
        QVERIFY(!e.id.isEmpty() && e.id != offered.id);
        QCOMPARE(e.label, QStringLiteral("contacte"));
        QCOMPARE(e.type, QStringLiteral("défaut"));
        QCOMPARE(e.color, QColor(QStringLiteral("#ff0000")));
        QCOMPARE(e.width, 1.0);
        QVERIFY(f.scene()->edgeItem(e.id));
    }
    // Two created: one for each of the two other picks; none ignored.
    QCOMPARE(f.status(), QStringLiteral("2 relation(s) créée(s), 0 ignorée(s)."));
}

// The template has an id of its own, which no relation made from it takes: a relation made
// for one other node as well.
void TestRelationCommands::madeRelationsNeverTakeTheTemplatesId()
{
    EditingWindow f(addNodes);
    pick(f.scene(), {QStringLiteral("A"), QStringLiteral("B")});
    QString shown;
    f.answers.editor = acceptEditor<EdgeEditDialog>(
        [&](EdgeEditDialog *d) { shown = namedChild<QLineEdit>(d, "idEdit")->text(); });
    f.w.createEdgeFromSelection();
    // The editor showed a valid UUID for the template, yet the one relation made for B carries a
    // different valid UUID.
    QVERIFY(!QUuid(shown).isNull());
    QCOMPARE(f.tab->graph.edges.size(), 1);
    const Edge made = *f.tab->graph.edges.cbegin();
    QVERIFY(made.id != shown);
    QVERIFY(!QUuid(made.id).isNull());
    QCOMPARE(edgeSummaries(f.tab->graph), QStringList{QStringLiteral("A->B")});
}

void TestRelationCommands::sourceAmongTheOthersIsIgnored()
{
    EditingWindow f(addNodes);
    pick(f.scene(), {QStringLiteral("A"), QStringLiteral("B")});
    // Picks A, B; the source is switched to B, so the only other node, B, would give B->B: it is
    // skipped and counted, giving "0 … créée(s), 1 ignorée(s)".
    f.answers.editor = acceptEditor<EdgeEditDialog>([](EdgeEditDialog *d) {
        auto *sourceBox = namedChild<QComboBox>(d, "sourceCombo");
        sourceBox->setCurrentIndex(sourceBox->findData(QStringLiteral("B")));
    });
    f.w.createEdgeFromSelection();
    QVERIFY(f.tab->graph.edges.isEmpty());
    QCOMPARE(f.status(), QStringLiteral("0 relation(s) créée(s), 1 ignorée(s)."));
}

void TestRelationCommands::selectionRequired_data()
{
    QTest::addColumn<bool>("last");
    QTest::addColumn<QString>("text");
    QTest::newRow("first") << false << "Sélectionne au moins deux nœuds (Ctrl+clic). Le premier cliqué sera la source.";
    QTest::newRow("last") << true << "Sélectionne au moins deux nœuds (Ctrl+clic). Le dernier cliqué sera la source.";
}

void TestRelationCommands::selectionRequired()
{
    QFETCH(bool, last);
    QFETCH(QString, text);

    // One node and one relation are selected: fewer than two nodes, so either command shows the
    // information box, never runs the editor and leaves the existing relation alone.
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    });
    f.answers.boxAnswer = QMessageBox::Ok;
    f.scene()->nodeItem(QStringLiteral("A"))->setSelected(true);
    f.scene()->edgeItem(QStringLiteral("e"))->setSelected(true);

    last ? f.w.createEdgeToSelection() : f.w.createEdgeFromSelection();
    QCOMPARE(f.answers.editorRuns, 0);
    QCOMPARE(f.answers.boxes.size(), 1);
    QCOMPARE(f.answers.boxes.first().icon, QMessageBox::Information);
    QCOMPARE(f.answers.boxes.first().title, QStringLiteral("Sélection requise"));
    QCOMPARE(f.answers.boxes.first().text, text);
    QCOMPARE(f.answers.boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(f.tab->graph.edges.size(), 1);
}

void TestRelationCommands::invalidSourceIsRefused()
{
    EditingWindow f(addNodes);
    f.answers.boxAnswer = QMessageBox::Ok;
    pick(f.scene(), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // OK is pressed first and the source renamed afterwards, so the window receives an accepted
    // edge whose source does not exist; result() is the dialog's result after OK.
    f.answers.editor = [](QDialog *d) {
        auto *editor = qobject_cast<EdgeEditDialog *>(d);
        pressButton(editor, QDialogButtonBox::Ok);
        editor->edge.src = QStringLiteral("ghost");
        return editor->result();
    };
    // Cleared first, so an empty status afterwards proves the refusal wrote none.
    f.w.statusBar()->clearMessage();
    f.w.createEdgeToSelection();
    QCOMPARE(f.answers.boxes.size(), 1);
    QCOMPARE(f.answers.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(f.answers.boxes.first().title, QStringLiteral("Source invalide"));
    QCOMPARE(f.answers.boxes.first().text, QStringLiteral("Le nœud source « ghost » n'existe pas."));
    QVERIFY(f.tab->graph.edges.isEmpty());
    QVERIFY(f.status().isEmpty());
}

void TestRelationCommands::cancelledEditorCreatesNothing()
{
    EditingWindow f(addNodes);
    pick(f.scene(), {QStringLiteral("A"), QStringLiteral("B")});
    // No editor callback is set: the editor runs once, and neither a relation nor a status message
    // follows.
    f.w.statusBar()->clearMessage();
    f.w.createEdgeFromSelection();
    QCOMPARE(f.answers.editorRuns, 1);
    QVERIFY(f.tab->graph.edges.isEmpty());
    QVERIFY(f.status().isEmpty());
}

void TestRelationCommands::editTheSelectedRelation()
{
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    });
    // Node C is also selected; the command still edits the one selected relation.
    f.scene()->nodeItem(QStringLiteral("C"))->setSelected(true);
    EdgeItem *item = f.scene()->edgeItem(QStringLiteral("e"));
    item->setSelected(true);

    QStringList ids;
    f.answers.editor = acceptEditor<EdgeEditDialog>([&](EdgeEditDialog *d) {
        ids = offeredIds(namedChild<QComboBox>(d, "sourceCombo"));
        namedChild<QLineEdit>(d, "labelEdit")->setText(QStringLiteral("héberge"));
    });
    menuEntry(f.w, QStringLiteral("&Edition>Éditer une relation…"))->trigger();

    QCOMPARE(ids, f.scene()->nodeIds());
    // The item's edge changes at once, while the graph still holds the old empty label until the
    // queued signal is handled.
    QCOMPARE(item->edge().label, QStringLiteral("héberge"));
    QCOMPARE(f.status(), QStringLiteral("Relation modifiée"));
    // Stored by the item's queued signal, once the event loop runs.
    QCOMPARE(f.tab->graph.edges.value(QStringLiteral("e")).label, QString());
    QTRY_COMPARE(f.tab->graph.edges.value(QStringLiteral("e")).label, QStringLiteral("héberge"));
    QCOMPARE(f.status(), QStringLiteral("Relation e sauvegardée"));
    QCOMPARE(f.scene()->edgeItem(QStringLiteral("e")), item); // not rebuilt
}

void TestRelationCommands::deleteTheSelectedRelations()
{
    // Run twice: No keeps all three relations, Yes removes ab and ca; the selected node B is
    // neither deleted nor counted in "2 relation(s)".
    for (const bool yes : {false, true}) {
        EditingWindow f([&](Graph &g) {
            addNodes(g);
            addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
            addEdge(g, makeEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C")));
            addEdge(g, makeEdge(QStringLiteral("ca"), QStringLiteral("C"), QStringLiteral("A")));
        });
        f.answers.boxAnswer = yes ? QMessageBox::Yes : QMessageBox::No;
        f.scene()->edgeItem(QStringLiteral("ab"))->setSelected(true);
        f.scene()->edgeItem(QStringLiteral("ca"))->setSelected(true);
        f.scene()->nodeItem(QStringLiteral("B"))->setSelected(true);
        f.w.statusBar()->clearMessage();

        menuEntry(f.w, QStringLiteral("&Edition>Supprimer les relations sélectionnées"))->trigger();
        QCOMPARE(f.answers.boxes.size(), 1);
        const AskedBox &box = f.answers.boxes.first();
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.title, QStringLiteral("Supprimer"));
        QCOMPARE(box.text, QStringLiteral("Supprimer 2 relation(s) sélectionnée(s) ?"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        // This box has no default button, unlike the single-relation box below, which defaults to
        // No.
        QCOMPARE(box.defaultButton, QMessageBox::NoButton);
        QStringList left = f.tab->graph.edges.keys();
        left.sort();
        QCOMPARE(left, yes ? QStringList{"bc"} : (QStringList{"ab", "bc", "ca"}));
        QCOMPARE(f.scene()->edgeItems().size(), left.size());
        QCOMPARE(f.tab->graph.nodes.size(), 5);
        QVERIFY(f.status().isEmpty());
    }
}

void TestRelationCommands::deleteOnTheItemsRequest()
{
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    });
    QPointer<EdgeItem> item = f.scene()->edgeItem(QStringLiteral("e"));

    f.answers.boxAnswer = QMessageBox::No;
    // The item's deleteRequested is passed on as the scene's edgeDeleteRequested for "e"; the
    // window handles it queued, so the box only appears once QTRY lets the event loop run.
    GraphScene::passOn(item.data(), &EdgeItem::deleteRequested, &GraphScene::edgeDeleteRequested,
                       QStringLiteral("e"));
    QVERIFY(f.answers.boxes.isEmpty()); // queued
    QTRY_COMPARE(f.answers.boxes.size(), 1);
    QVERIFY(f.tab->graph.edges.contains(QStringLiteral("e")));

    f.answers.boxAnswer = QMessageBox::Yes;
    GraphScene::passOn(item.data(), &EdgeItem::deleteRequested, &GraphScene::edgeDeleteRequested,
                       QStringLiteral("e"));
    QTRY_VERIFY(!f.tab->graph.edges.contains(QStringLiteral("e")));
    const AskedBox &box = f.answers.boxes.last();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Supprimer la relation"));
    QCOMPARE(box.text, QStringLiteral("Supprimer la relation « e » ?"));
    QCOMPARE(box.defaultButton, QMessageBox::No);
    // The null QPointer shows the item was destroyed, not just hidden.
    QVERIFY(item.isNull());
    QCOMPARE(f.status(), QStringLiteral("Relation e supprimée"));

    // An id the graph does not hold asks nothing.
    f.w.onDeleteEdgeRequested(QStringLiteral("e"));
    QCOMPARE(f.answers.boxes.size(), 2);
}

void TestRelationCommands::deleteByIds()
{
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("ab"), QStringLiteral("A"), QStringLiteral("B")));
        addEdge(g, makeEdge(QStringLiteral("bc"), QStringLiteral("B"), QStringLiteral("C")));
    });
    // "ghost" is absent and "AB" differs from "ab" in case, so only ab is removed, yet the status
    // counts 3: one for each id given.
    f.w.deleteEdgesByIds({QStringLiteral("ab"), QStringLiteral("ghost"), QStringLiteral("AB")});
    QVERIFY(f.answers.boxes.isEmpty());
    QCOMPARE(f.tab->graph.edges.keys(), QStringList{QStringLiteral("bc")});
    QCOMPARE(f.scene()->edgeItems().size(), 1);
    QCOMPARE(f.status(), QStringLiteral("Relations supprimées: 3"));
}

void TestRelationCommands::editedRelationWithCheckedEnds()
{
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    });
    f.answers.boxAnswer = QMessageBox::Ok;
    QPointer<EdgeItem> item = f.scene()->edgeItem(QStringLiteral("e"));

    // A copy of the stored relation is changed and handed straight to onEdgeEdited, with no
    // editor.
    Edge e = f.tab->graph.edges.value(QStringLiteral("e"));
    e.dst = QStringLiteral("ghost");
    f.w.onEdgeEdited(e);
    QCOMPARE(f.answers.boxes.size(), 1);
    QCOMPARE(f.answers.boxes.first().title, QStringLiteral("IDs de nœuds invalides"));
    // The box names both ends with whether each exists, and the stored relation keeps dst B.
    QCOMPARE(f.answers.boxes.first().text,
             QStringLiteral("Les nœuds src/dst doivent exister.\nsrc='A' (existe=oui)\ndst='ghost' (existe=non)"));
    QCOMPARE(f.tab->graph.edges.value(QStringLiteral("e")).dst, QStringLiteral("B"));

    // Same ends: stored, the item kept.
    e.dst = QStringLiteral("B");
    e.label = QStringLiteral("même");
    f.w.onEdgeEdited(e);
    QCOMPARE(f.tab->graph.edges.value(QStringLiteral("e")).label, QStringLiteral("même"));
    QVERIFY(!item.isNull());
    QCOMPARE(f.status(), QStringLiteral("Relation e mise à jour"));

    // Other ends: stored and the items rebuilt.
    e.dst = QStringLiteral("C");
    f.w.onEdgeEdited(e);
    QCOMPARE(f.tab->graph.edges.value(QStringLiteral("e")).dst, QStringLiteral("C"));
    // The old item is gone, and the rebuilt item for "e" points at C.
    QVERIFY(item.isNull());
    QCOMPARE(f.scene()->edgeItem(QStringLiteral("e"))->targetItem()->id(), QStringLiteral("C"));

    // Never inserts.
    e.id = QStringLiteral("new");
    f.w.onEdgeEdited(e);
    QVERIFY(!f.tab->graph.edges.contains(QStringLiteral("new")));
}

void TestRelationCommands::endsChangedInTheEditor_data()
{
    // Rows open the editor either by double-clicking the relation or through the menu entry with
    // the relation selected.
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("double click on the relation") << false;
    QTest::newRow("Éditer une relation…") << true;
}

// A relation given another end in its editor is drawn to that node, not to the old one.
void TestRelationCommands::endsChangedInTheEditor()
{
    QFETCH(bool, fromTheMenu);
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    });
    f.answers.editor = acceptEditor<EdgeEditDialog>([&](EdgeEditDialog *d) {
        auto *combo = namedChild<QComboBox>(d, "destinationCombo");
        combo->setCurrentIndex(combo->findData(QStringLiteral("C")));
    });
    EdgeItem *item = f.scene()->edgeItem(QStringLiteral("e"));
    if (fromTheMenu) {
        item->setSelected(true);
        menuEntry(f.w, QStringLiteral("&Edition>Éditer une relation…"))->trigger();
    } else {
        // Double-clicks the middle of the relation's path, away from the nodes at both ends.
        doubleClickScene(*f.scene(), item->path().pointAtPercent(0.5));
    }
    // The new end reaches the graph through a queued signal and the items are rebuilt, so both
    // checks wait; the item is tested for null before targetItem is called on it.
    QTRY_COMPARE(f.tab->graph.edges.value(QStringLiteral("e")).dst, QStringLiteral("C"));
    QTRY_VERIFY(f.scene()->edgeItem(QStringLiteral("e"))
                && f.scene()->edgeItem(QStringLiteral("e"))->targetItem()->id() == QLatin1String("C"));
    QCOMPARE(f.scene()->edgeItem(QStringLiteral("e"))->sourceItem()->id(), QStringLiteral("A"));
}

void TestRelationCommands::editedRelationFollowsTheFilters_data()
{
    QTest::addColumn<bool>("fromTheMenu");
    QTest::addColumn<bool>("hiddenType");
    QTest::newRow("double click, hidden type") << false << true;
    QTest::newRow("double click, outside the period") << false << false;
    QTest::newRow("Éditer une relation…, hidden type") << true << true;
    QTest::newRow("Éditer une relation…, outside the period") << true << false;
}

// Edited to a type the filter hides, or to a validity outside the period, with the same ends:
// the relation is hidden as the filters say.
void TestRelationCommands::editedRelationFollowsTheFilters()
{
    QFETCH(bool, fromTheMenu);
    QFETCH(bool, hiddenType);
    EditingWindow f([&](Graph &g) {
        addNodes(g);
        addEdge(g, makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B")));
    });
    // The "masqué" type is hidden and the period set to January 2024 before the edit, while the
    // relation is still visible.
    f.scene()->setEdgeTypeVisible(QStringLiteral("masqué"), false);
    f.scene()->setTimeRange(isoTime("2024-01-01T00:00:00Z"), isoTime("2024-01-31T00:00:00Z"));
    EdgeItem *item = f.scene()->edgeItem(QStringLiteral("e"));
    QVERIFY(item->isVisible());
    f.answers.editor = acceptEditor<EdgeEditDialog>([&](EdgeEditDialog *d) {
        if (hiddenType) {
            namedChild<QComboBox>(d, "typeCombo")->setCurrentText(QStringLiteral("masqué"));
        } else {
            // An end of validity on 2023-06-01 lies before the January 2024 period, so the
            // relation falls outside it.
            namedChild<QCheckBox>(d, "endCheck")->setChecked(true);
            namedChild<QDateTimeEdit>(d, "endEdit")->setDateTime(isoTime("2023-06-01T00:00:00Z"));
        }
    });
    if (fromTheMenu) {
        item->setSelected(true);
        menuEntry(f.w, QStringLiteral("&Edition>Éditer une relation…"))->trigger();
    } else {
        doubleClickScene(*f.scene(), item->path().pointAtPercent(0.5));
    }
    // Waits for the save, then checks that the item for "e" still exists but is hidden, while A
    // stays visible: only the relation follows the filter.
    QTRY_COMPARE(f.status(), QStringLiteral("Relation e sauvegardée"));
    const Edge stored = f.tab->graph.edges.value(QStringLiteral("e"));
    if (hiddenType)
        QCOMPARE(stored.type, QStringLiteral("masqué"));
    else
        QVERIFY(stored.validity.end.has_value());
    QVERIFY(f.scene()->edgeItem(QStringLiteral("e")));
    QVERIFY(!f.scene()->edgeItem(QStringLiteral("e"))->isVisible());
    QVERIFY(f.scene()->nodeItem(QStringLiteral("A"))->isVisible());
}

KALVIO_TEST(TestRelationCommands)
#include "tst_relationcommands.moc"
