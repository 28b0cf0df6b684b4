#include "projectfixtures.h"

#include "common/testregistry.h"
#include "common/scenecheck.h"

#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "canvas/mapmarkeritem.h"
#include "components/network/osmpreview.h"
#include "model/finitegeometry.h"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Every step of a row (a picture of the view, a fit, a layout, a save, a reload) is done in
// well under this on any machine; a grid or a layout running away takes minutes.
constexpr qint64 kStepMs = 3000;

// Four sound nodes on the world map, a parallel pair among their relations (curves), an
// image with its grid and a shape, saved as a project; the database written.
QString savedProject(const QString &dir)
{
    const QString image = dir + QStringLiteral("/plan.png");
    if (!writePng(image))
        return QString();
    MainWindow source;
    TabContext *tab = source.currentTab();
    const struct
    {
        const char *id;
        QPointF pos;
        double lat, lon;
    } nodes[] = {{"A", {-200, 0}, 48.85, 2.35},
                 {"B", {200, 0}, 40.71, -74.0},
                 {"C", {0, 150}, 35.68, 139.69},
                 {"D", {0, -150}, -33.87, 151.21}};
    for (const auto &n : nodes) {
        Node node = makeNode(QString::fromLatin1(n.id), n.pos);
        node.geoLat = n.lat;
        node.geoLon = n.lon;
        addNode(tab->graph, node);
    }
    addEdge(tab->graph, makeEdge(QStringLiteral("e1"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(tab->graph, makeEdge(QStringLiteral("e2"), QStringLiteral("A"), QStringLiteral("B")));
    addEdge(tab->graph, makeEdge(QStringLiteral("e3"), QStringLiteral("B"), QStringLiteral("C")));
    addEdge(tab->graph, makeEdge(QStringLiteral("e4"), QStringLiteral("C"), QStringLiteral("D")));
    source.connectSceneItems(tab);
    MapItem *map = tab->scene->addBackgroundImage(image, QPointF(-300, -200));
    if (!map)
        return QString();
    map->setGridVisible(true);
    tab->scene->addItem(new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 120, 60)));
    saveAs(source, dir + QStringLiteral("/Case.db"));
    return tab->dbPath;
}

bool plant(const QString &db, const QString &table, const QString &assignments, const QString &where)
{
    bool done = false;
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("planter"));
        conn.setDatabaseName(db);
        if (conn.open()) {
            QSqlQuery q(conn);
            QString sql = QStringLiteral("UPDATE %1 SET %2").arg(table, assignments);
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where;
            done = q.exec(sql) && q.numRowsAffected() > 0;
            if (!done)
                qWarning() << sql << q.lastError().text();
        }
        conn.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("planter"));
    return done;
}

// The view painted into a picture; the time it took.
qint64 paintView(TabContext *tab)
{
    QElapsedTimer timer;
    timer.start();
    tab->view->viewport()->grab();
    return timer.elapsed();
}

// The scene and the view as the analyst sees them: finite, and a view that maps the scene
// (a fit on a rectangle no number can hold leaves it scaled by 0 or by NaN: blank for good).
void checkDrawable(TabContext *tab, const QString &step)
{
    const QByteArray text = step.toUtf8();
    const char *what = text.constData();
    QVERIFY2(finiteRect(tab->scene->sceneRect()), what);
    QVERIFY2(finiteRect(tab->view->sceneRect()), what);
    const QTransform t = tab->view->transform();
    QVERIFY2(std::isfinite(t.m11()) && std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy()),
             what);
    // Items a billion units away make the scale tiny, never 0.
    QVERIFY2(t.m11() > 0 && t.m22() > 0, what);
    QVERIFY2(finitePoint(tab->view->mapToScene(tab->view->viewport()->rect().center())), what);
    // Every node is drawn, at a size a drawing holds; images and shapes are placed, turned and
    // sized by numbers.
    for (const NodeItem *item : tab->scene->nodeItemsInOrder())
        QVERIFY2(finiteRect(item->sceneBoundingRect()), qPrintable(step + QLatin1Char(' ') + item->id()));
    for (const QGraphicsItem *item : tab->scene->items()) {
        QRectF rect;
        if (const auto *shape = dynamic_cast<const GroupShapeItem *>(item))
            rect = shape->rect();
        else if (const auto *map = dynamic_cast<const MapItem *>(item))
            rect = map->rect();
        else
            continue;
        QVERIFY2(finiteRect(rect) && finitePoint(item->pos()) && std::isfinite(item->rotation())
                     && std::isfinite(item->zValue()),
                 what);
    }
}

