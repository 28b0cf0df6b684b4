#pragma once

#include "itemgrid.h"
#include "model/edge.h"
#include "model/node.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

struct Graph;
struct ValidityRange;
class EdgeItem;
class MapItem;
class NodeItem;

// Counts of the selected node, relation and image items, and which kinds the scene holds.
struct SceneSelectionSummary
{
    int selectedNodes = 0;
    int selectedEdges = 0;
    int selectedMaps = 0;
    bool hasNodes = false;
    bool hasEdges = false;
    bool hasMaps = false;
};

SceneSelectionSummary summarizeSceneSelection(QGraphicsScene *scene);

// What an edit did to a tab's graph: the ids of the nodes and of the relations it added,
// removed or changed. A relation whose item goes or comes with the item of one of these nodes
// need not be named; a relation of a node that gains an item (a member shown again) must be.
struct SceneChange
{
    QSet<QString> nodes;
    QSet<QString> edges;
};

// The drawing surface of one tab. The tab's graph is the single source of truth: a load or a
// layout ends with rebuildItems, which throws the node and relation items away and builds them
// again; an edit ends with updateItems, which replaces the items of what it changed. Background
// images and drawn shapes also live here but are never rebuilt.
class GraphScene : public QGraphicsScene
{
    Q_OBJECT

public:
    enum TimeFilterMode { Off = 0, Range = 1, Instant = 2 };

    // One tick of the timeline axis: a calendar day and its label.
    struct AxisTick
    {
        QDate date;
        QString label;
    };

    explicit GraphScene(QObject *parent = nullptr);

    void setGraph(Graph *graph);
    Graph *graph() const { return graph_; }

