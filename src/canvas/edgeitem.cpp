#include "edgeitem.h"

#include "canvasmenu.h"
#include "canvasresources.h"
#include "graphscene.h"
#include "itemdialogs.h"
#include "model/graph.h"
#include "model/mathconstants.h"
#include "model/rowids.h"
#include "nodeitem.h"
#include "scenelookup.h"

#include <QAction>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <QtMath>

#include <cmath>

namespace {

double g_curvatureFactor = 0.25;

constexpr double kFar = 1e12;
constexpr double kHeadLength = EdgeItem::kArrowLength;

struct Frame
{
    QPointF p1, p2, mid, normal;
};

Frame frameOf(const QLineF &line)
{
    Frame f;
    f.p1 = line.p1();
    f.p2 = line.p2();
    f.mid = (f.p1 + f.p2) / 2.0;
    const QPointF d = f.p2 - f.p1;
    double len = std::hypot(d.x(), d.y());
    if (len < 1e-6)
        len = 1.0;
    f.normal = QPointF(-d.y(), d.x()) / len;
    return f;
}

QPointF unit(const QPointF &v)
{
    const double len = std::hypot(v.x(), v.y());
    if (len <= 1e-9)
        return QPointF(1, 0);
    return v / len;
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    if (std::sqrt(len2) < 1e-6)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    const double t = qBound(0.0, QPointF::dotProduct(p - a, ab) / len2, 1.0);
    const QPointF c = a + t * ab;
    return std::hypot(p.x() - c.x(), p.y() - c.y());
}

// Arrow head with its apex 2 units inside the end, 12 long, half-angle 30 degrees.
void headAt(const QPointF &end, const QPointF &t, bool atTarget, QPointF head[3])
{
    const double a = std::atan2(t.y(), t.x());
    const double s = atTarget ? -1.0 : 1.0;
    const QPointF apex = end + s * 2.0 * t;
    const double w1 = a - kPi / 6.0;
    const double w2 = a + kPi / 6.0;
    head[0] = apex;
    head[1] = apex + s * kHeadLength * QPointF(std::cos(w1), std::sin(w1));
    head[2] = apex + s * kHeadLength * QPointF(std::cos(w2), std::sin(w2));
}

// Cuts the segment from *a to *b to the painter's device, grown by a margin; true when some of it
// is left. Liang-Barsky, in the painter's item coordinates.
bool clipToDevice(QPainter *painter, double margin, QPointF *a, QPointF *b)
{
    const QPaintDevice *device = painter->device();
    bool invertible = false;
    const QTransform toItem = painter->worldTransform().inverted(&invertible);
    if (!device || !invertible)
        return true;
    const QRectF area = toItem.mapRect(QRectF(0, 0, device->width(), device->height()))
                            .adjusted(-margin, -margin, margin, margin);
    const QPointF d = *b - *a;
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
    const double q[4] = {a->x() - area.left(), area.right() - a->x(), a->y() - area.top(),
                         area.bottom() - a->y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, r);
        else
            t1 = qMin(t1, r);
        if (t0 > t1)
            return false;
    }
    const QPointF start = *a;
    *a = start + t0 * d;
    *b = start + t1 * d;
    return true;
}

// No transformation, rotation or scale of its own.
bool plainlyPlaced(const QGraphicsItem *item)
{
    return item->rotation() == 0.0 && item->scale() == 1.0 && item->transform().isIdentity();
}

} // namespace

EdgeItem::EdgeItem(NodeItem *source, NodeItem *target, const Edge &edge, QGraphicsItem *parent)
    : QGraphicsObject(parent), edge_(edge), source_(source), target_(target)
{
    if (source_)
        source_->addEdge(this);
    if (target_)
        target_->addEdge(this);
    endVisibilityChanged();
    refreshStyle();
    label_.setDefaultTextColor(windowTextColor());
    label_.setPlainText(edge_.label);
    label_.setVisible(labelWanted());

    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setZValue(-1.0);
    setFlag(ItemIsSelectable);
    updatePath();
    placeLabelNear();
}

