#include "nodeitem.h"

#include "canvasresources.h"
#include "canvasmenu.h"
#include "edgeitem.h"
#include "graphscene.h"
#include "itemdialogs.h"
#include "model/graph.h"
#include "model/editmerge.h"
#include "model/graphoperations.h"
#include "model/nodeclipboard.h"
#include "model/projectpaths.h"
#include "model/regularfile.h"
#include "model/rowids.h"
#include "selecteditems.h"
#include "ui/dialogseam.h"

#include <QAction>
#include <QApplication>
#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPaintDevice>
#include <QPalette>
#include <QPointer>
#include <QUrl>
#include <QtMath>

#include <algorithm>

#include <cmath>

quint64 NodeItem::pickCounter = 0;

static NodeItem::AttributesRunner &attributesRunner()
{
    static NodeItem::AttributesRunner runner;
    return runner;
}

void NodeItem::setAttributesRunner(AttributesRunner runner)
{
    attributesRunner() = std::move(runner);
}

namespace {


// Decoded node images, keyed by file, modification time and size: a rebuild of the items
// does not read unchanged files again. The cost is in KiB.
QImage cachedImage(const QString &file)
{
    static QCache<QString, QImage> cache(128 * 1024);
    const QFileInfo info(file);
    if (!info.exists())
        return QImage();
    const QString key = file + QLatin1Char('\n')
                        + QString::number(info.lastModified().toMSecsSinceEpoch())
                        + QLatin1Char('\n') + QString::number(info.size());
    if (const QImage *hit = cache.object(key))
        return *hit;
    // Only a regular file is opened: a FIFO would hang the window.
    QImage img = readImageFile(file);
    if (!img.isNull() && img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qsizetype cost = qMax<qsizetype>(1, img.sizeInBytes() / 1024);
    cache.insert(key, new QImage(img), cost);
    return img;
}

// Vertex i of a regular polygon of n corners at radius r, the first straight above the centre.
QPointF polygonVertex(int i, int n, double r)
{
    const double theta = qDegreesToRadians(i * 360.0 / n - 90.0);
    return QPointF(r * std::cos(theta), r * std::sin(theta));
}

QPolygonF regularPolygon(int n, double r)
{
    QPolygonF poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i)
        poly << polygonVertex(i, n, r);
    return poly;
}

QPolygonF trianglePolygon(double r)
{
    return QPolygonF({QPointF(0, -r), QPointF(r, r), QPointF(-r, r)});
}

int polygonCorners(NodeShape shape)
{
    switch (shape) {
    case NodeShape::Pentagon: return 5;
    case NodeShape::Hexagon: return 6;
    case NodeShape::Octagon: return 8;
    default: return 0;
    }
}

QFont badgeFont(const QFont &base)
{
    QFont f = base;
    f.setPointSizeF(8.5);
    return f;
}

bool isEmbedded(const QString &file)
{
    return file.startsWith(QLatin1String(":/")) || file.startsWith(QLatin1String("qrc:/"));
}

void showMessage(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    DialogSeam::exec(&box);
}

// The four entries of one media in the "Médias" submenu.
struct MediaEntries
{
    int index = -1;
    QAction *open = nullptr;
    QAction *folder = nullptr;
    QAction *view = nullptr;
    QAction *edit = nullptr;
};

} // namespace

NodeItem::NodeItem(const Node &node, QGraphicsItem *parent)
    : QGraphicsObject(parent), id_(node.id), node_(node)
{
    // No hover: nothing of a node follows the mouse over it, and while one item of a scene takes
    // hover events Qt looks for the items under the cursor, through every item of the scene, at
    // each move and after each release of the mouse.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);

    // Centred under the node, never wrapped. A change of theme recolours every label: the
    // graph scene passes it on to its items once, rather than every item listening to the
    // application on its own.
    label_.setDefaultTextColor(windowTextColor());

    baseZ_ = zValue();
    setZValue(baseZ_);
    loadImage();

    refreshToolTip();
    syncLabel();
}

void NodeItem::refreshToolTip()
{
    QString tip = QStringLiteral("%1\n%2").arg(node_.id, node_.label);
    const QString desc = node_.description.trimmed();
    if (!desc.isEmpty())
        tip += QStringLiteral("\n\n") + desc;
    setToolTip(tip);
}

