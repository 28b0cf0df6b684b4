/*
 * Checks that SceneLookup's searches return the same items, in the same order, as Qt's own
 * searches of every item, and that clicks through a view select, open, move and hover as Qt would
 * have them. itemsAt and relationItemsMeeting are checked against QGraphicsScene::items on a grid
 * of points over CrowdedScene. itemsUnderMouse is checked against QGraphicsView::items pixel by
 * pixel at several scales. Items the scene did not build make the lookups answer false, leaving
 * the search to Qt. Each fixture first fills a Graph, then calls setGraph and rebuildItems, and
 * only after that looks up or adds items.
 */
#include "common/testregistry.h"
#include "common/menuanswers.h"
#include "canvas/canvasfixtures.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/groupshapeitem.h"
#include "canvas/itemdialogs.h"
#include "canvas/mapitem.h"
#include "canvas/mapmarkeritem.h"
#include "canvas/nodeitem.h"
#include "canvas/scenelookup.h"

#include <QContextMenuEvent>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every kind of item a click can meet, overlapping: nodes of several sizes and shapes on top of
// one another (one selected and so raised, one hidden by the type filter, an expanded group,
// one taken out of the scene and put back, which stacks it over its equals), straight, parallel
// and hypothesis relations, a background image under them with an item on it that ignores the
// view's scale, shapes at the nodes' z value (one with a description, one transparent, one
// stacked under another by stackBefore).
struct CrowdedScene
{
    // Declared before the scene, so the scene is destroyed first and never outlives the graph it
    // draws.
    Graph graph;
    GraphScene scene;
    // Items added by hand after rebuildItems; once added, the scene owns them.
    MapItem *image = nullptr;
    GroupShapeItem *frame = nullptr;
    GroupShapeItem *under = nullptr;

    // The order matters: the graph is filled, items are rebuilt, and only then can nodeItem find
    // the items to hide, select or restack.
    CrowdedScene()
    {
        // B and C share the point (30, 10), so every search there meets both; B is larger, as size
        // 2 and a hexagon.
        Node big = makeNode(QStringLiteral("B"), QPointF(30, 10), NodeShape::Hexagon);
        big.size = 2;
        // The type set here is the one hidden by setNodeTypeVisible below, so H's item stays in
        // the scene but is not visible.
        Node hidden = makeNode(QStringLiteral("H"), QPointF(60, 60));
        hidden.type = QStringLiteral("caché");
        Node group = makeNode(QStringLiteral("G"), QPointF(260, 120), NodeShape::Square);
        group.isGroup = true;
        group.expanded = true;
        Node hypothesis = makeNode(QStringLiteral("Y"), QPointF(180, -60), NodeShape::Triangle);
        hypothesis.hypothesis = true;
        // The insertion order is A, B, C, H, G, Y, D, E; for nodes of equal z, Qt stacks later
        // ones on top.
        for (const Node &n : {makeNode(QStringLiteral("A"), QPointF(0, 0)), big,
                              makeNode(QStringLiteral("C"), QPointF(30, 10)), hidden, group, hypothesis,
                              makeNode(QStringLiteral("D"), QPointF(200, 40), NodeShape::Square),
                              makeNode(QStringLiteral("E"), QPointF(420, 20))})
            addNode(graph, n);
        // Width 9 makes this relation's shape much wider than the others', so it is met farther
        // from its line.
        Edge wide = makeEdge(QStringLiteral("w"), QStringLiteral("A"), QStringLiteral("E"), EdgeDirection::None);
        wide.width = 9;
        Edge halo = makeEdge(QStringLiteral("h"), QStringLiteral("Y"), QStringLiteral("G"), EdgeDirection::Undirected);
        halo.hypothesis = true;
        // de1 and de2 both run D to E and ed runs back, giving three relations between the same
        // two nodes.
        for (const Edge &e : {makeEdge(QStringLiteral("ad"), QStringLiteral("A"), QStringLiteral("D")),
                              makeEdge(QStringLiteral("de1"), QStringLiteral("D"), QStringLiteral("E")),
                              makeEdge(QStringLiteral("de2"), QStringLiteral("D"), QStringLiteral("E")),
                              makeEdge(QStringLiteral("ed"), QStringLiteral("E"), QStringLiteral("D")), wide, halo,
                              makeEdge(QStringLiteral("bg"), QStringLiteral("B"), QStringLiteral("G"))})
            addEdge(graph, e);
        scene.setGraph(&graph);
        scene.rebuildItems();
        // Hiding comes after rebuildItems, so H has an item to hide.
        scene.setNodeTypeVisible(QStringLiteral("caché"), false);
        scene.nodeItem(QStringLiteral("B"))->setSelected(true);
        // Back at the end of Qt's list: over A, C and D among the nodes of z 0.
        NodeItem *a = scene.nodeItem(QStringLiteral("A"));
        scene.removeItem(a);
        scene.addItem(a);

        // The image spans x from -100 to 400 and y from -120 to 180, at a z of -10000 so that it
        // lies under every node and shape.
        QPixmap pixels(500, 300);
        pixels.fill(Qt::darkGreen);
        image = new MapItem;
        image->setPixmap(pixels);
        scene.addItem(image);
        image->setPos(-100, -120);
        image->setZValue(-10000);
        // A child of the image, at image point (200, 150), which is scene point (100, 30).
        auto *pin = new MapMarkerItem(image);
        pin->setPos(200, 150);

        // Spans x 150 to 310 and y 0 to 120, so it covers D at (200, 40).
        frame = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 160, 120));
        frame->setDescriptionHtml(QStringLiteral("<p>à surveiller</p>"));
        scene.addItem(frame);
        frame->setPos(150, 0);
        // Spans -40 to 80 on both axes, so it covers A; its opacity of 0 leaves it unpainted but
        // still present in the scene.
        auto *clear = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 120, 120));
        clear->setOpacity(0);
        scene.addItem(clear);
        clear->setPos(-40, -40);
        // Spans x 180 to 280 and y 20 to 80, inside the frame; stackBefore puts it below the
        // frame, although it was added later.
        under = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 60));
        scene.addItem(under);
        under->setPos(180, 20);
        under->stackBefore(frame);
    }
};