EdgeItem::~EdgeItem()
{
    // Deleted while still in the scene: its place there is cleared here.
    if (auto *gs = qobject_cast<GraphScene *>(scene()))
        gs->itemLeaving(gridEntry_);
    // Last entered, first out (a relation from a node to itself has two entries there).
    if (target_)
        target_->removeEdge(this);
    if (source_)
        source_->removeEdge(this);
}

void EdgeItem::extentChanged()
{
    if (auto *gs = qobject_cast<GraphScene *>(scene()))
        gs->itemExtentChanged(this, gridEntry_);
}

QVariant EdgeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    GraphScene::followSceneChange(this, gridEntry_, change);
    if (change == ItemVisibleHasChanged) {
        look_.shown = value.toBool();
    } else if (change == ItemSelectedHasChanged) {
        look_.selected = value.toBool();
    } else if (change == ItemOpacityHasChanged) {
        look_.opacity = opacity();
    }
    return QGraphicsObject::itemChange(change, value);
}

void EdgeItem::endItemGone(const NodeItem *end)
{
    if (source_ == end)
        source_ = nullptr;
    if (target_ == end)
        target_ = nullptr;
    endVisibilityChanged();
}

NodeItem *EdgeItem::sourceItem() const
{
    return source_;
}

NodeItem *EdgeItem::targetItem() const
{
    return target_;
}

int EdgeItem::type() const
{
    return Type;
}

double EdgeItem::curvatureFactor()
{
    return g_curvatureFactor;
}

void EdgeItem::setCurvatureFactor(double factor)
{
    if (factor > 3.0)
        g_curvatureFactor = 3.0;
    else if (std::isnan(factor))
        g_curvatureFactor = 0.2;
    else
        g_curvatureFactor = qMax(factor, 0.2);
}

bool EdgeItem::labelWanted() const
{
    return edge_.showLabel && !edge_.label.isEmpty();
}

void EdgeItem::setEdge(const Edge &e)
{
    if (auto *gs = qobject_cast<GraphScene *>(scene()))
        gs->noteContentChanged();
    prepareGeometryChange();
    const QString oldId = edge_.id;
    edge_ = e;
    label_.setPlainText(edge_.label);
    label_.setDefaultTextColor(windowTextColor());
    label_.setVisible(labelWanted());
    refreshStyle();
    pathDirty_ = true;
    setToolTip(edge_.description);
    if (oldId != edge_.id) {
        if (auto *gs = qobject_cast<GraphScene *>(scene()))
            gs->edgeIdChanged(this, oldId);
    }
    updatePath();
    update();
}

void EdgeItem::setParallel(int index, int count)
{
    prepareGeometryChange();
    index_ = index;
    count_ = count;
    pathDirty_ = true;
    placeLabelNear();
    extentChanged();
}

void EdgeItem::endVisibilityChanged()
{
    look_.endsVisible = source_ && target_ && source_->isVisible() && target_->isVisible();
}

void EdgeItem::updatePath()
{
    prepareGeometryChange();
    if (!source_ || !target_ || !source_->isVisible() || !target_->isVisible()) {
        extentChanged();
        return;
    }
    // The graph's items are top-level and never turned nor scaled: their positions and bodies
    // serve as they are, without the general mapping, which costs a rebuild of a large graph
    // a good part of its time.
    const bool plain = !parentItem() && !source_->parentItem() && !target_->parentItem()
                       && plainlyPlaced(this) && plainlyPlaced(source_) && plainlyPlaced(target_);
    const QPointF p1 = plain ? source_->pos() - pos() : mapFromItem(source_, QPointF(0, 0));
    const QPointF p2 = plain ? target_->pos() - pos() : mapFromItem(target_, QPointF(0, 0));
    const QPointF d = p2 - p1;
    const double dist = std::hypot(d.x(), d.y());
    if (dist < 0.001) {
        line_ = QLineF(p1, p1);
    } else {
        const QPointF u = d / dist;
        const QRectF rs = plain ? source_->bodyRect() : mapFromItem(source_, source_->bodyRect()).boundingRect();
        const QRectF rt = plain ? target_->bodyRect() : mapFromItem(target_, target_->bodyRect()).boundingRect();
        const double radS = qMax(rs.width(), rs.height()) / 2.0;
        const double radT = qMax(rt.width(), rt.height()) / 2.0;
        line_ = QLineF(p1 + radS * u, p2 - radT * u);
    }
    pathDirty_ = true;
    extentChanged();
}

