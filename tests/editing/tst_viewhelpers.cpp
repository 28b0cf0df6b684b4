/*
 * Tests flashItem and focusViewOnItem. flashItem puts a yellow colorize effect on an item, raises
 * its z by 10000 and runs a 900 ms pulse whose strength peaks at mid-time. At the end it removes
 * the effect and restores z, unless something else changed z in the meantime. focusViewOnItem
 * animates the transform of the scene's view over 350 ms to frame the item, and drops any
 * rotation. The tests wait in real time past both animations. Viewed supplies a shown 800 by 600
 * view with no frame or scroll bars, so the expected scale follows from the viewport size.
 */
#include "common/testregistry.h"

#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "editing/viewhelpers.h"
#include "model/graph.h"

#include <QGraphicsColorizeEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

namespace {

// Long enough for any pulse or framing to be over, with a wide margin for a busy machine.
constexpr int kPastFlashMs = 1500;
constexpr int kPastFocusMs = 1000;

// An item whose bounding rectangle is empty.
class PointItem : public QGraphicsItem
{
public:
    // An empty rectangle makes focusViewOnItem frame a fixed square around the item's position
    // instead.
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

QVariantAnimation *animationOf(QObject *owner)
{
    // Accepts null so a missing owner simply gives no animation; returns the first animation child
    // found.
    return owner ? owner->findChild<QVariantAnimation *>() : nullptr;
}

// A view of a large scene, with a known viewport size.
struct Viewed
{
    QGraphicsScene scene{-5000, -5000, 10000, 10000};
    QGraphicsView view{&scene};
    Viewed()
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(800, 600);
        view.show();
        // Tests check ready before anything else, because the viewport size is only reliable once
        // the window is exposed.
        ready = QTest::qWaitForWindowExposed(&view);
    }
    bool ready = false;
    QPointF centre() const { return view.mapToScene(view.viewport()->rect().center()); }
};

bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

} // namespace

class TestViewHelpers : public QObject
{
    Q_OBJECT

private slots:
    void flashPulsesAndSettles()
    {
        QGraphicsScene scene;
        auto *item = scene.addRect(0, 0, 10, 10);
        item->setZValue(5);
        flashItem(item);

        auto *effect = qobject_cast<QGraphicsColorizeEffect *>(item->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->color(), QColor(Qt::yellow));
        // The z of 5 plus the 10000 raise.
        QCOMPARE(item->zValue(), 10005.0);
        QVariantAnimation *pulse = animationOf(effect);
        QVERIFY(pulse);
        QCOMPARE(pulse->duration(), 900);
        // At 225 ms, a quarter of the 900 ms, the strength is 0.5. It peaks at 1.0 at 450 ms and
        // is back to 0.5 at 675 ms.
        pulse->setCurrentTime(225);
        QCOMPARE(effect->strength(), 0.5);
        pulse->setCurrentTime(450);
        QCOMPARE(effect->strength(), 1.0);
        pulse->setCurrentTime(675);
        QCOMPARE(effect->strength(), 0.5);

        QPointer<QGraphicsEffect> guard(effect);
        QTest::qWait(kPastFlashMs);
        QCOMPARE(item->zValue(), 5.0);
        // Once the pulse ends, the effect is deleted, not just detached.
        QVERIFY(!guard);
        QVERIFY(!item->graphicsEffect());
    }

    void overlappingFlashesEndAtTheOriginalZ()
    {
        QGraphicsScene scene;
        auto *item = scene.addRect(0, 0, 10, 10);
        item->setZValue(-3);
        flashItem(item);
        QPointer<QGraphicsEffect> first(item->graphicsEffect());
        QTest::qWait(300);
        flashItem(item);
        QVERIFY(!first); // the earlier pulse stopped at once
        QVERIFY(item->graphicsEffect());
        // The value is -3 plus 10000: the second flash raises from the original z, not from the
        // already raised 9997.
        QCOMPARE(item->zValue(), 9997.0);
        QTest::qWait(kPastFlashMs);
        QCOMPARE(item->zValue(), -3.0);
        QVERIFY(!item->graphicsEffect());
    }

