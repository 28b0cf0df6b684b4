/*
 * Draws small investigation graphs into an offscreen image with renderScene and checks the picture
 * by sampling colours at scene points through pixelAt, with a tolerance given to near. The first
 * test fills the shared graph member with buildGraph, hands it to a GraphScene, rebuilds the items
 * and selects one node before drawing. The second test builds its own graph: an expanded group
 * with dated members, shown with the grid, the centre cross and a timeline layout. Every probe is
 * a scene coordinate, so it depends on the view rectangle passed to renderScene for the same
 * picture.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QTest>

// A whole small investigation drawn offscreen: every shape, state and kind of relation.
// Set KALVIO_CANVAS_PNG to a file path to keep the picture for a look.
class TestSceneRender : public QObject
{
    Q_OBJECT

    Graph graph;

    // Fills the member graph with twelve nodes and ten relations. The special flags go on nodes
    // afterwards, by id.
    void buildGraph()
    {
        // Each row gives a node's id, label, shape, fill colour, position and size factor. The ids
        // are the keys that the flag settings and relations below look up.
        const struct
        {
            const char *id;
            const char *label;
            NodeShape shape;
            const char *color;
            double x, y, size;
        } nodes[] = {
            {"ip", "203.0.113.7", NodeShape::Circle, "#e74c3c", 0, 0, 1.2},
            {"fqdn", "mail.exemple.fr", NodeShape::Square, "#3498db", 300, 0, 1.0},
            {"as", "AS64500", NodeShape::Triangle, "#2ecc71", 600, -150, 1.0},
            {"cidr", "203.0.113.0/24", NodeShape::Pentagon, "#f1c40f", 0, 250, 1.0},
            {"malware", "Chargeur", NodeShape::Hexagon, "#9b59b6", 300, 250, 1.4},
            {"wallet", "0x52908400098527886E0F7030069857D2E4169EE7", NodeShape::Octagon, "#e67e22", 600, 250, 1.0},
            {"mail", "contact@exemple.fr", NodeShape::Circle, "#1abc9c", 0, 500, 0.8},
            {"hypo", "Hypothèse", NodeShape::Circle, "#ecf0f1", 300, 500, 1.0},
            {"pin", "Ancré", NodeShape::Square, "#95a5a6", 600, 500, 1.0},
            {"group", "Groupe", NodeShape::Circle, "#34495e", 900, 0, 1.5},
            {"media", "Avec médias", NodeShape::Circle, "#d35400", 900, 250, 1.0},
            {"nolabel", "caché", NodeShape::Hexagon, "#7f8c8d", 900, 500, 0.6},
        };
        for (const auto &d : nodes) {
            // Id, position, shape and colour go to makeNode, and label and size are filled in
            // afterwards.
            Node n = makeNode(QString::fromUtf8(d.id), QPointF(d.x, d.y), d.shape, QColor(d.color));
            n.label = QString::fromUtf8(d.label);
            n.size = d.size;
            graph.nodes.insert(n.id, n);
        }
        // The special states are set on the stored copies after insertion: one hypothesis, one
        // anchored node, a group listing media, a node with one empty Media entry and one node
        // whose label is hidden.
        graph.nodes[QStringLiteral("hypo")].hypothesis = true;
        graph.nodes[QStringLiteral("pin")].anchored = true;
        graph.nodes[QStringLiteral("group")].isGroup = true;
        graph.nodes[QStringLiteral("group")].groupMembers = {QStringLiteral("media")};
        graph.nodes[QStringLiteral("media")].medias.append(Media{});
        graph.nodes[QStringLiteral("nolabel")].showLabel = false;

        // Builds a relation with makeEdge and stores it under its id. A null colour leaves
        // whatever colour makeEdge gave, which is why r1 is checked against red further down.
        auto edge = [&](const char *id, const char *src, const char *dst, EdgeDirection dir,
                        const char *label, const char *color = nullptr) {
            Edge e = makeEdge(QString::fromUtf8(id), QString::fromUtf8(src), QString::fromUtf8(dst), dir);
            e.label = QString::fromUtf8(label);
            if (color)
                e.color = QColor(color);
            graph.edges.insert(e.id, e);
        };
        // Each of the four direction kinds appears once among r1 to r4, and two of these relations
        // carry their own colour.
        edge("r1", "fqdn", "ip", EdgeDirection::Directed, "résout");
        edge("r2", "ip", "as", EdgeDirection::DirectedInverse, "annonce", "#2c3e50");
        edge("r3", "ip", "cidr", EdgeDirection::Undirected, "appartient");
        edge("r4", "malware", "fqdn", EdgeDirection::None, "contacte", "#8e44ad");
        // Three parallel relations, one of them the other way round.
        edge("p1", "malware", "wallet", EdgeDirection::Directed, "paie");
        edge("p2", "malware", "wallet", EdgeDirection::Directed, "paie encore", "#16a085");
        edge("p3", "wallet", "malware", EdgeDirection::Directed, "rembourse", "#2980b9");
        edge("r5", "mail", "hypo", EdgeDirection::Directed, "suppose");
        edge("r6", "hypo", "pin", EdgeDirection::Undirected, "");
        edge("r7", "group", "media", EdgeDirection::Directed, "contient", "#27ae60");
        // The relation into the hypothesis node is marked as a hypothesis too, after insertion
        // like the node flags.
        graph.edges[QStringLiteral("r5")].hypothesis = true;
    }

private slots:
    void drawsAWholeGraph()
    {
        // buildGraph is called here and not in a constructor, so only this test fills the member
        // graph.
        buildGraph();
        GraphScene scene;
        scene.setGraph(&graph);
        scene.rebuildItems();
        // Selecting "as" gives the node check below exactly one node whose probe must not match
        // its own colour.
        scene.nodeItem(QStringLiteral("as"))->setSelected(true);
        // Covers scene x from -120 to 1060 and y from -220 to 640. This leaves a margin around the
        // nodes, which lie between x 0 and 900 and between y -150 and 500.
        const QRectF view(-120, -220, 1180, 860);
        const QImage img = renderScene(scene, view);
        // The picture is written only when the variable is set. A failed save then fails the test.
        const QByteArray keep = qgetenv("KALVIO_CANVAS_PNG");
        if (!keep.isEmpty())
            QVERIFY(img.save(QString::fromLocal8Bit(keep)));

        // Hypothesis nodes are skipped. For each other node the probe sits 10 units times its size
        // below the centre, for example 12 units for ip at size 1.2 and 14 units for malware at
        // size 1.4.
        for (const Node &n : std::as_const(graph.nodes)) {
            if (n.hypothesis)
                continue;
            // Just below the centre, away from the triangle's thin top and the labels.
            const QPointF probe = n.pos + QPointF(0, 25 * n.size * 0.4);
            // The selected node is tinted amber.
            const bool plain = near(pixelAt(img, view, probe), n.color, 30);
            // This passes for a plain-coloured node other than "as" and for "as" when its colour
            // differs. The node id is the failure message.
            QVERIFY2(plain == (n.id != QLatin1String("as")), qPrintable(n.id));
        }
        // Labels are drawn under the nodes; a hidden label leaves the space blank.
        auto inkBelow = [&](const char *id) {
            // value() returns a copy, so an unknown id gives a default node instead of adding an
            // entry.
            const Node n = graph.nodes.value(QString::fromLatin1(id));
            // Counts dark samples (lightness below 120) in a band 61 units wide and 15 tall,
            // starting 6 units below the node's edge at 25 times its size. For fqdn at (300, 0),
            // that band covers x 270 to 330 and y 31 to 45.
            int dark = 0;
            for (int dx = -30; dx <= 30; ++dx)
                for (int dy = 6; dy <= 20; ++dy)
                    dark += pixelAt(img, view, n.pos + QPointF(dx, 25 * n.size + dy)).lightness() < 120;
            return dark;
        };
        // fqdn's label needs more than 10 dark samples out of 915. nolabel, whose showLabel is
        // off, must leave none.
        QVERIFY(inkBelow("fqdn") > 10);
        QCOMPARE(inkBelow("nolabel"), 0);
        // The relation between fqdn and ip is drawn red (no colour of its own).
        QVERIFY(near(pixelAt(img, view, QPointF(150, 0)), Qt::red, 60));
    }

    // Draws an expanded group with two dated members on a timeline and checks four spots: the
    // group's badge, the end of the axis, a tick label box and the centre cross.
    void drawsAxisGridAndOpenGroup()
    {
        Graph g;
        Node open = makeNode(QStringLiteral("open"), QPointF(0, 0), NodeShape::Hexagon, QColor("#34495e"));
        open.isGroup = true;
        open.expanded = true;
        open.label = QStringLiteral("Campagne");
        open.groupMembers = {QStringLiteral("m1"), QStringLiteral("m2")};
        addNode(g, open);
        // The members start on 2 and 9 March. With the axis starting on 1 March at 40 units a day,
        // their ticks land at x 40 and x 320, and only the first is probed.
        const char *days[] = {"2024-03-02T00:00:00", "2024-03-09T00:00:00"};
        for (int i = 0; i < 2; ++i) {
            Node m = makeNode(QStringLiteral("m%1").arg(i + 1), QPointF(-80 + 300 * i, 150),
                              NodeShape::Circle, QColor(i ? "#e67e22" : "#27ae60"));
            m.parentGroup = QStringLiteral("open");
            m.validity.start = QDateTime::fromString(QString::fromLatin1(days[i]), Qt::ISODate);
            addNode(g, m);
        }
        GraphScene scene;
        scene.setGraph(&g);
        scene.rebuildItems();
        scene.setGridVisible(true);
        scene.setCenterCrossVisible(true);
        scene.setCenterCrossColor(QColor(200, 0, 0));
        // The axis runs 11 days, from 1 to 12 March, at 40 units a day along y 300. It therefore
        // ends at x 440, and the arrow is sampled just short of that, at x 434.
        scene.setTimelineLayout(QDateTime::fromString(QStringLiteral("2024-03-01T00:00:00"), Qt::ISODate),
                                QDateTime::fromString(QStringLiteral("2024-03-12T00:00:00"), Qt::ISODate),
                                40.0, 300.0);
        // Covers scene x from -200 to 500 and y from -150 to 400, which takes in the axis at y 300
        // and its end at x 440.
        const QRectF view(-200, -150, 700, 550);
        const QImage img = renderScene(scene, view);
        const QByteArray keep = qgetenv("KALVIO_CANVAS_PNG");
        // This picture's path replaces ".png" with "-axis.png", so both tests can keep theirs. A
        // path without ".png" is used unchanged, and this picture then overwrites the first.
        if (!keep.isEmpty())
            QVERIFY(img.save(QString::fromLocal8Bit(keep).replace(QStringLiteral(".png"), QStringLiteral("-axis.png"))));

        // The expanded group and both of its members each have an item.
        QCOMPARE(scene.nodeIds().size(), 3);
        // The "ouvert" badge stands above the halo of the open group.
        const double r = 25.0;
        // With r = 25 the probe lands at (-14, -39), which is 8 units above the node's edge plus 6
        // more.
        QVERIFY(near(pixelAt(img, view, QPointF(-14, -(r + 8) - 6)), QColor(80, 200, 255), 60));
        // The arrow at the end of the axis (11 days of 40 units).
        QVERIFY(near(pixelAt(img, view, QPointF(434, 300)), QColor("#55aaff"), 60));
        // The dark label box of a tick rises to the upper right of its dot.
        QVERIFY(pixelAt(img, view, QPointF(40 + 20, 300 - 30)).lightness() < 100);
        // The centre cross crosses the grid.
        QVERIFY(near(pixelAt(img, view, QPointF(-150, 0)), QColor(200, 0, 0), 60));
    }
};

KALVIO_TEST(TestSceneRender)
#include "tst_scenerender.moc"
