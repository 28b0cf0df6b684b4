/*
 * Tests the node-type and relation-type visibility dialogs against a real GraphScene.
 * VisibilityTab fills a graph whose types differ only by case or by a trailing space, hands it to
 * the scene and rebuilds the items. Each test opens a dialog on that graph and scene, ticks or
 * unticks list items, clicks the named buttons, and checks the scene's hidden type sets and item
 * visibility. Ticks reach the scene only through "applyButton" or the onItemChanged slot.
 * WatchedNodeTypesDialog overrides the per-type scene call to record whether each call happens
 * inside the scene's batch update.
 */
#include "common/testregistry.h"
#include "common/dialoganswers.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "editing/edgetypesdialog.h"
#include "editing/nodetypesdialog.h"
#include "model/graph.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Nodes typed "IP", "ip", "IP " (trailing space), "" and "IP" again; relations typed "X" and "".
struct VisibilityTab
{
    Graph graph;
    // Held through a pointer so closedTabIsNotReached can destroy the scene while a dialog still
    // points at it.
    std::unique_ptr<GraphScene> scene = std::make_unique<GraphScene>();

    VisibilityTab()
    {
        const QList<QPair<QString, QString>> nodes{{QStringLiteral("n1"), QStringLiteral("IP")},
                                                   {QStringLiteral("n2"), QStringLiteral("ip")},
                                                   {QStringLiteral("n3"), QStringLiteral("IP ")},
                                                   {QStringLiteral("n4"), QString()},
                                                   {QStringLiteral("n5"), QStringLiteral("IP")}};
        for (const auto &p : nodes) {
            Node n;
            n.id = p.first;
            n.type = p.second;
            graph.nodes.insert(n.id, n);
        }
        addEdge(QStringLiteral("e1"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("X"));
        addEdge(QStringLiteral("e2"), QStringLiteral("n1"), QStringLiteral("n3"), QString());
        // The graph is filled before setGraph and rebuildItems so that an item exists for every
        // node and edge listed above.
        scene->setGraph(&graph);
        scene->rebuildItems();
    }

    void addEdge(const QString &id, const QString &src, const QString &dst, const QString &type)
    {
        Edge e;
        e.id = id;
        e.src = src;
        e.dst = dst;
        e.type = type;
        graph.edges.insert(id, e);
    }

    bool shown(const char *nodeId) const
    {
        // Looks the item up by id on each call, so it must not be used after the scene has been
        // reset.
        return scene->nodeItem(QString::fromLatin1(nodeId))->isVisible();
    }
    bool edgeShown(const char *edgeId) const
    {
        return scene->edgeItem(QString::fromLatin1(edgeId))->isVisible();
    }
};

QListWidget *listOf(QDialog *d)
{
    return namedChild<QListWidget>(d, "typeList");
}

// The item whose stored type is `type`.
QListWidgetItem *itemFor(QDialog *d, const QString &type)
{
    QListWidget *list = listOf(d);
    for (int i = 0; i < list->count(); ++i) {
        // Matches on the UserRole data and not on the text, because the untyped entry is shown as
        // "(sans type)" while its stored type is an empty string.
        if (list->item(i)->data(Qt::UserRole).toString() == type)
            return list->item(i);
    }
    return nullptr;
}

void click(QDialog *d, const char *button)
{
    namedChild<QPushButton>(d, button)->click();
}

// Records whether every scene call of "Appliquer" came inside the scene's batch.
class WatchedNodeTypesDialog : public NodeTypesDialog
{
public:
    using NodeTypesDialog::NodeTypesDialog;
    // One entry per setTypeVisible call. Each entry is true when the scene was in batch mode at
    // the moment of that call.
    QList<bool> batchAtEachCall;

protected:
    void setTypeVisible(GraphScene *s, const QString &type, bool visible) override
    {
        // The flag is read before forwarding, so it records the state that the real call sees.
        batchAtEachCall.append(s->batchUpdate());
        NodeTypesDialog::setTypeVisible(s, type, visible);
    }
};

} // namespace

