/*
 * Exercises MapItem directly: defaults, setters and their clamps, handle hit-testing, and
 * mouse-driven resizing and rotation through a QGraphicsScene. It also covers hover cursors, the
 * anchored state, the context menu, double-click editing and painting. Scene tests add a
 * heap-allocated item to a stack scene, which deletes it on destruction. They drive the item with
 * the pressScene, moveScene, releaseScene and dragScene helpers in scene coordinates, which equal
 * item coordinates while the item sits unrotated at the origin. Painting tests render into a
 * QImage through paintItem and inspect chosen pixels, while menu and dialog tests answer through
 * MenuAnswers and DialogAnswers.
 */
#include "canvasfixtures.h"
#include "common/dialoganswers.h"
#include "common/menuanswers.h"
#include "common/testregistry.h"

#include "canvas/mapeditdialog.h"
#include "canvas/mapitem.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QUuid>
#include <QtMath>

namespace {

// Builds a one-colour pixmap so painted pixels can be compared against that exact colour.
QPixmap solid(int w, int h, const QColor &c)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// Renders with a default style option and no widget onto a white ARGB image. Because of the shift,
// item point (x, y) lands at image pixel (10 + x, 50 + y), the mapping every pixel check below
// relies on.
QImage paintItem(MapItem &item, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(10, 50); // room for the rotation handle above the image
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    return image;
}

// Number of pixels of `image` within `area` whose colour differs from `c`.
int countOther(const QImage &image, const QRect &area, const QColor &c)
{
    int n = 0;
    // Both bounds are inclusive because QRect's bottom() and right() are the last row and column,
    // so a 200 x 100 area visits 20000 pixels.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) != c;
    return n;
}

} // namespace

class TestMapItem : public QObject
{
    Q_OBJECT

private slots:
    // A fresh item has no pixmap and a 0 x 0 rectangle. Its id is a UUID without braces, and its
    // label is "Image " followed by the id's first eight characters. It sits at z -10000, below
    // items left at the default z of 0.
    void defaults()
    {
        MapItem item;
        QCOMPARE(item.type(), int(QGraphicsItem::UserType) + 1001);
        QCOMPARE(item.zValue(), -10000.0);
        QVERIFY(!QUuid::fromString(item.id()).isNull());
        QVERIFY(!item.id().startsWith(QLatin1Char('{')));
        QCOMPARE(item.label(), QStringLiteral("Image ") + item.id().left(8));
        QVERIFY(item.description().isEmpty() && item.toolTip().isEmpty() && item.imagePath().isEmpty());
        QCOMPARE(item.rect(), QRectF(0, 0, 0, 0));
        QVERIFY(item.pixmap().isNull());
        QVERIFY(!item.gridVisible() && !item.anchored() && !item.anonymize());
        QCOMPARE(item.gridStep(), 64);
        QCOMPARE(item.gridLineWidth(), 1.0);
        QCOMPARE(item.gridColor(), QColor(0, 0, 0, 40));
        QVERIFY(item.flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(item.flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(item.flags() & QGraphicsItem::ItemSendsGeometryChanges);
        QVERIFY(item.acceptHoverEvents());
        // Qt keeps the five buttons it knows of.
        QCOMPARE(item.acceptedMouseButtons(), Qt::LeftButton | Qt::RightButton | Qt::MiddleButton | Qt::XButton1 | Qt::XButton2);
        // The rotation cursor is the built-in picture with its hot spot at the centre.
        QCOMPARE(item.rotateCursor().shape(), Qt::BitmapCursor);
        const QPixmap cursor = item.rotateCursor().pixmap();
        QVERIFY(!cursor.isNull());
        QCOMPARE(item.rotateCursor().hotSpot(), QPoint(cursor.width() / 2, cursor.height() / 2));
        // An empty rectangle is bounded as the 200 x 150 placeholder.
        QCOMPARE(item.boundingRect(), QRectF(-1, -45, 202, 196));
        QCOMPARE(item.shape().boundingRect(), item.boundingRect());
        // Each new item generates its own id.
        QVERIFY(MapItem().id() != item.id());
    }

    // The first setPixmap sizes the rectangle, using 200 x 150 for a null pixmap. A later
    // setPixmap only swaps the picture and keeps the 640 x 480 rectangle.
    void pixmapSetsRectOnce()
    {
        MapItem item;
        item.setPixmap(QPixmap());
        QCOMPARE(item.rect(), QRectF(0, 0, 200, 150));
        MapItem picture;
        picture.setPixmap(solid(640, 480, Qt::red));
        QCOMPARE(picture.rect(), QRectF(0, 0, 640, 480));
        // The transform origin is the rectangle's centre, 640 / 2 and 480 / 2, so rotation turns
        // about the middle.
        QCOMPARE(picture.transformOriginPoint(), QPointF(320, 240));
        // These are the same margins as the placeholder: 642 = 640 + 2 and 526 = 480 + 45 + 1.
        QCOMPARE(picture.boundingRect(), QRectF(-1, -45, 642, 526));
        picture.setPixmap(solid(10, 10, Qt::blue));
        QCOMPARE(picture.rect(), QRectF(0, 0, 640, 480));
        QCOMPARE(picture.pixmap().width(), 10);
    }

    // setSize raises each side below 32 to 32 on its own, so 10 x 120 becomes 32 x 120 and 1 x 1
    // becomes 32 x 32.
    void setSizeKeepsCornerAndMinimum_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("plain") << QSizeF(300, 120) << QSizeF(300, 120);
        QTest::newRow("narrow") << QSizeF(10, 120) << QSizeF(32, 120);
        QTest::newRow("both small") << QSizeF(1, 1) << QSizeF(32, 32);
    }
    // After setSize the top-left stays at the origin and the transform origin is moved to the new
    // centre.
    void setSizeKeepsCornerAndMinimum()
    {
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, expected);
        MapItem item;
        item.setPixmap(solid(100, 100, Qt::red));
        item.setSize(size);
        QCOMPARE(item.rect(), QRectF(QPointF(0, 0), expected));
        QCOMPARE(item.transformOriginPoint(), item.rect().center());
    }