NodeItem::~NodeItem()
{
    // Deleted while still in the scene: its place there is cleared here (Qt's own removal
    // later no longer reaches this class).
    if (auto *gs = qobject_cast<GraphScene *>(scene()))
        gs->itemLeaving(gridEntry_);
    for (EdgeItem *e : std::as_const(edges_))
        e->endItemGone(this);
}

void NodeItem::extentChanged()
{
    if (auto *gs = qobject_cast<GraphScene *>(scene()))
        gs->itemExtentChanged(this, gridEntry_);
}

int NodeItem::type() const
{
    return Type;
}

double NodeItem::radius() const
{
    const double r = node_.size > 0 ? 25.0 * node_.size : 0.0;
    // A size whose drawing no number can hold (1e308 from a file or another program's
    // clipboard) is drawn at the largest size the REST API gives, 100; the node keeps its own.
    return std::isfinite(2.0 * r) ? r : 25.0 * 100.0;
}

QPainterPath NodeItem::outline(NodeShape shape, double r)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    switch (shape) {
    case NodeShape::Square:
        path.addRect(-r, -r, 2 * r, 2 * r);
        break;
    case NodeShape::Triangle:
        path.addPolygon(trianglePolygon(r));
        path.closeSubpath();
        break;
    case NodeShape::Pentagon:
    case NodeShape::Hexagon:
    case NodeShape::Octagon:
        path.addPolygon(regularPolygon(polygonCorners(shape), r));
        path.closeSubpath();
        break;
    default:
        path.addEllipse(-r, -r, 2 * r, 2 * r);
        break;
    }
    return path;
}

void NodeItem::onAppPaletteChanged(const QPalette &p)
{
    label_.setDefaultTextColor(p.color(QPalette::WindowText));
    update();
}

void NodeItem::setNode(const Node &n)
{
    if (auto *gs = qobject_cast<GraphScene *>(scene()))
        gs->noteContentChanged();
    prepareGeometryChange();
    node_ = n;
    syncLabel();
    loadImage();
    if (n.anchored != anchored_)
        applyAnchoring(n.anchored);
    extentChanged();
    routeEdges();
    update();
}

void NodeItem::setAnchored(bool on)
{
    if (on == anchored_)
        return;
    applyAnchoring(on);
}

bool NodeItem::moveQuietly(const QPointF &pos)
{
    const QPointF before = this->pos();
    quietMove_ = true;
    setPos(pos);
    quietMove_ = false;
    return this->pos() != before;
}

void NodeItem::applyAnchoring(bool on)
{
    anchored_ = on;
    setFlag(ItemIsMovable, !on);
    if (on) {
        const QPointF p = scenePos();
        node_.pos = p;
        if (auto *gs = qobject_cast<GraphScene *>(scene()))
            gs->nodeItemMoved(this, p);
        emit anchoredPositionFixed(this, p);
    }
}

void NodeItem::addEdge(EdgeItem *edge)
{
    edges_.append(edge);
}

void NodeItem::removeEdge(EdgeItem *edge)
{
    // From the end: the scene deletes the newest relations first, so the search stops at once
    // even at a node with thousands of relations.
    for (qsizetype i = edges_.size() - 1; i >= 0; --i) {
        if (edges_.at(i) == edge) {
            edges_.remove(i);
            return;
        }
    }
}

void NodeItem::routeEdges()
{
    for (EdgeItem *e : std::as_const(edges_)) {
        e->updatePath();
        e->update();
    }
}

void NodeItem::loadImage()
{
    image_ = QImage();
    const QString file = nodeImageFile(node_.mediaPath);
    if (!file.isEmpty())
        image_ = cachedImage(file);
    // A clipped image is worth a raster of the item per device; plain shapes are not: a cache
    // per item costs a pixmap each and is slower to draw by the thousand than the shape itself.
    setCacheMode(image_.isNull() ? NoCache : DeviceCoordinateCache);
    imageCache_ = QPixmap();
    cacheRadius_ = -1.0;
    cacheDpr_ = -1.0;
    update();
}