QList<MapMarkerItem *> pinsOf(QDialog *preview)
{
    QList<MapMarkerItem *> pins;
    auto *view = preview->findChild<QGraphicsView *>();
    if (!view || !view->scene())
        return pins;
    for (QGraphicsItem *item : view->scene()->items()) {
        if (auto *pin = dynamic_cast<MapMarkerItem *>(item))
            pins.append(pin);
    }
    return pins;
}

} // namespace

// Numbers a project file or another program's clipboard can hold but no drawing can: every
// row plants one into a small saved project, which is then opened, shown, fitted, laid out,
// saved and opened again, and shown on the map preview.
class TestUnholdableNumbers : public QObject
{
    Q_OBJECT

    SceneCheck sceneCheck_;

private slots:
    void init() { sceneCheck_.begin(); }
    void cleanup() { sceneCheck_.end(); }

    void plantedNumber_data();
    void plantedNumber();
};

void TestUnholdableNumbers::plantedNumber_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("assignments");
    QTest::addColumn<QString>("where");
    // Whether the layout moves the nodes: the sound ones, nodes no scene can draw apart staying
    // where they are.
    QTest::addColumn<bool>("laidOut");
    // The node the map preview leaves without a pin.
    QTest::addColumn<QString>("noPin");

    // SQLite keeps 1e999 as an infinite real, and the texts 'nan' and 'inf' as texts.
    QTest::newRow("nodes.x 1e999") << "nodes" << "x = 1e999" << "id = 'A'" << true << "";
    QTest::newRow("nodes.x 1e308 on two nodes") << "nodes" << "x = 1e308" << "id IN ('A', 'B')" << true << "";
    QTest::newRow("nodes.x ±1e308 on two nodes")
        << "nodes" << "x = CASE id WHEN 'A' THEN 1e308 ELSE -1e308 END" << "id IN ('A', 'B')" << true << "";
    QTest::newRow("nodes.size 1e308") << "nodes" << "size = 1e308" << "id = 'A'" << true << "";
    QTest::newRow("nodes.geo_lat inf") << "nodes" << "geo_lat = 1e999" << "id = 'A'" << true << "A";
    QTest::newRow("nodes.geo_lat 1e308") << "nodes" << "geo_lat = 1e308" << "id = 'A'" << true << "A";
    QTest::newRow("shapes.rotation text nan") << "shapes" << "rotation = 'nan'" << "" << true << "";
    QTest::newRow("shapes.h inf") << "shapes" << "h = 1e999" << "" << true << "";
    QTest::newRow("shapes far out") << "shapes" << "px = 1e308, w = 1e308" << "" << true << "";
    QTest::newRow("maps.rotation text inf") << "maps" << "rotation = 'inf'" << "" << true << "";
    QTest::newRow("maps.w/h 1e9 with the grid")
        << "maps" << "w = 1e9, h = 1e9, show_grid = 1, grid_step = 4" << "" << true << "";
    // A node another program put on the clipboard, pasted into the opened tab.
    QTest::newRow("clipboard size 1e308") << "clipboard" << R"({"label":"P","size":1e308,"x":10,"y":10})" << ""
                                          << true << "";
}

