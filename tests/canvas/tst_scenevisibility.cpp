/*
 * Checks which node and relation items GraphScene shows under its filters: a time range, a
 * playback instant, hidden node and relation types, the visible flag on records, batched updates,
 * and the repaint when a relation vanishes. Each test builds the two-node Fixture, changes the
 * graph or a filter, and reads isVisible on the items. Node items are judged on the graph's
 * record, while relation items keep their own copy, so relation edits are followed by
 * rebuildItems. PaintRecorder watches a real view's viewport to see which area was repainted.
 */
#include "common/testregistry.h"
#include "canvas/canvasfixtures.h"

#include "canvas/canvaslabel.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QGraphicsView>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

namespace {

// A null or empty string leaves that bound unset, which gives an open start or end.
ValidityRange validity(const char *start, const char *end)
{
    ValidityRange v;
    if (start && *start)
        v.start = isoTime(start);
    if (end && *end)
        v.end = isoTime(end);
    return v;
}

// Nodes A (type IP) and B (type FQDN) joined by relation e (type "resolves").
struct Fixture
{
    Graph graph;
    GraphScene scene;

    // B is placed at (200, 0). The scene is built once here, so tests that change a relation's
    // record must rebuild it.
    Fixture()
    {
        Node a = makeNode(QStringLiteral("A"));
        a.type = QStringLiteral("IP");
        Node b = makeNode(QStringLiteral("B"), QPointF(200, 0));
        b.type = QStringLiteral("FQDN");
        addNode(graph, a);
        addNode(graph, b);
        Edge e = makeEdge(QStringLiteral("e"), QStringLiteral("A"), QStringLiteral("B"));
        e.type = QStringLiteral("resolves");
        addEdge(graph, e);
        scene.setGraph(&graph);
        scene.rebuildItems();
    }
    // Each looks up the item by id and dereferences it, so the id must have an item in the scene.
    bool nodeShown(const char *id) { return scene.nodeItem(QString::fromLatin1(id))->isVisible(); }
    bool edgeShown() { return scene.edgeItem(QStringLiteral("e"))->isVisible(); }
};

// Collects the areas a widget repaints.
struct PaintRecorder : QObject
{
    QRegion painted;
    // Adds each paint event's region and returns false, so the viewport still paints as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

class TestSceneVisibility : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a validity for A and a range to show. A's relation must follow A, while B,
    // which has no validity, always shows.
    void timeRange_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("shown");
        const QString jan1 = "2024-01-01T00:00:00", jan31 = "2024-01-31T23:59:59";
        QTest::newRow("no validity") << "" << "" << jan1 << jan31 << true;
        QTest::newRow("open end, inside") << "2024-01-10T00:00:00" << "" << jan1 << jan31 << true;
        // An open end stays inside however late the range lies.
        QTest::newRow("open end, years later") << "2024-01-10T00:00:00" << ""
                                               << "2030-12-01T00:00:00" << "2030-12-31T00:00:00" << true;
        QTest::newRow("open end, before") << "2024-01-10T00:00:00" << ""
                                          << "2023-12-01T00:00:00" << "2023-12-31T00:00:00" << false;
        QTest::newRow("ended before") << "" << "2023-06-01T00:00:00" << jan1 << jan31 << false;
        // An end equal to the range start still counts as inside, so that bound is inclusive.
        QTest::newRow("ends at range start") << "" << jan1 << jan1 << jan31 << true;
    }

