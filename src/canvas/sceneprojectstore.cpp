/*
 * Stores a project's shapes and background images in the tables shapes and maps, next to the
 * graph, and restores them into a graph scene. Saving runs inside the graph's save: both tables
 * are emptied, then refilled from the scene's top-level items, topmost first, and each image is
 * stored through a folder of its own under the project's maps folder. Loading reads every row into
 * ShapeRow and MapRow values before the scene is touched, then adds the items bottom first.
 * sceneDigest hashes the saved fields of the same items, so that a changed set of images and
 * shapes can be told from an unchanged one.
 */
#include "sceneprojectstore.h"

#include "graphscene.h"
#include "groupshapeitem.h"
#include "mapitem.h"
#include "model/projectfiles.h"
#include "model/projectpaths.h"
#include "model/recordids.h"
#include "model/regularfile.h"
#include "model/storedpathcheck.h"
#include "model/sqlvalues.h"
#include "model/storeerrors.h"
#include "model/storerows.h"
#include "model/storetable.h"
#include "stackingorder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>


namespace {

const StoreTable &shapesTable()
{
    // This statement fixes the column positions: saveShapes binds and readShapes reads by the same
    // positions, from 0, the uuid, to 15, the locked flag.
    static const StoreTable table("INSERT INTO shapes(uuid, kind, x, y, w, h, px, py, z, rotation, label, desc_html, "
                                  "fill, pen_color, pen_width, locked) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?)");
    return table;
}

const StoreTable &mapsTable()
{
    // As for shapes: from 0, the file, to 15, the anonymize flag, bound by position in saveMaps
    // and read by position in readMaps.
    static const StoreTable table("INSERT INTO maps(file,uuid,label,description,x,y,rotation,z,w,h,anchored,"
                                  "show_grid,grid_step,grid_width,grid_color,anonymize) "
                                  "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return table;
}

QString mapLine(const QString &label, const QString &id, const QString &path)
{
    // The line shown for an image: its label, or its id when the label is empty, and its path with
    // the platform's separators.
    return SceneProjectStore::tr("Image de fond « %1 » : %2")
        .arg(label.isEmpty() ? id : label, QDir::toNativeSeparators(path));
}

// One stored shape or image, read completely before the scene is touched.
struct ShapeRow
{
    QString id;
    GroupShapeItem::Kind kind = GroupShapeItem::Rectangle;
    QRectF rect;
    QPointF pos;
    double z = 0;
    double rotation = 0;
    QString label;
    QString descriptionHtml;
    QColor fill;
    QColor penColor;
    double penWidth = 0;
    bool locked = false;
};

struct MapRow
{
    QString path;
    QString id;
    QString label;
    QString description;
    QPointF pos;
    double rotation = 0;
    double z = 0;
    QSizeF size;
    bool anchored = false;
    bool gridVisible = false;
    int gridStep = 0;
    double gridWidth = 0;
    QColor gridColor;
    bool anonymize = false;
};

bool runSelect(QSqlQuery &query, const QByteArray &statement, QString *error)
{
    // Forward only, because the rows are read once and in order.
    query.setForwardOnly(true);
    if (query.exec(QString::fromLatin1(statement)))
        return true;
    setError(error, query.lastError().text());
    return false;
}

// The real columns of shapes and images are read as those of nodes: a text that is no number
// ('nan', 'inf') or a real no drawing can hold (1e999) reads as 0.
bool readShapes(const QSqlDatabase &db, QList<ShapeRow> &rows, QString *error)
{
    QSqlQuery query(db);
    if (!runSelect(query, shapesTable().selectSql("ORDER BY id ASC"), error))
        return false;
    while (query.next()) {
        ShapeRow row;
        row.id = query.value(0).toString();
        // Only "ellipse", in any letter case, gives an ellipse; every other kind text, unknown
        // ones included, reads as a rectangle.
        row.kind = query.value(1).toString().toLower() == QLatin1String("ellipse")
            ? GroupShapeItem::Ellipse
            : GroupShapeItem::Rectangle;
        // Columns 2 to 5 are the rectangle in the item's own coordinates (x, y, width, height);
        // columns 6 and 7 are the item's position.
        row.rect = QRectF(rowDrawableReal(query, 2), rowDrawableReal(query, 3), rowDrawableReal(query, 4),
                          rowDrawableReal(query, 5));
        row.pos = QPointF(rowDrawableReal(query, 6), rowDrawableReal(query, 7));
        row.z = rowDrawableReal(query, 8);
        row.rotation = rowDrawableReal(query, 9);
        row.label = query.value(10).toString();
        row.descriptionHtml = query.value(11).toString();
        row.fill = colorFromText(query.value(12).toString());
        row.penColor = colorFromText(query.value(13).toString());
        row.penWidth = rowDrawableReal(query, 14);
        row.locked = rowFlag(query, 15);
        rows.append(row);
    }
    return true;
}

// Rows naming a picture outside the project folder come without it, each told in `refused`.
bool readMaps(const QSqlDatabase &db, const QString &projectDir, QList<MapRow> &rows, QStringList &refused,
              QString *error)
{
    QSqlQuery query(db);
    if (!runSelect(query, mapsTable().selectSql("ORDER BY id ASC"), error))
        return false;
    const StoredPathCheck paths(projectDir);
    while (query.next()) {
        MapRow row;
        // The stored name is resolved with the project folder first, so that the check sees the
        // path that would be read.
        row.path = resolveProjectPath(query.value(0).toString(), projectDir);
        row.id = query.value(1).toString();
        row.label = query.value(2).toString();
        if (!paths.allows(row.path)) {
            refused.append(mapLine(row.label, row.id, row.path));
            // The row is kept with an empty path, so its image item is still made, without a
            // picture.
            row.path.clear();
        }
        row.description = query.value(3).toString();
        row.pos = QPointF(rowDrawableReal(query, 4), rowDrawableReal(query, 5));
        row.rotation = rowDrawableReal(query, 6);
        row.z = rowDrawableReal(query, 7);
        row.size = QSizeF(rowDrawableReal(query, 8), rowDrawableReal(query, 9));
        row.anchored = rowFlag(query, 10);
        row.gridVisible = rowFlag(query, 11);
        // rowInteger gives 64 bits, and out-of-range values are clamped rather than wrapped:
        // 5000000000 becomes 2147483647, not a negative step.
        row.gridStep = int(std::clamp<qint64>(rowInteger(query, 12), std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()));
        row.gridWidth = rowDrawableReal(query, 13);
        row.gridColor = colorFromText(query.value(14).toString());
        row.anonymize = rowFlag(query, 15);
        rows.append(row);
    }
    return true;
}

// Rows are stored topmost first; adding them bottom first keeps the stacking order of items
// with equal z values (a later sibling is drawn above an earlier one).
void addShapes(GraphScene *scene, const QList<ShapeRow> &rows)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        // Added to the scene before its properties are set, whereas an image item is set up first
        // and added last.
        auto *item = new GroupShapeItem(it->kind, it->rect);
        scene->addItem(item);
        item->setId(it->id);
        item->setPos(it->pos);
        item->setZValue(it->z);
        item->setRotation(it->rotation);
        item->setLabel(it->label);
        item->setDescriptionHtml(it->descriptionHtml);
        item->setFillColor(it->fill);
        item->setPenColor(it->penColor);
        item->setPenWidth(it->penWidth);
        item->setLocked(it->locked);
    }
}