    void rebuildItems();
    // Brings the items of the nodes and relations named in `change` in line with the graph, as
    // a rebuild would make them: an item goes with its record (a node's relation items with
    // it), an item is made for a new record, the item of a changed record takes the new one
    // (a relation given other ends gets a new item); relations joining the same two nodes are
    // numbered again. Other items, their selection and pick order stay. The rebuild check
    // runs after it as after a rebuild. When so many items would go that removing them costs
    // more than making the scene's items again (removingCostsMore), it rebuilds them instead:
    // selection and pick orders then start again, as after any rebuild.
    void updateItems(const SceneChange &change);
    // Whether taking `leaving` items out of a scene of `sceneItems` costs more than making the
    // others again: Qt takes each removed item out of its lists of all items, a pass over the
    // scene each, while a rebuild makes each item once.
    static bool removingCostsMore(qint64 leaving, qint64 sceneItems);
    // Run on the graph after every rebuild of any scene's items (not run when null). A debug
    // build logs each broken rule the graph checker finds (model/graphcheck.h); tests install
    // one that collects them.
    using RebuildCheck = std::function<void(const Graph &graph)>;
    static void setRebuildCheck(RebuildCheck check);
    static const RebuildCheck &rebuildCheck();
    // Told every few thousand items of a rebuild (items made, items to make), for a progress
    // window; empty by default.
    void setRebuildProgress(std::function<void(qint64 done, qint64 total)> progress)
    {
        rebuildProgress_ = std::move(progress);
    }
    // An editor opened on one of the graph's records was accepted, or a menu entry changed one:
    // `write` writes what the analyst changed into the graph (a merge, see model/editmerge.h)
    // and gives back nothing, or, when it wrote nothing, the status line saying why (the record
    // deleted meanwhile, ...). The writer the window installs lands first the changes from
    // outside held back meanwhile, makes `write` once more after those that still wait (behind
    // a task), and shows that line; it replaces no item (the item that opened the editor may
    // still be at work), the items follow once the tab is free. Without a writer `write` runs
    // on the graph alone. True when written; false without a graph.
    using RecordWrite = std::function<QString(Graph &graph)>;
    using EditWriter = std::function<bool(const RecordWrite &write)>;
    void setEditWriter(EditWriter writer) { editWriter_ = std::move(writer); }
    bool writeEdit(const RecordWrite &write);
    // The status text of an edit whose node (relation) was deleted while its editor was open.
    static QString nodeGoneText(const Node &node);
    static QString edgeGoneText(const Edge &edge);
    // The same for a media of `node` replaced or deleted while its editor was open.
    static QString mediaGoneText(const Node &node, const Media &media);
    // The relation editor's result written into the graph's relation (writeEdgeEdit): the
    // relation deleted meanwhile, or an end the analyst chose deleted meanwhile, writes nothing.
    static RecordWrite edgeEditWrite(const Edge &before, const Edge &unchanged, const Edge &edited);
    // The status text of a relation edit whose chosen end `end` was deleted meanwhile.
    static QString edgeEndGoneText(const Edge &edge, const QString &end);
    // Moves every node item to its node's position in the graph, in one pass: relation routes
    // are recomputed once per relation, and the positions are not written back to the graph.
    // For changes of positions only; the items must have been built from this graph.
    void applyGraphPositions();
    // Deletes every item of the scene in one pass, images and shapes too, for a scene that is
    // going away: Qt's index is emptied at once instead of item by item.
    void tearDown();
    // Deletes the node and relation items in one pass; images and shapes stay.
    void deleteGraphItems();
    // Told by a node item that it moved (not quietly): the graph keeps the position of the
    // scene's own items.
    void nodeItemMoved(const NodeItem *item, const QPointF &pos);
    // Emits an item's signal, then the scene's matching signal: listeners of the items'
    // requests connect once to the scene rather than to every item of each rebuild. A receiver
    // may rebuild the items and delete the emitting one, so the scene is taken first and the
    // item is not used after.
    template <typename Item, typename... Args>
    static void passOn(Item *item, void (Item::*own)(Args...), void (GraphScene::*passed)(Args...),
                       typename std::decay<Args>::type... args)
    {
        const QPointer<GraphScene> gs = qobject_cast<GraphScene *>(item->scene());
        (item->*own)(args...);
        if (gs)
            (gs.data()->*passed)(args...);
    }
    NodeItem *nodeItem(const QString &id) const;
    // The first relation item with that relation id, or null.
    EdgeItem *edgeItem(const QString &id) const;
    // Called by a relation item whose relation got another id, to keep edgeItem exact.
    void edgeIdChanged(EdgeItem *item, const QString &oldId);
    QStringList nodeIds() const;
    void clearItemTables();
    const QList<EdgeItem *> &edgeItems() const { return edgeItems_; }
    // The node items in creation order.
    const QVector<NodeItem *> &nodeItemsInOrder() const { return nodeOrder_; }

    // The node and relation items whose extent may meet `area` (scene coordinates), shown or
    // not, each once, in the order they entered the scene (the order Qt draws equal z values
    // in): every one that meets it, and some near it (or all of them, for an area over most of
    // the graph). Found through a spatial index of the items, built at the first call and kept
    // up to date as they move, change, enter or leave: the cost follows the area, not the graph.
    // With `maxSide`, the items whose extent is wider or taller than that may be left out (long
    // relations, mostly), which spares a search of a small area the many long ones.
    void graphItemsIn(const QRectF &area, QVector<NodeItem *> *nodes, QVector<EdgeItem *> *edges,
                      double maxSide = std::numeric_limits<double>::infinity());
    // Calls `visit` with each node and relation item whose extent may meet `area`, shown or
    // not, each once, in no particular order: graphItemsIn without its order and its lists, for
    // a search that looks at each item once (see SceneLookup).
    void visitGraphItemsIn(const QRectF &area, const std::function<void(QGraphicsItem *)> &visit);
    // The number of node and relation items in the scene.
    int graphItemCount();
    // As QGraphicsScene::itemsBoundingRect, without the items whose rectangle in the scene is
    // not finite nor those that would make the union overflow (a node at -1e308 beside one at
    // 1e308): a rectangle a view can be fitted on.
    QRectF drawableItemsBoundingRect() const;
    // The top-level items that are not node or relation items (background images, shapes,
    // drawing previews), in the order they were added.
    QList<QGraphicsItem *> otherTopLevelItems();
    // Told by a node or relation item: it entered this scene, leaves it (or is deleted), or
    // its extent changed. Qt repaints an item's old place from the area it painted it in, and
    // keeps none for the items a view draws itself (see GraphView): that place is repainted
    // from here.
    void itemEntered(QGraphicsItem *item, GridEntry &entry);
    void itemLeaving(GridEntry &entry);
    void itemExtentChanged(QGraphicsItem *item, GridEntry &entry);
    // Called by the node and relation items' itemChange with every change: tells the graph
    // scene they enter or leave.
    static void followSceneChange(QGraphicsItem *item, GridEntry &entry, QGraphicsItem::GraphicsItemChange change);
    // How far the indexed extent of an item reaches beyond its bounding rectangle: the parts of
    // a relation that follow the zoom (its picking stroke, a hypothesis halo) stay inside.
    static constexpr double kIndexMargin = 32.0;