    // The step is raised to at least 4, so 2 and -8 become 4, while 500 is kept. The line width is
    // held within 0.2 to 10, so 0.05 and -1.0 become 0.2 and 20 becomes 10.
    void gridSetters_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("storedStep");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("storedWidth");
        QTest::newRow("small") << 2 << 4 << 0.05 << 0.2;
        QTest::newRow("large") << 500 << 500 << 20.0 << 10.0;
        QTest::newRow("inside") << 16 << 16 << 2.5 << 2.5;
        QTest::newRow("negative") << -8 << 4 << -1.0 << 0.2;
    }
    void gridSetters()
    {
        QFETCH(int, step);
        QFETCH(int, storedStep);
        QFETCH(double, width);
        QFETCH(double, storedWidth);
        MapItem item;
        item.setGridStep(step);
        item.setGridLineWidth(width);
        QCOMPARE(item.gridStep(), storedStep);
        QCOMPARE(item.gridLineWidth(), storedWidth);
    }

    void otherSetters()
    {
        MapItem item;
        // An invalid QColor leaves the grid colour at (0, 0, 0, 40).
        item.setGridColor(QColor());
        QCOMPARE(item.gridColor(), QColor(0, 0, 0, 40));
        item.setGridColor(QColor(10, 200, 30, 90));
        QCOMPARE(item.gridColor(), QColor(10, 200, 30, 90));
        item.setGridVisible(true);
        QVERIFY(item.gridVisible());
        item.setDescription(QStringLiteral("Plan du 2e étage"));
        QCOMPARE(item.toolTip(), QStringLiteral("Plan du 2e étage"));
        item.setLabel(QStringLiteral("Étage 2"));
        QCOMPARE(item.label(), QStringLiteral("Étage 2"));
        // setId accepts any string, so a saved id is restored even when it is not a UUID.
        item.setId(QStringLiteral("saved-id"));
        QCOMPARE(item.id(), QStringLiteral("saved-id"));
        // The path is only remembered: the picture is not reloaded.
        item.setPixmap(solid(50, 40, Qt::red));
        item.setImagePath(QStringLiteral("/nowhere/plan.png"));
        QCOMPARE(item.imagePath(), QStringLiteral("/nowhere/plan.png"));
        QCOMPARE(item.pixmap().size(), QSize(50, 40));
        // anonymize is only a flag here; its visible effect is checked in painting.
        item.setAnonymize(true);
        QVERIFY(item.anonymize());
    }

    // hitHandle takes item coordinates and finds nothing unless the item is selected and not
    // anchored. On a 400 x 200 rectangle, points a few units off a corner hit that corner. The
    // rotation knob sits 24 units above the middle of the top edge: (204, -28) still reaches it,
    // while (200, -12) on the way to it does not.
    void handlesAndHitTest()
    {
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        QCOMPARE(item->hitHandle(QPointF(0, 0)), MapItem::NoHandle); // not selected
        item->setSelected(true);
        QCOMPARE(item->hitHandle(QPointF(-4, -4)), MapItem::TopLeft);
        QCOMPARE(item->hitHandle(QPointF(404, 4)), MapItem::TopRight);
        QCOMPARE(item->hitHandle(QPointF(4, 196)), MapItem::BottomLeft);
        QCOMPARE(item->hitHandle(QPointF(397, 203)), MapItem::BottomRight);
        QCOMPARE(item->hitHandle(QPointF(200, -24)), MapItem::Rotation);
        QCOMPARE(item->hitHandle(QPointF(204, -28)), MapItem::Rotation);
        QCOMPARE(item->hitHandle(QPointF(200, -12)), MapItem::NoHandle);
        QCOMPARE(item->hitHandle(QPointF(200, 100)), MapItem::NoHandle);
        item->setAnchored(true);
        QCOMPARE(item->hitHandle(QPointF(-4, -4)), MapItem::NoHandle);
        QCOMPARE(item->hitHandle(QPointF(200, -24)), MapItem::NoHandle);
    }

    // Every row fits one reading. The corner opposite the pressed one is the anchor, and the side
    // whose pointer distance from it is the larger share of the original leads. That side is
    // raised to 32 if smaller, and the other follows at 2:1. Example: at (100, 10), 100 of 400
    // beats 10 of 200, giving 100 x 50.
    void resizeKeepsProportions_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("expected");
        // A 400 x 200 image at the origin; the anchor is the corner opposite the dragged one.
        QTest::newRow("bottom-right width leads") << QPointF(399, 199) << QPointF(100, 10)
                                                  << QRectF(0, 0, 100, 50);
        // Here 10 of 200 is the larger share, so the height leads: it is raised to 32 and the
        // width follows at 64.
        QTest::newRow("bottom-right height held") << QPointF(399, 199) << QPointF(10, 10)
                                                  << QRectF(0, 0, 64, 32);
        // Here the width leads with 10 of 400 against 1 of 200: it is raised to 32, and the height
        // follows at 16, below the minimum.
        QTest::newRow("bottom-right width held") << QPointF(399, 199) << QPointF(10, 1)
                                                 << QRectF(0, 0, 32, 16);
        QTest::newRow("bottom-right on the anchor row") << QPointF(399, 199) << QPointF(300, 0)
                                                        << QRectF(0, 0, 300, 150);
        QTest::newRow("top-left grows") << QPointF(1, 1) << QPointF(-200, -100)
                                        << QRectF(-200, -100, 600, 300);
        QTest::newRow("top-right") << QPointF(399, 1) << QPointF(200, 150)
                                   << QRectF(0, 100, 200, 100);
        // The rectangle stays on the dragged corner's side of the anchor, whatever the pointer.
        QTest::newRow("bottom-left past the anchor") << QPointF(1, 199) << QPointF(600, 400)
                                                     << QRectF(-400, 0, 800, 400);
    }
    // The press points sit one unit inside the corners, and the result depends on where the
    // pointer ends rather than on how far it moved.
    void resizeKeepsProportions()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, to);
        QFETCH(QRectF, expected);
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        item->setSelected(true);
        dragScene(scene, press, to);
        QCOMPARE(item->rect(), expected);
        // Resizing changes only the rectangle: the position stays at the origin while the
        // transform origin follows the new centre.
        QCOMPARE(item->pos(), QPointF(0, 0));
        QCOMPARE(item->transformOriginPoint(), expected.center());
        // After the release a drag in the middle moves the image again.
        const QPointF mid = expected.center();
        // A drag from the new centre moves the item by exactly the pointer offset.
        dragScene(scene, mid, mid + QPointF(5, 7));
        QCOMPARE(item->pos(), QPointF(5, 7));
        QCOMPARE(item->rect(), expected);
    }

    void rotationHandle_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("expected");
        // Screen y grows downwards: increasing atan2 angles turn clockwise.
        QTest::newRow("clockwise") << 1 << 72.0;
        QTest::newRow("counter-clockwise") << -1 << -72.0;
    }
    // The item sits at (300, 300) rotated by 10, so the knob and centre are mapped to scene
    // coordinates before pressing. The radius and start angle come from the centre-to-knob vector.
    void rotationHandle()
    {
        QFETCH(int, direction);
        QFETCH(double, expected);
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(200, 100, Qt::red));
        item->setPos(300, 300);
        item->setRotation(10);
        item->setSelected(true);
        const QPointF centre = item->mapToScene(QPointF(100, 50));
        const QPointF handle = item->mapToScene(QPointF(100, -24));
        const double radius = QLineF(centre, handle).length();
        const double start = qRadiansToDegrees(std::atan2(handle.y() - centre.y(), handle.x() - centre.x()));
        pressScene(scene, handle);
        // One full turn of the pointer, crossing the left side of the centre on the way.
        for (int i = 1; i <= 36; ++i) {
            // Step i is 10 degrees further along, so i = 36 completes 360 degrees. On the left of
            // the centre atan2 jumps between +180 and -180, so the result depends on how that jump
            // is handled.
            const double a = qDegreesToRadians(start + direction * 10.0 * i);
            moveScene(scene, centre + radius * QPointF(std::cos(a), std::sin(a)));
        }
        releaseScene(scene, centre + radius * QPointF(std::cos(qDegreesToRadians(start)), std::sin(qDegreesToRadians(start))));
        // A 1e-6 tolerance replaces exact comparison for floating rotation, and the message prints
        // the actual angle on failure.
        QVERIFY2(qAbs(item->rotation() - (10 + expected)) < 1e-6, qPrintable(QString::number(item->rotation())));
        // The centre keeps its scene position and pos is unchanged, so the turn is about the
        // rectangle centre.
        QCOMPARE(item->mapToScene(QPointF(100, 50)), centre);
        QCOMPARE(item->pos(), QPointF(300, 300));
    }

    void hoverCursors()
    {
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        // Moves with no button held and returns Qt::CustomCursor when the item has no cursor of
        // its own, a shape the item never sets in these checks.
        const auto hoverShape = [&](const QPointF &p) {
            moveScene(scene, p, Qt::NoButton);
            return item->hasCursor() ? item->cursor().shape() : Qt::CustomCursor;
        };
        QCOMPARE(hoverShape(QPointF(2, 2)), Qt::CustomCursor); // not selected: default cursor
        item->setSelected(true);
        // Top-left and bottom-right use the backslash diagonal, the other two corners the slash.
        // The knob uses the bitmap rotate cursor.
        QCOMPARE(hoverShape(QPointF(2, 2)), Qt::SizeFDiagCursor);
        QCOMPARE(hoverShape(QPointF(398, 198)), Qt::SizeFDiagCursor);
        QCOMPARE(hoverShape(QPointF(398, 2)), Qt::SizeBDiagCursor);
        QCOMPARE(hoverShape(QPointF(2, 198)), Qt::SizeBDiagCursor);
        QCOMPARE(hoverShape(QPointF(200, -24)), Qt::BitmapCursor);
        QCOMPARE(hoverShape(QPointF(200, 100)), Qt::CustomCursor);
        hoverShape(QPointF(2, 2));
        item->setAnchored(true);
        // Anchoring clears the cursor left by the earlier hover over a handle.
        QVERIFY(!item->hasCursor());
        QCOMPARE(hoverShape(QPointF(398, 198)), Qt::CustomCursor);
    }

    // Once anchored, the item loses ItemIsMovable, and presses on it neither select, move nor
    // resize it.
    void anchoredIgnoresPresses()
    {
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        item->setSelected(true);
        item->setAnchored(true);
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
        scene.clearSelection();
        dragScene(scene, QPointF(200, 100), QPointF(260, 160));
        QCOMPARE(item->pos(), QPointF(0, 0));
        QVERIFY(!item->isSelected());
        item->setSelected(true);
        dragScene(scene, QPointF(399, 199), QPointF(100, 50));
        QCOMPARE(item->rect(), QRectF(0, 0, 400, 200));
        QCOMPARE(item->pos(), QPointF(0, 0));
        // The press goes to what lies below.
        auto *below = scene.addRect(QRectF(150, 50, 100, 100));
        // At z -20000 this rectangle lies beneath the item's -10000, so it is moved only if the
        // item lets the press through.
        below->setZValue(-20000);
        below->setFlag(QGraphicsItem::ItemIsMovable);
        dragScene(scene, QPointF(200, 100), QPointF(210, 100));
        QCOMPARE(below->pos(), QPointF(10, 0));

        // Freeing it makes it movable again.
        item->setAnchored(false);
        QVERIFY(item->flags() & QGraphicsItem::ItemIsMovable);
        scene.clearSelection();
        dragScene(scene, QPointF(50, 50), QPointF(60, 70));
        // With the selection cleared, a drag from (50, 50) to (60, 70) moves the item by (10, 20).
        QCOMPARE(item->pos(), QPointF(10, 20));
    }

    // Anchoring during a resize ends it. Later moves and the release leave the 300 x 150 size from
    // the last move, and once the item is freed, a drag in the middle moves it instead of
    // resizing.
    void anchoringEndsDrag()
    {
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        item->setSelected(true);
        pressScene(scene, QPointF(399, 199));
        moveScene(scene, QPointF(300, 150));
        // The rectangle follows the pointer during the drag, before any release.
        QCOMPARE(item->rect(), QRectF(0, 0, 300, 150));
        item->setAnchored(true);
        moveScene(scene, QPointF(100, 50));
        releaseScene(scene, QPointF(100, 50));
        QCOMPARE(item->rect(), QRectF(0, 0, 300, 150));
        item->setAnchored(false);
        item->setSelected(true);
        dragScene(scene, QPointF(150, 75), QPointF(160, 75));
        QCOMPARE(item->rect(), QRectF(0, 0, 300, 150));
        QCOMPARE(item->pos(), QPointF(10, 0));
    }

    void contextMenu()
    {
        QGraphicsScene scene;
        // QPointer lets the test see the item's deletion without a dangling pointer.
        QPointer<MapItem> item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        MenuAnswers choice;
        choice.choice = QStringLiteral("Afficher la grille");
        // Collects the paths of entries shown disabled in the most recent menu recorded by
        // MenuAnswers.
        const auto disabled = [&choice] {
            QStringList texts;
            for (const MenuAnswers::Entry &e : std::as_const(choice.entries)) {
                if (!e.enabled)
                    texts << e.path;
            }
            return texts;
        };
        // With the grid hidden and the item free, the first entry offers to show the grid and
        // nothing is disabled.
        sendSceneContextMenu(scene, QPointF(100, 100), QPointF(100, 100).toPoint());
        QCOMPARE(choice.topLevel,
                 QStringList({QStringLiteral("Afficher la grille"), QStringLiteral("Ancrer (immobile)"),
                              QStringLiteral("-"), QStringLiteral("Tourner de -90°"),
                              QStringLiteral("Tourner de +90°"), QStringLiteral("Réinitialiser la rotation"),
                              QStringLiteral("-"), QStringLiteral("Supprimer l'image")}));
        QVERIFY(disabled().isEmpty());
        QVERIFY(item->gridVisible());

        choice.choice = QStringLiteral("Tourner de +90°");
        sendSceneContextMenu(scene, QPointF(100, 100), QPointF(100, 100).toPoint());
        // After the grid was shown, the first entry offers to hide it.
        QCOMPARE(choice.topLevel.first(), QStringLiteral("Masquer la grille"));
        QCOMPARE(item->rotation(), 90.0);
        choice.choice = QStringLiteral("Tourner de -90°");
        sendSceneContextMenu(scene, QPointF(200, 100), QPointF(200, 100).toPoint());
        // Two -90 turns from 90 give -90, so the rotation is not wrapped into 0 to 360.
        sendSceneContextMenu(scene, QPointF(200, 100), QPointF(200, 100).toPoint());
        QCOMPARE(item->rotation(), -90.0);
        choice.choice = QStringLiteral("Réinitialiser la rotation");
        sendSceneContextMenu(scene, QPointF(200, 100), QPointF(200, 100).toPoint());
        QCOMPARE(item->rotation(), 0.0);

        // Anchored: the menu still opens, rotations are disabled, and it can free the image.
        choice.choice = QStringLiteral("Ancrer (immobile)");
        sendSceneContextMenu(scene, QPointF(100, 100), QPointF(100, 100).toPoint());
        QVERIFY(item->anchored());
        choice.choice = QStringLiteral("Enlever l'ancrage");
        // disabled() now reads the menu opened by this call while the item was still anchored,
        // which is why the rotations appear disabled.
        sendSceneContextMenu(scene, QPointF(100, 100), QPointF(100, 100).toPoint());
        QCOMPARE(disabled(), QStringList({QStringLiteral("Tourner de -90°"),
                                               QStringLiteral("Tourner de +90°"),
                                               QStringLiteral("Réinitialiser la rotation")}));
        QVERIFY(!item->anchored());

        choice.choice = QStringLiteral("Supprimer l'image");
        sendSceneContextMenu(scene, QPointF(100, 100), QPointF(100, 100).toPoint());
        // Deletion is deferred, and flushing DeferredDelete events destroys the item and empties
        // the scene.
        QVERIFY(!item.isNull()); // deferred
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(item.isNull());
        QVERIFY(scene.items().isEmpty());
    }

    void doubleClickOpensEditor_data()
    {
        QTest::addColumn<bool>("anchored");
        QTest::newRow("free") << false;
        QTest::newRow("anchored") << true;
    }
    // onExec takes the place of the dialog's event loop. It checks the dialog's type and that it
    // has no parent widget, sets the label, and calls onAccept. It then returns the result exec
    // would.
    void doubleClickOpensEditor()
    {
        QFETCH(bool, anchored);
        QGraphicsScene scene;
        auto *item = new MapItem;
        scene.addItem(item);
        item->setPixmap(solid(400, 200, Qt::red));
        item->setAnchored(anchored);
        DialogAnswers answers;
        bool parentless = false;
        answers.onExec = [&](QDialog *dialog) {
            auto *edit = qobject_cast<MapEditDialog *>(dialog);
            if (!edit)
                return int(QDialog::Rejected);
            parentless = !dialog->parentWidget();
            dialog->findChild<QLineEdit *>(QStringLiteral("labelEdit"))->setText(QStringLiteral("Carte"));
            edit->onAccept();
            return dialog->result();
        };
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(100, 100));
        // Exactly one dialog opens on double-click, for a free and for an anchored item alike.
        QCOMPARE(answers.execTitles, QStringList{QStringLiteral("Éditer l'image d'arrière-plan")});
        QVERIFY(parentless);
        QCOMPARE(item->label(), QStringLiteral("Carte"));
    }

    void painting()
    {
        MapItem item;
        item.setPixmap(solid(200, 100, QColor(255, 0, 0)));
        const QSize size(240, 170);
        const QColor red(255, 0, 0);
        QImage image = paintItem(item, size);
        // The picture fills its rectangle (offset 10, 50 in the image); the badge sits at its corner.
        QCOMPARE(image.pixelColor(10 + 150, 50 + 80), red);
        // Item pixel (12, 12) is covered by the label badge. Clearing the label removes the badge
        // and leaves all 200 x 100 pixels red.
        QVERIFY(image.pixelColor(10 + 12, 50 + 12) != red);
        item.setLabel(QString());
        image = paintItem(item, size);
        QCOMPARE(countOther(image, QRect(10, 50, 200, 100), red), 0);

        // Grid: lines from the image's own corner every step, coloured as set.
        item.setGridVisible(true);
        item.setGridStep(50);
        item.setGridColor(QColor(0, 0, 255));
        image = paintItem(item, size);
        // With step 50 on the 200 x 100 picture, a vertical line runs at x 50 and a horizontal one
        // at y 50, and (25, 25) lies between them.
        QCOMPARE(image.pixelColor(10 + 50, 50 + 25), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(10 + 25, 50 + 50), QColor(0, 0, 255));
        QCOMPARE(image.pixelColor(10 + 25, 50 + 25), red);
        item.setGridVisible(false);

        // A billion units wide: the lines over the part shown are drawn, at their own step,
        // without stepping through the hundreds of millions of others.
        MapItem wide;
        wide.setPixmap(solid(200, 100, red));
        // restoreSize gives a 1e9 x 1e9 rectangle around the 200 x 100 pixmap.
        wide.restoreSize(QSizeF(1e9, 1e9));
        wide.setLabel(QString());
        wide.setGridVisible(true);
        wide.setGridStep(16);
        wide.setGridColor(QColor(0, 0, 255));
        QImage part(64, 64, QImage::Format_ARGB32);
        part.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        {
            QPainter painter(&part);
            // Item point (5e8, 7e8) lands at the part's origin. Both coordinates are multiples of
            // 16 (31250000 and 43750000 steps), so lines fall at pixels 0, 16, 32 and 48.
            painter.translate(-5e8, -7e8);
            QStyleOptionGraphicsItem option;
            wide.paint(&painter, &option, nullptr);
        }
        // Drawing must finish within three seconds.
        QVERIFY(timer.elapsed() < 3000);
        for (int at : {0, 16, 32, 48}) {
            QCOMPARE(part.pixelColor(at, 8), QColor(0, 0, 255));
            QCOMPARE(part.pixelColor(8, at), QColor(0, 0, 255));
        }
        // Pixels between lines stay red, so the picture still covers the part shown.
        QCOMPARE(part.pixelColor(8, 8), red);
        QCOMPARE(part.pixelColor(24, 40), red);

        // Anonymised: a placeholder without the missing-picture text.
        item.setAnonymize(true);
        const QImage anonymised = paintItem(item, size);
        // Every one of the 20000 pixels differs from red, so the picture itself is not drawn when
        // anonymised.
        QCOMPARE(countOther(anonymised, QRect(10, 50, 200, 100), red), 200 * 100);
        MapItem missing;
        // This item has no pixmap; setSize alone gives it a 200 x 100 rectangle to draw as
        // missing.
        missing.setSize(QSizeF(200, 100));
        missing.setLabel(QString());
        const QImage notFound = paintItem(missing, size);
        // Same placeholder, plus the bold text in the middle.
        const QRect middle(10 + 40, 50 + 35, 120, 30);
        QVERIFY(anonymised.copy(middle) != notFound.copy(middle));
        // The top-left 30 x 30 block matches, so both draw the same placeholder apart from the
        // text.
        QCOMPARE(anonymised.copy(QRect(10, 50, 30, 30)), notFound.copy(QRect(10, 50, 30, 30)));

        // Selected: four corner handles and the rotation knob above the top edge.
        QGraphicsScene scene;
        auto *selected = new MapItem;
        scene.addItem(selected);
        selected->setPixmap(solid(200, 100, red));
        selected->setLabel(QString());
        image = paintItem(*selected, size);
        // Unselected, the knob spot is untouched white and the bottom-right corner pixel stays
        // red.
        QCOMPARE(image.pixelColor(10 + 100, 50 - 24), QColor(Qt::white));
        QCOMPARE(image.pixelColor(10 + 199, 50 + 99), red);
        selected->setSelected(true);
        image = paintItem(*selected, size);
        // The knob is sampled two units right of its centre.
        const QColor knob = image.pixelColor(10 + 100 + 2, 50 - 24);
        QVERIFY(knob.red() > 240 && knob.green() > 240 && knob.blue() > 240);
        QVERIFY(qGray(image.pixel(10 + 100, 50 - 12)) < 200); // the line to the knob
        const QColor corner = image.pixelColor(10 + 198, 50 + 98);
        QVERIFY(corner.green() > 200); // white handle over the red picture
        selected->setAnchored(true);
        image = paintItem(*selected, size);
        // An anchored item draws neither corner handles nor the knob, even while selected.
        QCOMPARE(image.pixelColor(10 + 198, 50 + 98), red);
        QCOMPARE(image.pixelColor(10 + 100, 50 - 24), QColor(Qt::white));
    }
};

// The .moc include after this line is needed because the Q_OBJECT test class is declared in this
// .cpp file.
KALVIO_TEST(TestMapItem)
#include "tst_mapitem.moc"