void addMaps(GraphScene *scene, const QList<MapRow> &rows)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        auto *item = new MapItem(nullptr);
        item->setImagePath(it->path);
        // A missing file still gives an item, which paints itself as missing.
        const QImage image = readImageFile(it->path);
        if (!image.isNull())
            item->setPixmap(QPixmap::fromImage(image));
        // An empty stored id leaves the id the item was made with.
        if (!it->id.isEmpty())
            item->setId(it->id);
        item->setLabel(it->label);
        item->setDescription(it->description);
        item->setPos(it->pos);
        item->setRotation(it->rotation);
        item->setZValue(it->z);
        item->restoreSize(it->size);
        item->setAnchored(it->anchored);
        item->setGridVisible(it->gridVisible);
        item->setGridStep(it->gridStep);
        item->setGridLineWidth(it->gridWidth);
        // An invalid colour text keeps the item's own grid colour.
        if (it->gridColor.isValid())
            item->setGridColor(it->gridColor);
        item->setAnonymize(it->anonymize);
        scene->addItem(item);
    }
}

// Deletes every item of the scene: the node and relation items first, newest first (removing
// the oldest of a hundred thousand items first shifts the scene's item lists at each removal),
// then the others topmost first. Children go with their parents.
void deleteAllItems(GraphScene *scene)
{
    scene->deleteGraphItems();
    // Once the graph items are gone, only the other items are top-level here; a child is not in
    // the list and is deleted with its parent.
    const QList<QGraphicsItem *> topLevel = topLevelItemsTopmostFirst(scene);
    for (QGraphicsItem *item : topLevel) {
        scene->removeItem(item);
        delete item;
    }
}

} // namespace

