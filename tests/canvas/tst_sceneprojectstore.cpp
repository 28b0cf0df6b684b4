/*
 * Tests how SceneProjectStore saves and loads a scene's drawn shapes and background images
 * together with the graph, in the project database and in a "maps" folder inside the project. Each
 * test function, and each data row, gets a fresh temporary tree from init(): a project folder with
 * a non-ASCII name, the database inside it, and an "outside" folder for source images. populate()
 * builds a known scene, and the describe helpers flatten every stored field into one string per
 * item, topmost first, so two scenes compare with a single QCOMPARE. The tests cover round trips,
 * the exact stored columns, loading rows written by hand, keeping image files and ids inside the
 * project, creating folders, replacing items on load, and checking that a failed load or save
 * leaves the graph, the scene and the database as they were.
 */
#include "canvasfixtures.h"
#include "common/fifoguard.h"
#include "common/graphcompare.h"
#include "common/projectstorefixture.h"
#include "common/testfiles.h"
#include "common/testregistry.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "canvas/nodeitem.h"
#include "canvas/sceneprojectstore.h"
#include "model/projectpaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

namespace {

// Uses 17 significant digits so a double that drifts during save and load shows up. For example,
// 55.5 prints as "55.5" and 0.1 prints as "0.10000000000000001".
QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// Gives "#aarrggbb" for a valid colour, so QColor(255, 0, 0, 128) becomes "#80ff0000". An invalid
// colour gets a marker that no real colour can produce.
QString colorText(const QColor &c)
{
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("<invalid>");
}

QString rectText(const QRectF &r)
{
    // Writes "x,y wxh", so QRectF(10, 20, 300, 150) becomes "10,20 300x150".
    return QStringLiteral("%1,%2 %3x%4").arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()));
}

QString pointText(const QPointF &p)
{
    // Writes "(x, y)", for example "(-40, 55.5)".
    return QStringLiteral("(%1, %2)").arg(num(p.x()), num(p.y()));
}

// The items of a kind, topmost first. Asked by area: the scene's items() without an area
// keeps the order of insertion when the scene has no index.
template<typename T>
QList<T *> itemsOf(QGraphicsScene &scene)
{
    QList<T *> found;
    // Pads the bounding rect by one unit on every side so items lying on its edge still intersect
    // it. DescendingOrder then lists the items by stacking order, which is what the equal-z checks
    // rely on.
    const QList<QGraphicsItem *> all = scene.items(scene.itemsBoundingRect().adjusted(-1, -1, 1, 1),
                                                   Qt::IntersectsItemBoundingRect, Qt::DescendingOrder);
    for (QGraphicsItem *item : all) {
        // Items of other types are skipped, including children that belong to other items.
        if (auto *t = qgraphicsitem_cast<T *>(item))
            found.append(t);
    }
    return found;
}

// Every stored field of the shapes, topmost first.
QStringList describeShapes(QGraphicsScene &scene)
{
    QStringList lines;
    // Each shape becomes one line of fields joined by " | ". Because the list order follows the
    // stacking order, comparing two lists also compares the stacking.
    for (const GroupShapeItem *s : itemsOf<GroupShapeItem>(scene)) {
        lines << QStringList{s->id(), s->kind() == GroupShapeItem::Ellipse ? "ellipse" : "rect",
                             rectText(s->rect()), pointText(s->pos()), num(s->zValue()),
                             num(s->rotation()), s->label(), s->descriptionHtml(),
                             colorText(s->fillColor()), colorText(s->penColor()), num(s->penWidth()),
                             s->isLocked() ? "locked" : "free"}
                     .join(" | ");
    }
    return lines;
}

// Every stored field of the images but their path, topmost first.
QStringList describeMaps(QGraphicsScene &scene)
{
    QStringList lines;
    // The image path is left out because a save copies the file into the project and the path
    // changes. The pixmap size stands in for the picture, and a missing picture gives "0x0".
    for (const MapItem *m : itemsOf<MapItem>(scene)) {
        lines << QStringList{m->id(), m->label(), m->description(), pointText(m->pos()),
                             num(m->rotation()), num(m->zValue()), rectText(m->rect()),
                             m->anchored() ? "anchored" : "movable",
                             m->gridVisible() ? "grid" : "no grid", QString::number(m->gridStep()),
                             num(m->gridLineWidth()), colorText(m->gridColor()),
                             m->anonymize() ? "anonymised" : "shown",
                             QStringLiteral("%1x%2").arg(m->pixmap().width()).arg(m->pixmap().height())}
                     .join(" | ");
    }
    return lines;
}