class TestTypeVisibilityDialogs : public QObject
{
    Q_OBJECT

private slots:
    void listsEachExactTypeOnce()
    {
        VisibilityTab tab;
        // Hides "ip" before the dialog opens, so the initial ticks must mirror the scene's current
        // hidden set.
        tab.scene->setNodeTypeVisible(QStringLiteral("ip"), false);
        NodeTypesDialog dialog(&tab.graph, tab.scene.get(), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Types de nœuds"));
        const QStringList types = dialog.listedTypes();
        // Five nodes give four types: "IP" appears twice but is listed once, "ip" and "IP " stay
        // distinct, and the empty type is listed first.
        QCOMPARE(types.size(), 4);
        QCOMPARE(types.first(), QString());
        QCOMPARE(listOf(&dialog)->item(0)->text(), QStringLiteral("(sans type)"));
        QCOMPARE(QSet<QString>(types.cbegin(), types.cend()),
                 (QSet<QString>{QString(), QStringLiteral("IP"), QStringLiteral("ip"),
                                QStringLiteral("IP ")}));
        for (const QString &t : types) {
            QListWidgetItem *it = itemFor(&dialog, t);
            QVERIFY(it->flags() & Qt::ItemIsUserCheckable);
            QCOMPARE(it->checkState(), t == QLatin1String("ip") ? Qt::Unchecked : Qt::Checked);
        }
        QCOMPARE(listOf(&dialog)->selectionMode(), QAbstractItemView::NoSelection);
    }

    void ticksReachTheSceneOnlyThroughApply()
    {
        VisibilityTab tab;
        NodeTypesDialog dialog(&tab.graph, tab.scene.get(), nullptr);
        itemFor(&dialog, QStringLiteral("ip"))->setCheckState(Qt::Unchecked);
        // Unticking alone leaves the scene unchanged; only apply pushes the ticks.
        QVERIFY(tab.scene->hiddenNodeTypes().isEmpty());
        QVERIFY(tab.shown("n2"));

        click(&dialog, "applyButton");
        QCOMPARE(tab.scene->hiddenNodeTypes(), QSet<QString>{QStringLiteral("ip")});
        QVERIFY(!tab.shown("n2"));
        QVERIFY(tab.shown("n1"));
        QVERIFY(tab.shown("n3"));
        // e1 joins n1 to n2, so hiding n2 also hides e1, even though no relation type is hidden.
        QVERIFY(!tab.edgeShown("e1")); // its end n2 is hidden

        // "(sans type)" hides the untyped nodes.
        itemFor(&dialog, QString())->setCheckState(Qt::Unchecked);
        click(&dialog, "applyButton");
        QVERIFY(!tab.shown("n4"));
        // n5 is typed "IP", not untyped, so it stays shown.
        QVERIFY(tab.shown("n5"));

        // Ticking everything back and applying shows them again.
        click(&dialog, "checkAllButton");
        click(&dialog, "applyButton");
        QVERIFY(tab.scene->hiddenNodeTypes().isEmpty());
        QVERIFY(tab.shown("n2") && tab.shown("n4"));
    }

    void uncheckingAllThenClosingHidesNothing()
    {
        VisibilityTab tab;
        NodeTypesDialog dialog(&tab.graph, tab.scene.get(), nullptr);
        click(&dialog, "uncheckAllButton");
        for (const QString &t : dialog.listedTypes())
            QCOMPARE(itemFor(&dialog, t)->checkState(), Qt::Unchecked);
        // Close rejects without applying, so the unticked items never reach the scene.
        pressButton(&dialog, QDialogButtonBox::Close);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(tab.scene->hiddenNodeTypes().isEmpty());
        QVERIFY(tab.shown("n1"));
    }

    void applyingRunsAsOneBatch()
    {
        VisibilityTab tab;
        for (int i = 0; i < 200; ++i) {
            Node n;
            n.id = QStringLiteral("t%1").arg(i);
            n.type = QStringLiteral("T%1").arg(i);
            tab.graph.nodes.insert(n.id, n);
        }
        tab.scene->rebuildItems();
        WatchedNodeTypesDialog dialog(&tab.graph, tab.scene.get(), nullptr);
        click(&dialog, "uncheckAllButton");
        click(&dialog, "applyButton");
        // The five original nodes give four types and the 200 added nodes give 200 more. That
        // makes 204 calls, one per listed type, and every call must come inside the batch.
        QCOMPARE(dialog.batchAtEachCall.size(), 204);
        QVERIFY(!dialog.batchAtEachCall.contains(false));
        // The batch must be closed again once apply returns.
        QVERIFY(!tab.scene->batchUpdate());
        QCOMPARE(tab.scene->hiddenNodeTypes().size(), 204);
        // The one refresh at the end hid everything.
        for (const QString &id : tab.scene->nodeIds())
            QVERIFY(!tab.scene->nodeItem(id)->isVisible());
    }

    void singleItemSlotActsAtOnce()
    {
        VisibilityTab tab;
        NodeTypesDialog dialog(&tab.graph, tab.scene.get(), nullptr);
        QListWidgetItem *ip = itemFor(&dialog, QStringLiteral("IP"));
        ip->setCheckState(Qt::Unchecked);
        // The slot is invoked by name so it acts on one item directly, without an apply click.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onItemChanged", Q_ARG(QListWidgetItem *, ip)));
        QVERIFY(!tab.shown("n1"));
        QVERIFY(!tab.shown("n5"));
        QVERIFY(tab.shown("n2"));
    }

    void relationTypesAreApartFromNodeTypes()
    {
        VisibilityTab tab;
        {
            NodeTypesDialog nodes(&tab.graph, tab.scene.get(), nullptr);
            Node typedX;
            typedX.id = QStringLiteral("x");
            typedX.type = QStringLiteral("X");
            // The node dialog reads the types only when it is built, so this later node is not
            // listed.
            tab.graph.nodes.insert(typedX.id, typedX); // after the list was built: not listed
            QVERIFY(!itemFor(&nodes, QStringLiteral("X")));
        }
        EdgeTypesDialog edges(&tab.graph, tab.scene.get(), nullptr);
        QCOMPARE(edges.windowTitle(), QStringLiteral("Types de relations"));
        // Edges e1 and e2 give exactly the empty type and "X"; the node typed "X" does not add to
        // this list.
        QCOMPARE(edges.listedTypes(), (QStringList{QString(), QStringLiteral("X")}));
        itemFor(&edges, QStringLiteral("X"))->setCheckState(Qt::Unchecked);
        click(&edges, "applyButton");
        QCOMPARE(tab.scene->hiddenEdgeTypes(), QSet<QString>{QStringLiteral("X")});
        QVERIFY(tab.scene->hiddenNodeTypes().isEmpty());
        QVERIFY(!tab.edgeShown("e1"));
        QVERIFY(tab.edgeShown("e2"));

        // Reopened: the hidden relation type shows unticked; the node dialog is unaffected.
        EdgeTypesDialog again(&tab.graph, tab.scene.get(), nullptr);
        QCOMPARE(itemFor(&again, QStringLiteral("X"))->checkState(), Qt::Unchecked);
        NodeTypesDialog nodes(&tab.graph, tab.scene.get(), nullptr);
        // This node dialog is built after the insert, so it lists the node type "X". That type is
        // ticked because only the relation type X is hidden.
        QCOMPARE(itemFor(&nodes, QStringLiteral("X"))->checkState(), Qt::Checked);
    }

    void twoDialogsLastApplyWins()
    {
        VisibilityTab tab;
        NodeTypesDialog first(&tab.graph, tab.scene.get(), nullptr);
        NodeTypesDialog second(&tab.graph, tab.scene.get(), nullptr);
        itemFor(&first, QStringLiteral("IP"))->setCheckState(Qt::Unchecked);
        click(&first, "applyButton");
        QVERIFY(!tab.shown("n1"));
        // The second dialog was built before the first one applied, so all its ticks are set, and
        // its apply shows n1 again.
        click(&second, "applyButton"); // everything ticked there
        QVERIFY(tab.shown("n1"));
    }

    void closedTabIsNotReached()
    {
        VisibilityTab tab;
        NodeTypesDialog dialog(&tab.graph, tab.scene.get(), nullptr);
        itemFor(&dialog, QStringLiteral("IP"))->setCheckState(Qt::Unchecked);
        // Deletes the scene under the open dialog. After that, both apply and the slot must return
        // without using the scene, and the list stays as it was built.
        tab.scene.reset();
        click(&dialog, "applyButton"); // must not touch the destroyed scene
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onItemChanged",
                                          Q_ARG(QListWidgetItem *, itemFor(&dialog, QStringLiteral("IP")))));
        QCOMPARE(dialog.listedTypes().size(), 4);
    }

    void emptyGraphGivesAnEmptyList()
    {
        Graph graph;
        GraphScene scene;
        scene.setGraph(&graph);
        EdgeTypesDialog dialog(&graph, &scene, nullptr);
        // A graph with no nodes or edges lists nothing, not even the untyped entry, and apply then
        // hides nothing.
        QCOMPARE(listOf(&dialog)->count(), 0);
        click(&dialog, "applyButton");
        QVERIFY(scene.hiddenEdgeTypes().isEmpty());
    }
};

KALVIO_TEST(TestTypeVisibilityDialogs)
#include "tst_typevisibilitydialogs.moc"
