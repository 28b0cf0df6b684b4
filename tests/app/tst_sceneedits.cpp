/*
 * Runs one graph edit per data row on a fresh main window and checks two things afterwards: the
 * tab's change counter rose, and the scene describes exactly as a scene rebuilt like it. Each row
 * is a Command that receives the window, its current tab and an EditingAnswers. The EditingAnswers
 * supplies the editor dialog's answer and counts how often that editor ran. The select helper sets
 * the scene selection a row works on. Two more tests check that a paste leaves untouched node
 * items and their selection in place, and that a deletion in a graph treated as large shows one
 * progress window. The progress window is counted by an application-wide event filter.
 */
#include "editingfixtures.h"

#include "common/menuanswers.h"
#include "common/scenecheck.h"
#include "common/scenecompare.h"
#include "common/testregistry.h"

#include "app/longtaskprogress.h"
#include "canvas/edgeitem.h"
#include "canvas/graphview.h"
#include "components/componentprogressdialog.h"
#include "editing/nodeslistdialog.h"
#include "model/nodeclipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

using Command = std::function<void(MainWindow &, TabContext *, EditingAnswers &)>;

// Clears the selection, then selects each id as a node item if the scene has one, otherwise as an
// edge item. Ids that match neither are skipped silently, so a row may list an id with no item
// without the helper failing.
void select(TabContext *tab, const QStringList &ids)
{
    tab->scene->clearSelection();
    for (const QString &id : ids) {
        if (NodeItem *node = tab->scene->nodeItem(id))
            node->setSelected(true);
        else if (EdgeItem *edge = tab->scene->edgeItem(id))
            edge->setSelected(true);
    }
}

// Counts the progress windows that show while it lives.
class ProgressShown : public QObject
{
public:
    // Installed on the application object, so every object's events pass through eventFilter while
    // this lives. The destructor removes the filter, which keeps later tests from being counted.
    ProgressShown() { qApp->installEventFilter(this); }
    ~ProgressShown() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    // Records the title of each ComponentProgressDialog as it is shown and ignores every other
    // object and event type. It always returns false, so no event is swallowed and the dialogs
    // behave as they would unwatched.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<ComponentUtils::ComponentProgressDialog *>(watched))
                titles << dialog->windowTitle();
        return false;
    }
};

// An editor's answer: the node renamed, reshaped and given a type the filters hide.
int renamedIntoHiddenType(QDialog *d)
{
    auto *editor = qobject_cast<NodeEditDialog *>(d);
    editor->node.label = QStringLiteral("Bravo");
    editor->node.description = QStringLiteral("renommé");
    // CACHE is the type that editShowsWhatARebuildShows hides before loading the fixture. An edit
    // with this answer therefore moves B from a visible type into a hidden one, and the compared
    // scene must reflect that.
    editor->node.type = QStringLiteral("CACHE");
    editor->node.shape = NodeShape::Square;
    // The return value stands for the dialog's result, here Accepted.
    return int(QDialog::Accepted);
}

// Reads the group that M1 belongs to from the graph model, not from the scene. If M1 were absent,
// value() would give a default-constructed node, and so its default parentGroup.
QString collapsedGroup(const TabContext *tab)
{
    return tab->graph.nodes.value(QStringLiteral("M1")).parentGroup;
}

} // namespace

// The window's edits replace only the items of what they change: afterwards the tab's scene
// shows what a rebuild of the same graph shows.
class TestSceneEdits : public QObject
{
    Q_OBJECT

    SceneCheck sceneCheck_;

private slots:
    // The clipboard is emptied so paste rows see only what they copy themselves. The SceneCheck
    // started here is ended in cleanup after every test function.
    void init()
    {
        QGuiApplication::clipboard()->clear();
        sceneCheck_.begin();
    }
    void cleanup() { sceneCheck_.end(); }

