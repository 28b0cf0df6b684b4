/*
 * Draws a map pin whose tip sits at the item's origin. All geometry comes from radius times scale
 * factor: a head circle above a triangular tail, united into one path used for both hit-testing
 * and painting. Painting fills that path, rims it in white, then shows either a coloured inner
 * disc or the icon centred in the head.
 */
#include "mapmarkeritem.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

namespace {
const QColor kBodyColor(255, 140, 0);
const QColor kNoColor(60, 60, 60);
} // namespace

MapMarkerItem::MapMarkerItem(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    // Keeps the pin the same size on screen at any zoom; the high z value raises it over lower
    // items.
    setFlag(ItemIgnoresTransformations);
    setCacheMode(ItemCoordinateCache);
    setZValue(1000000);
}

void MapMarkerItem::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void MapMarkerItem::setIcon(const QPixmap &icon)
{
    icon_ = icon;
    update();
}

void MapMarkerItem::setScaleFactor(double scale)
{
    // Called before the field changes because boundingRect depends on scale_; otherwise the scene
    // keeps the old extent.
    prepareGeometryChange();
    scale_ = scale;
    update();
}

void MapMarkerItem::setRadius(double radius)
{
    prepareGeometryChange();
    radius_ = radius;
    update();
}

QRectF MapMarkerItem::headRect() const
{
    const double r = scaledRadius();
    // With r = 14 the head spans y from -44.8 to -16.8, which is 1.2r above the tip.
    return QRectF(-r, -3.2 * r, 2 * r, 2 * r);
}

QRectF MapMarkerItem::innerRect() const
{
    const QRectF head = headRect();
    const double inset = head.width() * 0.05;
    return head.adjusted(inset, inset, -inset, -inset);
}

QPainterPath MapMarkerItem::markerPath() const
{
    const double r = scaledRadius();
    // The tail's base lies t inside the head so head and tail join without a seam.
    const double t = std::max(5 * scale_, 0.1 * r);
    QPainterPath head;
    head.addEllipse(headRect());
    QPainterPath tail;
    tail.moveTo(0, 0);
    // With scale 1 and r = 14, t = max(5, 1.4) = 5, so the tail's base is at y = -21.8, inside the
    // head.
    tail.lineTo(0.85 * r, -1.2 * r - t);
    tail.lineTo(-0.85 * r, -1.2 * r - t);
    tail.closeSubpath();
    return head.united(tail);
}

QRectF MapMarkerItem::boundingRect() const
{
    const double r = scaledRadius();
    // The 6 * scale_ margin leaves room for the white stroke around the path.
    const double w = 2 * r + 6 * scale_;
    const double h = 3.2 * r + 6 * scale_;
    return QRectF(-w / 2 - 2, -h - 2, w + 4, h + 4);
}

QPainterPath MapMarkerItem::shape() const
{
    return markerPath();
}

void MapMarkerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    const QPainterPath path = markerPath();
    painter->fillPath(path, kBodyColor);

    QPainterPathStroker stroker;
    stroker.setWidth(2 * scale_);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    painter->fillPath(stroker.createStroke(path), Qt::white);

    const QRectF head = headRect();
    painter->setBrush(Qt::white);
    painter->drawEllipse(head);

    const QRectF inner = innerRect();
    if (icon_.isNull()) {
        // An invalid colour falls back to dark grey.
        painter->setBrush(color_.isValid() ? color_ : kNoColor);
        painter->drawEllipse(inner);
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Dividing by the pixel ratio gives the icon's logical size, so a high-DPI icon is not drawn
    // twice as large.
    const QSizeF iconSize = QSizeF(icon_.size()) / icon_.devicePixelRatio();
    // Fits within 90% of the inner rectangle by default, keeping the icon's proportions.
    const QSizeF target = iconSize.scaled(inner.size() * iconScale_, Qt::KeepAspectRatio);
    QRectF where(QPointF(0, 0), target);
    where.moveCenter(inner.center());
    painter->drawPixmap(where, icon_, QRectF(icon_.rect()));
}
