/*
 * Draws a background image on the canvas: the picture, or a hatched placeholder when there is
 * none, with an optional grid, a label tag and, while selected and not anchored, four corner
 * handles and a rotation knob. A left press on a handle starts a resize that keeps the aspect
 * ratio and pins the opposite corner, or a rotation that adds up the angle swept by the pointer;
 * any other press goes to the default move. Every change to the rectangle goes through
 * setRectKeepingCentreOrigin, which tells ScenePainter to repaint the old place first and keeps
 * the transform origin on the centre, so rotations pivot on the image's middle. A double click
 * opens MapEditDialog and the context menu toggles the grid and the anchor, rotates or deletes.
 */
#include "mapitem.h"

#include "canvasmenu.h"
#include "scenepainter.h"
#include "canvasresources.h"
#include "graphscene.h"
#include "ui/dialogseam.h"
#include "mapeditdialog.h"
#include "model/finitegeometry.h"
#include "model/recordids.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

const QRectF kPlaceholderRect(0, 0, 200, 150);
const QColor kDefaultGridColor(0, 0, 0, 40);
constexpr double kTiny = 1e-9;

// An inverted or zero-width or zero-height rectangle counts as empty; such an item draws the
// placeholder and shows no grid or handles.
bool isEmptyRect(const QRectF &r)
{
    return r.width() <= 0 || r.height() <= 0;
}

QCursor loadRotateCursor()
{
    // Resources are initialised first so the embedded cursor image can be found; if it still fails
    // to load, a cross cursor is used.
    initCanvasResources();
    const QPixmap picture(QStringLiteral(":/icons/rotate_cursor.png"));
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    // The hot spot sits in the middle of the picture.
    return QCursor(picture, picture.width() / 2, picture.height() / 2);
}

} // namespace

MapItem::MapItem(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    // ItemSendsGeometryChanges makes position and transform changes reach itemChange, where
    // ScenePainter is told of them.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    // A very low z value keeps the image under items with higher z values.
    setZValue(-10000);
    id_ = newRecordId();
    label_ = QStringLiteral("Image %1").arg(id_.left(8));
    setToolTip(description_);
    rotateCursor_ = loadRotateCursor();
    setTransformOriginPoint(rect_.center());
}

QRectF MapItem::drawRect() const
{
    // An item with no size yet still paints, and can be clicked, at 200 by 150.
    return isEmptyRect(rect_) ? kPlaceholderRect : rect_;
}

QRectF MapItem::boundingRect() const
{
    // Room above the top edge for the rotation handle: 1 + 2 handles + its distance.
    const double top = 1 + 2 * handleSize + rotateHandleDistance;
    const QRectF r = drawRect();
    // A 1-unit margin on the left, right and bottom, and the full handle room on top, so the knob
    // drawn above the image is repainted with it.
    return QRectF(r.x() - 1, r.y() - top, r.width() + 2, r.height() + top + 1);
}

QRectF MapItem::handleSquare(const QPointF &centre) const
{
    return QRectF(centre.x() - handleSize / 2, centre.y() - handleSize / 2, handleSize,
                  handleSize);
}

QPointF MapItem::rotationHandleCentre() const
{
    return QPointF(rect_.center().x(), rect_.top() - rotateHandleDistance);
}

MapItem::Handle MapItem::hitHandle(const QPointF &pos) const
{
    // Handles are tested against rect_, not the placeholder, so an empty item has none.
    if (!isSelected() || anchored_ || isEmptyRect(rect_))
        return NoHandle;
    // Corners are tested before the knob, so where their squares overlap a corner wins.
    if (handleSquare(rect_.topLeft()).contains(pos))
        return TopLeft;
    if (handleSquare(rect_.topRight()).contains(pos))
        return TopRight;
    if (handleSquare(rect_.bottomLeft()).contains(pos))
        return BottomLeft;
    if (handleSquare(rect_.bottomRight()).contains(pos))
        return BottomRight;
    if (handleSquare(rotationHandleCentre()).contains(pos))
        return Rotation;
    return NoHandle;
}

void MapItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = drawRect();

    // In anonymize mode, the picture and the missing-image text are both replaced by the plain
    // hatched box.
    if (!anonymize_ && !pixmap_.isNull()) {
        painter->drawPixmap(r, pixmap_, QRectF(pixmap_.rect()));
    } else {
        // A cosmetic pen of width 0 draws one device pixel wide at any zoom.
        QPen dashed(Qt::gray, 0, Qt::DashLine);
        dashed.setCosmetic(true);
        painter->setPen(dashed);
        painter->setBrush(QBrush(Qt::lightGray, Qt::Dense4Pattern));
        // Inset by half a unit so the outline stays inside the image's extent.
        painter->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (!anonymize_) {
            QFont bold = painter->font();
            bold.setBold(true);
            painter->save();
            painter->setFont(bold);
            painter->setPen(Qt::black);
            painter->drawText(r.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                              tr("Image introuvable"));
            painter->restore();
        }
    }

    // The grid pen is cosmetic, so the chosen width is in screen pixels whatever the zoom; an
    // invalid colour falls back to a faint translucent black.
    if (gridVisible_ && !isEmptyRect(rect_)) {
        QPen gridPen(gridColor_.isValid() ? gridColor_ : kDefaultGridColor, gridLineWidth_);
        gridPen.setCosmetic(true);
        painter->setPen(gridPen);
        paintGrid(painter);
    }

    if (!label_.isEmpty()) {
        painter->save();
        QFont font = painter->font();
        font.setPointSizeF(font.pointSizeF() + 1);
        painter->setFont(font);
        const QFontMetricsF metrics(font);
        const double tw = metrics.horizontalAdvance(label_);
        const double th = metrics.height();
        // The tag follows the truncated corner, as the grid lines do, padded 6 units around the
        // text at 8 units from the corner.
        const double x0 = std::trunc(rect_.x());
        const double y0 = std::trunc(rect_.y());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 180));
        painter->drawRoundedRect(QRectF(x0 + 8, y0 + 8, tw + 12, th + 12), 6, 6);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(x0 + 14, y0 + 14, tw, th), Qt::AlignLeft | Qt::AlignVCenter,
                          label_);
        painter->restore();
    }

    // Handles are drawn exactly where hitHandle looks for them: squares centred on the corners and
    // a circle on the knob, joined to the top edge by a line.
    if (isSelected() && !anchored_) {
        const QBrush handleBrush(QColor(255, 255, 255, 220));
        painter->setPen(QPen(QColor(0, 0, 0, 160), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(handleBrush);
        for (const QPointF &corner :
             {rect_.topLeft(), rect_.topRight(), rect_.bottomLeft(), rect_.bottomRight()})
            painter->drawRect(handleSquare(corner));

        QPen line(QColor(0, 0, 0, 160), 1);
        line.setCosmetic(true);
        painter->setPen(line);
        const QPointF top(rect_.center().x(), rect_.top());
        const QPointF knob = rotationHandleCentre();
        painter->drawLine(top, knob);
        painter->setBrush(handleBrush);
        painter->drawEllipse(knob, handleSize / 2, handleSize / 2);
    }
}

void MapItem::paintGrid(QPainter *painter) const
{
    // The grid starts at the image's own corner, not at a scene-wide origin: its lines stand at
    // x0, x0 + step, ... up to x1 across the image, and likewise from y0 to y1.
    const double x0 = std::trunc(rect_.x());
    const double x1 = std::trunc(rect_.x() + rect_.width());
    const double y0 = std::trunc(rect_.y());
    const double y1 = std::trunc(rect_.y() + rect_.height());
    // Only the lines over what the painter's device shows are drawn: an image a billion units
    // wide has hundreds of millions of them. So many shown at once would be a solid tint, and
    // every k-th is drawn then, as on the scene's own grid.
    const QPaintDevice *device = painter->device();
    bool invertible = false;
    // The inverse world transform maps the device's pixels back into item coordinates; a transform
    // with no inverse gives no grid.
    const QTransform toItem = painter->worldTransform().inverted(&invertible);
    if (!device || !invertible)
        return;
    // The union of the truncated and exact edges, so the first line at a truncated origin is not
    // clipped away.
    const QRectF grid(QPointF(std::min(x0, rect_.left()), std::min(y0, rect_.top())),
                      QPointF(std::max(x1, rect_.right()), std::max(y1, rect_.bottom())));
    const QRectF shown = toItem.mapRect(QRectF(0, 0, device->width(), device->height())) & grid;
    if (shown.isEmpty() || !finiteRect(shown))
        return;
    // gridDrawnStep widens the step when the shown area would hold too many lines, so every k-th
    // line is drawn.
    const double step = GraphScene::gridDrawnStep(shown, gridStep_);
    // Each of the positions origin + i step (i >= 0) up to `end` that lies within [from, to],
    // counted, not stepped through: at a billion, adding a step may not change a double.
    auto positions = [step](double origin, double end, double from, double to, auto draw) {
        const double lo = std::max(origin, from);
        const double hi = std::min(end, to);
        // Example: origin 10, step 4, from 13 to 30 with end 100 gives first = ceil(3/4) = 1 and
        // span = floor(20/4) - 1 = 4, so five lines at 14, 18, 22, 26 and 30.
        const double first = std::ceil((lo - origin) / step);
        const double span = std::floor((hi - origin) / step) - first;
        // The negated test also rejects a NaN span, and nothing is drawn when no position falls
        // within range.
        if (!std::isfinite(first) || !(span >= 0))
            return;
        // The loop never runs more than 2 * kMaxGridLines + 1 times, whatever the span.
        const qint64 count = qint64(std::min(span, 2.0 * GraphScene::kMaxGridLines)) + 1;
        for (qint64 i = 0; i < count; ++i)
            draw(origin + (first + double(i)) * step);
    };
    // Vertical lines run only over the image's rows that are on screen, and none are drawn when
    // those do not overlap.
    const double top = std::max(rect_.top(), shown.top());
    const double bottom = std::min(rect_.bottom(), shown.bottom());
    if (top <= bottom) {
        positions(x0, x1, shown.left(), shown.right(),
                  [&](double x) { painter->drawLine(QPointF(x, top), QPointF(x, bottom)); });
    }
    const double left = std::max(rect_.left(), shown.left());
    const double right = std::min(rect_.right(), shown.right());
    if (left <= right) {
        positions(y0, y1, shown.top(), shown.bottom(),
                  [&](double y) { painter->drawLine(QPointF(left, y), QPointF(right, y)); });
    }
}

MapItem::~MapItem()
{
    // The area the item covered is repainted once it leaves.
    ScenePainter::repaintPlaceOf(this);
}

QVariant MapItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // ScenePainter hears of every change before the base class applies it.
    ScenePainter::repaintPlaceBefore(this, change);
    return QGraphicsObject::itemChange(change, value);
}