    void editShowsWhatARebuildShows_data()
    {
        QTest::addColumn<Command>("command");
        // Three ids go into the selection; select skips any that has no item.
        QTest::newRow("delete selected nodes") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            select(tab, {QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("named")});
            w.deleteSelectedNodes();
        });
        QTest::newRow("delete a node from its menu") << Command([](MainWindow &w, TabContext *, EditingAnswers &) {
            w.onDeleteNodeRequested(QStringLiteral("B"));
        });
        // Mixes the collapsed group, an ordinary node and an id that is not in the graph.
        QTest::newRow("delete by ids, a collapsed group among them") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            w.deleteNodesByIds({collapsedGroup(tab), QStringLiteral("C"), QStringLiteral("absent")});
        });
        QTest::newRow("delete selected relations") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            // "loop" is among the selected relations alongside e1 and e5.
            select(tab, {QStringLiteral("e1"), QStringLiteral("e5"), QStringLiteral("loop")});
            w.deleteSelectedEdges();
        });
        QTest::newRow("delete a relation from its menu") << Command([](MainWindow &w, TabContext *, EditingAnswers &) {
            w.onDeleteEdgeRequested(QStringLiteral("e3"));
        });
        QTest::newRow("clone") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            w.cloneNode(tab, tab->graph.nodes.value(QStringLiteral("B")));
        });
        // Both pastes use the same clipboard content, so the second paste runs against a scene the
        // first one already changed.
        QTest::newRow("paste twice") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            copyNodeToClipboardData(tab->graph.nodes.value(QStringLiteral("C")));
            w.pasteNodeFromClipboard();
            w.pasteNodeFromClipboard();
        });
        QTest::newRow("edit the selected node") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &answers) {
            select(tab, {QStringLiteral("B")});
            answers.editor = renamedIntoHiddenType;
            w.editSelectedNode();
        });
        QTest::newRow("edit a node on the canvas") << Command([](MainWindow &, TabContext *tab, EditingAnswers &answers) {
            answers.editor = renamedIntoHiddenType;
            const NodeItem *b = tab->scene->nodeItem(QStringLiteral("B"));
            // The centre of B's bounding rect is mapped from scene to viewport coordinates, so the
            // double click lands on B's item.
            const QPoint at = tab->view->mapFromScene(b->sceneBoundingRect().center());
            QTest::mouseDClick(tab->view->viewport(), Qt::LeftButton, {}, at);
            // A double click ends with the button released, as a person's does.
            QTest::mouseRelease(tab->view->viewport(), Qt::LeftButton, {}, at);
            // Exactly one editor run shows that the double click reached B and opened its editor
            // once, not once per press.
            QCOMPARE(answers.editorRuns, 1);
        });
        QTest::newRow("edit a node in its list") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &answers) {
            answers.editor = renamedIntoHiddenType;
            auto *list = qobject_cast<NodesListDialog *>(w.openNodesList(tab));
            QVERIFY(list);
            const auto *table = list->findChild<QTableWidget *>();
            // The id is the second column.
            for (int row = 0; row < table->rowCount(); ++row) {
                // Rows whose id cell is empty are skipped; only the row showing B is
                // double-clicked.
                if (table->item(row, 1) && table->item(row, 1)->text() == QLatin1String("B"))
                    list->onCellDoubleClicked(row, 1);
            }
            // One run means exactly one row matched B.
            QCOMPARE(answers.editorRuns, 1);
            list->close();
        });
        QTest::newRow("relations from the first clicked") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &answers) {
            select(tab, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")});
            // The relation editor is accepted as it opens. Per the row name, the relations start
            // from A, the first of the three selected.
            answers.editor = acceptEditor<EdgeEditDialog>();
            w.createEdgeFromSelection();
        });
        QTest::newRow("relation stored with other ends") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            // A copy of e2 with C as its new destination is handed back. The edited relation then
            // has other ends than the item already drawn for it.
            Edge e = tab->graph.edges.value(QStringLiteral("e2"));
            e.dst = QStringLiteral("C");
            w.onEdgeEdited(e);
        });
        QTest::newRow("group the selection") << Command([](MainWindow &, TabContext *tab, EditingAnswers &answers) {
            select(tab, {QStringLiteral("C"), QStringLiteral("D")});
            // Any dialog the grouping opens is accepted as it comes.
            answers.editor = [](QDialog *) { return int(QDialog::Accepted); };
            MenuAnswers menu;
            menu.choice = QStringLiteral("Grouper la sélection");
            menu.triggerChosen = true;
            // The background context menu is requested at a point inside the view. MenuAnswers
            // then picks the entry with this text and triggers it.
            emit tab->scene->backgroundContextMenuRequested(tab->view->mapToGlobal(QPoint(40, 40)));
            // Fails if the menu had no enabled entry with that text, which would mean nothing was
            // grouped.
            QVERIFY(!menu.choiceUnavailable);
        });
        QTest::newRow("add to a group, from another") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            // B and K are added to the group that holds M1.
            w.onAddNodesToGroupRequested({QStringLiteral("B"), QStringLiteral("K")}, collapsedGroup(tab));
        });
        QTest::newRow("expand") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            w.onRequestExpandGroup(collapsedGroup(tab));
        });
        QTest::newRow("collapse") << Command([](MainWindow &w, TabContext *, EditingAnswers &) {
            w.onRequestCollapseGroup(QStringLiteral("H"));
        });
        QTest::newRow("ungroup") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            w.onRequestUngroup(collapsedGroup(tab));
        });
        QTest::newRow("delete all but one node") << Command([](MainWindow &w, TabContext *tab, EditingAnswers &) {
            // Every node id except A is deleted in one call, leaving a one-node scene to compare.
            QStringList ids = tab->graph.nodes.keys();
            ids.removeAll(QStringLiteral("A"));
            w.deleteNodesByIds(ids);
        });
    }

    void editShowsWhatARebuildShows()
    {
        QFETCH(Command, command);
        MainWindow w;
        showWindowCentredOn(w, QPointF(0, 0));
        TabContext *tab = w.currentTab();
        // CACHE nodes are hidden before the fixture is loaded. The edits that retype a node as
        // CACHE must therefore drop it from view, as a rebuild with the same filter would.
        tab->scene->setNodeTypeVisible(QStringLiteral("CACHE"), false);
        tab->graph = editedFixture();
        w.connectSceneItems(tab);
        // The counter is read after the fixture is connected, so only the command's own changes
        // can make it rise.
        const quint64 changesBefore = tab->changes;
        EditingAnswers answers;

        command(w, tab, answers);
        // Lets events the command posted run before the scene is described.
        QApplication::processEvents();

        QVERIFY(tab->changes > changesBefore);
        // The live scene must describe the same as a fresh scene built like it from the same data.
        QCOMPARE(describeScene(*tab->scene), describeScene(*rebuiltLike(*tab->scene)));
    }

    void untouchedItemsKeepTheirSelection()
    {
        MainWindow w;
        showWindowCentredOn(w, QPointF(0, 0));
        TabContext *tab = w.currentTab();
        tab->graph = editedFixture();
        w.connectSceneItems(tab);
        // The pointer is kept to prove later that the paste did not replace C's item.
        NodeItem *c = tab->scene->nodeItem(QStringLiteral("C"));
        select(tab, {QStringLiteral("C")});

        copyNodeToClipboardData(tab->graph.nodes.value(QStringLiteral("A")));
        w.pasteNodeFromClipboard();

        // The same item and the same selection mean the paste added its node without rebuilding C.
        // The node count shows exactly one node was added.
        QCOMPARE(tab->scene->nodeItem(QStringLiteral("C")), c);
        QVERIFY(c->isSelected());
        QCOMPARE(tab->graph.nodes.size(), editedFixture().nodes.size() + 1);
    }

    void aLongUpdateShowsAProgressWindow()
    {
        MainWindow w;
        showWindowCentredOn(w, QPointF(0, 0));
        TabContext *tab = w.currentTab();
        tab->graph = editedFixture();
        w.connectSceneItems(tab);
        // As if the graph were large: a deletion among its items takes long.
        w.setLargeGraphRecords(1);
        // Created after setup, so only progress windows shown during the deletion are recorded.
        ProgressShown shown;
        EditingAnswers answers;
        select(tab, {QStringLiteral("B"), QStringLiteral("C")});
        w.deleteSelectedNodes();

        // Exactly one progress window, with this title, appeared. B's item is gone, and the scene
        // still matches a rebuild after the long path.
        QCOMPARE(shown.titles, QStringList{QStringLiteral("Affichage du graphe")});
        QVERIFY(!tab->scene->nodeItem(QStringLiteral("B")));
        QCOMPARE(describeScene(*tab->scene), describeScene(*rebuiltLike(*tab->scene)));
    }
};

KALVIO_TEST(TestSceneEdits)
#include "tst_sceneedits.moc"