    // Tells the scene that a view drew it by itself (without Qt's paint of its items): Qt then
    // sends the changes that follow to the views again, as after its own paint.
    void noteDrawnBy(QPainter *painter, QWidget *viewport);

    // Drawn as an overview (OverviewPainter): the scene skips its items, which the overview
    // paints in a few batched calls. The view that shows the scene decides it by its scale.
    void setOverview(bool on);
    bool isOverview() const { return overview_; }
    // Null when the image does not load.
    MapItem *addBackgroundImage(const QString &path, const QPointF &pos);

    // Type and time visibility.
    void setNodeTypeVisible(const QString &type, bool visible);
    void setEdgeTypeVisible(const QString &type, bool visible);
    void setBatchUpdate(bool on) { batchUpdate_ = on; }
    bool batchUpdate() const { return batchUpdate_; }
    const QSet<QString> &hiddenNodeTypes() const { return hiddenNodeTypes_; }
    const QSet<QString> &hiddenEdgeTypes() const { return hiddenEdgeTypes_; }
    void refreshVisibility();
    void applyTimeAndTypeFilter();
    void setTimeRange(const QDateTime &start, const QDateTime &end);
    void setInstant(const QDateTime &t);
    void setTimeMode(int mode);
    int timeMode() const { return timeMode_; }
    QDateTime filterStart() const { return filterStart_; }
    QDateTime filterEnd() const { return filterEnd_; }
    QDateTime instant() const { return instant_; }
    // Whether a validity passes the current time filter.
    bool passesTimeFilter(const ValidityRange &validity) const;
    // Whether the scene's own filters show a node or a relation: its visible flag, its type and
    // the time filter (a relation's item also needs both end items shown).
    bool showsNode(const Node &n) const;
    bool showsEdge(const Edge &e) const;

    // Timeline axis.
    void setTimelineLayout(const QDateTime &start, const QDateTime &end, double pixelsPerDay,
                           double axisY);
    void setTimelineVisible(bool on);
    bool timelineVisible() const { return timelineVisible_; }
    double xForDate(const QDateTime &d) const;
    void setTimelineConnectorPen(double width, const QColor &color, int style);
    double pixelsPerDay() const { return pixelsPerDay_; }
    double axisY() const { return axisY_; }
    double axisOriginX() const { return axisOriginX_; }
    QDateTime axisStart() const { return axisStart_; }
    QDateTime axisEnd() const { return axisEnd_; }
    QRectF axisRect() const { return axisRect_; }
    bool draggingAxis() const { return draggingAxis_; }
    // Styling written by the timeline editor; each setter repaints.
    QColor axisColor() const { return axisColor_; }
    void setAxisColor(const QColor &c);
    double timelineThickness() const { return timelineThickness_; }
    void setTimelineThickness(double t);
    int dayFontSize() const { return dayFontSize_; }
    void setDayFontSize(int pt);
    QColor linkColor() const { return linkColor_; }
    int linkStyle() const { return linkStyle_; }
    double linkWidth() const { return linkWidth_; }

