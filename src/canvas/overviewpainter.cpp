#include "overviewpainter.h"

#include "edgeitem.h"
#include "graphscene.h"
#include "nodeitem.h"
#include "scenepainter.h"

#include <QGraphicsItem>
#include <QHash>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSelection(255, 180, 0);
const QColor kHypothesisHalo(100, 180, 255, 90);
// Width of a hypothesis halo on screen, as its item draws it at any zoom.
constexpr double kHaloPixels = 18.0;
// Items looked at ahead, so that their memory is fetched while others are drawn.
constexpr qsizetype kFetchAhead = 8;

// Lines of one colour, width, style and opacity, drawn in one call.
struct LineBatch
{
    QColor colour;
    double width = 1.0;
    bool dashed = false;
    double opacity = 1.0;
    QVector<QLineF> lines;
};

// Squares of one colour and opacity, drawn in one call.
struct RectBatch
{
    QColor colour;
    double opacity = 1.0;
    QVector<QRectF> rects;
};

// Opacity in 256 steps, for grouping.
quint64 opacityStep(double opacity)
{
    return quint64(std::lround(qBound(0.0, opacity, 1.0) * 255.0));
}

// The batches of one kind, found by their key; most items share the style of the one before.
template<class Batch>
class Batches
{
public:
    Batch &operator()(quint64 key, const Batch &fresh)
    {
        if (last_ >= 0 && key == lastKey_)
            return list_[last_];
        const auto found = index_.constFind(key);
        if (found != index_.cend()) {
            last_ = *found;
        } else {
            last_ = int(list_.size());
            index_.insert(key, last_);
            list_.append(fresh);
        }
        lastKey_ = key;
        return list_[last_];
    }
    const QVector<Batch> &list() const { return list_; }

private:
    QVector<Batch> list_;
    QHash<quint64, int> index_;
    quint64 lastKey_ = 0;
    int last_ = -1;
};

bool meets(double left, double top, double right, double bottom, const QRectF &area)
{
    return right >= area.left() && left <= area.right() && bottom >= area.top() && top <= area.bottom();
}

// A curve as four segments: enough at a scale where nothing is legible.
void appendQuad(QVector<QLineF> &lines, const QPointF &p1, const QPointF &c, const QPointF &p2)
{
    QPointF previous = p1;
    for (int k = 1; k <= 4; ++k) {
        const double t = k / 4.0;
        const double u = 1.0 - t;
        const QPointF next = u * u * p1 + 2 * u * t * c + t * t * p2;
        lines.append(QLineF(previous, next));
        previous = next;
    }
}

