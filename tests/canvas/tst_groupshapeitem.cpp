/*
 * Exercises GroupShapeItem, a rectangle or ellipse shape with a label badge and a rich-text
 * description child. The item is tested both as a plain object and inside a QGraphicsScene that
 * receives synthetic mouse and context-menu events from the canvas fixtures. Tests cover defaults
 * and rectangle normalising, and how the bounding rectangle grows with pen width and the badge.
 * They also cover placing the description, setters and locking, and the eight resize handles with
 * their cursors and drags. Further tests check moving with shapePositionChanged, double-click edit
 * requests, the lock and delete menu, and painted pixels. A scene owns the items added to it,
 * which is why scene tests allocate their shapes with new.
 */
#include "canvasfixtures.h"
#include "common/menuanswers.h"
#include "common/testregistry.h"

#include "canvas/groupshapeitem.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QTextDocument>
#include <QUuid>

namespace {

// Paints only the item itself, without its children, into a white image covering `area` in item
// coordinates. The translation maps area's top-left to pixel (0, 0), so item point p lands at
// pixel p - area.topLeft().
QImage renderItem(QGraphicsItem &item, const QRectF &area)
{
    QImage image(area.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    return image;
}

} // namespace

class TestGroupShapeItem : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        GroupShapeItem shape(GroupShapeItem::Ellipse, QRectF(0, 0, 120, 80));
        // The type is QGraphicsItem::UserType (65536) plus 4242, which makes 69778.
        QCOMPARE(shape.type(), int(QGraphicsItem::UserType) + 4242);
        QCOMPARE(shape.type(), 69778);
        QCOMPARE(shape.kind(), GroupShapeItem::Ellipse);
        // The id is a UUID string without braces, and two shapes get different ids.
        QVERIFY(!shape.id().isEmpty());
        QVERIFY(!shape.id().contains(QLatin1Char('{')));
        QVERIFY(!QUuid::fromString(shape.id()).isNull());
        QVERIFY(GroupShapeItem(GroupShapeItem::Rectangle, QRectF()).id() != shape.id());
        QCOMPARE(shape.fillColor(), QColor(170, 0, 255, 10));
        QCOMPARE(shape.penColor(), QColor(0x2f, 0x4f, 0x4f));
        QCOMPARE(shape.penWidth(), 2.0);
        QCOMPARE(shape.pen().style(), Qt::SolidLine);
        QCOMPARE(shape.pen().capStyle(), Qt::SquareCap);
        QCOMPARE(shape.pen().joinStyle(), Qt::BevelJoin);
        QVERIFY(shape.label().isEmpty() && shape.descriptionHtml().isEmpty() && !shape.isLocked());
        QVERIFY(shape.flags() & QGraphicsItem::ItemIsMovable);
        QVERIFY(shape.flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(shape.flags() & QGraphicsItem::ItemSendsGeometryChanges);
        // Children are clipped to the shape, so the description text cannot draw past the outline.
        QVERIFY(shape.flags() & QGraphicsItem::ItemClipsChildrenToShape);
        QVERIFY(shape.acceptHoverEvents());
        QVERIFY(shape.descriptionItem());
        QCOMPARE(shape.descriptionItem()->parentItem(), &shape);
        // The description child only displays: it takes no text interaction and draws in black by
        // default.
        QCOMPARE(shape.descriptionItem()->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(shape.descriptionItem()->defaultTextColor(), QColor(Qt::black));
        // Kind is known to the meta-object system, with value 1 named Ellipse.
        QCOMPARE(QMetaEnum::fromType<GroupShapeItem::Kind>().valueToKey(1), "Ellipse");
    }

    void constructorNormalisesRect_data()
    {
        // The constructor normalises negative sizes and raises each side to at least 1. So (100,
        // 50, -40, -20) becomes (60, 30, 40, 20), a 0.25-wide rectangle becomes 1 wide, and an
        // empty rectangle becomes (0, 0, 1, 1).
        QTest::addColumn<QRectF>("given");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("plain") << QRectF(5, 6, 30, 40) << QRectF(5, 6, 30, 40);
        QTest::newRow("negative size") << QRectF(100, 50, -40, -20) << QRectF(60, 30, 40, 20);
        QTest::newRow("thin") << QRectF(10, 10, 0.25, 30) << QRectF(10, 10, 1, 30);
        QTest::newRow("empty") << QRectF() << QRectF(0, 0, 1, 1);
    }
    void constructorNormalisesRect()
    {
        QFETCH(QRectF, given);
        QFETCH(QRectF, expected);
        GroupShapeItem shape(GroupShapeItem::Rectangle, given);
        QCOMPARE(shape.rect(), expected);
    }

    void boundingRect_data()
    {
        // The margin around the outline fits max(2, penWidth / 2 + 1): width 3 gives 2.5 and width
        // 6 gives 4. A width of 0.1 is first raised to the 0.5 minimum seen in setters, which
        // gives 1.25 and so the floor of 2.
        QTest::addColumn<double>("penWidth");
        QTest::addColumn<double>("margin");
        QTest::newRow("width 1") << 1.0 << 2.0;
        QTest::newRow("width 2") << 2.0 << 2.0;
        QTest::newRow("width 3") << 3.0 << 2.5;
        QTest::newRow("width 6") << 6.0 << 4.0;
        QTest::newRow("below minimum") << 0.1 << 2.0;
    }
    void boundingRect()
    {
        QFETCH(double, penWidth);
        QFETCH(double, margin);
        GroupShapeItem shape(GroupShapeItem::Rectangle, QRectF(10, 20, 200, 100));
        shape.setPenWidth(penWidth);
        QCOMPARE(shape.boundingRect(), QRectF(10, 20, 200, 100).adjusted(-margin, -margin, margin, margin));
    }

    void labelBadge()
    {
        GroupShapeItem shape(GroupShapeItem::Rectangle, QRectF(0, 0, 200, 100));
        QVERIFY(shape.badgeRect().isNull());
        shape.setLabel(QStringLiteral("Serveurs C2"));
        // Measures the label in the font the badge is expected to use, bold 9-point Segoe UI, so
        // the badge size can be checked exactly.
        QFont font(QStringLiteral("Segoe UI"), 9, 700);
        const QSize text = QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("Serveurs C2"));
        const QRectF badge = shape.badgeRect();
        // For a rectangle at (0, 0), the badge's left edge is 8 in from the outline's left and its
        // bottom is 2 below the top edge. Its top is 10 plus one text line above the edge, and its
        // width is the text width plus 12.
        QCOMPARE(badge.left(), 8.0);
        QCOMPARE(badge.top(), -10.0 - text.height());
        QCOMPARE(badge.bottom(), 2.0);
        QCOMPARE(badge.width(), text.width() + 12.0);
        // The badge stands above the top edge and is part of the bounding rectangle.
        QVERIFY(shape.boundingRect().contains(badge));
        QCOMPARE(shape.boundingRect().top(), badge.top());

        // The badge follows the rectangle; an empty label drops it again.
        shape.setRect(QRectF(50, 40, 100, 100));
        // With the top edge at 40 and the left edge at 50, the badge's top-left moves to (58, 30 -
        // text height).
        QCOMPARE(shape.badgeRect().topLeft(), QPointF(58, 30 - text.height()));
        shape.setLabel(QString());
        QVERIFY(shape.badgeRect().isNull());
        // Without a label only the 2-unit pen margin remains, so (50, 40, 100, 100) grows to (48,
        // 38, 104, 104).
        QCOMPARE(shape.boundingRect(), QRectF(48, 38, 104, 104));
    }