// Turns items into readable labels for failure messages and selection checks: "node <id>",
// "relation <id>", or the item's type number, marked " (child)" when it has a parent.
QStringList describe(const QList<QGraphicsItem *> &items)
{
    QStringList out;
    for (const QGraphicsItem *item : items) {
        if (item->type() == NodeItem::Type)
            out << QStringLiteral("node ") + static_cast<const NodeItem *>(item)->id();
        else if (item->type() == EdgeItem::Type)
            out << QStringLiteral("relation ") + static_cast<const EdgeItem *>(item)->edge().id;
        else
            out << QStringLiteral("item of kind %1").arg(item->type()) + (item->parentItem() ? QStringLiteral(" (child)") : QString());
    }
    return out;
}

// Keeps only the relation items, in their order, since relationItemsMeeting returns nothing else.
QList<QGraphicsItem *> relationsOnly(const QList<QGraphicsItem *> &items)
{
    QList<QGraphicsItem *> out;
    for (QGraphicsItem *item : items) {
        if (item->type() == EdgeItem::Type)
            out << item;
    }
    return out;
}

// For its lifetime, the node and relation dialogs only record the id they were asked for and
// return nullopt, so nothing is edited; the destructor installs empty ItemDialogs again.
struct DialogRecorder
{
    QStringList opened;
    DialogRecorder()
    {
        ItemDialogs d;
        d.editNode = [this](const Node &n, Graph *) -> std::optional<ItemDialogs::NodeSheet> {
            opened << QStringLiteral("node ") + n.id;
            return std::nullopt;
        };
        d.editEdge = [this](const Edge &e, GraphScene *) -> std::optional<ItemDialogs::EdgeSheet> {
            opened << QStringLiteral("relation ") + e.id;
            return std::nullopt;
        };
        setItemDialogs(d);
    }
    ~DialogRecorder() { setItemDialogs(ItemDialogs()); }
};

// Sorted so that the order in which Qt reports the selection does not matter; the expected lists
// are written sorted, e.g. "node D" before "relation ad".
QStringList selectedNames(GraphScene &scene)
{
    QStringList out = describe(scene.selectedItems());
    out.sort();
    return out;
}

} // namespace