void MapItem::setRectKeepingCentreOrigin(const QRectF &rect)
{
    // Both the repaint of the old place and prepareGeometryChange must come before rect_ changes,
    // since they work from the old bounds.
    ScenePainter::repaintPlaceOf(this);
    prepareGeometryChange();
    rect_ = rect;
    setTransformOriginPoint(rect_.center());
    update();
}

void MapItem::setPixmap(const QPixmap &pixmap)
{
    ScenePainter::repaintPlaceOf(this);
    prepareGeometryChange();
    pixmap_ = pixmap;
    QRectF r = rect_;
    // Replacing the picture keeps a size already set; only an empty rectangle takes the picture's
    // size, or the placeholder size when the picture is null.
    if (isEmptyRect(r))
        r = pixmap.isNull() ? kPlaceholderRect : QRectF(0, 0, pixmap.width(), pixmap.height());
    setRectKeepingCentreOrigin(r);
}

void MapItem::setSize(const QSizeF &size)
{
    // Each side is raised to minSize, unlike restoreSize below.
    setRectKeepingCentreOrigin(QRectF(rect_.topLeft(), QSizeF(std::max(size.width(), minSize),
                                                              std::max(size.height(), minSize))));
}

void MapItem::restoreSize(const QSizeF &size)
{
    // Only negative sides are raised, to zero, so a size smaller than minSize is kept; a zero side
    // makes the item empty and it draws the placeholder.
    setRectKeepingCentreOrigin(
        QRectF(rect_.topLeft(), QSizeF(std::max(size.width(), 0.0), std::max(size.height(), 0.0))));
}