bool SceneProjectStore::saveAll(const Graph &graph, GraphScene *scene, const QString &projectDir,
                                QString *error)
{
    // One transaction: a crash or a failure anywhere leaves the graph, the images and the
    // shapes of the previous save together.
    const bool saved = saveGraphWith(graph, projectDir, error, [&](ProjectFiles &files) {
        // Checked before anything is deleted, so a table whose columns do not match fails the save
        // before either table has been touched.
        if (!checkTableColumns(shapesTable(), error) || !checkTableColumns(mapsTable(), error))
            return false;
        // The tables are emptied even when there is no scene; saveShapes and saveMaps then write
        // nothing, so such a save leaves both tables empty.
        if (!clearSceneTables(error)) {
            qWarning() << "[SQL] clearSceneTables failed";
            return false;
        }
        if (!saveShapes(scene, error)) {
            qWarning() << "[SQL] saveShapes failed";
            return false;
        }
        if (!saveMaps(scene, projectDir, error)) {
            qWarning() << "[SQL] saveMaps failed";
            return false;
        }
        if (scene) {
            // Each image item whose trimmed path the project's files report as missing is noted,
            // in the same line format that a refused path gets on loading.
            for (QGraphicsItem *item : topLevelItemsTopmostFirst(scene)) {
                if (item->type() != MapItem::Type)
                    continue;
                const auto *image = static_cast<const MapItem *>(item);
                if (files.isMissing(image->imagePath().trimmed()))
                    noteMissingFile(mapLine(image->label(), image->id(), image->imagePath().trimmed()));
            }
        }
        return true;
    });
    // A failed BEGIN or COMMIT leaves no text of its own.
    if (!saved && error && error->isEmpty())
        *error = QStringLiteral("saveGraph() a échoué (voir logs).");
    return saved;
}

bool SceneProjectStore::clearSceneTables(QString *error)
{
    QSqlQuery query(database());
    // Stops at the first failing statement, and any later table is left as it was.
    for (const char *statement : {"DELETE FROM shapes", "DELETE FROM maps"}) {
        if (!query.exec(QString::fromLatin1(statement))) {
            setError(error, query.lastError().text());
            return false;
        }
    }
    return true;
}

bool SceneProjectStore::saveShapes(GraphScene *scene, QString *error)
{
    if (!scene)
        return true;
    QSqlQuery insert(database());
    if (!insert.exec(QStringLiteral("DELETE FROM shapes"))
        || !insert.prepare(QString::fromLatin1(shapesTable().insertSql()))) {
        setError(error, insert.lastError().text());
        return false;
    }
    // Written topmost first, the order in which addShapes expects to read the rows.
    const QList<QGraphicsItem *> items = topLevelItemsTopmostFirst(scene);
    for (QGraphicsItem *graphicsItem : items) {
        // Only shape items are written; images and every other top-level item are skipped here.
        auto *item = qgraphicsitem_cast<GroupShapeItem *>(graphicsItem);
        if (!item)
            continue;
        QString id = item->id().trimmed();
        // A blank id is replaced for good: the new id is set on the item too, so the next save
        // writes the same one, unlike an image's.
        if (id.isEmpty()) {
            id = newRecordId();
            item->setId(id);
        }
        const QRectF rect = item->rect();
        insert.bindValue(0, utf16BoundText(id));
        insert.bindValue(1, item->kind() == GroupShapeItem::Ellipse ? QStringLiteral("ellipse")
                                                                    : QStringLiteral("rect"));
        insert.bindValue(2, rect.x());
        insert.bindValue(3, rect.y());
        insert.bindValue(4, rect.width());
        insert.bindValue(5, rect.height());
        insert.bindValue(6, item->pos().x());
        insert.bindValue(7, item->pos().y());
        insert.bindValue(8, item->zValue());
        insert.bindValue(9, item->rotation());
        insert.bindValue(10, utf16BoundText(item->label()));
        insert.bindValue(11, utf16BoundText(item->descriptionHtml()));
        insert.bindValue(12, colorToHexArgb(item->fillColor()));
        insert.bindValue(13, colorToHexArgb(item->penColor()));
        insert.bindValue(14, item->penWidth());
        // Flags are stored as 0 or 1.
        insert.bindValue(15, int(item->isLocked()));
        if (!insert.exec()) {
            qWarning().noquote() << "[SQL][shapes] insert failed for uuid=" << id
                                 << " err=" << insert.lastError().text();
            setError(error, insert.lastError().text());
            return false;
        }
    }
    return true;
}

