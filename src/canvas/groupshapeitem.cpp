/*
 * Draws a framing rectangle or ellipse on a scene that can be moved, resized by eight handles,
 * locked, labelled and described. Geometry is in item coordinates: rect_ is the outline, and
 * badgeRect_ is the label badge derived from rect_, label_ and font_. A child text item holds the
 * description, laid out inside rect_ and clipped to shape(). A resize runs press, move, release:
 * the press records the grabbed handle and pressRect_, and each move rebuilds the rectangle from
 * pressRect_ through setRect. The setters that change the bounds first hand the item to
 * ScenePainter, then call prepareGeometryChange.
 */
#include "groupshapeitem.h"

#include "canvasmenu.h"
#include "regularfiledocument.h"
#include "scenepainter.h"
#include "model/recordids.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QTextDocument>

namespace {

// Handles are 8×8 squares centred on the corners and edge midpoints, so they reach 4 units outside
// rect_.
constexpr double kHandleSize = 8.0;
// Smallest width and height a handle drag can produce.
constexpr double kMinResize = 10.0;
constexpr double kDescriptionInset = 8.0;
// Side of the square inscribed in an ellipse, relative to the ellipse's axes (1/sqrt 2).
constexpr double kInscribed = 0.70710678;

QPen thinPen(const QColor &color)
{
    return QPen(color, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// rect_ starts normalized and is then widened to at least 1×1; a zero-size rect at (5,5) becomes
// (5,5,1,1).
GroupShapeItem::GroupShapeItem(Kind kind, const QRectF &rect, QGraphicsItem *parent)
    : QGraphicsObject(parent),
      id_(newRecordId()),
      fillColor_(QStringLiteral("#0AAA00FF")),
      pen_(QColor(QStringLiteral("#2F4F4F")), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      rect_(rect.normalized()),
      kind_(kind),
      font_(QStringLiteral("Segoe UI"), 9, 700, false)
{
    // ItemSendsGeometryChanges makes itemChange receive ItemPositionHasChanged, which is what
    // fires shapePositionChanged.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);

    // The label is still empty here, so this is the zero rect that boundingRect ignores.
    badgeRect_ = computeBadgeRect();
    QRectF r = rect.normalized();
    r.setWidth(qMax(1.0, r.width()));
    r.setHeight(qMax(1.0, r.height()));
    rect_ = r;

    // The description is cut to the outline, ellipse or rectangle.
    setFlag(ItemClipsChildrenToShape);
    description_ = new QGraphicsTextItem(this);
    // The text cannot be selected or edited on the canvas; it changes only through
    // setDescriptionHtml.
    description_->setTextInteractionFlags(Qt::NoTextInteraction);
    description_->setDefaultTextColor(Qt::black);
    // The document is owned by the text item and loads pictures the same way as the dialog's
    // editor.
    description_->setDocument(new RegularFileDocument(description_));
    layoutDescription();
}

QRectF GroupShapeItem::computeBadgeRect() const
{
    if (label_.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSize size = QFontMetrics(font_).size(Qt::TextSingleLine, label_);
    // The badge is 12 wider and taller than the text and sits 8 right of the left edge, with its
    // bottom 2 below the top edge. Text of 40×15 on a rect whose top-left is (0,0) gives
    // (8,-25,52,27).
    return QRectF(rect_.left() + 8, rect_.top() - 10 - size.height(), size.width() + 12,
                  size.height() + 12);
}

void GroupShapeItem::layoutDescription()
{
    if (!description_)
        return;
    // Inset 8 on each side; the text width is kept at least 1 so a tiny shape still lays out.
    const double iw = rect_.width() - 2 * kDescriptionInset;
    const double ih = rect_.height() - 2 * kDescriptionInset;
    const double left = rect_.left() + kDescriptionInset;
    const double top = rect_.top() + kDescriptionInset;
    description_->setPos(left, top);
    description_->setTextWidth(iw > 1 ? iw : 1);
    // For an ellipse the text column is the inscribed square's share, centred. A 200×100 ellipse
    // gives iw 184 and ih 84, so a column about 130 wide at left+27, top+12.3. Its height is not
    // limited; clipping to the outline cuts any overflow.
    if (kind_ == Ellipse) {
        double ew = iw * kInscribed;
        double eh = ih * kInscribed;
        if (ew <= 1)
            ew = 1;
        if (eh <= 1)
            eh = 1;
        description_->setPos(left + iw / 2 - ew / 2, top + ih / 2 - eh / 2);
        description_->setTextWidth(ew);
    }
    // No margin inside the document: the inset above is the only padding.
    description_->document()->setDocumentMargin(0);
}

QRectF GroupShapeItem::boundingRect() const
{
    const double w = pen_.widthF();
    // Margin around rect_ is half the pen width plus 1 for pens wider than 2, else 2; a width of 6
    // gives 4.
    const double m = w > 2 ? 1 + w / 2 : 2;
    QRectF r = rect_.adjusted(-m, -m, m, m);
    // The badge sits above rect_, so it widens the bounds whenever it exists.
    if (!(badgeRect_.width() == 0 && badgeRect_.height() == 0))
        r = r.united(badgeRect_);
    return r;
}

QPainterPath GroupShapeItem::shape() const
{
    QPainterPath path;
    if (kind_ == Ellipse)
        path.addEllipse(rect_);
    else
        path.addRect(rect_);
    return path;
}

QRectF GroupShapeItem::handleRect(int handle) const
{
    QPointF c;
    switch (handle) {
    case TopLeft: c = rect_.topLeft(); break;
    case Top: c = QPointF(rect_.center().x(), rect_.top()); break;
    case TopRight: c = rect_.topRight(); break;
    case Right: c = QPointF(rect_.right(), rect_.center().y()); break;
    case BottomRight: c = rect_.bottomRight(); break;
    case Bottom: c = QPointF(rect_.center().x(), rect_.bottom()); break;
    case BottomLeft: c = rect_.bottomLeft(); break;
    case Left: c = QPointF(rect_.left(), rect_.center().y()); break;
    // NoHandle and any unknown value give a square at the centre.
    default: c = rect_.center(); break;
    }
    return QRectF(c.x() - kHandleSize / 2, c.y() - kHandleSize / 2, kHandleSize, kHandleSize);
}

int GroupShapeItem::handleAt(const QPointF &pos) const
{
    if (locked_ || !isSelected())
        return NoHandle;
    // Handles are tried in order, so where squares overlap on a small shape the earlier one wins.
    // On a 10×10 rect, point (2,0) lies in both TopLeft and Top and gives TopLeft.
    for (int h = TopLeft; h <= Left; ++h) {
        if (handleRect(h).contains(pos))
            return h;
    }
    return NoHandle;
}

Qt::CursorShape GroupShapeItem::cursorForHandle(int handle) const
{
    switch (handle) {
    case TopLeft:
    case BottomRight: return Qt::SizeFDiagCursor;
    case Top:
    case Bottom: return Qt::SizeVerCursor;
    case TopRight:
    case BottomLeft: return Qt::SizeBDiagCursor;
    case Right:
    case Left: return Qt::SizeHorCursor;
    // Inside the shape: a move cursor while movable, the arrow once locked.
    default: return (flags() & ItemIsMovable) ? Qt::SizeAllCursor : Qt::ArrowCursor;
    }
}

QRectF GroupShapeItem::resizedRect(int handle, const QPointF &scenePos) const
{
    const QPointF p = mapFromScene(scenePos);
    // Starts from pressRect_, not rect_, so each move is measured from the press and the shape
    // does not drift.
    QRectF r = pressRect_;
    switch (handle) {
    case TopLeft: r.setLeft(p.x()); r.setTop(p.y()); break;
    case Top: r.setTop(p.y()); break;
    case TopRight: r.setTop(p.y()); r.setRight(p.x()); break;
    case Right: r.setRight(p.x()); break;
    case BottomRight: r.setRight(p.x()); r.setBottom(p.y()); break;
    case Bottom: r.setBottom(p.y()); break;
    case BottomLeft: r.setLeft(p.x()); r.setBottom(p.y()); break;
    case Left: r.setLeft(p.x()); break;
    default: break;
    }
    // Dragging past the opposite edge flips the rectangle: pressRect_ (0,0,100,50) with Left
    // dragged to x 130 gives (100,0,30,50).
    r = r.normalized();
    // setWidth keeps the left edge, so a too-small rectangle grows rightwards and downwards to 10.
    if (r.width() < kMinResize)
        r.setWidth(kMinResize);
    if (r.height() < kMinResize)
        r.setHeight(kMinResize);
    return r;
}

void GroupShapeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen_);
    painter->setBrush(fillColor_);
    if (kind_ == Ellipse)
        painter->drawEllipse(rect_);
    else
        painter->drawRect(rect_);

    if (!label_.isEmpty()) {
        // Recomputed from the current label, font and rect before each drawing.
        badgeRect_ = computeBadgeRect();
        painter->setPen(thinPen(QColor(60, 60, 60, 150)));
        painter->setBrush(QColor(255, 255, 255, 200));
        painter->drawRoundedRect(badgeRect_, 6, 6, Qt::AbsoluteSize);
        painter->setFont(font_);
        painter->setPen(Qt::black);
        // Text is inset 6 from each badge edge, matching the 12 added in computeBadgeRect.
        painter->drawText(badgeRect_.adjusted(6, 6, -6, -6), Qt::AlignCenter, label_);
    }

    if (isSelected()) {
        painter->setPen(QPen(QColor(0, 0, 0, 120), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect_);
        // A locked shape shows the selection frame without handles, in line with handleAt finding
        // none while locked.
        if (!locked_) {
            for (int h = TopLeft; h <= Left; ++h) {
                const QRectF hr = handleRect(h);
                painter->fillRect(hr, Qt::white);
                painter->setPen(thinPen(Qt::black));
                painter->setBrush(Qt::white);
                painter->drawRect(hr);
            }
        }
    }
}

void GroupShapeItem::setLabel(const QString &s)
{
    if (s == label_)
        return;
    // The badge changes with the label, so the old bounds are handed over before the new ones are
    // set.
    ScenePainter::repaintPlaceOf(this);
    prepareGeometryChange();
    label_ = s;
    badgeRect_ = computeBadgeRect();
    update();
}

void GroupShapeItem::setFillColor(const QColor &c)
{
    fillColor_ = c;
    update();
}

void GroupShapeItem::setPenColor(const QColor &c)
{
    pen_.setColor(c);
    update();
}

void GroupShapeItem::setPenWidth(double w)
{
    ScenePainter::repaintPlaceOf(this);
    prepareGeometryChange();
    // Kept at least 0.5. The width sets the bounding margin, hence the geometry change.
    pen_.setWidthF(w > 0.5 ? w : 0.5);
    update();
}

void GroupShapeItem::setRect(const QRectF &r)
{
    const QRectF n = r.normalized();
    // An equal rectangle does nothing, so a drag move that lands on the same rectangle causes no
    // repaint.
    if (n == rect_)
        return;
    ScenePainter::repaintPlaceOf(this);
    prepareGeometryChange();
    rect_ = n;
    // The badge and the description follow the new outline.
    badgeRect_ = computeBadgeRect();
    layoutDescription();
    update();
}

void GroupShapeItem::setLocked(bool on)
{
    if (on == locked_)
        return;
    // applyLock also serves the context menu's toggle, which always changes the state.
    applyLock(on);
}

void GroupShapeItem::applyLock(bool on)
{
    locked_ = on;
    // The item flag stops moves; handles and resizing are stopped by the locked_ checks in the
    // event handlers.
    setFlag(ItemIsMovable, !on);
    if (on)
        unsetCursor();
    // The outline style shows the lock: dotted while locked, solid otherwise.
    pen_.setStyle(on ? Qt::DotLine : Qt::SolidLine);
    update();
}

void GroupShapeItem::setDescriptionHtml(const QString &html)
{
    // The stored string, not the document's own HTML, is what descriptionHtml returns and what
    // this compares against.
    if (html == descriptionHtml_)
        return;
    descriptionHtml_ = html;
    description_->setHtml(html);
    update();
}

void GroupShapeItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (locked_) {
        unsetCursor();
        return;
    }
    setCursor(cursorForHandle(handleAt(event->pos())));
}

void GroupShapeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Handles are only grabbed on a shape that is already selected: the first click selects, and a
    // later press on a handle resizes.
    if (event->button() == Qt::LeftButton && !locked_ && isSelected()) {
        activeHandle_ = handleAt(event->pos());
        if (activeHandle_ != NoHandle) {
            pressRect_ = rect_;
            // Accepted without calling the base handler, so a handle press neither moves the item
            // nor changes the selection.
            event->accept();
            return;
        }
    }
    if (event->button() == Qt::LeftButton && !locked_)
        setCursor(Qt::SizeAllCursor);
    QGraphicsObject::mousePressEvent(event);
}

void GroupShapeItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (activeHandle_ != NoHandle && !locked_) {
        setRect(resizedRect(activeHandle_, event->scenePos()));
        event->accept();
        return;
    }
    QGraphicsObject::mouseMoveEvent(event);
}

void GroupShapeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // Ends a resize; the base release is skipped, as the base press was.
    if (activeHandle_ != NoHandle) {
        activeHandle_ = NoHandle;
        unsetCursor();
        event->accept();
        return;
    }
    unsetCursor();
    QGraphicsObject::mouseReleaseEvent(event);
}

void GroupShapeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    // The second press of a double click is not a press: no selection change, no move.
    emit editRequested(this);
}

GroupShapeItem::~GroupShapeItem()
{
    ScenePainter::repaintPlaceOf(this);
}

QVariant GroupShapeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Called for every change, before the base class handles it.
    ScenePainter::repaintPlaceBefore(this, change);
    if (change == ItemPositionHasChanged)
        emit shapePositionChanged(id_, scenePos());
    return QGraphicsObject::itemChange(change, value);
}

void GroupShapeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    QAction *lockAction = menu.addAction(tr("Ancrer (verrouiller)"));
    lockAction->setCheckable(true);
    lockAction->setChecked(locked_);
    QAction *deleteAction = menu.addAction(tr("Supprimer"));
    deleteAction->setShortcut(QKeySequence(QKeySequence::Delete));

    // A reload of the tab replaces its shapes: none happens while a menu is open, and this one
    // is not used should it be gone all the same.
    const QPointer<GroupShapeItem> self(this);
    QAction *chosen = CanvasMenu::exec(menu, event->screenPos());
    if (!self)
        return;
    if (chosen == lockAction) {
        applyLock(!locked_);
        update();
    } else if (chosen == deleteAction) {
        emit requestDelete(this);
        // Deleting removes the shape from its scene; nothing of it is touched afterwards.
        delete this;
    }
}