    void badgeClickDoesNotSelect()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 200, 100));
        shape->setLabel(QStringLiteral("Réseau"));
        scene.addItem(shape);
        const QPointF onBadge = shape->badgeRect().center();
        // The badge centre lies above the outline, so the press lands only on the badge and must
        // not select the shape, while a press inside the rectangle does.
        QVERIFY(onBadge.y() < 0);
        pressScene(scene, onBadge);
        releaseScene(scene, onBadge);
        QVERIFY(!shape->isSelected());
        pressScene(scene, QPointF(100, 50));
        releaseScene(scene, QPointF(100, 50));
        QVERIFY(shape->isSelected());
    }

    void descriptionLayout_data()
    {
        // Rectangles inset the text by 8 on each side: (0, 0, 200, 100) puts it at (8, 8) with
        // width 200 - 16 = 184. Ellipses shrink each half-axis by 8 and take the rectangle
        // inscribed at 45 degrees. For 200 by 100, the half-axes 92 and 42 divided by √2 give
        // 65.05 and 29.70. The text then starts at (34.95, 20.30) with width 130.11. For 12 by 12
        // shapes the width bottoms out at 1.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<double>("width");
        QTest::newRow("rectangle") << int(GroupShapeItem::Rectangle) << QRectF(0, 0, 200, 100)
                                   << QPointF(8, 8) << 184.0;
        QTest::newRow("ellipse") << int(GroupShapeItem::Ellipse) << QRectF(0, 0, 200, 100)
                                 << QPointF(34.948, 20.302) << 130.107;
        QTest::newRow("offset rectangle") << int(GroupShapeItem::Rectangle) << QRectF(-50, 30, 100, 60)
                                          << QPointF(-42, 38) << 84.0;
        QTest::newRow("tiny rectangle") << int(GroupShapeItem::Rectangle) << QRectF(0, 0, 12, 12)
                                        << QPointF(8, 8) << 1.0;
        QTest::newRow("tiny ellipse") << int(GroupShapeItem::Ellipse) << QRectF(0, 0, 12, 12)
                                      << QPointF(5.5, 5.5) << 1.0;
    }
    void descriptionLayout()
    {
        QFETCH(int, kind);
        QFETCH(QRectF, rect);
        QFETCH(QPointF, pos);
        QFETCH(double, width);
        GroupShapeItem shape(GroupShapeItem::Kind(kind), rect);
        shape.setDescriptionHtml(QStringLiteral("<p>Infrastructure <b>partagée</b></p>"));
        QGraphicsTextItem *text = shape.descriptionItem();
        QVERIFY(qAbs(text->pos().x() - pos.x()) < 0.01);
        QVERIFY(qAbs(text->pos().y() - pos.y()) < 0.01);
        QVERIFY(qAbs(text->textWidth() - width) < 0.01);
        // The text document has a zero margin, so the inset alone decides where the text begins.
        QCOMPARE(text->document()->documentMargin(), 0.0);
        QVERIFY(text->toPlainText().contains(QStringLiteral("partagée")));
    }

    void setters()
    {
        GroupShapeItem shape(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        shape.setFillColor(QColor(1, 2, 3, 4));
        shape.setPenColor(Qt::red);
        // Pen widths below 0.5 are raised to 0.5, while larger values, fractional or not, are kept
        // as given.
        shape.setPenWidth(0.3);
        QCOMPARE(shape.fillColor(), QColor(1, 2, 3, 4));
        QCOMPARE(shape.penColor(), QColor(Qt::red));
        QCOMPARE(shape.penWidth(), 0.5);
        shape.setPenWidth(7.25);
        QCOMPARE(shape.penWidth(), 7.25);

        // setRect normalises but applies no minimum.
        shape.setRect(QRectF(30, 30, -25, -4));
        QCOMPARE(shape.rect(), QRectF(5, 26, 25, 4));
        // The description width follows the new rectangle: 25 wide minus the 8-unit inset on each
        // side gives 9.
        QCOMPARE(shape.descriptionItem()->textWidth(), 9.0);

        // An unchanged description does not touch the text item.
        shape.setDescriptionHtml(QStringLiteral("<i>x</i>"));
        shape.descriptionItem()->setPlainText(QStringLiteral("touched"));
        shape.setDescriptionHtml(QStringLiteral("<i>x</i>"));
        QCOMPARE(shape.descriptionItem()->toPlainText(), QStringLiteral("touched"));
        // The stored HTML is the exact string given, not the text item's re-rendered HTML.
        QCOMPARE(shape.descriptionHtml(), QStringLiteral("<i>x</i>"));
    }

    void locking()
    {
        GroupShapeItem shape(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        shape.setLocked(true);
        QVERIFY(shape.isLocked());
        // Locking switches the pen to a dotted line and removes only the movable flag, so the
        // shape can still be selected.
        QCOMPARE(shape.pen().style(), Qt::DotLine);
        QVERIFY(!(shape.flags() & QGraphicsItem::ItemIsMovable));
        QVERIFY(shape.flags() & QGraphicsItem::ItemIsSelectable);
        shape.setLocked(false);
        QCOMPARE(shape.pen().style(), Qt::SolidLine);
        QVERIFY(shape.flags() & QGraphicsItem::ItemIsMovable);
        // The pen colour and width survive the style change.
        QCOMPARE(shape.penWidth(), 2.0);
    }

    void handlesUnderPoint()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 60));
        scene.addItem(shape);
        // An unselected shape reports no handle, 0, even at a corner.
        QCOMPARE(shape->handleAt(QPointF(0, 0)), 0);
        shape->setSelected(true);
        // Handles are numbered 1 to 8 clockwise from the top-left: top-left, top middle,
        // top-right, right middle, bottom-right, bottom middle, bottom-left, left middle.
        const QList<QPointF> points{{0, 0}, {50, 0}, {100, 0}, {100, 30},
                                    {100, 60}, {50, 60}, {0, 60}, {0, 30}};
        for (int h = 1; h <= 8; ++h) {
            // Each handle is an 8 by 8 square centred on its point, so an offset of 3.5 on both
            // axes still falls inside it.
            QCOMPARE(shape->handleAt(points.at(h - 1) + QPointF(3.5, -3.5)), h);
            QCOMPARE(shape->handleRect(h).size(), QSizeF(8, 8));
        }
        QCOMPARE(shape->handleAt(QPointF(50, 30)), 0);
        // handleRect(0) is centred on the rectangle's own centre, (50, 30) here.
        QCOMPARE(shape->handleRect(0).center(), QPointF(50, 30));
        shape->setLocked(true);
        // A locked shape reports no handle even while selected.
        QCOMPARE(shape->handleAt(QPointF(0, 0)), 0);
    }

    void hoverCursors()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 60));
        scene.addItem(shape);
        // Hovers the scene at p and returns the item's cursor. When the item has no cursor set, it
        // returns Qt::CustomCursor, which the test treats as meaning no cursor.
        const auto hoverShape = [&](const QPointF &p) {
            moveScene(scene, p, Qt::NoButton);
            return shape->hasCursor() ? shape->cursor().shape() : Qt::CustomCursor;
        };
        // While unselected, even a point by a corner offers only the move cursor.
        QCOMPARE(hoverShape(QPointF(2, 2)), Qt::SizeAllCursor); // movable, not selected
        shape->setSelected(true);
        const QList<Qt::CursorShape> expected{Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        // These points lie 2 units inside the outline next to each handle, in handle order 1 to 8.
        const QList<QPointF> inside{{2, 2}, {50, 2}, {98, 2}, {98, 30}, {98, 58}, {50, 58}, {2, 58}, {2, 30}};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(hoverShape(inside.at(i)), expected.at(i));
        QCOMPARE(hoverShape(QPointF(50, 30)), Qt::SizeAllCursor);
        shape->setLocked(true);
        // A locked shape sets no cursor at all, whether over a handle or inside the outline.
        QCOMPARE(hoverShape(QPointF(2, 2)), Qt::CustomCursor);
        QCOMPARE(hoverShape(QPointF(50, 30)), Qt::CustomCursor);
    }

    void resizeByHandle_data()
    {
        // Each row gives a handle, where the press starts on the 100 by 100 outline, where the
        // drag ends in item coordinates, and the resulting rectangle. Dragging past the opposite
        // side flips the rectangle. A side shorter than 10 is raised to 10 while the fixed side
        // stays put. Edge handles ignore the other axis, so "left" keeps y from 0 to 100 despite
        // 999.
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("top-left past opposite corner")
            << 1 << QPointF(0, 0) << QPointF(150, 150) << QRectF(100, 100, 50, 50);
        // Moving the top-left corner to x 96 leaves a width of 4. That width is raised to 10 with
        // the left edge kept at 96, so the right edge moves to 106.
        QTest::newRow("top-left to 4 wide") << 1 << QPointF(0, 0) << QPointF(96, 20) << QRectF(96, 20, 10, 80);
        QTest::newRow("top") << 2 << QPointF(50, 0) << QPointF(70, -30) << QRectF(0, -30, 100, 130);
        QTest::newRow("top-right") << 3 << QPointF(100, 0) << QPointF(140, 10) << QRectF(0, 10, 140, 90);
        QTest::newRow("right narrowed") << 4 << QPointF(100, 50) << QPointF(3, 0) << QRectF(0, 0, 10, 100);
        QTest::newRow("bottom-right") << 5 << QPointF(100, 100) << QPointF(120, 130) << QRectF(0, 0, 120, 130);
        // Moving the bottom edge above the top flips the rectangle: top 0 and bottom -40 give (0,
        // -40, 100, 40).
        QTest::newRow("bottom flipped") << 6 << QPointF(50, 100) << QPointF(50, -40) << QRectF(0, -40, 100, 40);
        QTest::newRow("bottom-left") << 7 << QPointF(0, 100) << QPointF(-20, 90) << QRectF(-20, 0, 120, 90);
        QTest::newRow("left") << 8 << QPointF(0, 50) << QPointF(-5, 999) << QRectF(-5, 0, 105, 100);
    }
    void resizeByHandle()
    {
        QFETCH(int, handle);
        QFETCH(QPointF, press);
        QFETCH(QPointF, to);
        QFETCH(QRectF, expected);
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        // The item sits at (200, 300), so the drag must be turned from scene into item
        // coordinates.
        shape->setPos(200, 300);
        shape->setSelected(true);
        // Only the halves of the handles inside the outline can be grabbed.
        press = QPointF(qBound(2.0, press.x(), 98.0), qBound(2.0, press.y(), 98.0));
        QCOMPARE(shape->handleAt(press), handle);
        QSignalSpy moved(shape, &GroupShapeItem::shapePositionChanged);
        const QPointF offset(200, 300);
        dragScene(scene, press + offset, to + offset);
        QCOMPARE(shape->rect(), expected);
        // The rectangle moves within the item; the item itself stays put.
        QCOMPARE(shape->pos(), offset);
        // Resizing changes only rect(), so no position signal is emitted.
        QCOMPARE(moved.count(), 0);
        QVERIFY(shape->isSelected());
    }

    void ellipseHandles()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Ellipse, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        shape->setSelected(true);
        // Corner handles lie outside the ellipse: a press there does not reach the shape.
        dragScene(scene, QPointF(1, 1), QPointF(30, 30));
        QCOMPARE(shape->rect(), QRectF(0, 0, 100, 100));
        QCOMPARE(shape->pos(), QPointF(0, 0));
        // The inner half of an edge handle can be grabbed.
        shape->setSelected(true);
        dragScene(scene, QPointF(50, 2), QPointF(50, -20));
        // The top edge moves from 0 to -20, so the height grows to 120.
        QCOMPARE(shape->rect(), QRectF(0, -20, 100, 120));
    }

    void moveAndPositionSignal()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        QSignalSpy moved(shape, &GroupShapeItem::shapePositionChanged);
        // An unselected shape pressed away from any handle is dragged as a whole. The delta (30,
        // 20) becomes its position while rect() stays the same.
        dragScene(scene, QPointF(50, 50), QPointF(80, 70));
        QCOMPARE(shape->pos(), QPointF(30, 20));
        QCOMPARE(shape->rect(), QRectF(0, 0, 100, 100));
        QVERIFY(moved.count() >= 1);
        // The signal carries the shape's id and its new position.
        QCOMPARE(moved.last().at(0).toString(), shape->id());
        QCOMPARE(moved.last().at(1).toPointF(), QPointF(30, 20));

        // Selected: a press away from the handles still moves the shape.
        dragScene(scene, QPointF(60, 60), QPointF(70, 60));
        // With the shape at (30, 20), scene point (60, 60) is item point (30, 40), clear of every
        // handle. The 10-unit drag therefore moves the shape to (40, 20).
        QCOMPARE(shape->pos(), QPointF(40, 20));
    }

    void lockedShapeCannotMoveOrResize()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        shape->setSelected(true);
        shape->setLocked(true);
        // (100, 100) is where the bottom-right handle would be, and while locked the drag neither
        // resizes nor moves the shape.
        dragScene(scene, QPointF(100, 100), QPointF(150, 170));
        QCOMPARE(shape->rect(), QRectF(0, 0, 100, 100));
        QCOMPARE(shape->pos(), QPointF(0, 0));
        dragScene(scene, QPointF(50, 50), QPointF(90, 10));
        QCOMPARE(shape->pos(), QPointF(0, 0));
        // Still selectable.
        scene.clearSelection();
        pressScene(scene, QPointF(50, 50));
        releaseScene(scene, QPointF(50, 50));
        QVERIFY(shape->isSelected());
    }

    void doubleClickRequestsEdit()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        auto *other = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(300, 0, 50, 50));
        scene.addItem(other);
        other->setSelected(true);
        QSignalSpy edit(shape, &GroupShapeItem::editRequested);
        // The double click replaces the second press: it is not handled as a press, so the
        // selection does not move to the shape.
        QVERIFY(sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(50, 50)));
        QCOMPARE(edit.count(), 1);
        // editRequested carries the shape itself as its argument.
        QCOMPARE(edit.first().at(0).value<GroupShapeItem *>(), shape);
        QVERIFY(!shape->isSelected());
        QVERIFY(other->isSelected());
        releaseScene(scene, QPointF(50, 50));
        QCOMPARE(shape->pos(), QPointF(0, 0));

        // A whole double click on the selected shape: press, release, double click, release.
        edit.clear();
        clickScene(scene, QPointF(20, 20));
        sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, QPointF(20, 20));
        releaseScene(scene, QPointF(20, 20));
        QCOMPARE(edit.count(), 1);
        QVERIFY(shape->isSelected() && !other->isSelected());
        QCOMPARE(shape->pos(), QPointF(0, 0));
    }

    void contextMenuLocks()
    {
        QGraphicsScene scene;
        auto *shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        // choice records the menu's entries and picks the entry whose text matches choice.choice.
        // lockChecked reads how the lock entry was shown in the last menu, not the shape's own
        // state.
        MenuAnswers choice;
        choice.choice = QStringLiteral("Ancrer (verrouiller)");
        const auto lockChecked = [&choice] {
            const MenuAnswers::Entry *lock = choice.entry(QStringLiteral("Ancrer (verrouiller)"));
            return lock && lock->checkable && lock->checked;
        };
        sendSceneContextMenu(scene, QPointF(50, 50), QPointF(50, 50).toPoint());
        // The menu offers exactly these two top-level entries in this order, and "Supprimer"
        // carries the standard Delete shortcut.
        QCOMPARE(choice.topLevel, QStringList({QStringLiteral("Ancrer (verrouiller)"), QStringLiteral("Supprimer")}));
        QVERIFY(!lockChecked());
        QCOMPARE(choice.entry(QStringLiteral("Supprimer"))->shortcut, QKeySequence(QKeySequence::Delete));
        QVERIFY(shape->isLocked());
        QCOMPARE(shape->pen().style(), Qt::DotLine);

        sendSceneContextMenu(scene, QPointF(50, 50), QPointF(50, 50).toPoint());
        // The second menu shows the lock entry checked, and choosing it again unlocks the shape.
        QVERIFY(lockChecked());
        QVERIFY(!shape->isLocked());

        // No choice: nothing changes.
        choice.choice.clear();
        sendSceneContextMenu(scene, QPointF(50, 50), QPointF(50, 50).toPoint());
        QVERIFY(!shape->isLocked());
        // The description child is a scene item too, so an untouched scene holds two items.
        QCOMPARE(scene.items().size(), 2); // the shape and its description
    }

    void contextMenuDeletes()
    {
        QGraphicsScene scene;
        // QPointer follows the shape's QObject side, so the test can see the shape being deleted.
        QPointer<GroupShapeItem> shape = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(shape);
        QString deletedId;
        bool inSceneAtSignal = false;
        // Records what is true while the signal is delivered: the shape's id and whether it is
        // still in the scene.
        connect(shape, &GroupShapeItem::requestDelete, this, [&](GroupShapeItem *self) {
            deletedId = self->id();
            inSceneAtSignal = self->scene() == &scene;
        });
        const QString id = shape->id();
        MenuAnswers choice;
        choice.choice = QStringLiteral("Supprimer");
        sendSceneContextMenu(scene, QPointF(50, 50), QPointF(50, 50).toPoint());
        QCOMPARE(deletedId, id);
        QVERIFY(inSceneAtSignal);
        // Once the signal has been handled the shape is destroyed, and its description child
        // leaves the scene with it.
        QVERIFY(shape.isNull());
        QVERIFY(scene.items().isEmpty());
    }

    void painting()
    {
        QGraphicsScene scene;
        auto *item = new GroupShapeItem(GroupShapeItem::Rectangle, QRectF(0, 0, 100, 100));
        scene.addItem(item);
        GroupShapeItem &shape = *item;
        shape.setFillColor(QColor(0, 0, 255));
        shape.setPenColor(QColor(255, 0, 0));
        shape.setPenWidth(4);
        shape.setLabel(QStringLiteral("Groupe A"));
        // The area reaches 20 to the left of and 40 above the outline, so the badge and the
        // right-edge handle fall inside the image. Item point p is pixel p + (20, 40).
        const QRectF area(-20, -40, 140, 160);
        QImage image = renderItem(shape, area);
        const QPoint o(20, 40); // item origin in the image
        QCOMPARE(image.pixelColor(o + QPoint(50, 50)), QColor(0, 0, 255));
        // (50, 100) lies on the bottom edge, inside the 4-unit red pen.
        QCOMPARE(image.pixelColor(o + QPoint(50, 100)), QColor(255, 0, 0));
        // The badge is whitish and sits above the top edge.
        const QColor badge = image.pixelColor(o + QPoint(10, int(shape.badgeRect().top()) + 2));
        QVERIFY(badge.red() > 200 && badge.green() > 200);
        // Unselected: no handle on the right edge's middle, outside the outline.
        QCOMPARE(image.pixelColor(o + QPoint(103, 50)), QColor(Qt::white));

        shape.setSelected(true);
        image = renderItem(shape, area);
        // A white handle square with a black frame centred on the middle of the right edge.
        QCOMPARE(image.pixelColor(o + QPoint(100, 50)), QColor(Qt::white));
        QVERIFY(qGray(image.pixel(o + QPoint(96, 50))) < 160);
        shape.setLocked(true);
        image = renderItem(shape, area);
        // When locked, no handle is drawn, so (96, 50) shows the blue fill just inside the pen,
        // which spans x 98 to 102.
        QCOMPARE(image.pixelColor(o + QPoint(96, 50)), QColor(0, 0, 255));
    }
};

KALVIO_TEST(TestGroupShapeItem)
#include "tst_groupshapeitem.moc"