bool SceneProjectStore::saveMaps(GraphScene *scene, const QString &projectDir, QString *error)
{
    if (!scene)
        return true;
    if (!ensureProjectFolders(projectDir, error))
        return false;
    const QString mapsDir = QDir(projectDir).filePath(QStringLiteral("maps"));
    // A "maps" that leads elsewhere (a link) would make the image folders below land outside.
    if (!isInsideDir(mapsDir, projectDir)) {
        setError(error, tr("Destination hors du dossier du projet: %1").arg(mapsDir));
        return false;
    }
    QSqlQuery insert(database());
    if (!insert.prepare(QString::fromLatin1(mapsTable().insertSql()))) {
        setError(error, insert.lastError().text());
        return false;
    }
    // Receives the name storeProjectFile gives for the image; the row's file column holds it.
    QString stored;
    const QList<QGraphicsItem *> items = topLevelItemsTopmostFirst(scene);
    for (QGraphicsItem *graphicsItem : items) {
        if (graphicsItem->type() != MapItem::Type)
            continue;
        auto *item = static_cast<MapItem *>(graphicsItem);
        // A blank id gets one for this row only.
        const QString id = item->id().trimmed().isEmpty() ? newRecordId() : item->id();
        // Ids come from project files: one that is no plain file name gets a folder name that
        // stays inside "maps". Every image row has its folder, with a copied file or without.
        const QString imageDir = mapsDir + QLatin1Char('/') + nodeFolderName(id);
        // A folder or file that cannot be made fails the whole save at this item.
        if (!makeProjectFolder(imageDir, projectDir, error)
            || !storeProjectFile(item->imagePath().trimmed(), imageDir, projectDir, &stored, error,
                              QString(), QStringLiteral("image.png")))
            return false;
        const QRectF rect = item->rect();
        insert.bindValue(0, utf16BoundText(stored));
        insert.bindValue(1, utf16BoundText(id));
        insert.bindValue(2, utf16BoundText(item->label()));
        insert.bindValue(3, utf16BoundText(item->description()));
        insert.bindValue(4, item->pos().x());
        insert.bindValue(5, item->pos().y());
        insert.bindValue(6, item->rotation());
        insert.bindValue(7, item->zValue());
        // Only the rectangle's size is stored; loading gives it back through restoreSize.
        insert.bindValue(8, rect.width());
        insert.bindValue(9, rect.height());
        insert.bindValue(10, int(item->anchored()));
        insert.bindValue(11, int(item->gridVisible()));
        insert.bindValue(12, item->gridStep());
        insert.bindValue(13, item->gridLineWidth());
        insert.bindValue(14, colorToHexArgb(item->gridColor()));
        insert.bindValue(15, int(item->anonymize()));
        if (!insert.exec()) {
            setError(error, insert.lastError().text());
            return false;
        }
    }
    return true;
}

