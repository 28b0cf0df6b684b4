#pragma once

#include "model/edge.h"
#include "nodeitem.h"

#include <QGraphicsObject>
#include <QLineF>
#include <QPainterPath>
#include <QPointer>

class CanvasLabel;

// One relation between the items of its two nodes: a segment, or a curve when several
// relations join the same two nodes, with arrow heads by direction and a label.
class EdgeItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 1003 };

    EdgeItem(NodeItem *source, NodeItem *target, const Edge &edge, QGraphicsItem *parent = nullptr);

    int type() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    QPainterPath shape() const override;

    void setEdge(const Edge &e);
    // Follows the two node items; a missing or hidden end keeps the last line.
    void updatePath();
    // Rebuilds the route after a change of the curvature factor.
    void invalidatePath();

    // Worked out once from the relation (colour and width fields, then its attributes).
    QColor edgeColor() const { return colour_; }
    double edgeWidth() const { return width_; }
    double curveOffset() const;

    // Weight of the bend of parallel relations, shared by every tab, kept within [0.2, 3.0].
    static void setCurvatureFactor(double factor);
    static double curvatureFactor();

    const Edge &edge() const { return edge_; }
    NodeItem *sourceItem() const;
    NodeItem *targetItem() const;
    QLineF line() const { return line_; }
    int parallelIndex() const { return index_; }
    int parallelCount() const { return count_; }
    // Place among the relations joining the same two nodes; set by the scene.
    void setParallel(int index, int count);
    CanvasLabel *labelItem() const { return label_; }
    // The drawn route (segment or curve) in scene coordinates.
    QPainterPath path() const;
    // Smallest distance from a point (item coordinates) to the route.
    double distanceToPath(const QPointF &p) const;
    // Control point of the curve (the middle of the line for a straight relation).
    QPointF controlPoint() const;
    // Drawn at all: both ends exist and this item and both ends are visible.
    bool endsShown() const;
    // Places the label by the route at the first view's scale, as a paint would: after the
    // ends moved, so that no label is left where its relation was.
    void placeLabelNear();
    // The same for many relations, with the pixel size of viewPixelSize taken once.
    void placeLabelNear(double pixelSize);
    // Scene units per pixel of the scene's first view (1 without a view).
    static double viewPixelSize(const QGraphicsScene *scene);

signals:
    void edgeEdited(Edge e);
    void deleteRequested(QString id);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    double pixelSize() const;
    void ensurePath() const;
    void ensureShape() const;
    void refreshStyle();
    void placeLabel(const QTransform &world);
    // Where the label's centre goes at that level of detail (view pixels per scene unit).
    QPointF labelPosition(double lod) const;
    bool labelWanted() const;

    Edge edge_;
    // The end items; null once deleted.
    QPointer<NodeItem> source_;
    QPointer<NodeItem> target_;
    QLineF line_;
    int index_ = 0;
    int count_ = 1;
    CanvasLabel *label_ = nullptr;
    // The last left press chose the selection itself: its release must not change it.
    bool pickedOnPress_ = false;
    QColor colour_;
    double width_ = 1.8;
    mutable bool pathDirty_ = true;
    mutable bool shapeDirty_ = true;
    mutable QPainterPath path_;
    // Picking outline, stroked only when asked for: bounds come from the route alone.
    mutable QPainterPath shape_;
    // Half the picking stroke, for the pixel size at the last route.
    mutable double halfStroke_ = 0;
};
