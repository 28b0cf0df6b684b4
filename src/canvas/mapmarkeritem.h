#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QPainterPath>
#include <QPixmap>

// The pin of a geolocated node on the map preview. Its tip is the item's origin, so the item's
// position is the geographic point; it keeps its size on screen whatever the zoom.
class MapMarkerItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit MapMarkerItem(QGraphicsItem *parent = nullptr);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

    QColor color() const { return color_; }
    void setColor(const QColor &color);
    QPixmap icon() const { return icon_; }
    void setIcon(const QPixmap &icon);
    // Size factor of the whole pin (not QGraphicsItem's own scale).
    double scaleFactor() const { return scale_; }
    void setScaleFactor(double scale);
    double radius() const { return radius_; }
    void setRadius(double radius);
    double iconScale() const { return iconScale_; }

    // Head and tail united, in item coordinates.
    QPainterPath markerPath() const;
    QRectF headRect() const;
    // The head's rectangle inset by a twentieth of its width: the inner disc or the icon area.
    QRectF innerRect() const;

private:
    double scaledRadius() const { return radius_ * scale_; }

    QColor color_{255, 140, 0};
    QPixmap icon_;
    double scale_ = 1.0;
    double radius_ = 14.0;
    double iconScale_ = 0.9;
};