void NodeItem::updateImageCache(QPainter *painter)
{
    if (image_.isNull())
        return;
    const double dpr = (painter && painter->device()) ? painter->device()->devicePixelRatioF() : 1.0;
    if (!imageCache_.isNull() && qFuzzyCompare(cacheRadius_, imageRadius_)
        && qFuzzyCompare(cacheDpr_, dpr))
        return;

    const int side = qMax(2, qRound(2.0 * imageRadius_ * dpr));
    QImage raster(side, side, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::transparent);
    const QImage scaled = image_.scaled(side, side, Qt::KeepAspectRatioByExpanding,
                                        Qt::SmoothTransformation);
    {
        QPainter p(&raster);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const int dx = (scaled.width() - side) / 2;
        const int dy = (scaled.height() - side) / 2;
        p.drawImage(QPoint(0, 0), scaled, QRect(dx, dy, side, side));
    }
    imageCache_ = QPixmap::fromImage(raster);
    imageCache_.setDevicePixelRatio(dpr);
    cacheRadius_ = imageRadius_;
    cacheDpr_ = dpr;
    ++cacheBuilds_;
}

void NodeItem::syncLabel()
{
    const QPointF at(0.0, radius() + 4.0);
    const bool shown = node_.showLabel && !node_.label.isEmpty();
    if (label_.toPlainText() == node_.label && label_.pos() == at && label_.isVisible() == shown)
        return;
    prepareGeometryChange();
    label_.setPlainText(node_.label);
    label_.setPos(at);
    label_.setVisible(shown);
    extentChanged();
}

QRectF NodeItem::boundingRect() const
{
    const QRectF body = bodyRect();
    return label_.isVisible() ? body.united(label_.rect()) : body;
}

QPainterPath NodeItem::shape() const
{
    QPainterPath path;
    path.addRect(bodyRect());
    return path;
}

QRectF NodeItem::bodyRect() const
{
    const double r = radius();
    const double m = r + 3.5;
    QRectF rect(-m, -m, 2 * m, 2 * m);
    if (!node_.isGroup) {
        rect.setWidth(rect.width() + 17);
    } else if (!node_.expanded) {
        rect.setWidth(rect.width() + 17);
        rect.setHeight(rect.height() + 17);
    } else {
        rect.adjust(-8, -8, 8, 8);
        const QFontMetricsF fm(badgeFont(QFont()));
        rect.setTop(rect.top() - (fm.height() + 6));
        const double half = (fm.horizontalAdvance(tr("ouvert")) + 10) / 2.0;
        if (half > r + 8) {
            const double excess = half - (r + 8);
            rect.adjust(-excess, 0, excess, 0);
        }
        rect.setWidth(rect.width() + 17);
        rect.setHeight(rect.height() + 17);
    }
    return rect;
}

void NodeItem::paintBody(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const double r = radius();
    const QColor fill = node_.color.isValid() ? node_.color : kDefaultNodeColor;
    QPen pen(Qt::black, 1.0, node_.hypothesis ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    const QRectF body(-r, -r, 2 * r, 2 * r);

    // Body, with the image clipped into circles and squares.
    switch (node_.shape) {
    case NodeShape::Circle:
    case NodeShape::Square: {
        const bool circle = node_.shape == NodeShape::Circle;
        if (image_.isNull()) {
            painter->setPen(pen);
            painter->setBrush(fill);
            if (circle)
                painter->drawEllipse(body);
            else
                painter->drawRect(body);
        } else {
            updateImageCache(painter);
            painter->save();
            QPainterPath clip;
            if (circle)
                clip.addEllipse(body);
            else
                clip.addRect(body);
            painter->setClipPath(clip, Qt::ReplaceClip);
            painter->drawPixmap(body, imageCache_, QRectF(imageCache_.rect()));
            painter->restore();
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(Qt::white, 2.0, node_.hypothesis ? Qt::DashLine : Qt::SolidLine,
                                 Qt::SquareCap, Qt::BevelJoin));
            if (circle)
                painter->drawEllipse(body);
            else
                painter->drawRect(body);
        }
        break;
    }
    case NodeShape::Triangle: {
        painter->setPen(pen);
        painter->setBrush(fill);
        const QPointF corners[3] = {QPointF(0, -r), QPointF(r, r), QPointF(-r, r)};
        painter->drawPolygon(corners, 3, Qt::OddEvenFill);
        break;
    }
    default: {
        painter->setPen(pen);
        painter->setBrush(fill);
        const int n = polygonCorners(node_.shape);
        QPointF corners[8];
        for (int i = 0; i < n; ++i)
            corners[i] = polygonVertex(i, n, r);
        painter->drawPolygon(corners, n, Qt::OddEvenFill);
        break;
    }
    }

    // Inner ring of a group drawn as a circle or a square.
    if (node_.isGroup && (node_.shape == NodeShape::Circle || node_.shape == NodeShape::Square)) {
        QPen ring = pen;
        ring.setWidthF(qMax(pen.widthF() - 1.0, 1.0));
        painter->setPen(ring);
        painter->setBrush(Qt::NoBrush);
        const QRectF inner(-(r - 3), -(r - 3), 2 * (r - 3), 2 * (r - 3));
        if (node_.shape == NodeShape::Circle)
            painter->drawEllipse(inner);
        else
            painter->drawRect(inner);
    }
}

void NodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintBody(painter);
    const double r = radius();

    // Halo and "ouvert" badge of an expanded group.
    if (node_.isGroup && node_.expanded) {
        painter->save();
        const double R = r + 8;
        const QPainterPath halo = outline(node_.shape, R);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(80, 200, 255, 50));
        painter->drawPath(halo);
        QPen dashed(QColor(80, 200, 255, 180), 3, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
        dashed.setCosmetic(true);
        painter->setPen(dashed);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(halo);

        const QString text = tr("ouvert");
        const QFont font = badgeFont(painter->font());
        painter->setFont(font);
        const QFontMetricsF fm(font);
        const double tw = fm.horizontalAdvance(text);
        const double h = fm.height() + 4;
        const QRectF badge(-(tw + 10) / 2.0, -2 - R - h, tw + 10, h);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(80, 200, 255, 210));
        painter->drawRoundedRect(badge, 6, 6, Qt::AbsoluteSize);
        painter->setPen(QColor(20, 20, 20));
        painter->drawText(badge, Qt::AlignCenter, text);
        painter->restore();
        if (zValue() != 999)
            setZValue(999);
    }

    syncLabel();

    if (isSelected()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 180, 0, 100));
        painter->drawPath(outline(node_.shape, r + 3.6));
    }
    if (node_.hypothesis) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(100, 180, 255, 90));
        painter->drawPath(outline(node_.shape, r + 3.6));
    }
    if (anchored_) {
        painter->save();
        QPen dashed(QColor(120, 120, 120), 0, Qt::DashLine);
        dashed.setCosmetic(true);
        painter->setPen(dashed);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bodyRect().adjusted(1, 1, -1, -1));
        painter->restore();
    }

    // Media badges: upper right for own medias, lower right for medias of a group's members.
    const QPointF upper(r - 3, 3 - r);
    const QPointF lower(r - 3, r - 3);
    if (!node_.isGroup) {
        if (!node_.medias.isEmpty())
            drawPlayBadge(painter, upper, QColor(66, 133, 244));
    } else {
        bool memberHasMedia = false;
        auto *gs = qobject_cast<GraphScene *>(scene());
        if (gs && gs->graph()) {
            const auto &nodes = gs->graph()->nodes;
            for (const QString &memberId : std::as_const(node_.groupMembers)) {
                const auto it = nodes.constFind(memberId);
                if (it != nodes.constEnd() && !it->medias.isEmpty()) {
                    memberHasMedia = true;
                    break;
                }
            }
        }
        if (!node_.medias.isEmpty())
            drawPlayBadge(painter, upper, QColor(255, 140, 0));
        if (memberHasMedia)
            drawPlayBadge(painter, lower, QColor(76, 175, 80));
    }

    // Last, over the rest of the node, as a child item would be.
    label_.paint(painter);
}

void NodeItem::drawPlayBadge(QPainter *painter, const QPointF &centre, const QColor &colour) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF square(centre.x() - 7, centre.y() - 7, 14, 14);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawEllipse(square);
    QFont font = painter->font();
    font.setPointSizeF(8.0);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(square, Qt::AlignCenter, QStringLiteral("\u25B6"));
    painter->restore();
}