bool writePng(const QString &path, int w, int h, const QColor &color)
{
    // Makes the parent folders first, because the callers write into subfolders that do not exist
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    // Returns the result of save() so callers can wrap the call in QVERIFY.
    return image.save(path, "PNG");
}

GroupShapeItem *addShape(GraphScene &scene, GroupShapeItem::Kind kind, const QRectF &rect,
                         const QPointF &pos, double z)
{
    // The item is added to the scene before its position and z are set, and from then on the scene
    // owns it.
    auto *s = new GroupShapeItem(kind, rect);
    scene.addItem(s);
    s->setPos(pos);
    s->setZValue(z);
    return s;
}

// Each value selects one way of making saveAll() fail in failedSaveKeepsThePreviousProject. The
// test then checks that the earlier save is still there.
enum class SaveFailure { ProjectFolderBlocked, MapsFolderIsLink, ImageFolderIsLink, MapsInsertRefused, StoppedAfterGraph };
// Selects the table that failedLoadChangesNothing replaces with an unreadable single-column table.
enum class LoadFailure { GraphTable, ShapesTable, MapsTable };

} // namespace

// These declarations let the enums be used as QTest data columns and read with QFETCH.
Q_DECLARE_METATYPE(SaveFailure)
Q_DECLARE_METATYPE(LoadFailure)

// The project's background images and drawn shapes next to the graph.
class TestSceneProjectStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    // The project folder. Its non-ASCII name is used in every test.
    QString project_;
    // The project database file inside project_. openStore() opens this file.
    QString dbPath_;
    // A sibling of the project folder that holds the source images, so the tests can see whether a
    // save copies an image into the project or writes anywhere else.
    QString outside_;

    // Each call opens a new store on the same file, so a test may save with one store and load
    // with another.
    std::unique_ptr<SceneProjectStore> openStore() { return openProjectStore<SceneProjectStore>(dbPath_); }

    // From the expectations below, each row comes back as its fields joined by "|", with SQL NULL
    // written as "NULL".
    QStringList rows(SqlProjectStore &store, const QString &sql) { return queryRows(store.database(), sql); }

    bool exec(SqlProjectStore &store, const QString &sql) { return execSql(store.database(), sql); }

    static Graph smallGraph()
    {
        Graph g;
        // The linked pair gives nodes "A" and "B" and relation "e". The attribute on A and the
        // colour on e add fields that a round trip must keep.
        addLinkedPair(g);
        g.nodes[QStringLiteral("A")].attrs = {Attribute{QStringLiteral("a1"), QStringLiteral("ip"),
                                                         QStringLiteral("10.0.0.1")}};
        g.edges[QStringLiteral("e")].color = QColor(QStringLiteral("#336699"));
        return g;
    }

    // A tab's scene: the graph's node and relation items, then the shapes and images below.
    void fillTabScene(GraphScene &scene, Graph &tabGraph)
    {
        // The scene keeps a pointer to tabGraph, so the graph must outlive the scene's use of it.
        // rebuildItems() creates the node and relation items before populate() adds the shapes and
        // images.
        scene.setGraph(&tabGraph);
        scene.rebuildItems();
        populate(scene);
    }

    // Two shapes of equal z that overlap (their order matters), and two images from outside
    // the project with every setting changed on the first.
    void populate(GraphScene &scene)
    {
        // The zone and the ring share z 3 and overlap. The ring is added later, so it is listed
        // above the zone.
        GroupShapeItem *zone = addShape(scene, GroupShapeItem::Rectangle, QRectF(10, 20, 300, 150),
                                        QPointF(-40, 55.5), 3);
        zone->setId(QStringLiteral("shape-zone"));
        zone->setRotation(12.5);
        zone->setLabel(QStringLiteral("Zone « C2 »"));
        zone->setDescriptionHtml(QStringLiteral("<b>Serveurs</b> compromis"));
        zone->setFillColor(QColor(255, 0, 0, 128));
        zone->setPenColor(QColor(0, 0, 255, 200));
        zone->setPenWidth(3.25);
        zone->setLocked(true);

        GroupShapeItem *ring = addShape(scene, GroupShapeItem::Ellipse, QRectF(0, 0, 80, 60),
                                        QPointF(100, 100), 3);
        ring->setId(QStringLiteral("shape-ring"));
        ring->setRotation(-30);
        ring->setFillColor(QColor(0, 255, 0, 40));
        ring->setPenColor(QColor(17, 34, 51));
        ring->setPenWidth(1.5);

        // The two source images sit in different folders outside the project, so a copy into
        // maps/<id>/ can be told apart from the source.
        QVERIFY(writePng(outside_ + "/pics/plan.png", 40, 30, Qt::blue));
        QVERIFY(writePng(outside_ + "/other/street.png", 20, 10, Qt::red));
        // Returns null on failure. The plan has every setting changed, while the street keeps its
        // defaults.
        MapItem *plan = scene.addBackgroundImage(outside_ + "/pics/plan.png", QPointF(-500, -400));
        QVERIFY(plan);
        plan->setLabel(QStringLiteral("Plan de l'étage"));
        plan->setDescription(QStringLiteral("Relevé du 3 mai"));
        plan->setRotation(15);
        // A z of -9000 puts the plan below the other items.
        plan->setZValue(-9000);
        plan->setSize(QSizeF(400, 300));
        plan->setAnchored(true);
        plan->setGridVisible(true);
        plan->setGridStep(25);
        plan->setGridLineWidth(2.5);
        plan->setGridColor(QColor(10, 20, 30, 90));
        plan->setAnonymize(true);
        QVERIFY(scene.addBackgroundImage(outside_ + "/other/street.png", QPointF(7, 8)));
    }