// The items under the mouse found among those near it stand for Qt's search of every item:
// the same items in the same order, and so the same handling of every click.
class TestSceneLookup : public QObject
{
    Q_OBJECT

private slots:
    // The grid runs 10 units past the image on every side in steps of 2.5: 233 columns by 129
    // rows, 30057 points in all.
    void pointLookupIsQtsSearch()
    {
        CrowdedScene c;
        int met = 0;
        int deep = 0;
        for (double y = -130; y <= 190; y += 2.5) {
            for (double x = -110; x <= 470; x += 2.5) {
                const QPointF p(x, y);
                // The reference is Qt's own search by item shape, topmost item first.
                const QList<QGraphicsItem *> qt = c.scene.items(p, Qt::IntersectsItemShape, Qt::DescendingOrder);
                QList<QGraphicsItem *> ours;
                // Every item here was built by the scene or is one of the known kinds, so the
                // lookup must answer rather than give up.
                QVERIFY(SceneLookup::itemsAt(&c.scene, p, &ours));
                if (ours != qt)
                    QFAIL(qPrintable(QStringLiteral("at (%1, %2): %3 instead of %4")
                                         .arg(x).arg(y)
                                         .arg(describe(ours).join(QStringLiteral(", ")),
                                              describe(qt).join(QStringLiteral(", ")))));
                // The counts prove that the grid actually met items; without them, a scene that
                // failed to build would pass on empty lists.
                met += qt.isEmpty() ? 0 : 1;
                deep += qt.size() >= 3 ? 1 : 0;

                // A relation is picked among those a small disc round the press meets.
                QPainterPath disc;
                // A 6-unit disc round the point; relations are picked by what meets it, not by the
                // exact point.
                disc.addEllipse(p, 6, 6);
                QList<EdgeItem *> near;
                QVERIFY(SceneLookup::relationItemsMeeting(&c.scene, disc, &near));
                QList<QGraphicsItem *> nearItems(near.cbegin(), near.cend());
                // Qt's search of the disc, cut down to relations, must give the same relations in
                // the same order.
                QCOMPARE(nearItems, relationsOnly(c.scene.items(disc, Qt::IntersectsItemShape, Qt::DescendingOrder)));
            }
        }
        // The points fell on the items, and many on several at once.
        QVERIFY(met > 5000);
        QVERIFY(deep > 500);
    }