void MapItem::setLabel(const QString &label)
{
    label_ = label;
    update();
}

void MapItem::setDescription(const QString &description)
{
    description_ = description;
    setToolTip(description_);
    update();
}

void MapItem::setGridVisible(bool on)
{
    if (on == gridVisible_)
        return;
    gridVisible_ = on;
    update();
}

void MapItem::setGridStep(int step)
{
    // Never below 4: a step of 2, which the dialog allows, is stored as 4.
    gridStep_ = std::max(step, 4);
    if (gridVisible_)
        update();
}

void MapItem::setGridLineWidth(double width)
{
    // Clamped to 0.2 through 10; a width within floating tolerance of the current one does
    // nothing.
    const double w = std::clamp(width, 0.2, 10.0);
    if (qFuzzyCompare(w, gridLineWidth_))
        return;
    gridLineWidth_ = w;
    if (gridVisible_)
        update();
}

void MapItem::setGridColor(const QColor &color)
{
    // An invalid colour is ignored and leaves the current one.
    if (!color.isValid() || color == gridColor_)
        return;
    gridColor_ = color;
    if (gridVisible_)
        update();
}

void MapItem::setAnchored(bool on)
{
    if (on == anchored_)
        return;
    anchored_ = on;
    // An anchored image cannot be dragged, and any resize or rotation in progress is dropped with
    // its cursor.
    setFlag(ItemIsMovable, !on);
    if (on) {
        activeHandle_ = NoHandle;
        unsetCursor();
    }
    update();
}

void MapItem::setAnonymize(bool on)
{
    if (on == anonymize_)
        return;
    anonymize_ = on;
    update();
}

double MapItem::pointerAngle(const QPointF &scenePos) const
{
    const QPointF centre = mapToScene(rect_.center());
    // atan2 gives the direction from the image's centre, in scene coordinates, in degrees between
    // -180 and 180.
    return qRadiansToDegrees(std::atan2(scenePos.y() - centre.y(), scenePos.x() - centre.x()));
}

void MapItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (anchored_ || !isSelected()) {
        unsetCursor();
        return;
    }
    // Cursors follow the diagonal each corner drags along: top-left and bottom-right share one,
    // the other two share the other.
    switch (hitHandle(event->pos())) {
    case TopLeft:
    case BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case TopRight:
    case BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    case Rotation: setCursor(rotateCursor_); break;
    default: unsetCursor(); break;
    }
}

void MapItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (anchored_) {
        // Anchored images let presses through to what lies below.
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Only the left button starts a handle drag; other buttons and presses off the handles
        // fall through to the default handling.
        const Handle handle = hitHandle(event->pos());
        if (handle != NoHandle) {
            activeHandle_ = handle;
            if (handle == Rotation) {
                // The angle is measured from the rotation at press time, with the swept total
                // reset, so each drag starts afresh.
                startRotation_ = rotation();
                lastAngle_ = pointerAngle(event->scenePos());
                sweptAngle_ = 0;
                setCursor(Qt::ClosedHandCursor);
            } else {
                // A snapshot of the rectangle at press time: every move resizes from it rather
                // than from the last step.
                startRect_ = rect_;
            }
            // Accepting the press makes the item the grabber, so the following moves come here and
            // not to the default drag.
            event->accept();
            return;
        }
    }
    QGraphicsObject::mousePressEvent(event);
}

void MapItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (anchored_) {
        event->ignore();
        return;
    }
    if (activeHandle_ == Rotation) {
        const double angle = pointerAngle(event->scenePos());
        double delta = angle - lastAngle_;
        // Wrapped into -180..180 so crossing the seam of atan2 gives a small step, not a jump:
        // from 170 to -170 is +20, not -340.
        while (delta > 180)
            delta -= 360;
        while (delta < -180)
            delta += 360;
        // The swept total keeps growing past a full turn, so several laps rotate several times.
        sweptAngle_ += delta;
        lastAngle_ = angle;
        setRotation(startRotation_ + rotationFactor * sweptAngle_);
        return;
    }
    if (activeHandle_ != NoHandle) {
        // The pointer is mapped into item coordinates, where rect_ lives, so resizing works the
        // same on a rotated image.
        resizeFromCorner(mapFromScene(event->scenePos()));
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void MapItem::resizeFromCorner(const QPointF &p)
{
    // Ratio of the start rectangle; a zero height counts as square.
    const double ratio = startRect_.height() > 0 ? startRect_.width() / startRect_.height() : 1.0;
    // Only used as a divisor, kept above zero so a zero-width start cannot divide by zero.
    const double divisor = std::max(ratio, kTiny);
    QPointF anchor;
    // The corner opposite the grabbed handle stays fixed.
    switch (activeHandle_) {
    case TopLeft: anchor = startRect_.bottomRight(); break;
    case TopRight: anchor = startRect_.bottomLeft(); break;
    case BottomLeft: anchor = startRect_.topRight(); break;
    default: anchor = startRect_.topLeft(); break;
    }
    const double dx = std::abs(p.x() - anchor.x());
    const double dy = std::abs(p.y() - anchor.y());
    double w = 0;
    double h = 0;
    // The side the pointer has gone further along, relative to the shape, drives the size: from
    // 200 by 100 (ratio 2), dx 300 and dy 100 give 3 >= 2, so width 300 and height 150.
    if (dy < kTiny || dx / dy >= ratio) {
        // The driving side is raised to minSize and the other follows from the ratio, so the other
        // may still end up below minSize.
        w = std::max(dx, minSize);
        h = w / divisor;
    } else {
        h = std::max(dy, minSize);
        w = ratio * h;
    }
    QRectF r;
    switch (activeHandle_) {
    // The rectangle grows away from the fixed corner, toward where the pointer is.
    case TopLeft: r = QRectF(anchor.x() - w, anchor.y() - h, w, h); break;
    case TopRight: r = QRectF(anchor.x(), anchor.y() - h, w, h); break;
    case BottomLeft: r = QRectF(anchor.x() - w, anchor.y(), w, h); break;
    default: r = QRectF(anchor.x(), anchor.y(), w, h); break;
    }
    setRectKeepingCentreOrigin(r.normalized());
}

void MapItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // A handle drag ends here without going to the base class, so a resize or rotation never ends
    // as a move.
    if (activeHandle_ != NoHandle) {
        activeHandle_ = NoHandle;
        unsetCursor();
        event->accept();
        return;
    }
    QGraphicsObject::mouseReleaseEvent(event);
}

void MapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // A parentless modal dialog run through DialogSeam; the item is written by the dialog's OK.
    MapEditDialog dialog(this, nullptr);
    DialogSeam::exec(&dialog);
    event->accept();
}

void MapItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    QAction *grid = menu.addAction(gridVisible_ ? tr("Masquer la grille") : tr("Afficher la grille"));
    QAction *anchor = menu.addAction(anchored_ ? tr("Enlever l'ancrage") : tr("Ancrer (immobile)"));
    menu.addSeparator();
    QAction *left = menu.addAction(tr("Tourner de -90°"));
    QAction *right = menu.addAction(tr("Tourner de +90°"));
    QAction *reset = menu.addAction(tr("Réinitialiser la rotation"));
    // Rotation entries are greyed while anchored; the grid and anchor toggles stay available.
    for (QAction *a : {left, right, reset})
        a->setEnabled(!anchored_);
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("Supprimer l'image"));

    // A reload of the tab replaces its images: none happens while a menu is open, and this one
    // is not used should it be gone all the same.
    const QPointer<MapItem> self(this);
    QAction *chosen = CanvasMenu::exec(menu, event->screenPos());
    if (!self)
        return;
    if (chosen == grid) {
        gridVisible_ = !gridVisible_;
        update();
    } else if (chosen == anchor) {
        setAnchored(!anchored_);
    } else if (chosen == left) {
        setRotation(rotation() - 90);
    } else if (chosen == right) {
        setRotation(rotation() + 90);
    } else if (chosen == reset) {
        setRotation(0);
    } else if (chosen == remove) {
        // deleteLater defers deletion until control returns to the event loop, so the item is
        // still valid for the accept below.
        deleteLater();
    }
    event->accept();
}