void paintRelations(QPainter *painter, const QRectF &area, const QVector<EdgeItem *> &edges, double scale)
{
    Batches<LineBatch> batches;
    Batches<LineBatch> halos;
    QVector<QLineF> selected;
    // Heads a couple of pixels long still tell the direction; shorter ones are a blur.
    const bool withHeads = EdgeItem::kArrowLength * scale >= 2.0;
    QPointF heads[6];
    const qsizetype count = edges.size();
    for (qsizetype i = 0; i < count; ++i) {
        // A relation's item is out of the cache, as a rule: asked for a few items ahead.
        if (i + kFetchAhead < count && edges[i + kFetchAhead])
            edges[i + kFetchAhead]->prefetchLook();
        EdgeItem *edge = edges[i];
        if (!edge)
            continue;
        const QLineF line = edge->line();
        const QPointF p1 = line.p1();
        const QPointF p2 = line.p2();
        if (p1 == p2)
            continue;
        const bool curved = edge->parallelCount() >= 2;
        const QPointF c = curved ? edge->controlPoint() : p1;
        const double left = std::min({p1.x(), p2.x(), c.x()});
        const double right = std::max({p1.x(), p2.x(), c.x()});
        const double top = std::min({p1.y(), p2.y(), c.y()});
        const double bottom = std::max({p1.y(), p2.y(), c.y()});
        // Out of the area first.
        const EdgeItem::Look &look = edge->look();
        if (!meets(left, top, right, bottom, area) || !look.shown || !look.endsVisible)
            continue;
        const double opacity = look.opacity;
        if (opacity < 0.001)
            continue;

        const QColor colour = edge->edgeColor();
        const double width = edge->edgeWidth();
        const bool dashed = look.dashed;
        const quint64 step = opacityStep(opacity);
        const quint64 key = (quint64(colour.rgba()) << 32) | (quint64(std::lround(width * 100)) << 16)
                            | (step << 8) | quint64(dashed);
        QVector<QLineF> &lines = batches(key, LineBatch{colour, width, dashed, opacity, {}}).lines;
        const qsizetype first = lines.size();
        if (curved)
            appendQuad(lines, p1, c, p2);
        else
            lines.append(line);
        const qsizetype routeEnd = lines.size();
        if (look.selected)
            selected.append(lines.mid(first));
        if (look.hypothesis) {
            QVector<QLineF> &halo = halos(step, LineBatch{kHypothesisHalo, 0, false, opacity, {}}).lines;
            halo.append(lines.mid(first, routeEnd - first));
        }
        if (withHeads) {
            const int count = edge->arrowHeads(heads);
            for (int i = 0; i < count; ++i) {
                const QPointF *h = heads + 3 * i;
                lines.append(QLineF(h[0], h[1]));
                lines.append(QLineF(h[1], h[2]));
                lines.append(QLineF(h[2], h[0]));
            }
        }
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    for (const LineBatch &batch : halos.list()) {
        QPen pen(batch.colour, kHaloPixels, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setCosmetic(true);
        painter->setOpacity(batch.opacity);
        painter->setPen(pen);
        painter->drawLines(batch.lines);
    }
    painter->setOpacity(1.0);
    if (!selected.isEmpty()) {
        QPen halo(kSelection, 5.0);
        halo.setCosmetic(true);
        painter->setPen(halo);
        painter->drawLines(selected);
    }
    for (const LineBatch &batch : batches.list()) {
        // Hairlines until the relation's own width shows: a pixel at least, at any scale.
        const double onScreen = batch.width * scale;
        const double penWidth = onScreen < 1.5 ? 0.0 : std::round(onScreen);
        QPen pen(batch.colour, penWidth);
        pen.setCosmetic(true);
        if (batch.dashed) {
            // The relation's own dashes (6 and 4 widths), never finer than a few pixels, so
            // that a line without direction still reads as dashed.
            const double unit = std::max(penWidth, 1.0);
            pen.setDashPattern({std::max(3.0, 6.0 * onScreen) / unit, std::max(2.0, 4.0 * onScreen) / unit});
        }
        painter->setOpacity(batch.opacity);
        painter->setPen(pen);
        painter->drawLines(batch.lines);
    }
    painter->setOpacity(1.0);
}

void paintNodes(QPainter *painter, const QRectF &area, const QVector<NodeItem *> &nodes, double scale)
{
    Batches<RectBatch> dots;
    QVector<NodeItem *> shapes;
    QVector<const NodeItem *> selected;
    // Two pixels at least, so that every node shows.
    const double minRadius = 1.0 / scale;
    const qsizetype count = nodes.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The item first, then Qt's record it points to once the item is in.
        if (i + 2 * kFetchAhead < count && nodes[i + 2 * kFetchAhead])
            nodes[i + 2 * kFetchAhead]->prefetchItem();
        if (i + kFetchAhead < count && nodes[i + kFetchAhead])
            nodes[i + kFetchAhead]->prefetchPlace();
        NodeItem *item = nodes[i];
        if (!item)
            continue;
        const QPointF c = item->pos();
        const double r = std::max(item->radius(), minRadius);
        if (!meets(c.x() - r, c.y() - r, c.x() + r, c.y() + r, area) || !item->isVisible())
            continue;
        const double opacity = item->effectiveOpacity();
        if (opacity < 0.001)
            continue;
        if (item->isSelected())
            selected.append(item);
        if (item->radius() * scale >= 3.0) {
            shapes.append(item);
            continue;
        }
        const QColor fill = item->node().color.isValid() ? item->node().color : kDefaultNodeColor;
        const quint64 key = (quint64(fill.rgba()) << 8) | opacityStep(opacity);
        dots(key, RectBatch{fill, opacity, {}}).rects.append(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    }

    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const RectBatch &batch : dots.list()) {
        painter->setOpacity(batch.opacity);
        painter->setBrush(batch.colour);
        painter->drawRects(batch.rects);
    }

    // Nodes a few pixels wide and more: their body as the item draws it (shape and outline, or
    // image), and the halo of a hypothesis.
    for (NodeItem *item : std::as_const(shapes)) {
        const QPointF c = item->pos();
        painter->setOpacity(item->effectiveOpacity());
        painter->translate(c);
        item->paintBody(painter);
        if (item->node().hypothesis) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(kHypothesisHalo);
            painter->drawPath(NodeItem::outline(item->node().shape, item->radius() + 3.6));
        }
        painter->translate(-c);
    }
    painter->setOpacity(1.0);

    // The selection shows at any scale: a ring a few pixels outside the node.
    if (!selected.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPen ring(kSelection, 3.0);
        ring.setCosmetic(true);
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        for (const NodeItem *item : std::as_const(selected)) {
            const double r = std::max(item->radius(), minRadius) + std::max(3.6, 3.0 / scale);
            painter->drawEllipse(item->pos(), r, r);
        }
    }
}

} // namespace

namespace OverviewPainter {

void paint(QPainter *painter, const QRectF &exposed, GraphScene *scene)
{
    if (!painter || !scene)
        return;
    const QTransform view = painter->worldTransform();
    const double scale = std::max(QStyleOptionGraphicsItem::levelOfDetailFromTransform(view), 1e-9);
    // A margin for what reaches in from outside: selection rings, halos and arrow heads.
    const double margin = (kHaloPixels / 2.0 + 8.0) / scale + EdgeItem::kArrowLength;
    const QRectF area = exposed.adjusted(-margin, -margin, margin, margin);

    // The items the graph does not own: background images, shapes, drawing previews.
    const QList<QGraphicsItem *> others = ScenePainter::otherItems(scene);
    const auto firstAbove = std::find_if(others.cbegin(), others.cend(),
                                         [](const QGraphicsItem *item) { return item->zValue() >= -1.0; });
    QVector<NodeItem *> nodes;
    QVector<EdgeItem *> edges;
    scene->graphItemsIn(area, &nodes, &edges);

    painter->save();
    for (auto it = others.cbegin(); it != firstAbove; ++it)
        ScenePainter::paintTree(painter, *it, view);
    painter->setWorldTransform(view);
    paintRelations(painter, area, edges, scale);
    paintNodes(painter, area, nodes, scale);
    for (auto it = firstAbove; it != others.cend(); ++it)
        ScenePainter::paintTree(painter, *it, view);
    painter->restore();
}

} // namespace OverviewPainter