    // A null centre selects the untransformed case; the other rows scroll, and two of them also
    // scale.
    void viewLookupIsQtsSearch_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("1:1, not scrolled") << 1.0 << QPointF();
        QTest::newRow("1:1, scrolled") << 1.0 << QPointF(150, 30);
        QTest::newRow("zoomed out") << 0.3 << QPointF(180, 40);
        QTest::newRow("zoomed in") << 3.0 << QPointF(30, 10);
    }

    void viewLookupIsQtsSearch()
    {
        QFETCH(double, scale);
        QFETCH(QPointF, centre);
        CrowdedScene c;
        QGraphicsView view(&c.scene);
        view.resize(420, 320);
        // An untransformed view takes a different mapping from pixel to scene, so both branches
        // are exercised.
        if (centre.isNull()) {
            // The scene's top left at the viewport's: Qt takes viewport pixels as scene points.
            view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
            view.setSceneRect(QRectF(0, 0, 100, 100));
        } else {
            // A scene rect far larger than the items, so that centerOn is not held back by the
            // scroll range.
            view.setSceneRect(QRectF(-2000, -2000, 4000, 4000));
            view.setTransform(QTransform::fromScale(scale, scale));
            view.centerOn(centre);
        }
        // Confirms that the first row really is untransformed and the others are not, since
        // isTransformed is also true when the view is merely scrolled.
        QCOMPARE(view.isTransformed(), !centre.isNull());
        QWidget *viewport = view.viewport();
        int met = 0;
        // Every third pixel in each direction, across the whole viewport.
        for (int y = 0; y < viewport->height(); y += 3) {
            for (int x = 0; x < viewport->width(); x += 3) {
                const QPoint pixel(x, y);
                QList<QGraphicsItem *> ours;
                // The lookup gets the global position, the scene point and the viewport, the same
                // inputs a mouse event carries.
                QVERIFY(SceneLookup::itemsUnderMouse(&c.scene, viewport->mapToGlobal(pixel), view.mapToScene(pixel),
                                                     viewport, &ours));
                // Qt's answer for the same pixel, which also accounts for items that ignore the
                // view's scale, such as the pin.
                const QList<QGraphicsItem *> qt = view.items(pixel);
                if (ours != qt)
                    QFAIL(qPrintable(QStringLiteral("at pixel (%1, %2): %3 instead of %4")
                                         .arg(x).arg(y)
                                         .arg(describe(ours).join(QStringLiteral(", ")),
                                              describe(qt).join(QStringLiteral(", ")))));
                met += qt.isEmpty() ? 0 : 1;
            }
        }
        QVERIFY(met > 1000);
    }

    void unknownItemsAreLeftToQt()
    {
        // A node item the scene did not make: only a search of every item finds it.
        CrowdedScene c;
        // Built directly rather than by rebuildItems, so the scene has no record of it.
        auto *stray = new NodeItem(makeNode(QStringLiteral("Z"), QPointF(-60, 150)), nullptr);
        c.scene.addItem(stray);
        stray->setPos(-60, 150);
        QList<QGraphicsItem *> ours;
        // False means "ask Qt"; the output list must be left empty, not half filled.
        QVERIFY(!SceneLookup::itemsAt(&c.scene, QPointF(-60, 150), &ours));
        QVERIFY(ours.isEmpty());
        QList<EdgeItem *> near;
        // A path holding only its start point, at the stray node.
        QVERIFY(!SceneLookup::relationItemsMeeting(&c.scene, QPainterPath(QPointF(-60, 150)), &near));
        // The scene's press is Qt's then: the stray node is selected all the same.
        clickScene(c.scene, QPointF(-60, 150));
        // Qt's own handling of the press selects the stray node and nothing else.
        QCOMPARE(c.scene.selectedItems(), QList<QGraphicsItem *>{stray});
    }

    // Clicks through a view, as a person makes them: what gets selected.
    void clicksSelectAsQtDoes_data()
    {
        // target is a key of ClickScene::pixel; selectedBefore lists node ids, and selectedAfter
        // lists labels as describe writes them.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("selectedBefore");
        QTest::addColumn<QStringList>("selectedAfter");
        const QStringList none;
        QTest::newRow("node") << "D" << 0 << none << QStringList{"node D"};
        QTest::newRow("node, another selected") << "D" << 0 << QStringList{"E"} << QStringList{"node D"};
        QTest::newRow("Ctrl adds a node") << "D" << int(Qt::ControlModifier) << QStringList{"E"}
                                          << QStringList{"node D", "node E"};
        QTest::newRow("Ctrl takes a selected node out") << "D" << int(Qt::ControlModifier)
                                                        << QStringList{"D", "E"} << QStringList{"node E"};
        // The point (5, 2) lies on both B at (0, 0) and C at (10, 5).
        QTest::newRow("overlapping nodes: the later added on top") << "BC" << 0 << none << QStringList{"node C"};
        QTest::newRow("overlapping nodes: a selected one is raised") << "BC" << 0 << QStringList{"B"}
                                                                     << QStringList{"node B"};
        // The point (100, 1) lies 1 unit off the relation's line, halfway between B and D.
        QTest::newRow("relation") << "ad" << 0 << QStringList{"D"} << QStringList{"relation ad"};
        QTest::newRow("Ctrl adds a relation") << "ad" << int(Qt::ControlModifier) << QStringList{"D"}
                                              << QStringList{"node D", "relation ad"};
        // The point (0, 180) is inside the image, which spans x -150 to 50, and outside the frame,
        // which ends at x -60.
        QTest::newRow("background image") << "image" << 0 << QStringList{"D"}
                                          << QStringList{QStringLiteral("item of kind %1").arg(MapItem::Type)};
        QTest::newRow("shape over the image") << "frame" << 0 << none
                                              << QStringList{QStringLiteral("item of kind %1").arg(GroupShapeItem::Type)};
        // The point (300, 100) meets no item; a plain click there clears the selection, while Ctrl
        // keeps it.
        QTest::newRow("empty background clears") << "nothing" << 0 << QStringList{"D", "E"} << none;
        QTest::newRow("Ctrl on empty background keeps") << "nothing" << int(Qt::ControlModifier)
                                                        << QStringList{"D"} << QStringList{"node D"};
    }

    void clicksSelectAsQtDoes()
    {
        QFETCH(QString, target);
        QFETCH(int, modifiers);
        QFETCH(QStringList, selectedBefore);
        QFETCH(QStringList, selectedAfter);
        // A fresh scene for each row, so no selection carries over from an earlier row.
        ClickScene c;
        for (const QString &id : std::as_const(selectedBefore))
            c.scene.nodeItem(id)->setSelected(true);
        // The click goes through the viewport as a real press and release, with the row's
        // modifiers held.
        QTest::mouseClick(c.view.viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), c.pixel(target));
        QCOMPARE(selectedNames(c.scene), selectedAfter);
    }

    void doubleClicksOpenWhatIsOnTop_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("node") << "D" << QStringList{"node D"};
        QTest::newRow("overlapping nodes") << "BC" << QStringList{"node C"};
        QTest::newRow("relation") << "ad" << QStringList{"relation ad"};
        // A double click on empty background opens no dialog at all, so the recorded list stays
        // empty.
        QTest::newRow("empty background") << "nothing" << QStringList();
    }

    void doubleClicksOpenWhatIsOnTop()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, opened);
        ClickScene c;
        // Installed after the scene is built and removed before it goes, so only this double click
        // is recorded.
        DialogRecorder dialogs;
        QTest::mouseDClick(c.view.viewport(), Qt::LeftButton, Qt::NoModifier, c.pixel(target));
        QCOMPARE(dialogs.opened, opened);
    }

    void contextMenusGoToWhatIsUnderTheCursor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("firstEntry");
        QTest::addColumn<bool>("nodeMenu");
        // The first entry of the menu as shown to the user, in French; the relation menu begins
        // with the same entry.
        QTest::newRow("node") << "D" << QStringLiteral("Ouvrir la fiche…") << true;
        QTest::newRow("relation") << "ad" << QStringLiteral("Ouvrir la fiche…") << false;
        QTest::newRow("empty background") << "nothing" << QString() << false;
    }

    void contextMenusGoToWhatIsUnderTheCursor()
    {
        QFETCH(QString, target);
        QFETCH(QString, firstEntry);
        QFETCH(bool, nodeMenu);
        ClickScene c;
        MenuAnswers menus;
        // Only a click on empty background should emit this signal.
        QSignalSpy background(&c.scene, &GraphScene::backgroundContextMenuRequested);
        const QPoint at = c.pixel(target);
        // A mouse-reason context menu event, carrying both the viewport position and the global
        // position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, c.view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(c.view.viewport(), &event);
        // An empty firstEntry marks the background row: no menu is shown, and the signal is
        // emitted once.
        if (firstEntry.isEmpty()) {
            QCOMPARE(menus.shown, 0);
            QCOMPARE(background.count(), 1);
            return;
        }
        QCOMPARE(background.count(), 0);
        QCOMPARE(menus.shown, 1);
        QCOMPARE(menus.topLevel.value(0), firstEntry);
        // Only the node menu offers adding to a group, which tells it apart from the relation
        // menu.
        QCOMPARE(menus.topLevel.contains(QStringLiteral("Ajouter au groupe…")), nodeMenu);
    }

    void dragMovesEverySelectedNode()
    {
        ClickScene c;
        NodeItem *d = c.scene.nodeItem(QStringLiteral("D"));
        NodeItem *e = c.scene.nodeItem(QStringLiteral("E"));
        d->setSelected(true);
        e->setSelected(true);
        const QPointF dAt = d->pos();
        const QPointF eAt = e->pos();
        const QPoint from = c.pixel(QStringLiteral("D"));
        // The press, two moves and the release are sent one by one, with the left button reported
        // as held between them.
        sendViewMouse(c.view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendViewMouse(c.view, QEvent::MouseMove, from + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
        sendViewMouse(c.view, QEvent::MouseMove, from + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
        sendViewMouse(c.view, QEvent::MouseButtonRelease, from + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
        // The expected offset in scene units; at ClickScene's 1:1 scale it is (40, 30).
        const QPointF moved = c.view.mapToScene(from + QPoint(40, 30)) - c.view.mapToScene(from);
        QCOMPARE(d->pos(), dAt + moved);
        QCOMPARE(e->pos(), eAt + moved);
        // The drag moves both nodes by the same offset and keeps both selected, even though the
        // view is in rubber-band mode.
        QCOMPARE(selectedNames(c.scene), (QStringList{"node D", "node E"}));
    }

    void hoverReachesTheImageUnderTheNodes()
    {
        // The image takes hover events (the cursors of its handles) and nodes take none: the
        // image gets them under a node too.
        ClickScene c;
        // A selected image is the one that shows handles, and so the one that sets a cursor.
        c.image->setSelected(true);
        // A point 2 units inside the image's bottom-right corner, about scene point (48, 198),
        // mapped to a viewport pixel.
        const QPoint corner = c.view.mapFromScene(c.image->mapToScene(c.image->boundingRect().bottomRight())
                                                  - QPointF(2, 2));
        sendViewMouse(c.view, QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
        QCOMPARE(c.image->cursor().shape(), Qt::SizeFDiagCursor);
        // F at (-20, 150) lies inside the image, away from its corners; the image still gets this
        // move and drops its handle cursor.
        sendViewMouse(c.view, QEvent::MouseMove, c.pixel(QStringLiteral("F")), Qt::NoButton, Qt::NoButton);
        QVERIFY(!c.image->hasCursor());
    }

private:
    // A window's view of a few items at 1:1, with the pixel of each target.
    struct ClickScene
    {
        Graph graph;
        GraphScene scene;
        QGraphicsView view;
        MapItem *image = nullptr;
        GroupShapeItem *frame = nullptr;

        // The same pattern as CrowdedScene on a smaller scale: fill the graph, rebuild, then
        // restack and add extra items.
        ClickScene()
        {
            for (const Node &n : {makeNode(QStringLiteral("B"), QPointF(0, 0)), makeNode(QStringLiteral("C"), QPointF(10, 5)),
                                  makeNode(QStringLiteral("D"), QPointF(200, 0)), makeNode(QStringLiteral("E"), QPointF(200, 200)),
                                  makeNode(QStringLiteral("F"), QPointF(-20, 150))})
                addNode(graph, n);
            // The relation named ad runs from B to D, along y = 0.
            addEdge(graph, makeEdge(QStringLiteral("ad"), QStringLiteral("B"), QStringLiteral("D")));
            scene.setGraph(&graph);
            scene.rebuildItems();
            // C entered the scene last: over B, as both have z 0.
            NodeItem *c = scene.nodeItem(QStringLiteral("C"));
            scene.removeItem(c);
            scene.addItem(c);
            // The image spans x -150 to 50 and y 100 to 200, under F and E's row and below every
            // node.
            QPixmap pixels(200, 100);
            pixels.fill(Qt::darkGreen);
            image = new MapItem;
            image->setPixmap(pixels);
            scene.addItem(image);
            image->setPos(-150, 100);
            image->setZValue(-10000);
            // The frame spans x -140 to -60 and y 120 to 180, entirely over the image.
            frame = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 80, 60));
            scene.addItem(frame);
            frame->setPos(-140, 120);
            view.setScene(&scene);
            // Presses on empty background start a rubber band, which is why an empty click can
            // clear the selection.
            view.setDragMode(QGraphicsView::RubberBandDrag);
            view.resize(600, 500);
            // At 1:1, centred on (50, 100), every target point falls inside the 600 by 500 view.
            view.setSceneRect(QRectF(-300, -200, 700, 600));
            view.centerOn(QPointF(50, 100));
            // Shown and left to process its events, so the view has its final size and scroll
            // position before pixels are mapped.
            view.show();
            QApplication::processEvents();
        }

        QPoint pixel(const QString &target) const
        {
            static const QHash<QString, QPointF> at = {{"BC", QPointF(5, 2)}, {"D", QPointF(200, 0)}, {"F", QPointF(-20, 150)},
                                                       {"E", QPointF(200, 200)}, {"ad", QPointF(100, 1)},
                                                       {"image", QPointF(0, 180)}, {"frame", QPointF(-120, 170)},
                                                       {"nothing", QPointF(300, 100)}};
            // An unknown target yields QPointF(), that is scene point (0, 0), which is where B
            // lies.
            return view.mapFromScene(at.value(target));
        }
    };
};

KALVIO_TEST(TestSceneLookup)
#include "tst_scenelookup.moc"
