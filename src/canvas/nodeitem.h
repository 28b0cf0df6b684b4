#pragma once

#include "canvaslabel.h"
#include "itemgrid.h"
#include "model/node.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPainterPath>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class GraphScene;
class EdgeItem;
class QPalette;
struct Graph;

// The drawn form of one node: its shape or image, its label, state overlays and media badges.
// The item keeps its own copy of the node; the scene rebuilds items after every graph change.
class NodeItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = QGraphicsItem::UserType + 1002 };

    explicit NodeItem(const Node &node, QGraphicsItem *parent = nullptr);
    // Tells its relation items, which keep no pointer to it after.
    ~NodeItem() override;

    int type() const override;
    // The body and its badges, with the label when it shows.
    QRectF boundingRect() const override;
    // What a press or a rubber band meets: the body and its badges, without the label.
    QPainterPath shape() const override;
    // The body and its badges alone; relations end at the circle around it.
    QRectF bodyRect() const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    // The body alone, as paint() draws it first: the shape filled and outlined (dashed for a
    // hypothesis) or the image clipped into it, and a group's inner ring. In item coordinates.
    void paintBody(QPainter *painter);

    // Replaces the copy of the node (position included; the item itself does not move).
    void setNode(const Node &n);
    // The tooltip made from the copy of the node (id, label, description), as at construction;
    // setNode leaves the tooltip as it was.
    void refreshToolTip();
    // Anchoring fixes the item in place and reports its position once.
    void setAnchored(bool on);
    // Moves the item as one of many: relations are not re-routed and nothing is reported, the
    // caller does both once for all. False when the item did not move (anchored).
    bool moveQuietly(const QPointF &pos);
    // Radius of the drawn shape: 25 x the size, 0 for a size not above 0, 2500 (the size 100)
    // for one too large for any drawing to hold.
    double radius() const;
    // Asks the processor to fetch what a drawing through the overview reads of the item, ahead
    // of reading it: the item itself, then (once the item is in) Qt's record of its place,
    // visibility, opacity and selection.
    void prefetchItem() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(this);
        __builtin_prefetch(&node_.size);
        __builtin_prefetch(&node_.color);
#endif
    }
    void prefetchPlace() const
    {
#if defined(__GNUC__)
        __builtin_prefetch(QGraphicsItem::d_ptr.data());
#endif
    }
    // Outline of a node of that shape at radius r, centred on the origin (odd-even fill).
    static QPainterPath outline(NodeShape shape, double r);

    const QString &id() const { return id_; }
    const Node &node() const { return node_; }
    quint64 pickOrder() const { return pickOrder_; }
    bool isAnchored() const { return anchored_; }
    // Relation items ending here, in the order made (not owned): each relation item appends
    // itself to the lists of both its ends as it is made and takes itself out as it goes.
    const QList<EdgeItem *> &edges() const { return edges_; }
    void addEdge(EdgeItem *edge);
    // Takes out the last entry of that relation item.
    void removeEdge(EdgeItem *edge);
    // Forgets its relation items without telling them (they are told apart, see
    // EdgeItem::endItemGone): for a scene deleting all of its items.
    void forgetEdges() { edges_.clear(); }
    // The label drawn under the body (part of this item, drawn over the rest of it).
    const CanvasLabel &label() const { return label_; }
    // The loaded image (null when the node has none or it did not load).
    const QImage &image() const { return image_; }
    // How many times the drawn image raster was built; the raster is rebuilt only when needed.
    int imageCacheBuilds() const { return cacheBuilds_; }
    // Its place in the scene's spatial index (GraphScene::graphItemsIn).
    GridEntry &gridEntry() { return gridEntry_; }

    // What the node's attribute dialog hands back to the item that opened it.
    struct AttributesOutcome
    {
        bool accepted = false;
        Node node;                 // the dialog's node, read only when accepted
        bool graphChanged = false; // the dialog wrote nodes or relations into the graph
    };
    // Runs the attribute dialog modally on a node and the tab's graph (may be null). The entry
    // "Lister les attributs…" stays greyed out until the attribute dialog installs its runner.
    using AttributesRunner = std::function<AttributesOutcome(const Node &node, Graph *graph)>;
    static void setAttributesRunner(AttributesRunner runner);

public slots:
    void onAppPaletteChanged(const QPalette &p);

signals:
    void positionCommitted(QString id, QPointF pos);
    void nodeEdited(Node n);
    void deleteRequested(QString id);
    void picked(QString id);
    void createNodeRequested(Node n);
    void positionChanged(NodeItem *item, QPointF pos);
    void anchoredPositionFixed(NodeItem *item, QPointF pos);
    void requestUngroup(QString groupId);
    void requestOpenGroupInNewTab(QString groupId);
    void requestExpandGroup(QString gid);
    void requestCollapseGroup(QString gid);
    void requestListGroupNodes(QString groupId);
    void requestListGroupEdges(QString groupId);
    void openInvestigationInNewTabRequested(QString dbPath, QString nodeId);
    void addNodesToGroupRequested(QStringList nodeIds, QString groupId);
    // The attribute dialog wrote new nodes or relations into the graph: the tab's items must be
    // rebuilt and wired again. The rebuild deletes this item.
    void itemsRebuildRequested();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void applyAnchoring(bool on);
    // Tells the scene's index that the extent changed.
    void extentChanged();
    void loadImage();
    void updateImageCache(QPainter *painter);
    void syncLabel();
    void drawPlayBadge(QPainter *painter, const QPointF &centre, const QColor &colour) const;
    void routeEdges();
    Graph *sceneGraph() const;
    // The graph's record of this node, its rows given identities where it lacked them; the
    // item's copy when the graph holds none.
    Node recordWithIdentities() const;
    void editNode();
    void listAttributes();
    // Stands at `pos` (anchored or not), the graph not told: the place its record now gives.
    void standAt(const QPointF &pos);
    // An edit written: the item (when still there) stands where `n` says and takes it, then the
    // window hears of it; gone (redrawn meanwhile), the window still hears of it through the scene.
    static void showEdit(const QPointer<NodeItem> &self, const QPointer<GraphScene> &gs, const Node &n);
    void addToGroup();
    void setAnchoredFromMenu(bool checked);
    void editMedia(int index);
    static void openMedia(const QString &file);
    static void openMediaFolder(const QString &file);

    QString id_;
    Node node_;
    double imageRadius_ = 30.0;
    QList<EdgeItem *> edges_;
    QImage image_;
    QPixmap imageCache_;
    double cacheRadius_ = -1.0;
    double cacheDpr_ = -1.0;
    quint64 pickOrder_ = 0;
    CanvasLabel label_{CanvasLabel::Anchor::TopCentre};
    double baseZ_ = 0.0;
    bool anchored_ = false;
    bool quietMove_ = false;
    int cacheBuilds_ = 0;
    GridEntry gridEntry_;

    // Last pick order handed out, shared by every node item of every tab.
    static quint64 pickCounter;
};
