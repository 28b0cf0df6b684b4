#include "common/testregistry.h"

#include "components/componentutils.h"
#include "canvas/edgeitem.h"
#include "canvas/nodeitem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QTest>

namespace {

Node nodeWithId(const QString &id)
{
    Node n;
    n.id = id;
    n.label = id;
    return n;
}

// Claims the node kind through type() without being a node item.
class FakeNodeKind : public QGraphicsRectItem
{
public:
    FakeNodeKind() : QGraphicsRectItem(0, 0, 10, 10) { setFlag(ItemIsSelectable); }
    int type() const override { return NodeItem::Type; }
};

} // namespace

// The configuration accessors and the paced pauses are tested in tests/model (configfile,
// pacing).
class TestComponentUtils : public QObject
{
    Q_OBJECT

private slots:
    void selectedIds()
    {
        QCOMPARE(ComponentUtils::selectedNodeIds(nullptr), QStringList());
        QCOMPARE(ComponentUtils::selectedEdgeIds(nullptr), QStringList());

        QGraphicsScene scene;
        auto *a = new NodeItem(nodeWithId(QStringLiteral("n-a")));
        auto *b = new NodeItem(nodeWithId(QStringLiteral("n-b")));
        auto *c = new NodeItem(nodeWithId(QStringLiteral("n-c")));
        for (NodeItem *item : {a, b, c})
            scene.addItem(item);
        Edge ab;
        ab.id = QStringLiteral("e-ab");
        ab.src = a->id();
        ab.dst = b->id();
        Edge bc = ab;
        bc.id = QStringLiteral("e-bc");
        bc.src = QStringLiteral("n-b");
        bc.dst = QStringLiteral("n-c");
        auto *edgeAb = new EdgeItem(a, b, ab);
        auto *edgeBc = new EdgeItem(b, c, bc);
        scene.addItem(edgeAb);
        scene.addItem(edgeBc);
        auto *image = scene.addRect(0, 0, 20, 20); // stands for a background image
        image->setFlag(QGraphicsItem::ItemIsSelectable);
        auto *fake = new FakeNodeKind;
        scene.addItem(fake);
        QCOMPARE(ComponentUtils::selectedNodeIds(&scene), QStringList());

        // One node, one relation, one image: one id in each list.
        for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{a, edgeAb, image})
            item->setSelected(true);
        QCOMPARE(ComponentUtils::selectedNodeIds(&scene), QStringList{QStringLiteral("n-a")});
        QCOMPARE(ComponentUtils::selectedEdgeIds(&scene), QStringList{QStringLiteral("e-ab")});

        // The ids of the item copies; the class decides the kind.
        Node renamed = c->node();
        renamed.id = QStringLiteral("copie");
        c->setNode(renamed);
        for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{c, edgeBc, fake})
            item->setSelected(true);
        QStringList nodes;
        QStringList edges;
        for (QGraphicsItem *item : scene.selectedItems()) {
            if (item == a)
                nodes << QStringLiteral("n-a");
            else if (item == c)
                nodes << QStringLiteral("copie");
            else if (item == edgeAb)
                edges << QStringLiteral("e-ab");
            else if (item == edgeBc)
                edges << QStringLiteral("e-bc");
        }
        // Qt rebuilds its selection set at every call, so two calls may list it in different
        // orders: compare the ids, not their order.
        const auto sorted = [](QStringList ids) {
            ids.sort();
            return ids;
        };
        QCOMPARE(nodes.size(), 2);
        QCOMPARE(sorted(ComponentUtils::selectedNodeIds(&scene)), sorted(nodes));
        QCOMPARE(sorted(ComponentUtils::selectedEdgeIds(&scene)), sorted(edges));
    }
};

KALVIO_TEST(TestComponentUtils)
#include "tst_componentutils.moc"