QVariant NodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    GraphScene::followSceneChange(this, gridEntry_, change);
    if (change == ItemPositionChange && anchored_)
        return pos();
    if (change == ItemSelectedHasChanged) {
        setZValue(value.toBool() ? 1000.0 : baseZ_);
        for (EdgeItem *e : std::as_const(edges_))
            e->update();
    } else if (change == ItemVisibleHasChanged) {
        for (EdgeItem *e : std::as_const(edges_))
            e->endVisibilityChanged();
    } else if (change == ItemPositionHasChanged && quietMove_) {
        node_.pos = scenePos();
        extentChanged();
    } else if (change == ItemPositionHasChanged) {
        extentChanged();
        for (EdgeItem *e : std::as_const(edges_))
            e->updatePath();
        const QPointF p = scenePos();
        node_.pos = p;
        if (auto *gs = qobject_cast<GraphScene *>(scene()))
            gs->nodeItemMoved(this, p);
        if (anchored_)
            emit anchoredPositionFixed(this, p);
        else
            GraphScene::passOn(this, &NodeItem::positionCommitted, &GraphScene::positionCommitted, id_, p);
    }
    return QGraphicsObject::itemChange(change, value);
}

void NodeItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pickOrder_ = ++pickCounter;
        emit picked(id_);
    }
    QGraphicsObject::mousePressEvent(event);
}

void NodeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    routeEdges();
    if (QGraphicsScene *s = scene())
        s->update();
    QGraphicsObject::mouseReleaseEvent(event);
}

void NodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsObject::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    editNode();
}

Node NodeItem::recordWithIdentities() const
{
    if (Graph *graph = sceneGraph()) {
        const auto it = graph->nodes.find(id_);
        if (it != graph->nodes.end()) {
            giveRowIdentities(*it);
            return *it;
        }
    }
    return node_;
}

Graph *NodeItem::sceneGraph() const
{
    auto *gs = qobject_cast<GraphScene *>(scene());
    return gs ? gs->graph() : nullptr;
}

void NodeItem::editNode()
{
    const auto &run = itemDialogs().editNode;
    if (!run)
        return;
    const Node before = recordWithIdentities();
    const QPointer<GraphScene> gs = qobject_cast<GraphScene *>(scene());
    const QPointer<NodeItem> self(this);
    const std::optional<ItemDialogs::NodeSheet> sheet = run(before, sceneGraph());
    if (!sheet)
        return;

    Node n = sheet->edited;
    if (gs && gs->graph()) {
        // Changes held back while the editor was open go in first; what the analyst changed is
        // written over them, and they stay on the rest. A node deleted meanwhile stays deleted.
        const ItemDialogs::NodeSheet result = *sheet;
        const bool found = gs->writeEdit([before, result](Graph &graph) {
            const auto stored = graph.nodes.find(before.id);
            if (stored == graph.nodes.end())
                return GraphScene::nodeGoneText(before);
            applyNodeEdit(*stored, before, result.unchanged, result.edited);
            return QString();
        });
        if (!found || !gs)
            return;
        n = gs->graph()->nodes.value(before.id);
    }
    showEdit(self, gs, n);
}

void NodeItem::showEdit(const QPointer<NodeItem> &self, const QPointer<GraphScene> &gs, const Node &n)
{
    if (!self) {
        if (gs)
            emit gs->nodeEdited(n);
        return;
    }
    // The record may have moved meanwhile (the REST API): the item stands where it says before
    // taking it, so that its anchoring keeps that place rather than the item's.
    self->standAt(n.pos);
    self->setNode(n);
    // The receiver may rebuild the scene: nothing of this item is used after the emission.
    GraphScene::passOn(self.data(), &NodeItem::nodeEdited, &GraphScene::nodeEdited, n);
}

void NodeItem::standAt(const QPointF &pos)
{
    if (pos == this->pos())
        return;
    const bool anchored = anchored_;
    anchored_ = false;
    moveQuietly(pos);
    anchored_ = anchored;
    routeEdges();
}

void NodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    QAction *openSheet = menu.addAction(tr("Ouvrir la fiche…"));
    QAction *listAttrs = menu.addAction(tr("Lister les attributs…"));
    listAttrs->setEnabled(bool(attributesRunner()));
    QAction *addGroup = menu.addAction(tr("Ajouter au groupe…"));

    QMenu *medias = menu.addMenu(tr("Médias"));
    medias->setEnabled(!node_.medias.isEmpty());
    QList<MediaEntries> mediaEntries;
    for (int i = 0; i < node_.medias.size(); ++i) {
        const Media &m = node_.medias.at(i);
        QString title = m.name.trimmed();
        if (title.isEmpty())
            title = QFileInfo(m.file).fileName();
        QMenu *sub = medias->addMenu(title);
        MediaEntries e;
        e.index = i;
        e.open = sub->addAction(tr("Ouvrir le média"));
        e.open->setToolTip(m.file);
        e.folder = sub->addAction(tr("Ouvrir le dossier"));
        e.view = sub->addAction(tr("Afficher la fiche"));
        e.view->setToolTip(tr("Afficher la description du média"));
        e.edit = sub->addAction(tr("Éditer la fiche"));
        e.edit->setToolTip(tr("Modifier nom, chemin, description, tags"));
        mediaEntries.append(e);
    }

    QAction *anchor = menu.addAction(tr("Ancrer le nœud"));
    anchor->setCheckable(true);
    anchor->setChecked(anchored_);
    QAction *remove = menu.addAction(tr("Supprimer…"));
    QAction *copy = menu.addAction(tr("Copier…"));

    QAction *listNodes = nullptr, *listEdges = nullptr, *expand = nullptr, *collapse = nullptr,
            *ungroup = nullptr, *openGroup = nullptr;
    if (node_.isGroup) {
        menu.addSeparator();
        listNodes = menu.addAction(tr("Lister les nœuds du groupe"));
        listEdges = menu.addAction(tr("Lister les relations du groupe"));
        menu.addSeparator();
        expand = menu.addAction(tr("Étendre le groupe"));
        expand->setEnabled(!node_.expanded);
        collapse = menu.addAction(tr("Réduire le groupe"));
        collapse->setEnabled(node_.expanded);
        ungroup = menu.addAction(tr("Dégrouper"));
        openGroup = menu.addAction(tr("Ouvrir le groupe dans un nouvel onglet"));
    }
    QAction *openInvestigation = nullptr;
    if (node_.isInvestigationLink && !node_.investigationPath.isEmpty()) {
        menu.addSeparator();
        openInvestigation = menu.addAction(tr("Ouvrir l'investigation dans un nouvel onglet"));
    }

    // The menu was shown: closing it without a choice must not pass the click to items below.
    event->accept();
    // Nothing rebuilds the items while a menu is open; should this one be gone all the same,
    // nothing of it is used.
    const QPointer<NodeItem> self(this);
    QAction *chosen = CanvasMenu::exec(menu, event->screenPos());
    if (!chosen || !self)
        return;

    // Several receivers rebuild the tab's items and so delete this item: every branch ends
    // with its emission.
    const QString id = id_;
    if (chosen == openSheet) {
        editNode();
    } else if (chosen == listAttrs) {
        listAttributes();
    } else if (chosen == addGroup) {
        addToGroup();
    } else if (chosen == anchor) {
        // Choosing the entry always flips it (a test's answer does not tick it).
        setAnchoredFromMenu(!anchored_);
    } else if (chosen == remove) {
        GraphScene::passOn(this, &NodeItem::deleteRequested, &GraphScene::nodeDeleteRequested, id);
    } else if (chosen == copy) {
        copyNodeToClipboardData(node_);
    } else if (chosen == listNodes) {
        GraphScene::passOn(this, &NodeItem::requestListGroupNodes, &GraphScene::requestListGroupNodes, id);
    } else if (chosen == listEdges) {
        GraphScene::passOn(this, &NodeItem::requestListGroupEdges, &GraphScene::requestListGroupEdges, id);
    } else if (chosen == expand) {
        GraphScene::passOn(this, &NodeItem::requestExpandGroup, &GraphScene::requestExpandGroup, id);
    } else if (chosen == collapse) {
        GraphScene::passOn(this, &NodeItem::requestCollapseGroup, &GraphScene::requestCollapseGroup, id);
    } else if (chosen == ungroup) {
        GraphScene::passOn(this, &NodeItem::requestUngroup, &GraphScene::requestUngroup, id);
    } else if (chosen == openGroup) {
        GraphScene::passOn(this, &NodeItem::requestOpenGroupInNewTab, &GraphScene::requestOpenGroupInNewTab, id);
    } else if (chosen == openInvestigation) {
        GraphScene::passOn(this, &NodeItem::openInvestigationInNewTabRequested, &GraphScene::openInvestigationInNewTabRequested, node_.investigationPath, id);
    } else {
        for (const MediaEntries &e : std::as_const(mediaEntries)) {
            const Media media = node_.medias.at(e.index);
            if (chosen == e.open) {
                openMedia(media.file);
            } else if (chosen == e.folder) {
                openMediaFolder(media.file);
            } else if (chosen == e.view) {
                if (const auto &view = itemDialogs().viewMedia)
                    view(media);
            } else if (chosen == e.edit) {
                editMedia(e.index);
            } else {
                continue;
            }
            break;
        }
    }
}