bool SceneProjectStore::loadShapes(GraphScene *scene, QString *error)
{
    // With no scene there is nothing to fill, and the table is not read.
    if (!scene)
        return true;
    QList<ShapeRow> rows;
    // Every row is read before the first item is added, so a failed read leaves the scene as it
    // was; items already in the scene are kept.
    if (!readShapes(database(), rows, error))
        return false;
    addShapes(scene, rows);
    return true;
}

bool SceneProjectStore::loadMaps(GraphScene *scene, const QString &projectDir, QString *error)
{
    if (!scene)
        return true;
    QList<MapRow> rows;
    QStringList refused;
    if (!readMaps(database(), projectDir, rows, refused, error))
        return false;
    // Refused paths are noted before the items are added; each such row still gives an item, with
    // no picture.
    for (const QString &line : std::as_const(refused))
        noteRefusedPath(line);
    addMaps(scene, rows);
    return true;
}

QByteArray SceneProjectStore::sceneDigest(GraphScene *scene)
{
    if (!scene)
        return QByteArray();
    // Only the few images and shapes are sorted, not the node and relation items around them;
    // the stable sort keeps their order as saving finds it.
    QList<QGraphicsItem *> extras;
    const QList<QGraphicsItem *> all = scene->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all) {
        // Only top-level images and shapes count; their children and all node and relation items
        // stay out of the digest.
        if (!item->parentItem() && (item->type() == MapItem::Type || item->type() == GroupShapeItem::Type))
            extras.append(item);
    }
    // Empty both for no scene and for a scene without images or shapes, so those two give the same
    // digest.
    if (extras.isEmpty())
        return QByteArray();
    std::stable_sort(extras.begin(), extras.end(), [](const QGraphicsItem *a, const QGraphicsItem *b) {
        return a->zValue() > b->zValue();
    });
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    for (QGraphicsItem *graphicsItem : std::as_const(extras)) {
        // Type, position, z and rotation first, then the fields of the item's kind; a change to
        // any of them, or to the order of the items, changes the hash.
        out << graphicsItem->type() << graphicsItem->pos() << graphicsItem->zValue()
            << graphicsItem->rotation();
        if (auto *shape = qgraphicsitem_cast<GroupShapeItem *>(graphicsItem)) {
            out << shape->id() << int(shape->kind()) << shape->rect() << shape->label()
                << shape->descriptionHtml() << shape->fillColor() << shape->penColor()
                << shape->penWidth() << shape->isLocked();
        } else {
            // Only shapes and images are in the list, so an item that is not a shape is an image.
            const auto *image = static_cast<MapItem *>(graphicsItem);
            out << image->imagePath() << image->id() << image->label() << image->description()
                << image->rect().size() << image->anchored() << image->gridVisible()
                << image->gridStep() << image->gridLineWidth() << image->gridColor()
                << image->anonymize();
        }
    }
    // The result is the SHA-1 of the stream, 20 bytes, not the stream itself.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

bool SceneProjectStore::loadAll(Graph &graph, GraphScene *scene, const QString &projectDir,
                                QString *error)
{
    // Read into a fresh graph, so that the caller's graph is replaced only once everything else
    // has been read.
    Graph loaded;
    if (!loadGraph(loaded, projectDir, error))
        return false;
    QList<ShapeRow> shapes;
    QList<MapRow> maps;
    // Opening makes no table: a project without images or shapes may lack their tables.
    if (scene && hasTable(QStringLiteral("shapes"))
        && (!checkReadableColumns(shapesTable(), error) || !readShapes(database(), shapes, error)))
        return false;
    QStringList refused;
    if (scene && hasTable(QStringLiteral("maps"))
        && (!checkReadableColumns(mapsTable(), error) || !readMaps(database(), projectDir, maps, refused, error)))
        return false;
    for (const QString &line : std::as_const(refused))
        noteRefusedPath(line);
    // Everything is read: from here on nothing can fail.
    if (scene) {
        // Deleting a large graph's items takes seconds: the progress window says so.
        report(tr("Effacement de l'affichage précédent"), 0, 0);
        // Shapes go in before images, so an image and a shape with equal z values come back with
        // the image above the shape.
        deleteAllItems(scene);
        addShapes(scene, shapes);
        addMaps(scene, maps);
    }
    // Moved last: any failure above leaves the caller's graph as it was.
    graph = std::move(loaded);
    return true;
}