    // Ticks of an axis from start to end: years, months, weeks or days by span.
    static QVector<AxisTick> axisTicks(const QDateTime &start, const QDateTime &end);
    // Height of the axis band, the hit area of the axis before its margins.
    static double axisBandHeight(double thickness);
    // Lines of a grid of spacing g covering rect: the vertical ones first; at most about
    // kMaxGridLines each way (a multiple of g apart when rect is wider than that many cells).
    static QVector<QLineF> gridLines(const QRectF &rect, int g);
    static constexpr int kMaxGridLines = 400;
    // The spacing of the lines drawn of a grid of spacing g over rect: g, or the multiple of g
    // that keeps them to about kMaxGridLines each way (past that the grid is a solid tint).
    static double gridDrawnStep(const QRectF &rect, int g);

    // Background grid and centre cross, written by the background menu; each setter repaints.
    bool gridVisible() const { return gridVisible_; }
    void setGridVisible(bool on);
    int gridSize() const { return gridSize_; }
    void setGridSize(int size);
    QColor gridColor() const { return gridColor_; }
    void setGridColor(const QColor &c);
    double gridWidth() const { return gridWidth_; }
    void setGridWidth(double w);
    void setCenterCrossVisible(bool on);
    bool isCenterCrossVisible() const { return centerCrossVisible_; }
    void setCenterCrossWidth(double w);
    double centerCrossWidth() const { return centerCrossWidth_; }
    void setCenterCrossColor(const QColor &c);
    QColor centerCrossColor() const { return centerCrossColor_; }

