#include "overviewpainter.h"

#include "edgeitem.h"
#include "graphscene.h"
#include "nodeitem.h"

#include <QGraphicsItem>
#include <QHash>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

const QColor kSelection(255, 180, 0);

// Lines of one colour and width, drawn in one call.
struct LineBatch
{
    QColor colour;
    double width = 1.0;
    QVector<QLineF> lines;
};

// Squares of one colour, drawn in one call.
struct RectBatch
{
    QColor colour;
    QVector<QRectF> rects;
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

void paintRelations(QPainter *painter, const QRectF &area, const QList<EdgeItem *> &edges, double scale)
{
    QVector<LineBatch> batches;
    QHash<quint64, int> batchOf;
    QVector<QLineF> selected;
    QVector<QLineF> scratch;
    for (EdgeItem *edge : edges) {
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
        // Out of the area first: whether both ends show costs a look into three items.
        if (!meets(left, top, right, bottom, area) || !edge->endsShown())
            continue;

        const QColor colour = edge->edgeColor();
        const double width = edge->edgeWidth();
        const quint64 key = (quint64(colour.rgba()) << 32) | quint32(std::lround(width * 100));
        auto found = batchOf.constFind(key);
        int at = 0;
        if (found == batchOf.cend()) {
            at = int(batches.size());
            batchOf.insert(key, at);
            batches.append({colour, width, {}});
        } else {
            at = *found;
        }
        QVector<QLineF> &lines = batches[at].lines;
        const qsizetype first = lines.size();
        if (curved)
            appendQuad(lines, p1, c, p2);
        else
            lines.append(line);
        if (edge->isSelected())
            selected.append(lines.mid(first));
    }

    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    if (!selected.isEmpty()) {
        QPen halo(kSelection, 5.0);
        halo.setCosmetic(true);
        painter->setPen(halo);
        painter->drawLines(selected);
    }
    for (const LineBatch &batch : std::as_const(batches)) {
        // Hairlines until the relation's own width shows: a pixel at least, at any scale.
        const double onScreen = batch.width * scale;
        QPen pen(batch.colour, onScreen < 1.5 ? 0.0 : std::round(onScreen));
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->drawLines(batch.lines);
    }
}

void paintNodes(QPainter *painter, const QRectF &area, const QVector<NodeItem *> &nodes, double scale)
{
    QVector<RectBatch> dots;
    QHash<QRgb, int> dotOf;
    QVector<const NodeItem *> shapes;
    QVector<const NodeItem *> selected;
    // Two pixels at least, so that every node shows.
    const double minRadius = 1.0 / scale;
    for (const NodeItem *item : nodes) {
        if (!item)
            continue;
        const QPointF c = item->pos();
        const double r = std::max(item->radius(), minRadius);
        if (!meets(c.x() - r, c.y() - r, c.x() + r, c.y() + r, area) || !item->isVisible())
            continue;
        if (item->isSelected())
            selected.append(item);
        if (item->radius() * scale >= 3.0) {
            shapes.append(item);
            continue;
        }
        const QColor fill = item->node().color.isValid() ? item->node().color : kDefaultNodeColor;
        auto found = dotOf.constFind(fill.rgba());
        int at = 0;
        if (found == dotOf.cend()) {
            at = int(dots.size());
            dotOf.insert(fill.rgba(), at);
            dots.append({fill, {}});
        } else {
            at = *found;
        }
        dots[at].rects.append(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    }

    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const RectBatch &batch : std::as_const(dots)) {
        painter->setBrush(batch.colour);
        painter->drawRects(batch.rects);
    }

    painter->setRenderHint(QPainter::Antialiasing, true);
    QRgb brush = 0;
    bool brushSet = false;
    for (const NodeItem *item : std::as_const(shapes)) {
        const QColor fill = item->node().color.isValid() ? item->node().color : kDefaultNodeColor;
        if (!brushSet || fill.rgba() != brush) {
            painter->setBrush(fill);
            brush = fill.rgba();
            brushSet = true;
        }
        const QPointF c = item->pos();
        painter->translate(c);
        const double r = item->radius();
        switch (item->node().shape) {
        case NodeShape::Circle: painter->drawEllipse(QRectF(-r, -r, 2 * r, 2 * r)); break;
        case NodeShape::Square: painter->drawRect(QRectF(-r, -r, 2 * r, 2 * r)); break;
        default: painter->drawPath(NodeItem::outline(item->node().shape, r)); break;
        }
        painter->translate(-c);
    }

    // The selection shows at any scale: a ring a few pixels outside the node.
    if (!selected.isEmpty()) {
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

// Paints an item and its children as the view would.
void paintTree(QPainter *painter, QGraphicsItem *item, const QTransform &view)
{
    if (!item->isVisible())
        return;
    const QList<QGraphicsItem *> children = item->childItems();
    for (QGraphicsItem *child : children) {
        if (child->flags() & QGraphicsItem::ItemStacksBehindParent)
            paintTree(painter, child, view);
    }
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        QStyleOptionGraphicsItem option;
        option.state = QStyle::State_None;
        if (item->isEnabled())
            option.state |= QStyle::State_Enabled;
        if (item->isSelected())
            option.state |= QStyle::State_Selected;
        option.rect = item->boundingRect().toAlignedRect();
        option.exposedRect = item->boundingRect();
        painter->save();
        painter->setWorldTransform(item->sceneTransform() * view);
        painter->setOpacity(item->effectiveOpacity());
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    for (QGraphicsItem *child : children) {
        if (!(child->flags() & QGraphicsItem::ItemStacksBehindParent))
            paintTree(painter, child, view);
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
    // A margin of a few pixels for the selection halos.
    const double margin = 8.0 / scale;
    const QRectF area = exposed.adjusted(-margin, -margin, margin, margin);

    // The items the graph does not own: background images, shapes, drawing previews.
    QList<QGraphicsItem *> others;
    const QList<QGraphicsItem *> all = scene->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all) {
        // The kind first: it is read from the item itself, its parent from Qt's data beside it,
        // a second look into memory for each of the graph's hundreds of thousands of items.
        const int kind = item->type();
        if (kind == NodeItem::Type || kind == EdgeItem::Type || item->parentItem())
            continue;
        others.append(item);
    }
    std::stable_sort(others.begin(), others.end(),
                     [](const QGraphicsItem *a, const QGraphicsItem *b) { return a->zValue() < b->zValue(); });
    const auto firstAbove = std::find_if(others.cbegin(), others.cend(),
                                         [](const QGraphicsItem *item) { return item->zValue() >= -1.0; });

    painter->save();
    for (auto it = others.cbegin(); it != firstAbove; ++it)
        paintTree(painter, *it, view);
    painter->setWorldTransform(view);
    paintRelations(painter, area, scene->edgeItems(), scale);
    paintNodes(painter, area, scene->nodeItemsInOrder(), scale);
    for (auto it = firstAbove; it != others.cend(); ++it)
        paintTree(painter, *it, view);
    painter->restore();
}

} // namespace OverviewPainter
