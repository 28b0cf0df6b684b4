#pragma once

#include "model/edge.h"

#include <QGraphicsObject>
#include <QLineF>
#include <QPainterPath>

class CanvasLabel;
class NodeItem;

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

    QColor edgeColor() const;
    double edgeWidth() const;
    double curveOffset() const;

    // Weight of the bend of parallel relations, shared by every tab, kept within [0.2, 3.0].
    static void setCurvatureFactor(double factor);
    static double curvatureFactor();

    const Edge &edge() const { return edge_; }
    NodeItem *sourceItem() const { return source_; }
    NodeItem *targetItem() const { return target_; }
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

signals:
    void edgeEdited(Edge e);
    void deleteRequested(QString id);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    bool endsShown() const;
    double pixelSize() const;
    void ensurePath() const;
    void placeLabel(const QTransform &world);
    bool labelWanted() const;

    Edge edge_;
    NodeItem *source_ = nullptr;
    NodeItem *target_ = nullptr;
    QLineF line_;
    int index_ = 0;
    int count_ = 1;
    CanvasLabel *label_ = nullptr;
    mutable bool pathDirty_ = true;
    mutable QPainterPath path_;
    mutable QPainterPath shape_;
};