void EdgeItem::invalidatePath()
{
    prepareGeometryChange();
    pathDirty_ = true;
    updatePath();
    update();
}

void EdgeItem::refreshStyle()
{
    // Colour: the relation's own, else its "color" attribute, else red.
    colour_ = QColor(Qt::red);
    if (edge_.color.isValid()) {
        colour_ = edge_.color;
    } else {
        const QString text = edge_.attrMap.value(QStringLiteral("color")).toString().trimmed();
        const QColor c = text.isEmpty() ? QColor() : QColor::fromString(text);
        if (c.isValid())
            colour_ = c;
    }
    // Width: the relation's own, else its "width" attribute, else 1.8; within [0.5, 12].
    width_ = 1.8;
    if (edge_.width > 0) {
        width_ = qBound(kMinEdgeWidth, edge_.width, kMaxEdgeWidth);
    } else {
        bool ok = false;
        const double w = edge_.attrMap.value(QStringLiteral("width")).toDouble(&ok);
        if (ok && w > 0)
            width_ = qBound(kMinEdgeWidth, w, kMaxEdgeWidth);
    }
    look_.dashed = edge_.direction == EdgeDirection::None;
    look_.hypothesis = edge_.hypothesis;
}

double EdgeItem::curveOffset() const
{
    if (index_ == 0)
        return 0.0;
    const double len = line_.length();
    const double w = edgeWidth();
    const int a = std::abs(index_);
    const double sign = index_ < 0 ? -1.0 : 1.0;
    const double m = a > 1 ? (a - 1) * 0.25 + 1.0 : 1.0;
    const double raw = a * (1.5 * w + qMax(0.45 * len, 50.0)) * ((count_ - 1) * 0.35 + 1.0) * m
                       * g_curvatureFactor;
    // The offset grows with the square of the index: a hundred relations between two nodes (one
    // per transaction) would bend millions of units away. Past the knee the offsets are squeezed
    // towards a limit, in the same order, so the fan stays near its nodes; the first relations
    // keep the offsets above.
    const double knee = 2.0 * qMax(len, 100.0);
    if (raw <= knee)
        return sign * raw;
    const double t = (raw - knee) / knee;
    return sign * (knee + knee * t / (1.0 + t));
}

QPointF EdgeItem::controlPoint() const
{
    const Frame f = frameOf(line_);
    if (count_ < 2)
        return f.mid;
    return f.mid + curveOffset() * f.normal;
}

double EdgeItem::pixelSize() const
{
    return viewPixelSize(scene());
}

void EdgeItem::ensurePath() const
{
    if (!pathDirty_)
        return;
    const QPointF p1 = line_.p1();
    const QPointF p2 = line_.p2();
    path_ = QPainterPath();
    pathDirty_ = false;
    shapeDirty_ = true;
    halfStroke_ = 0;
    routeEmpty_ = p1 == p2; // fuzzy comparison
    if (routeEmpty_)
        return;
    // Only a curve keeps a path: a straight route is its line, and a path costs a few hundred
    // bytes, twice per node of a large graph. Started on its first point: moveTo on an empty
    // path reserves room for sixteen elements.
    if (count_ >= 2) {
        path_ = QPainterPath(p1);
        path_.quadTo(controlPoint(), p2);
    }

    const double px = pixelSize();
    const double base = count_ < 2 ? 7.0 : 3.5;
    const double halo = edge_.hypothesis ? 18.0 * px : 0.0;
    halfStroke_ = qMax(halo, base * px + qMax(1.5, edgeWidth())) / 2.0;
}

