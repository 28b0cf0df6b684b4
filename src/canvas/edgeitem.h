#pragma once

#include "canvaslabel.h"
#include "model/edge.h"
#include "nodeitem.h"

#include <QGraphicsObject>
#include <QLineF>
#include <QPainterPath>

// One relation between the items of its two nodes: a segment, or a curve when several
// relations join the same two nodes, with arrow heads by direction and a label.
class EdgeItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 1003 };

    EdgeItem(NodeItem *source, NodeItem *target, const Edge &edge, QGraphicsItem *parent = nullptr);
    // Enters the relation lists of its end items (NodeItem::edges), and leaves them as it goes.
    ~EdgeItem() override;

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
    // The end items; null once deleted.
    NodeItem *sourceItem() const;
    NodeItem *targetItem() const;
    // Told by an end item that goes away first.
    void endItemGone(const NodeItem *end);
    QLineF line() const { return line_; }
    int parallelIndex() const { return index_; }
    int parallelCount() const { return count_; }
    // Place among the relations joining the same two nodes; set by the scene.
    void setParallel(int index, int count);
    // The label drawn beside the route (part of this item, drawn over the rest of it).
    const CanvasLabel &label() const { return label_; }
    // Whether the label is drawn: wanted and both ends shown.
    bool labelShown() const { return labelWanted() && endsShown(); }
    // A change of the palette's text colour.
    void setLabelColor(const QColor &c);
    // The drawn route (segment or curve) in scene coordinates.
    QPainterPath path() const;
    // Smallest distance from a point (item coordinates) to the route.
    double distanceToPath(const QPointF &p) const;
    // False when `area` (scene coordinates) lies beyond the reach of the picking stroke round a
    // straight route, so that the item's shape cannot meet it; true otherwise (and for a
    // curve). Spares a search of a small area the strokes of the many long relations whose
    // extent covers it.
    bool mayMeet(const QRectF &area) const;
    // Control point of the curve (the middle of the line for a straight relation).
    QPointF controlPoint() const;
    // The arrow heads its direction calls for, as triangles of three points each (the one at
    // the target first); their number, 0 to 2.
    int arrowHeads(QPointF heads[6]) const;
    // Length of an arrow head, in scene units.
    static constexpr double kArrowLength = 12.0;
    // Drawn at all: both ends exist and this item and both ends are visible.
    bool endsShown() const { return look_.shown && look_.endsVisible; }
    // What drawing many relations at once reads of each, kept beside its route: copies of the
    // item's and its ends' visibility and of its selection and opacity (followed through
    // itemChange and the ends' notices), and its style. Qt keeps the same apart from the item:
    // a second look into memory for each of hundreds of thousands of relations.
    struct Look
    {
        bool shown = true;
        bool endsVisible = false;
        bool selected = false;
        bool dashed = false;
        bool hypothesis = false;
        double opacity = 1.0;
    };
    const Look &look() const { return look_; }
    // Asks the processor to fetch what a drawing through the overview reads of the item (its
    // route, look, colour and width), ahead of reading it: items lie all over memory.
    void prefetchLook() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(&line_);
        __builtin_prefetch(&width_);
#endif
    }
    // Told by an end item whose visibility changed.
    void endVisibilityChanged();
    // Places the label by the route at the first view's scale, as a paint would: after the
    // ends moved, so that no label is left where its relation was.
    void placeLabelNear();
    // The same for many relations, with the pixel size of viewPixelSize taken once.
    void placeLabelNear(double pixelSize);
    // Scene units per pixel of the scene's first view (1 without a view).
    static double viewPixelSize(const QGraphicsScene *scene);
    // Its place in the scene's spatial index (GraphScene::graphItemsIn).
    GridEntry &gridEntry() { return gridEntry_; }

signals:
    void edgeEdited(Edge e);
    void deleteRequested(QString id);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    double pixelSize() const;
    void ensurePath() const;
    void ensureShape() const;
    void drawRoute(QPainter *painter) const;
    void refreshStyle();
    void placeLabel(const QTransform &world);
    void moveLabel(const QPointF &pos);
    // Where the label's centre goes at that level of detail (view pixels per scene unit).
    QPointF labelPosition(double lod) const;
    bool labelWanted() const;
    // Tells the scene's index that the extent changed.
    void extentChanged();

    Edge edge_;
    // The end items; null once deleted (each tells its relations as it goes: a guarded pointer
    // costs an allocation per node and a look into it per relation).
    NodeItem *source_ = nullptr;
    NodeItem *target_ = nullptr;
    // Together: what drawing many relations at once reads of each.
    QLineF line_;
    Look look_;
    int index_ = 0;
    int count_ = 1;
    QColor colour_;
    double width_ = 1.8;
    CanvasLabel label_{CanvasLabel::Anchor::Centre};
    // The last left press chose the selection itself: its release must not change it.
    bool pickedOnPress_ = false;
    mutable bool pathDirty_ = true;
    mutable bool shapeDirty_ = true;
    // The curve of a parallel relation; empty for a straight one (see path()).
    mutable QPainterPath path_;
    // The route's ends coincide: nothing is drawn.
    mutable bool routeEmpty_ = true;
    // Picking outline, stroked only when asked for: bounds come from the route alone.
    mutable QPainterPath shape_;
    // Half the picking stroke, for the pixel size at the last route.
    mutable double halfStroke_ = 0;
    GridEntry gridEntry_;
};