    void aNewerZValueWinsOverTheFlash()
    {
        // The lists select a node, flash it, then deselect and flash it again.
        Graph graph;
        Node n;
        n.id = QStringLiteral("a");
        graph.nodes.insert(n.id, n);
        GraphScene scene;
        scene.setGraph(&graph);
        scene.rebuildItems();
        NodeItem *item = scene.nodeItem(QStringLiteral("a"));
        item->setSelected(true);
        flashItem(item);
        // A selected NodeItem sits at z 1000, so the flash gives 11000. Deselecting sets z to 0,
        // and that newer value must survive the end of the flash.
        QCOMPARE(item->zValue(), 11000.0);
        QTest::qWait(200);
        item->setSelected(false);
        QCOMPARE(item->zValue(), 0.0);
        flashItem(item);
        QTest::qWait(kPastFlashMs);
        QCOMPARE(item->zValue(), 0.0);

        // A change of z during a single pulse is kept too.
        flashItem(item);
        item->setSelected(true);
        QTest::qWait(kPastFlashMs);
        // Selecting during the pulse sets z to 1000, and the end of the flash leaves that value in
        // place.
        QCOMPARE(item->zValue(), 1000.0);
    }

    void itemDeletedDuringTheFlash()
    {
        QGraphicsScene scene;
        auto *item = scene.addRect(0, 0, 10, 10);
        flashItem(item);
        // The item is deleted in the middle of the pulse; the animation must end without using it.
        delete item;
        QTest::qWait(kPastFlashMs);
        QVERIFY(scene.items().isEmpty());
    }

    void focusFramesTheItem()
    {
        Viewed v;
        QVERIFY(v.ready);
        auto *item = v.scene.addRect(QRectF(0, 0, 40, 40), QPen(Qt::NoPen));
        item->setPos(1000, 1000);
        v.view.rotate(30);
        const QSize vp = v.view.viewport()->size();
        // The 40 by 40 rectangle is framed in 200 scene units, scaled by 0.9 of the smaller
        // viewport ratio. For 800 by 600 this gives 0.9 × min(4, 3) = 2.7.
        const double expected = 0.9 * qMin(vp.width() / 200.0, vp.height() / 200.0);

        focusViewOnItem(&v.scene, item);
        QVariantAnimation *anim = animationOf(&v.view);
        QVERIFY(anim);
        QCOMPARE(anim->duration(), 350);
        QCOMPARE(anim->easingCurve().type(), QEasingCurve::InOutCubic);
        QTest::qWait(kPastFocusMs);
        QVERIFY(!animationOf(&v.view)); // deleted once stopped

        const QTransform t = v.view.transform();
        QVERIFY(qAbs(t.m11() - expected) < 1e-9);
        QVERIFY(qAbs(t.m22() - expected) < 1e-9);
        QCOMPARE(t.m12(), 0.0); // the rotation is gone
        QCOMPARE(t.m21(), 0.0);
        // The item's centre is its position 1000 plus half of 40, so the view must end centred on
        // 1020,1020, within one unit.
        QVERIFY2(near(v.centre(), QPointF(1020, 1020), 1.0),
                 qPrintable(QStringLiteral("%1,%2").arg(v.centre().x()).arg(v.centre().y())));
    }

    void focusOnAnEmptyItemFramesASquare()
    {
        Viewed v;
        QVERIFY(v.ready);
        auto *item = new PointItem;
        v.scene.addItem(item);
        item->setPos(10, 20);
        const QSize vp = v.view.viewport()->size();
        focusViewOnItem(&v.scene, item);
        QTest::qWait(kPastFocusMs);
        // An empty item is framed as a 160-unit square. For 800 by 600 this gives 0.9 × 600/160 =
        // 3.375.
        const double expected = 0.9 * qMin(vp.width() / 160.0, vp.height() / 160.0);
        QVERIFY(qAbs(v.view.transform().m11() - expected) < 1e-9);
        QVERIFY(near(v.centre(), QPointF(10, 20), 1.0));
    }

    void focusWithoutViewDoesNothing()
    {
        QGraphicsScene scene;
        auto *item = scene.addRect(0, 0, 10, 10);
        focusViewOnItem(nullptr, item);
        focusViewOnItem(&scene, item);
        // This scene has no view, so neither call may start an animation.
        QVERIFY(!animationOf(&scene));
    }
};

KALVIO_TEST(TestViewHelpers)
#include "tst_viewhelpers.moc"