void NodeItem::listAttributes()
{
    const AttributesRunner &run = attributesRunner();
    if (!run)
        return;
    const QPointer<GraphScene> gs = qobject_cast<GraphScene *>(scene());
    Graph *graph = sceneGraph();
    Node n = recordWithIdentities();
    const QPointer<NodeItem> self(this);
    const AttributesOutcome outcome = run(n, graph);
    // Nodes the dialog created before a cancel stay in the graph, drawn at the next rebuild.
    if (!outcome.accepted || !self)
        return;

    Node m = outcome.node;
    if (gs && gs->graph()) {
        // Only the attributes the analyst changed are written, after what was held back.
        const QList<Attribute> before = n.attrs;
        const QList<Attribute> edited = outcome.node.attrs;
        const bool found = gs->writeEdit([opened = n, before, edited](Graph &g) {
            const auto stored = g.nodes.find(opened.id);
            if (stored == g.nodes.end())
                return GraphScene::nodeGoneText(opened);
            mergeAttributeEdit(stored->attrs, before, before, edited);
            return QString();
        });
        if (!gs)
            return;
        if (!found) {
            // Relations the dialog made to the deleted node go with it.
            if (outcome.graphChanged && self)
                GraphScene::passOn(this, &NodeItem::itemsRebuildRequested, &GraphScene::itemsRebuildRequested);
            return;
        }
        m = gs->graph()->nodes.value(n.id);
        // Redrawn from what came first, this item is gone: the window draws the edit.
        if (!self) {
            emit gs->nodeEdited(m);
            if (outcome.graphChanged && gs)
                emit gs->itemsRebuildRequested();
            return;
        }
    }
    standAt(m.pos);
    setNode(m);
    const bool rebuild = outcome.graphChanged && gs;
    GraphScene::passOn(this, &NodeItem::nodeEdited, &GraphScene::nodeEdited, m);
    // A receiver of nodeEdited that rebuilt the items already drew the new nodes.
    if (rebuild && self)
        GraphScene::passOn(this, &NodeItem::itemsRebuildRequested, &GraphScene::itemsRebuildRequested);
}

void NodeItem::addToGroup()
{
    auto *gs = qobject_cast<GraphScene *>(scene());
    if (!gs || !gs->graph())
        return;

    QStringList ids;
    if (isSelected()) {
        for (const NodeItem *item : selectedItemsOfKind<NodeItem>(gs)) {
            if (!item->id_.trimmed().isEmpty())
                ids.append(item->id_);
        }
    }
    if (ids.isEmpty())
        ids.append(id_);

    const auto &choose = itemDialogs().chooseGroup;
    if (!choose)
        return;
    const QString groupId = choose(gs->graph());
    if (!groupId.isEmpty())
        GraphScene::passOn(this, &NodeItem::addNodesToGroupRequested, &GraphScene::addNodesToGroupRequested, ids, groupId);
}