    void timeRange()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, shown);
        Fixture f;
        // A's validity changes on the graph with no rebuild, which works because nodes are judged
        // on the graph's record.
        f.graph.nodes[QStringLiteral("A")].validity =
            validity(start.toLatin1().constData(), end.toLatin1().constData());
        f.scene.setTimeRange(isoTime(from), isoTime(to));
        QCOMPARE(f.scene.timeMode(), int(GraphScene::Range));
        QCOMPARE(f.nodeShown("A"), shown);
        QVERIFY(f.nodeShown("B"));
        // A relation shows only with both of its ends.
        QCOMPARE(f.edgeShown(), shown);
    }

    void instant_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no validity") << "" << "" << true;
        QTest::newRow("starts later") << "2024-01-10T00:00:00" << "" << false;
        QTest::newRow("ended before") << "" << "2024-01-01T00:00:00" << false;
        // Ending or starting exactly at the instant, 5 January at 12:00, both show, so both bounds
        // count as inside.
        QTest::newRow("ends at the instant") << "" << "2024-01-05T12:00:00" << true;
        QTest::newRow("starts at the instant") << "2024-01-05T12:00:00" << "" << true;
        QTest::newRow("around") << "2024-01-01T00:00:00" << "2024-02-01T00:00:00" << true;
    }

    void instant()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, shown);
        Fixture f;
        Edge &e = f.graph.edges[QStringLiteral("e")];
        e.validity = validity(start.toLatin1().constData(), end.toLatin1().constData());
        f.scene.rebuildItems(); // relation items keep their own copy
        f.scene.setInstant(isoTime("2024-01-05T12:00:00"));
        QCOMPARE(f.scene.timeMode(), int(GraphScene::Instant));
        QVERIFY(f.nodeShown("A") && f.nodeShown("B"));
        QCOMPARE(f.edgeShown(), shown);
    }

    // On screen, a relation hidden with its end is wiped from where it was drawn: the view
    // repaints the relation's whole route, not only the node.
    void hiddenRelationIsRepainted()
    {
        Fixture f;
        // B is valid for one second on 1 January, so the June instant below hides it and its
        // relation with it.
        f.graph.nodes[QStringLiteral("B")].validity = validity("2024-01-01T00:00:00", "2024-01-01T00:00:01");
        f.scene.rebuildItems();
        QGraphicsView view(&f.scene);
        // Minimal updates repaint only the areas that changed, which lets the test see which ones
        // did.
        view.setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
        view.resize(400, 300);
        view.centerOn(100, 0);
        view.show();
        // The window is exposed and its first paints are handled before the recorder is installed,
        // so those paints do not count.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();

        PaintRecorder recorder;
        view.viewport()->installEventFilter(&recorder);
        f.scene.setInstant(isoTime("2024-06-01T00:00:00"));
        QVERIFY(!f.nodeShown("B") && !f.edgeShown());
        // Waits until some repaint arrives, then lets any pending ones through before checking.
        QTRY_VERIFY(!recorder.painted.isEmpty());
        QCoreApplication::processEvents();
        // The middle of the route, away from both nodes.
        const QPoint middle = view.mapFromScene(QPointF(100, 0));
        QVERIFY2(recorder.painted.contains(middle), "the relation's route was not repainted");
    }

    // Switches between Off, Range and Instant and checks A, which is valid from 10 January 2024,
    // against each mode.
    void modes()
    {
        Fixture f;
        f.graph.nodes[QStringLiteral("A")].validity = validity("2024-01-10T00:00:00", "");
        f.scene.setTimeRange(isoTime("2023-12-01T00:00:00"), isoTime("2023-12-31T00:00:00"));
        QVERIFY(!f.nodeShown("A"));

        // An invalid end switches the filter off.
        f.scene.setTimeRange(isoTime("2023-12-01T00:00:00"), QDateTime());
        QCOMPARE(f.scene.timeMode(), int(GraphScene::Off));
        QVERIFY(f.nodeShown("A"));
        f.scene.setTimeRange(isoTime("2023-12-01T00:00:00"), isoTime("2023-12-31T00:00:00"));
        QCOMPARE(f.scene.timeMode(), int(GraphScene::Range));
        QVERIFY(!f.nodeShown("A"));

        // Playback: the instant rules; a range arriving meanwhile is only stored.
        f.scene.setInstant(isoTime("2024-02-01T00:00:00"));
        QVERIFY(f.nodeShown("A"));
        f.scene.setTimeRange(isoTime("2022-01-01T00:00:00"), isoTime("2022-02-01T00:00:00"));
        QCOMPARE(f.scene.timeMode(), int(GraphScene::Instant));
        QVERIFY(f.nodeShown("A"));
        f.scene.setInstant(QDateTime()); // invalid: mode kept, everything passes
        QCOMPARE(f.scene.timeMode(), int(GraphScene::Instant));
        QVERIFY(f.nodeShown("A"));
        // Going back to Range uses the 2022 range stored during playback, which ends before A
        // starts.
        f.scene.setTimeMode(GraphScene::Range);
        QVERIFY(!f.nodeShown("A")); // the range stored last
        f.scene.setTimeMode(7);     // unknown modes show everything
        QVERIFY(f.nodeShown("A"));
    }

    // Node type names match case-sensitively, and hiding a node's type hides its relation too. The
    // hidden set keeps every name passed, including "ip", which matched nothing.
    void types()
    {
        Fixture f;
        f.scene.setNodeTypeVisible(QStringLiteral("ip"), false); // case-sensitive
        QVERIFY(f.nodeShown("A"));
        f.scene.setNodeTypeVisible(QStringLiteral("IP"), false);
        QVERIFY(!f.nodeShown("A"));
        QVERIFY(f.nodeShown("B"));
        QVERIFY(!f.edgeShown());
        QCOMPARE(f.scene.hiddenNodeTypes(), QSet<QString>({"ip", "IP"}));
        f.scene.setNodeTypeVisible(QStringLiteral("IP"), true);
        QVERIFY(f.nodeShown("A") && f.edgeShown());

        f.scene.setEdgeTypeVisible(QStringLiteral("resolves"), false);
        QVERIFY(!f.edgeShown());
        QVERIFY(f.nodeShown("A") && f.nodeShown("B"));
        QCOMPARE(f.scene.hiddenEdgeTypes(), QSet<QString>({"resolves"}));

        // The filters survive a rebuild.
        f.scene.rebuildItems();
        QVERIFY(!f.edgeShown());
    }

    // With the batch flag on, type changes are only recorded. Nothing on screen changes until
    // refreshVisibility runs, even after the flag is cleared.
    void batch()
    {
        Fixture f;
        f.scene.setBatchUpdate(true);
        f.scene.setNodeTypeVisible(QStringLiteral("IP"), false);
        f.scene.setNodeTypeVisible(QStringLiteral("FQDN"), false);
        f.scene.setEdgeTypeVisible(QStringLiteral("resolves"), false);
        QVERIFY(f.nodeShown("A") && f.nodeShown("B") && f.edgeShown());
        f.scene.setBatchUpdate(false); // clearing the flag recomputes nothing
        QVERIFY(f.nodeShown("A"));
        f.scene.refreshVisibility();
        QVERIFY(!f.nodeShown("A") && !f.nodeShown("B") && !f.edgeShown());
    }

    void recordFlags()
    {
        Fixture f;
        Edge &e = f.graph.edges[QStringLiteral("e")];
        e.visible = false;
        // The relation's visible flag is read from its item's copy, so the rebuild is what hides
        // it.
        f.scene.rebuildItems();
        QVERIFY(f.nodeShown("A") && f.nodeShown("B"));
        QVERIFY(!f.edgeShown());

        // Nodes are judged on the graph's record, which may be newer than the item's copy.
        f.graph.nodes[QStringLiteral("B")].visible = false;
        QVERIFY(f.nodeShown("B"));
        f.scene.refreshVisibility();
        QVERIFY(!f.nodeShown("B"));
        QVERIFY(!f.scene.nodeItem(QStringLiteral("B"))->isVisible());

        // Without a graph the pass does nothing.
        GraphScene empty;
        empty.refreshVisibility();
        empty.setNodeTypeVisible(QStringLiteral("IP"), false);
        QCOMPARE(empty.hiddenNodeTypes().size(), 1);
    }
};

KALVIO_TEST(TestSceneVisibility)
#include "tst_scenevisibility.moc"