private slots:
    void init()
    {
        // The previous tree was removed in cleanup(), so each test starts with empty folders.
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        project_ = tmp_->filePath(QStringLiteral("Enquête"));
        outside_ = tmp_->filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(project_));
        QVERIFY(QDir().mkpath(outside_));
        dbPath_ = project_ + QStringLiteral("/Enquête.kalvio.db");
    }

    // Deletes the whole temporary tree, including the project, the database and any links a test
    // made.
    void cleanup() { tmp_.reset(); }

    void roundTripKeepsEverything()
    {
        const Graph graph = smallGraph();
        GraphScene scene;
        populate(scene);
        // A failing QVERIFY inside populate() only returns from populate(), so this check is what
        // ends the test.
        if (QTest::currentTestFailed())
            return;
        const QStringList shapes = describeShapes(scene);
        const QStringList maps = describeMaps(scene);
        QCOMPARE(shapes.size(), 2);
        QCOMPARE(maps.size(), 2);
        QString error;
        // The store from openStore() is a temporary that is destroyed at the end of the statement,
        // before the load opens a new one.
        QVERIFY2(openStore()->saveAll(graph, &scene, project_, &error), qPrintable(error));

        Graph loaded;
        GraphScene fresh;
        QVERIFY2(openStore()->loadAll(loaded, &fresh, project_, &error), qPrintable(error));
        // graphDifference() returns an empty string when the two graphs match. Otherwise its text
        // becomes the failure message.
        const QString difference = kalviotest::graphDifference(graph, loaded);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(describeShapes(fresh), shapes); // stacking order of the equal-z shapes included
        QCOMPARE(describeMaps(fresh), maps);
        // The images now come from their copies inside the project; no node item is built.
        for (const MapItem *m : itemsOf<MapItem>(fresh)) {
            const QString folder = project_ + "/maps/" + m->id();
            QCOMPARE(QFileInfo(m->imagePath()).absolutePath(), folder);
            QVERIFY(isInsideDir(m->imagePath(), folder));
        }
        // loadAll() fills the graph but builds no node or relation items in the scene; it only
        // builds shapes and images.
        QVERIFY(itemsOf<NodeItem>(fresh).isEmpty());
        QVERIFY(itemsOf<EdgeItem>(fresh).isEmpty());

        // Saving the reloaded project stores the same rows and copies nothing new.
        const QStringList files = filesBelow(project_ + "/maps");
        auto store = openStore();
        const QStringList storedMaps = rows(*store, "SELECT file,uuid FROM maps ORDER BY uuid");
        QVERIFY2(store->saveAll(loaded, &fresh, project_, &error), qPrintable(error));
        QCOMPARE(rows(*store, "SELECT file,uuid FROM maps ORDER BY uuid"), storedMaps);
        QCOMPARE(filesBelow(project_ + "/maps"), files);
        QCOMPARE(files.size(), 2);
    }

    void storedForm()
    {
        GraphScene scene;
        populate(scene);
        if (QTest::currentTestFailed())
            return;
        // An id made only of spaces checks that the store replaces a blank id. Its z of 1 puts it
        // below the other shapes.
        auto *blank = addShape(scene, GroupShapeItem::Rectangle, QRectF(0, 0, 10, 10), QPointF(), 1);
        blank->setId(QStringLiteral("  "));
        // The QCOMPARE confirms that the first image found is the plan, before its id is used in
        // the queries.
        const MapItem *plan = itemsOf<MapItem>(scene).constFirst();
        QCOMPARE(plan->label(), QStringLiteral("Plan de l'étage"));

        QString error;
        auto store = openStore();
        QVERIFY2(store->saveAll(smallGraph(), &scene, project_, &error), qPrintable(error));
        // Topmost first; colours "#aarrggbb" in lower case.
        QCOMPARE(rows(*store, "SELECT uuid,kind,x,y,w,h,px,py,z,rotation,label,desc_html,fill,"
                              "pen_color,pen_width,locked FROM shapes WHERE uuid LIKE 'shape-%' ORDER BY id"),
                 QStringList({"shape-ring|ellipse|0|0|80|60|100|100|3|-30|NULL|NULL|#2800ff00|#ff112233|1.5|0",
                              "shape-zone|rect|10|20|300|150|-40|55.5|3|12.5|Zone « C2 »|"
                              "<b>Serveurs</b> compromis|#80ff0000|#c80000ff|3.25|1"}));
        // The file column holds the path relative to the project. The grid colour (10, 20, 30, 90)
        // becomes "#5a0a141e", because 90 = 0x5a, 10 = 0x0a, 20 = 0x14 and 30 = 0x1e.
        QCOMPARE(rows(*store, "SELECT file,label,description,x,y,rotation,z,w,h,anchored,show_grid,"
                              "grid_step,grid_width,grid_color,anonymize FROM maps WHERE uuid='"
                              + plan->id() + "'"),
                 QStringList({"maps/" + plan->id() + "/plan.png|Plan de l'étage|Relevé du 3 mai|"
                              "-500|-400|15|-9000|400|300|1|1|25|2.5|#5a0a141e|1"}));
        // The copy inside the project holds the same bytes as its source.
        QCOMPARE(readTestFile(project_ + "/maps/" + plan->id() + "/plan.png"),
                 readTestFile(outside_ + "/pics/plan.png"));

        // A blank shape id is replaced in the item too, and kept by the next save.
        const QString given = blank->id();
        // The save wrote a new non-blank id back into the item. The second save must keep that id
        // and must not add a second row with it.
        QVERIFY(!given.trimmed().isEmpty());
        QCOMPARE(rows(*store, "SELECT COUNT(*) FROM shapes WHERE uuid='" + given + "'"), QStringList{"1"});
        QVERIFY2(store->saveAll(smallGraph(), &scene, project_, &error), qPrintable(error));
        QCOMPARE(blank->id(), given);
        QCOMPARE(rows(*store, "SELECT COUNT(*) FROM shapes WHERE uuid='" + given + "'"), QStringList{"1"});
    }

    void storedRowsLoad()
    {
        auto store = openStore();
        // The hand-written values probe the reader. "ELLIPSE" in upper case comes back as an
        // ellipse, the unknown kind "blob" as a rectangle, a NULL fill as an invalid colour, the
        // named colour "red" as #ffff0000, and a pen width of 0.1 as 0.5.
        QVERIFY(exec(*store, "INSERT INTO shapes(uuid,kind,x,y,w,h,px,py,z,rotation,fill,pen_color,"
                             "pen_width,locked) VALUES('s1','ELLIPSE',0,0,10,10,0,0,1,0,NULL,'#ff000000',0.1,0),"
                             "('s2','blob',0,0,10,10,0,0,2,0,'#10203040','red',2,0)"));
        // Neither file exists, m2 has an empty uuid, and the grid colours are NULL.
        QVERIFY(exec(*store, "INSERT INTO maps(file,uuid,grid_color,w,h,grid_step) "
                             "VALUES('maps/m1/gone.png','m1',NULL,100,80,16),"
                             "('maps/m2/gone.png','',NULL,100,80,16)"));
        Graph graph;
        GraphScene scene;
        QString error;
        QVERIFY2(store->loadAll(graph, &scene, project_, &error), qPrintable(error));
        QCOMPARE(describeShapes(scene),
                 QStringList({"s2 | rect | 0,0 10x10 | (0, 0) | 2 | 0 |  |  | #10203040 | #ffff0000 | 2 | free",
                              "s1 | ellipse | 0,0 10x10 | (0, 0) | 1 | 0 |  |  | <invalid> | #ff000000 | 0.5 | free"}));
        const QList<MapItem *> maps = itemsOf<MapItem>(scene);
        QCOMPARE(maps.size(), 2);
        QStringList ids;
        for (const MapItem *m : maps) {
            ids << m->id();
            // A missing file still gives an item, without picture; a NULL grid colour keeps
            // the default one.
            QVERIFY(m->pixmap().isNull());
            // A NULL grid colour leaves the item's default of black with alpha 40.
            QCOMPARE(m->gridColor(), QColor(0, 0, 0, 40));
            QCOMPARE(m->rect().size(), QSizeF(100, 80));
            QVERIFY(m->imagePath().startsWith(project_ + "/maps/"));
        }
        QVERIFY(ids.contains(QStringLiteral("m1")));
        ids.removeAll(QStringLiteral("m1"));
        // Once "m1" is removed, the only id left is the item built from the row with an empty
        // uuid.
        QVERIFY(!ids.constFirst().isEmpty()); // a stored empty id keeps the constructor's one

        // The shapes and images alone, added to a scene: the same items.
        GraphScene alone;
        // loadShapes() and loadMaps() each add only their own kind of item. Called with a null
        // scene, both return true.
        QVERIFY(store->loadShapes(&alone, &error));
        QCOMPARE(describeShapes(alone), describeShapes(scene));
        QVERIFY(itemsOf<MapItem>(alone).isEmpty());
        QVERIFY(store->loadMaps(&alone, project_, &error));
        QCOMPARE(itemsOf<MapItem>(alone).size(), 2);
        QVERIFY(store->loadMaps(nullptr, project_, &error) && store->loadShapes(nullptr, &error));
    }

    // An image's file is read only when it is a regular file inside the project folder,
    // whether its row names it by path or by file URL; anything else (outside, a FIFO) leaves
    // the image without its picture, is said, and the next save drops the path.
    void imageFilesReadOnlyInsideTheProject_data()
    {
        // In the file column, "@" stands for the project folder and "#" for the outside folder;
        // the test replaces them before inserting the row. "/dev/zero" is a device, and "tube"
        // becomes a FIFO inside the project.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("read");
        QTest::newRow("path inside") << "maps/m1/plan.png" << true;
        QTest::newRow("file URL inside") << "file://@/maps/m1/plan.png" << true;
        QTest::newRow("file URL outside") << "file://#/secret.png" << false;
        QTest::newRow("device") << "file:///dev/zero" << false;
        QTest::newRow("FIFO") << "maps/m1/tube" << false;
    }
    void imageFilesReadOnlyInsideTheProject()
    {
#ifndef Q_OS_UNIX
        // FifoGuard makes its FIFO only on Unix, so every row is skipped on other systems.
        QSKIP("FIFOs are made the Unix way");
#endif
        QFETCH(QString, file);
        QFETCH(bool, read);
        file.replace('@', project_).replace('#', outside_);
        QVERIFY(writePng(project_ + "/maps/m1/plan.png", 12, 6, Qt::green));
        QVERIFY(writePng(outside_ + "/secret.png", 12, 6, Qt::red));
        // The FIFO is created at the given path. readers() reports how many times it was opened
        // for reading.
        FifoGuard fifo(project_ + "/maps/m1/tube");
        QVERIFY(fifo.isValid());
        auto store = openStore();
        // A grid step beyond the integers is read as SQLite reads it.
        QVERIFY(exec(*store, QStringLiteral("INSERT INTO maps(file,uuid,label,w,h,grid_step) "
                                            "VALUES('%1','m1','Plan',12,6,1e300)").arg(file)));
        Graph graph;
        GraphScene scene;
        QString error;
        QVERIFY2(store->loadAll(graph, &scene, project_, &error), qPrintable(error));
        const QList<MapItem *> maps = itemsOf<MapItem>(scene);
        QCOMPARE(maps.size(), 1);
        QCOMPARE(maps.constFirst()->gridStep(), std::numeric_limits<int>::max());
        QCOMPARE(maps.constFirst()->pixmap().isNull(), !read);
        // Each image whose file is refused adds exactly one message to refusedPaths().
        QCOMPARE(store->refusedPaths().size(), read ? 0 : 1);
        if (read) {
            QCOMPARE(maps.constFirst()->imagePath(), project_ + "/maps/m1/plan.png");
            QCOMPARE(maps.constFirst()->pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
        } else {
            // The message names the image by its label "Plan". The item keeps no path, so the next
            // save writes NULL into file.
            QVERIFY(store->refusedPaths().constFirst().startsWith(QStringLiteral("Image de fond « Plan » : ")));
            QVERIFY(maps.constFirst()->imagePath().isEmpty());
        }
        QVERIFY2(store->saveAll(graph, &scene, project_, &error), qPrintable(error));
        QCOMPARE(rows(*store, "SELECT quote(file) FROM maps"),
                 QStringList{read ? QStringLiteral("'maps/m1/plan.png'") : QStringLiteral("NULL")});
        // The FIFO was never opened for reading, so the load neither read from it nor blocked on
        // it.
        QCOMPARE(fifo.readers(), 0);
    }

    void unsafeImageIdsStayInsideMaps_data()
    {
        // Each id, used directly as a folder name, would climb out of maps, nest folders, point to
        // an absolute place, use Windows separators or a device name, or be blank.
        QTest::addColumn<QString>("id");
        QTest::newRow("parent climb") << "../../escape";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("sibling folder") << "../maps2";
        QTest::newRow("nested") << "a/b/c";
        QTest::newRow("absolute") << (QDir::tempPath() + "/kalvio-escape");
        QTest::newRow("backslashes") << "C:\\Windows\\x";
        QTest::newRow("device name") << "CON";
        QTest::newRow("blank") << "   ";
    }

    void unsafeImageIdsStayInsideMaps()
    {
        QFETCH(QString, id);
        QVERIFY(writePng(outside_ + "/plan.png", 8, 8, Qt::green));
        GraphScene scene;
        MapItem *item = scene.addBackgroundImage(outside_ + "/plan.png", QPointF());
        QVERIFY(item);
        item->setId(id);

        QString error;
        auto store = openStore();
        QVERIFY2(store->saveAll(Graph(), &scene, project_, &error), qPrintable(error));
        const QStringList stored = rows(*store, "SELECT file,uuid FROM maps");
        QCOMPARE(stored.size(), 1);
        // Splits the row at its first "|" into the file and the uuid.
        const QString file = stored.constFirst().section('|', 0, 0);
        const QString rowId = stored.constFirst().section('|', 1);
        // A blank id is replaced by a generated one before it is stored.
        QCOMPARE(rowId.trimmed().isEmpty(), false);
        // The folder name comes from nodeFolderName(rowId) rather than from the raw id, so every
        // case lands in a single folder directly under maps.
        QCOMPARE(file, "maps/" + nodeFolderName(rowId) + "/plan.png");
        QVERIFY(isInsideDir(resolveProjectPath(file, project_), project_ + "/maps"));
        // Nothing was written anywhere else.
        QCOMPARE(filesBelow(tmp_->path()).filter(QRegularExpression("^(?!Enquête/)")),
                 QStringList{"outside/plan.png"});
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/kalvio-escape"));

        Graph graph;
        GraphScene fresh;
        QVERIFY2(store->loadAll(graph, &fresh, project_, &error), qPrintable(error));
        const QList<MapItem *> maps = itemsOf<MapItem>(fresh);
        QCOMPARE(maps.size(), 1);
        // The loaded item keeps the original id, even an odd one, unless that id was blank; in
        // that case it gets the generated id stored in the row.
        QCOMPARE(maps.constFirst()->id(), id.trimmed().isEmpty() ? rowId : id);
        QVERIFY(!maps.constFirst()->pixmap().isNull());
    }

    // Every image row has its folder in "maps", whether a file was copied into it or not (a
    // built-in picture, a file gone, no file); a folder that cannot be made fails the save.
    void everyImageHasItsFolder()
    {
        GraphScene scene;
        // Builds a bare MapItem with the given id and path and adds it to the scene without
        // loading any picture.
        auto add = [&scene](const QString &id, const QString &path) {
            auto *item = new MapItem;
            item->setId(id);
            item->setImagePath(path);
            scene.addItem(item);
        };
        // A Qt resource path, which stands for a built-in picture that is not copied into the
        // project.
        add(QStringLiteral("intégrée"), QStringLiteral(":/icons/ip.png"));
        add(QStringLiteral("disparue"), outside_ + "/gone.png");
        add(QStringLiteral("sans fichier"), QString());
        add(QStringLiteral("  "), QString());

        QString error;
        auto store = openStore();
        QVERIFY2(store->saveAll(Graph(), &scene, project_, &error), qPrintable(error));
        const QStringList ids = rows(*store, "SELECT uuid FROM maps");
        QCOMPARE(ids.size(), 4);
        for (const QString &id : std::as_const(ids))
            QVERIFY2(QFileInfo(project_ + "/maps/" + id).isDir(), qPrintable(id));
        // None of the four images had a readable file on disk, so the maps folders stay empty.
        QVERIFY(filesBelow(project_ + "/maps").isEmpty());

        // Saved again after the folders were removed by hand: made again.
        QVERIFY(QDir(project_ + "/maps").removeRecursively());
        QVERIFY2(store->saveAll(Graph(), &scene, project_, &error), qPrintable(error));
        QVERIFY(QFileInfo(project_ + "/maps/disparue").isDir());

        add(QStringLiteral("bloquée"), QString());
        // A plain file with the folder's name makes it impossible to create that folder.
        QVERIFY(writeTestFile(project_ + "/maps/bloquée", "x"));
        error.clear();
        QVERIFY(!store->saveAll(Graph(), &scene, project_, &error));
        QCOMPARE(error, QStringLiteral("Impossible de créer: %1").arg(project_ + "/maps/bloquée"));
        // The failed save leaves the four rows from the previous save.
        QCOMPARE(rows(*store, "SELECT COUNT(*) FROM maps"), QStringList{"4"});
    }

    void loadReplacesEveryItem()
    {
        // The database: another graph with one shape, no image.
        {
            Graph saved;
            addNode(saved, makeNode(QStringLiteral("X")));
            GraphScene scene;
            addShape(scene, GroupShapeItem::Ellipse, QRectF(0, 0, 5, 5), QPointF(), 0)->setId("kept");
            QString error;
            QVERIFY2(openStore()->saveAll(saved, &scene, project_, &error), qPrintable(error));
        }
        // A tab's scene full of items, loaded straight into its own graph.
        Graph tabGraph = smallGraph();
        GraphScene scene;
        fillTabScene(scene, tabGraph);
        if (QTest::currentTestFailed())
            return;
        // QPointer becomes null when its object is deleted, which shows whether the load removed
        // each old item. Child items are skipped because they go with their parents.
        QList<QPointer<QGraphicsObject>> old;
        for (QGraphicsItem *item : scene.items()) {
            if (auto *object = item->toGraphicsObject(); object && !item->parentItem())
                old << QPointer<QGraphicsObject>(object);
        }
        QCOMPARE(old.size(), 7); // two nodes, one relation, two shapes, two images

        QString error;
        // The load happens in the same scene and graph as the tab. Every old item must be deleted,
        // and the graph must be replaced by the stored one.
        QVERIFY2(openStore()->loadAll(tabGraph, &scene, project_, &error), qPrintable(error));
        for (const auto &item : std::as_const(old))
            QVERIFY(item.isNull());
        QVERIFY(scene.nodeIds().isEmpty());
        QVERIFY(!scene.nodeItem(QStringLiteral("A")));
        QVERIFY(!scene.edgeItem(QStringLiteral("e")));
        QVERIFY(scene.edgeItems().isEmpty());
        QCOMPARE(describeShapes(scene).size(), 1);
        QCOMPARE(itemsOf<GroupShapeItem>(scene).constFirst()->id(), QStringLiteral("kept"));
        QVERIFY(itemsOf<MapItem>(scene).isEmpty());
        QCOMPARE(tabGraph.nodes.keys(), QStringList{"X"});

        // The caller's rebuild meets no stale entry.
        scene.rebuildItems();
        QCOMPARE(itemsOf<NodeItem>(scene).size(), 1);
        QVERIFY(scene.nodeItem(QStringLiteral("X")));
    }

    void failedLoadChangesNothing_data()
    {
        QTest::addColumn<LoadFailure>("failure");
        QTest::addColumn<QString>("expected");
        // The expected text is matched only as a prefix of the error.
        QTest::newRow("graph") << LoadFailure::GraphTable << "no such column";
        QTest::newRow("shapes") << LoadFailure::ShapesTable
                                << "La table « shapes » du projet n’a pas la forme que Kalvio lit: il lui manque";
        QTest::newRow("maps") << LoadFailure::MapsTable
                              << "La table « maps » du projet n’a pas la forme que Kalvio lit: il lui manque";
    }

    void failedLoadChangesNothing()
    {
        QFETCH(LoadFailure, failure);
        QFETCH(QString, expected);
        {
            GraphScene scene;
            addShape(scene, GroupShapeItem::Rectangle, QRectF(0, 0, 5, 5), QPointF(), 0);
            Graph saved;
            addNode(saved, makeNode(QStringLiteral("X")));
            QString error;
            auto store = openStore();
            QVERIFY2(store->saveAll(saved, &scene, project_, &error), qPrintable(error));
            // node_medias is one of the tables read while loading the graph, so breaking it makes
            // the graph step fail.
            const char *table = failure == LoadFailure::GraphTable ? "node_medias"
                : failure == LoadFailure::ShapesTable              ? "shapes"
                                                                   : "maps";
            // A table that cannot be read (a table that is missing holds nothing).
            QVERIFY(exec(*store, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table))));
            // The new table has a single column "x", so it exists but lacks every column the
            // reader expects.
            QVERIFY(exec(*store, QStringLiteral("CREATE TABLE %1(x)").arg(QLatin1String(table))));
        }
        Graph tabGraph = smallGraph();
        GraphScene scene;
        fillTabScene(scene, tabGraph);
        if (QTest::currentTestFailed())
            return;
        const QStringList shapes = describeShapes(scene);
        const QStringList maps = describeMaps(scene);

        // Removing "B" makes fresh differ from what was saved, so any partial load into it would
        // show.
        Graph fresh = smallGraph();
        fresh.nodes.remove(QStringLiteral("B"));
        QString error;
        SceneProjectStore store(dbPath_);
        // open() would create the missing table again.
        QVERIFY(store.database().open());
        // After the failure, the graph, the shapes, the images and the node and relation items
        // must all be unchanged.
        QVERIFY(!store.loadAll(fresh, &scene, project_, &error));
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QCOMPARE(fresh.nodes.keys(), QStringList{"A"});
        QCOMPARE(describeShapes(scene), shapes);
        QCOMPARE(describeMaps(scene), maps);
        QVERIFY(scene.nodeItem(QStringLiteral("A")));
        QVERIFY(scene.edgeItem(QStringLiteral("e")));
        QCOMPARE(itemsOf<NodeItem>(scene).size(), 2);
    }

    // The graph, the images and the shapes are one transaction: a failure in the images keeps
    // the whole previous project.
    void failedSaveKeepsThePreviousProject_data()
    {
        QTest::addColumn<SaveFailure>("failure");
        QTest::addColumn<QString>("expected");
        QTest::newRow("project folder blocked")
            << SaveFailure::ProjectFolderBlocked << "Impossible de créer le dossier principal: ";
        QTest::newRow("maps links outside") << SaveFailure::MapsFolderIsLink << "Destination hors du dossier du projet: ";
        QTest::newRow("image folder links outside")
            << SaveFailure::ImageFolderIsLink << "Destination hors du dossier du projet: ";
        QTest::newRow("insert refused") << SaveFailure::MapsInsertRefused
                                        << "Une règle de la table « maps » du projet (CHECK uuid IS NULL) refuse";
        QTest::newRow("stopped between graph and shapes") << SaveFailure::StoppedAfterGraph << "Enregistrement interrompu.";
    }

    void failedSaveKeepsThePreviousProject()
    {
        QFETCH(SaveFailure, failure);
        QFETCH(QString, expected);
        // One store is used for both saves, so the step hook and the added column apply to the
        // save that must fail.
        auto store = openStore();
        QString error;
        {
            // The first save writes node "X", the shape "first" and no image. This is the project
            // that must survive.
            GraphScene first;
            addShape(first, GroupShapeItem::Rectangle, QRectF(0, 0, 5, 5), QPointF(), 0)->setId("first");
            Graph saved;
            addNode(saved, makeNode(QStringLiteral("X")));
            QVERIFY2(store->saveAll(saved, &first, project_, &error), qPrintable(error));
        }
        GraphScene scene;
        populate(scene);
        if (QTest::currentTestFailed())
            return;
        // An empty folder outside the project that the links point to. It must still be empty
        // after the failed save.
        const QString elsewhere = tmp_->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QString projectDir = project_;
        switch (failure) {
        case SaveFailure::ProjectFolderBlocked:
            // A plain file named "blocker" makes the project folder below it impossible to create.
            QVERIFY(writeTestFile(tmp_->filePath("blocker"), "x"));
            projectDir = tmp_->filePath("blocker/project");
            break;
        case SaveFailure::MapsFolderIsLink:
            QVERIFY(QDir(project_ + "/maps").removeRecursively());
            QVERIFY(QFile::link(elsewhere, project_ + "/maps"));
            break;
        case SaveFailure::ImageFolderIsLink:
            for (const MapItem *m : itemsOf<MapItem>(scene))
                QVERIFY(QFile::link(elsewhere, project_ + "/maps/" + m->id()));
            break;
        case SaveFailure::MapsInsertRefused:
            // A constraint of the table: the rows Kalvio writes stay data.
            QVERIFY(exec(*store, "ALTER TABLE maps ADD COLUMN guard INTEGER CHECK(uuid IS NULL)"));
            break;
        case SaveFailure::StoppedAfterGraph:
            // The hook returns false for the Graph step, which stops the save once the graph is
            // written and before the shapes.
            store->setStepHook([](SqlProjectStore::SaveStep step) { return step != SqlProjectStore::SaveStep::Graph; });
            break;
        }

        error.clear();
        // The expected message prefix tells which of the five cases made the save fail.
        QVERIFY(!store->saveAll(smallGraph(), &scene, projectDir, &error));
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // Each table still holds only what the first save wrote, so the graph rows written before
        // the failure were rolled back.
        QCOMPARE(rows(*store, "SELECT uuid FROM shapes"), QStringList{"first"});
        QVERIFY(rows(*store, "SELECT uuid FROM maps").isEmpty());
        QCOMPARE(rows(*store, "SELECT id FROM nodes ORDER BY id"), QStringList{"X"});
    }
};

KALVIO_TEST(TestSceneProjectStore)
#include "tst_sceneprojectstore.moc"