void NodeItem::setAnchoredFromMenu(bool checked)
{
    const QPointer<GraphScene> gs = qobject_cast<GraphScene *>(scene());
    if (!gs || !gs->graph()) {
        if (checked != anchored_)
            applyAnchoring(checked);
        node_.anchored = checked;
        node_.pos = pos();
        GraphScene::passOn(this, &NodeItem::nodeEdited, &GraphScene::nodeEdited, node_);
        return;
    }
    // Written as every edit of the analyst's is, after what was held back and once more after
    // what still waits behind a task, so that an earlier edit made again does not undo it. Only
    // the anchoring is this entry's: the node stays where its record says.
    const QPointer<NodeItem> self(this);
    const Node opened = node_;
    const bool found = gs->writeEdit([opened, checked](Graph &g) {
        const auto stored = g.nodes.find(opened.id);
        if (stored == g.nodes.end())
            return GraphScene::nodeGoneText(opened);
        stored->anchored = checked;
        return QString();
    });
    if (!found || !gs)
        return;
    showEdit(self, gs, gs->graph()->nodes.value(opened.id));
}

void NodeItem::editMedia(int index)
{
    const auto &run = itemDialogs().editMedia;
    if (!run)
        return;
    const QPointer<GraphScene> gs = qobject_cast<GraphScene *>(scene());
    const QPointer<NodeItem> self(this);
    Node opened = node_;
    // The media the item shows, in the record: by its identity (by its name, which no other media
    // of the node has, when the item's copy holds none).
    const Media shown = node_.medias.at(index);
    const Node record = recordWithIdentities();
    for (int i = 0; i < record.medias.size(); ++i) {
        const Media &m = record.medias.at(i);
        if (shown.id.isEmpty() ? m.name == shown.name : m.id == shown.id) {
            opened = record;
            index = i;
            break;
        }
    }
    const std::optional<Media> edited = run(opened.medias.at(index));
    if (!edited || !self)
        return;
    QList<Media> medias = opened.medias;
    medias[index] = *edited;
    // A name another media of the node holds would make the project unsavable.
    medias[index].name = freeMediaName(opened.medias, edited->name, index);
    Node n = opened;
    n.medias = medias;
    if (gs && gs->graph()) {
        // Only this media's changed fields are written, after what was held back; a media (or a
        // node) deleted meanwhile is not brought back.
        const Media was = opened.medias.at(index);
        const bool found = gs->writeEdit([opened, medias, was](Graph &g) {
            const auto stored = g.nodes.find(opened.id);
            if (stored == g.nodes.end())
                return GraphScene::nodeGoneText(opened);
            // Known by its identity, which an upload replacing it keeps.
            if (std::none_of(stored->medias.cbegin(), stored->medias.cend(),
                             [&was](const Media &m) { return m.id == was.id; }))
                return GraphScene::mediaGoneText(opened, was);
            mergeMediaEdit(stored->medias, opened.medias, opened.medias, medias);
            return QString();
        });
        if (!found || !gs)
            return;
        // Redrawn from what came first, this item may be gone: the window draws the edit then.
        n = gs->graph()->nodes.value(opened.id);
    }
    showEdit(self, gs, n);
}

void NodeItem::openMedia(const QString &file)
{
    if (isEmbedded(file)) {
        showMessage(QMessageBox::Information, tr("Ressource intégrée"),
                    tr("Ce média est embarqué (qrc)."));
        return;
    }
    // Programs and scripts are asked about first; the outcome is not reported further.
    if (const auto &open = itemDialogs().openUrl)
        open(QUrl::fromUserInput(file));
}

void NodeItem::openMediaFolder(const QString &file)
{
    if (isEmbedded(file)) {
        showMessage(QMessageBox::Information, tr("Ressource intégrée"),
                    tr("Impossible d’ouvrir le dossier d’une ressource embarquée (qrc)."));
        return;
    }
    const QFileInfo info(file);
    if (info.exists()) {
        DialogSeam::openUrl(QUrl::fromLocalFile(info.absolutePath()));
        return;
    }
    showMessage(QMessageBox::Warning, tr("Fichier introuvable"),
                tr("Impossible d’ouvrir le dossier : ce fichier n’existe pas."));
}