    // Tells the views that what the scene draws changed (see contentChanged).
    void noteContentChanged() { emit contentChanged(); }

signals:
    // The graph's items were rebuilt, moved in one pass, shown or hidden, or one was edited:
    // the views repaint all they show (an overview draws items Qt does not know it painted),
    // and one drawing through a frame draws it anew rather than moving the old one. Emitted at
    // once.
    void contentChanged();
    void selectionChangedWithItems();
    // The node and relation items' requests (see NodeItem and EdgeItem), passed on by passOn.
    void positionCommitted(QString id, QPointF pos);
    void nodeEdited(Node n);
    void nodeDeleteRequested(QString id);
    void createNodeRequested(Node n);
    void requestUngroup(QString groupId);
    void requestOpenGroupInNewTab(QString groupId);
    void requestExpandGroup(QString gid);
    void requestCollapseGroup(QString gid);
    void requestListGroupNodes(QString groupId);
    void requestListGroupEdges(QString groupId);
    void openInvestigationInNewTabRequested(QString dbPath, QString nodeId);
    void addNodesToGroupRequested(QStringList nodeIds, QString groupId);
    void itemsRebuildRequested();
    void edgeEdited(Edge e);
    void edgeDeleteRequested(QString id);
    void backgroundContextMenuRequested(QPoint screenPos);
    void timelineCustomizationRequested();

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    // Qt's own, with the tip shown as written: ids, labels and descriptions come from outside.
    void helpEvent(QGraphicsSceneHelpEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // Keeps the scene rectangle Qt grows from the items finite: once it held an item no number
    // can place (a NaN rotation, a relation between nodes at -1e308 and 1e308), it would stay so,
    // and every view of the scene blank. Connected before any view, so the views read it mended.
    void keepSceneRectDrawable(const QRectF &rect);
    // Hands Qt's mouse handling the items under the mouse, found among those near it
    // (SceneLookup), where Qt would search every item of the scene for them; left to Qt when
    // the lookup cannot stand for its search.
    void offerItemsUnderMouse(const QPoint &screenPos, const QPointF &scenePos, QWidget *widget);
    // Whether Qt looks for the items under the mouse on a move with these buttons (hover events
    // or an item's own cursor).
    bool movesLookUnderMouse(Qt::MouseButtons buttons);
    // Gives the items waiting for the scene's deferred polish their polish now: removing one
    // of them otherwise looks it up in a list of all of them.
    void polishPendingItems();
    // Unties every node item from its relation items before all are deleted at once.
    void untieGraphItems();
    // Expanded groups and the bridge relations they hide, from the graph's group nodes.
    void collectGroupVisibility();
    // Whether a node gets an item: not a member of a group that is missing or collapsed.
    bool hasShownGroup(const Node &n) const;
    // Makes the item of a node or of a relation and adds it to the scene and the tables.
    NodeItem *makeNodeItem(const Node &n);
    EdgeItem *makeEdgeItem(NodeItem *src, NodeItem *dst, const Edge &e, int index, int count);
    // Gives a node item a new record of its node, as a new item would show it.
    void refreshNodeItem(NodeItem *item, const Node &n);
    // Deletes an item; the caller takes it out of the list of its kind.
    void dropEdgeItem(EdgeItem *item);
    void dropNodeItem(NodeItem *item);
    // Numbers again the relation items joining the items of two nodes.
    void renumberParallel(NodeItem *a, NodeItem *b);
    // The index as the items are, filled again when it was invalidated.
    void ensureGrid();
    // Bulk changes forget the index: it is filled again at the next search, in one pass.
    void invalidateGrid();
    static QRectF gridRect(const QGraphicsItem *item);
    bool axisShown() const;
    QRectF axisHitArea() const;
    void drawTimelineAxis(QPainter *painter);
    void drawDateMarker(QPainter *painter, const QDate &date, const QString &label,
                        const QColor &lineColor, const QFont &font);

    Graph *graph_ = nullptr;
    // A copy of Qt's list of the scene's items, kept while the scene holds items the graph does
    // not own, so that any addition or removal makes Qt copy its list: while the two share
    // their data, nothing entered or left, and those items need no new search among hundreds
    // of thousands.
    QList<QGraphicsItem *> itemsSeen_;
    QList<QGraphicsItem *> otherItems_;
    QHash<QString, NodeItem *> nodeItems_;
    // The node items in creation order, for deleting the newest first.
    QVector<NodeItem *> nodeOrder_;
    QList<EdgeItem *> edgeItems_;
    // First relation item of each relation id, so lookups are not linear scans.
    QHash<QString, EdgeItem *> edgeIndex_;
    // Kept from the last rebuild, and collected again by an update that touches a group.
    QSet<QString> expandedGroups_;
    QSet<QString> bridgeEdges_;
    QDateTime filterStart_, filterEnd_;
    int timeMode_ = Range;
    QDateTime instant_;
    bool timelineVisible_ = false;
    double pixelsPerDay_ = 40.0;
    double axisY_ = 0.0;
    QDateTime axisStart_, axisEnd_;
    double axisOriginX_ = 0.0;
    QRectF axisRect_;
    bool draggingAxis_ = false;
    QPointF dragOffset_;
    double timelineThickness_ = 3.0;
    int dayFontSize_ = 15;
    double markerRadius_ = 4.0;
    QSet<QString> hiddenNodeTypes_, hiddenEdgeTypes_;
    bool batchUpdate_ = false;
    bool overview_ = false;
    ItemGrid grid_;
    // Stands for "no item" in the list handed to Qt (see offerItemsUnderMouse); made at first use.
    std::unique_ptr<QGraphicsItem> nothingUnderMouse_;
    std::function<void(qint64, qint64)> rebuildProgress_;
    EditWriter editWriter_;
    QColor axisColor_;
    QColor linkColor_;
    int linkStyle_ = Qt::DashLine;
    double linkWidth_ = 1.0;
    bool gridVisible_ = false;
    int gridSize_ = 30;
    QColor gridColor_;
    double gridWidth_ = 1.0;
    bool centerCrossVisible_ = false;
    double centerCrossWidth_ = 1.0;
    QColor centerCrossColor_;
};