void EdgeItem::drawRoute(QPainter *painter) const
{
    if (count_ >= 2)
        painter->drawPath(path_);
    else
        painter->drawLine(line_);
}

void EdgeItem::ensureShape() const
{
    ensurePath();
    if (!shapeDirty_)
        return;
    shapeDirty_ = false;
    shape_ = QPainterPath();
    if (routeEmpty_)
        return;
    QPainterPathStroker stroker;
    stroker.setWidth(2.0 * halfStroke_);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(2.0);
    shape_ = stroker.createStroke(path());
}

QPainterPath EdgeItem::path() const
{
    ensurePath();
    if (routeEmpty_ || count_ >= 2)
        return path_;
    QPainterPath straight(line_.p1());
    straight.lineTo(line_.p2());
    return straight;
}

QRectF EdgeItem::boundingRect() const
{
    // The extent does not follow the ends' visibility: hiding an end would otherwise shrink
    // it behind the view's back, which then never wipes the drawn route. paint() draws
    // nothing while an end is hidden.
    if (!source_ || !target_)
        return QRectF();
    ensurePath();
    if (routeEmpty_)
        return QRectF();
    // The picking stroke around the route (a curve stays within its control points), and the
    // arrow heads, which stand out of it by up to half a head.
    const double m = halfStroke_ + kHeadLength / 2.0 + qMax(2.5, edgeWidth());
    QRectF route;
    if (count_ >= 2) {
        route = path_.controlPointRect();
    } else {
        const QPointF a = line_.p1();
        const QPointF b = line_.p2();
        route = QRectF(QPointF(qMin(a.x(), b.x()), qMin(a.y(), b.y())),
                       QPointF(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
    }
    route.adjust(-m, -m, m, m);
    return label_.isVisible() ? route.united(label_.rect()) : route;
}

QPainterPath EdgeItem::shape() const
{
    ensureShape();
    return shape_;
}

void EdgeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!endsShown())
        return;
    ensurePath();
    if (routeEmpty_)
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    const QColor colour = edgeColor();
    double width = edgeWidth();
    if (isSelected())
        width = qMax(width, 2.5);
    // Round ends are what the relation looks like once it is a few pixels wide; on a thinner
    // line they differ from square ends by a fraction of a pixel and cost ten times as much.
    const bool thin = width * QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) < 4.0;
    QPen pen(colour, width, Qt::SolidLine, thin ? Qt::SquareCap : Qt::RoundCap,
             thin ? Qt::BevelJoin : Qt::RoundJoin);

    const Frame f = frameOf(line_);
    const bool curved = count_ >= 2;

    if (edge_.hypothesis) {
        const QGraphicsScene *s = scene();
        const double haloWidth = (s && !s->views().isEmpty()) ? 18.0 * pixelSize() : 18.0;
        painter->setPen(QPen(QColor(100, 180, 255, 90), haloWidth, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        drawRoute(painter);
    }

    painter->setBrush(Qt::NoBrush);
    if (edge_.direction == EdgeDirection::None) {
        pen.setDashPattern({6, 4});
        // A long dashed line is cut to what the device shows, its dashes kept in step: the
        // stroker would otherwise make every dash of the whole line at each paint.
        QPointF from = f.p1;
        QPointF to = f.p2;
        if (!curved && clipToDevice(painter, width, &from, &to)) {
            // Kept within one period of the pattern (6 + 4 widths): the same dashes, without the
            // stroker stepping through thousands of periods.
            pen.setDashOffset(std::fmod(QLineF(f.p1, from).length() / width, 10.0));
            painter->setPen(pen);
            painter->drawLine(QLineF(from, to));
        } else if (curved) {
            painter->setPen(pen);
            drawRoute(painter);
        }
    } else {
        painter->setPen(pen);
        drawRoute(painter);
    }
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);

    painter->setBrush(colour);
    QPointF heads[6];
    const int headCount = arrowHeads(heads);
    for (int i = 0; i < headCount; ++i)
        painter->drawPolygon(heads + 3 * i, 3, Qt::OddEvenFill);

    placeLabel(painter->worldTransform());
    // Last, over the route and its heads, as a child item would be.
    label_.paint(painter);
}

