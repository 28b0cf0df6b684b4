#include "viewhelpers.h"

#include <QEasingCurve>
#include <QGraphicsColorizeEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTransform>
#include <QVariantAnimation>

namespace {

constexpr double kFlashLift = 10000.0;
constexpr double kFrameMargin = 80.0;

// The pulse effect remembers the z value the item had before the pulse, so that a pulse
// taking over from a running one restores the item's own value, not the lifted one.
class FlashEffect : public QGraphicsColorizeEffect
{
public:
    FlashEffect(QGraphicsItem *item, double baseZ)
        : item_(item), baseZ_(baseZ), liftedZ_(baseZ + kFlashLift)
    {
    }

    double baseZ() const { return baseZ_; }
    double liftedZ() const { return liftedZ_; }

    // Puts the item back at its own z value, unless something else set one meanwhile
    // (a selection change, for one): that value is the newer truth.
    void settle()
    {
        if (settled_)
            return;
        settled_ = true;
        if (item_->zValue() == liftedZ_)
            item_->setZValue(baseZ_);
    }

private:
    // The item owns the effect, so it outlives it.
    QGraphicsItem *item_;
    double baseZ_;
    double liftedZ_;
    bool settled_ = false;
};

} // namespace

void flashItem(QGraphicsItem *item)
{
    if (!item)
        return;

    // A running pulse hands over the value it lifted the item from.
    double baseZ = item->zValue();
    if (auto *running = dynamic_cast<FlashEffect *>(item->graphicsEffect())) {
        if (item->zValue() == running->liftedZ())
            baseZ = running->baseZ();
    }

    auto *effect = new FlashEffect(item, baseZ);
    effect->setColor(QColor(Qt::yellow));
    effect->setStrength(0.0);
    // Deletes the running pulse's effect, and with it its animation.
    item->setGraphicsEffect(effect);

    auto *pulse = new QVariantAnimation(effect);
    pulse->setStartValue(0.0);
    pulse->setKeyValueAt(0.5, 1.0);
    pulse->setEndValue(0.0);
    pulse->setDuration(kFlashDurationMs);
    QObject::connect(pulse, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &v) { effect->setStrength(v.toDouble()); });
    // The z value goes back with the end of the pulse: both belong to the item, so an item
    // deleted meanwhile takes the pulse with it and nothing touches it afterwards.
    QObject::connect(pulse, &QVariantAnimation::finished, effect, [effect] {
        effect->settle();
        effect->deleteLater();
    });
    pulse->start(QAbstractAnimation::DeleteWhenStopped);

    item->setZValue(effect->liftedZ());
    item->update();
    if (QGraphicsScene *scene = item->scene())
        scene->update();
}

void focusViewOnItem(QGraphicsScene *scene, QGraphicsItem *item)
{
    if (!item)
        return;
    focusViewOnRect(scene, item->sceneBoundingRect());
}

void focusViewOnRect(QGraphicsScene *scene, const QRectF &rect)
{
    if (!scene)
        return;
    const QList<QGraphicsView *> views = scene->views();
    if (views.isEmpty() || !views.first())
        return;
    QGraphicsView *view = views.first();

    QRectF target = rect.adjusted(-kFrameMargin, -kFrameMargin, kFrameMargin, kFrameMargin);
    if (!(target.width() > 0 && target.height() > 0))
        target = rect;
    // Nothing to frame: no scale would fit it.
    if (!(target.width() > 0 && target.height() > 0))
        return;

    const QSize viewport = view->viewport()->size();
    // A viewport without area would give a zero scale, which no view can undo.
    if (viewport.isEmpty())
        return;
    const double s0 = view->transform().m11();
    const QPointF c0 = view->mapToScene(view->viewport()->rect().center());
    const double s1 = 0.9 * qMin(viewport.width() / target.width(),
                                 viewport.height() / target.height());
    const QPointF c1 = target.center();

    auto *anim = new QVariantAnimation(view);
    anim->setDuration(kFocusDurationMs);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QObject::connect(anim, &QVariantAnimation::valueChanged, view,
                     [view, s0, s1, c0, c1](const QVariant &v) {
                         const double t = v.toDouble();
                         const double s = s0 + (s1 - s0) * t;
                         // Replaces any rotation or shear the view had.
                         view->setTransform(QTransform::fromScale(s, s));
                         view->centerOn(c0 + (c1 - c0) * t);
                     });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}