void TestUnholdableNumbers::plantedNumber()
{
    QFETCH(QString, table);
    QFETCH(QString, assignments);
    QFETCH(QString, where);
    QFETCH(bool, laidOut);
    QFETCH(QString, noPin);

    QTemporaryDir dir;
    const QString db = savedProject(dir.path());
    QVERIFY(!db.isEmpty());
    if (table != QLatin1String("clipboard"))
        QVERIFY(plant(db, table, assignments, where));

    MainWindow w;
    w.resize(900, 700);
    TabContext *tab = w.currentTab();
    {
        ProjectAnswers answers;
        answers.fileAnswer = db;
        w.openProject();
        QVERIFY2(answers.boxTexts.isEmpty(), qPrintable(answers.boxTexts.join(QLatin1Char('\n'))));
    }
    QCOMPARE(tab->dbPath, db);
    QCOMPARE(tab->graph.nodes.size(), 4);
    if (table == QLatin1String("clipboard")) {
        auto *mime = new QMimeData;
        mime->setData(QStringLiteral("application/x-kalvio-node"), assignments.toUtf8());
        QGuiApplication::clipboard()->setMimeData(mime);
        w.pasteNodeFromClipboard();
        QCOMPARE(tab->graph.nodes.size(), 5);
    }
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QElapsedTimer timer;
    timer.start();
    w.fitView();
    QVERIFY2(timer.elapsed() < kStepMs, "fit");
    QVERIFY2(paintView(tab) < kStepMs, "first picture");
    checkDrawable(tab, QStringLiteral("opened"));
    if (QTest::currentTestFailed())
        return;

    // Positions before the layout: a node the file placed where no number can is read at the
    // origin.
    for (const Node &node : std::as_const(tab->graph.nodes))
        QVERIFY2(finitePoint(node.pos), qPrintable(node.id));
    const QHash<QString, Node> before = tab->graph.nodes;

    timer.restart();
    w.layoutForceDirected();
    QVERIFY2(timer.elapsed() < kStepMs, "layout");
    QVERIFY2(paintView(tab) < kStepMs, "picture after the layout");
    checkDrawable(tab, QStringLiteral("laid out"));
    if (QTest::currentTestFailed())
        return;
    bool moved = false;
    for (const Node &node : std::as_const(tab->graph.nodes)) {
        QVERIFY2(finitePoint(node.pos), qPrintable(node.id));
        moved = moved || node.pos != before.value(node.id).pos;
        if (!drawableApart(before.value(node.id).pos))
            QCOMPARE(node.pos, before.value(node.id).pos);
    }
    QCOMPARE(moved, laidOut);

    const QHash<QString, Node> saved = tab->graph.nodes;
    w.saveProject();
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Enregistré: %1").arg(db));
    timer.restart();
    w.reloadCurrentTab();
    QVERIFY2(timer.elapsed() < kStepMs, "reload");
    QCOMPARE(tab->graph.nodes.size(), saved.size());
    for (const Node &node : std::as_const(tab->graph.nodes)) {
        QVERIFY2(finitePoint(node.pos), qPrintable(node.id));
        QCOMPARE(node.pos, saved.value(node.id).pos);
    }
    w.fitView();
    QVERIFY2(paintView(tab) < kStepMs, "picture after the reload");
    checkDrawable(tab, QStringLiteral("reloaded"));
    if (QTest::currentTestFailed())
        return;

    // The map preview: a pin for every node on the map, none for a latitude no map holds.
    OsmPreviewContent content;
    content.image = QImage(512, 512, QImage::Format_ARGB32_Premultiplied);
    content.image.fill(Qt::darkGreen);
    content.zoom = 1;
    content.graph = &tab->graph;
    QDialog *preview = openOsmPreview(content, nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    preview->grab();
    const QList<MapMarkerItem *> pins = pinsOf(preview);
    int geolocated = 0;
    for (const Node &node : std::as_const(tab->graph.nodes))
        geolocated += node.geoLat && node.geoLon ? 1 : 0;
    QCOMPARE(pins.size(), geolocated - (noPin.isEmpty() ? 0 : 1));
    for (const MapMarkerItem *pin : pins)
        QVERIFY(finitePoint(pin->pos()));
    delete preview;
}

KALVIO_TEST(TestUnholdableNumbers)
#include "tst_unholdablenumbers.moc"