int EdgeItem::arrowHeads(QPointF heads[6]) const
{
    const Frame f = frameOf(line_);
    const QPointF c = controlPoint();
    const bool bent = count_ >= 2 && std::abs(curveOffset()) > 0.5;
    const QPointF tEnd = unit(bent ? 2.0 * (f.p2 - c) : f.p2 - f.p1);
    const QPointF tStart = unit(bent ? 2.0 * (c - f.p1) : f.p2 - f.p1);
    switch (edge_.direction) {
    case EdgeDirection::Directed:
        headAt(f.p2, tEnd, true, heads);
        return 1;
    case EdgeDirection::DirectedInverse:
        headAt(f.p1, tStart, false, heads);
        return 1;
    case EdgeDirection::Undirected:
        headAt(f.p2, tEnd, true, heads);
        headAt(f.p1, tStart, false, heads + 3);
        return 2;
    case EdgeDirection::None:
        break;
    }
    return 0;
}

void EdgeItem::placeLabel(const QTransform &world)
{
    if (!labelWanted())
        return;
    if (label_.defaultTextColor() != windowTextColor())
        label_.setDefaultTextColor(windowTextColor());
    moveLabel(labelPosition(QStyleOptionGraphicsItem::levelOfDetailFromTransform(world)));
}

void EdgeItem::moveLabel(const QPointF &pos)
{
    if (label_.pos() == pos)
        return;
    prepareGeometryChange();
    label_.setPos(pos);
    extentChanged();
}

void EdgeItem::setLabelColor(const QColor &c)
{
    label_.setDefaultTextColor(c);
    update();
}

QPointF EdgeItem::labelPosition(double lod) const
{
    const Frame f = frameOf(line_);
    QPointF anchor = f.mid;
    QPointF side = f.normal;
    if (count_ >= 2) {
        const QPointF c = controlPoint();
        anchor = 0.25 * f.p1 + 0.5 * c + 0.25 * f.p2;
        if (curveOffset() < 0)
            side = -side;
    }
    const double gap = lod <= 1e-6 ? 8.0 : 8.0 / lod;
    // The label's origin is its centre.
    return anchor + gap * side;
}

void EdgeItem::placeLabelNear()
{
    // Until its relation is first painted the label would sit at the scene's origin, where a
    // close-up would draw every unpainted label of the graph in a pile (and look them up).
    if (labelWanted())
        placeLabelNear(pixelSize());
}

void EdgeItem::placeLabelNear(double pixelSize)
{
    if (labelWanted())
        moveLabel(labelPosition(1.0 / pixelSize));
}

double EdgeItem::viewPixelSize(const QGraphicsScene *scene)
{
    if (!scene || scene->views().isEmpty())
        return 1.0;
    const double m11 = scene->views().first()->transform().m11();
    return m11 <= 1e-6 ? 1e6 : 1.0 / m11;
}

double EdgeItem::distanceToPath(const QPointF &p) const
{
    const QPainterPath route = path();
    double best = kFar;
    if (route.isEmpty())
        return best;
    QPointF prev = route.pointAtPercent(0.0);
    for (int k = 1; k <= 64; ++k) {
        const QPointF next = route.pointAtPercent(k / 64.0);
        best = qMin(best, distanceToSegment(p, prev, next));
        prev = next;
    }
    return best;
}

bool EdgeItem::mayMeet(const QRectF &area) const
{
    if (!source_ || !target_)
        return true;
    ensurePath();
    if (routeEmpty_ || count_ >= 2)
        return true;
    // The stroke's outline lies within the stroke's half width of the route, give or take the
    // flattening of its round ends. The item is top-level and only ever moved, as the scene's
    // index takes it (GraphScene::gridRect).
    const double reach = halfStroke_ * 1.01 + 0.5 * std::hypot(area.width(), area.height()) + 1e-6;
    return distanceToSegment(area.center() - pos(), line_.p1(), line_.p2()) <= reach;
}

void EdgeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    pickedOnPress_ = false;
    QGraphicsScene *s = scene();
    if (event->button() != Qt::LeftButton || !s) {
        QGraphicsObject::mousePressEvent(event);
        return;
    }
    const double r = s->views().isEmpty() ? 6.0 : 6.0 * pixelSize();
    const QPointF at = event->scenePos();
    QPainterPath disc;
    disc.addEllipse(at, r, r);
    EdgeItem *winner = nullptr;
    double best = kFar;
    QList<EdgeItem *> near;
    // From the scene's index where it can: Qt's search looks at every item of the scene.
    auto *gs = qobject_cast<GraphScene *>(s);
    if (!gs || !SceneLookup::relationItemsMeeting(gs, disc, &near)) {
        const QList<QGraphicsItem *> found = s->items(disc, Qt::IntersectsItemShape, Qt::DescendingOrder);
        for (QGraphicsItem *item : found) {
            if (item->type() == Type)
                near.append(static_cast<EdgeItem *>(item));
        }
    }
    for (EdgeItem *candidate : std::as_const(near)) {
        const double d = candidate->distanceToPath(candidate->mapFromScene(at));
        if (d < best) {
            best = d;
            winner = candidate;
        }
    }
    if (!winner || best >= kFar) {
        QGraphicsObject::mousePressEvent(event);
        return;
    }
    if (!(event->modifiers() & Qt::ControlModifier))
        s->clearSelection();
    winner->setSelected(true);
    pickedOnPress_ = true;
    event->accept();
}

void EdgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The base release would toggle a Ctrl-click off again, or select this item rather than
    // the nearer relation chosen on the press.
    if (pickedOnPress_ && event->button() == Qt::LeftButton) {
        pickedOnPress_ = false;
        event->accept();
        return;
    }
    QGraphicsObject::mouseReleaseEvent(event);
}

void EdgeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    menu.addAction(tr("Ouvrir la fiche…"));
    menu.addAction(tr("Lister les attributs…"));
    QAction *remove = menu.addAction(tr("Supprimer…"));
    // Nothing rebuilds the items while a menu is open; the id is taken before all the same.
    const QString id = edge_.id;
    const QPointer<EdgeItem> self(this);
    QAction *chosen = CanvasMenu::exec(menu, event->screenPos());
    if (!self)
        return;
    if (!chosen) {
        event->ignore();
        return;
    }
    event->accept();
    if (chosen == remove)
        GraphScene::passOn(this, &EdgeItem::deleteRequested, &GraphScene::edgeDeleteRequested, id);
}

void EdgeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsObject::mouseDoubleClickEvent(event);
        return;
    }
    const QPointer<GraphScene> gs = qobject_cast<GraphScene *>(scene());
    event->accept();
    const auto &run = itemDialogs().editEdge;
    if (!run)
        return;
    // The graph's record, its rows given identities where it lacked them.
    Edge before = edge_;
    if (gs && gs->graph()) {
        const auto it = gs->graph()->edges.find(before.id);
        if (it != gs->graph()->edges.end()) {
            giveRowIdentities(*it);
            before = *it;
        }
    }
    const QPointer<EdgeItem> self(this);
    const std::optional<ItemDialogs::EdgeSheet> result = run(before, gs);
    if (!result)
        return;

    Edge edited = result->edited;
    if (gs && gs->graph()) {
        // Changes held back while the editor was open go in first; what the analyst changed is
        // written over them. A relation, or an end chosen, deleted meanwhile stays deleted.
        const bool found = gs->writeEdit(GraphScene::edgeEditWrite(before, result->unchanged, result->edited));
        if (!found || !gs)
            return;
        edited = gs->graph()->edges.value(before.id);
    }
    if (!self) {
        if (gs)
            emit gs->edgeEdited(edited);
        return;
    }
    setEdge(edited);
    // The receiver may rebuild the scene: nothing of this item is used after the emission.
    GraphScene::passOn(this, &EdgeItem::edgeEdited, &GraphScene::edgeEdited, edited);
}
