#include "nodeitem.h"

#include "canvaslabel.h"
#include "edgeitem.h"
#include "graphscene.h"
#include "model/graph.h"

#include <QApplication>
#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPaintDevice>
#include <QPalette>
#include <QUrl>
#include <QtMath>

quint64 NodeItem::pickCounter = 0;

namespace {

const QColor kDefaultFill(0xf5, 0xf5, 0xf5);
const QString kResourcePrefix = QStringLiteral("resources:");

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
    QImage img(file);
    if (!img.isNull() && img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qsizetype cost = qMax<qsizetype>(1, img.sizeInBytes() / 1024);
    cache.insert(key, new QImage(img), cost);
    return img;
}

QPolygonF regularPolygon(int n, double r)
{
    QPolygonF poly;
    poly.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double theta = qDegreesToRadians(i * 360.0 / n - 90.0);
        poly << QPointF(r * std::cos(theta), r * std::sin(theta));
    }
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

QColor windowTextColor()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

} // namespace

NodeItem::NodeItem(const Node &node, QGraphicsItem *parent)
    : QGraphicsObject(parent), id_(node.id), node_(node)
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setCacheMode(DeviceCoordinateCache);
    setAcceptHoverEvents(true);

    // Centred under the node, never wrapped.
    label_ = new CanvasLabel(CanvasLabel::Anchor::TopCentre, this);
    label_->setZValue(10000);
    label_->setDefaultTextColor(windowTextColor());

    // A change of theme recolours every label.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    connect(qApp, &QGuiApplication::paletteChanged, this, &NodeItem::onAppPaletteChanged);
    QT_WARNING_POP

    baseZ_ = zValue();
    setZValue(baseZ_);
    loadImage();

    QString tip = QStringLiteral("%1\n%2").arg(node_.id, node_.label);
    const QString desc = node_.description.trimmed();
    if (!desc.isEmpty())
        tip += QStringLiteral("\n\n") + desc;
    setToolTip(tip);

    syncLabel();
    label_->setDefaultTextColor(windowTextColor());
}

int NodeItem::type() const
{
    return Type;
}

double NodeItem::radius() const
{
    return node_.size > 0 ? 25.0 * node_.size : 0.0;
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
    if (!label_)
        return;
    label_->setDefaultTextColor(p.color(QPalette::WindowText));
    update();
}

void NodeItem::setNode(const Node &n)
{
    prepareGeometryChange();
    node_ = n;
    syncLabel();
    loadImage();
    if (n.anchored != anchored_)
        applyAnchoring(n.anchored);
    routeEdges();
    update();
}

void NodeItem::setAnchored(bool on)
{
    if (on == anchored_)
        return;
    applyAnchoring(on);
}

void NodeItem::applyAnchoring(bool on)
{
    anchored_ = on;
    setFlag(ItemIsMovable, !on);
    if (on) {
        const QPointF p = scenePos();
        node_.pos = p;
        emit anchoredPositionFixed(this, p);
    }
}

void NodeItem::routeEdges()
{
    for (EdgeItem *e : std::as_const(edges_)) {
        if (e) {
            e->updatePath();
            e->update();
        }
    }
}

void NodeItem::loadImage()
{
    image_ = QImage();
    const QString p = node_.mediaPath.trimmed();
    if (!p.isEmpty()) {
        QString file;
        if (p.startsWith(kResourcePrefix)) {
            file = QLatin1Char(':') + p.mid(kResourcePrefix.size());
        } else {
            const QUrl url = QUrl::fromUserInput(p);
            file = url.isLocalFile() ? url.toLocalFile() : p;
            file.replace(QLatin1Char('\\'), QLatin1Char('/'));
        }
        image_ = cachedImage(file);
    }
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

void NodeItem::updateLabelPosition()
{
    if (!label_)
        return;
    const QPointF at(0.0, radius() + 4.0);
    if (label_->pos() != at)
        label_->setPos(at);
}

void NodeItem::syncLabel()
{
    if (!label_)
        return;
    if (label_->toPlainText() != node_.label)
        label_->setPlainText(node_.label);
    updateLabelPosition();
    label_->setVisible(node_.showLabel && !node_.label.isEmpty());
}

QRectF NodeItem::boundingRect() const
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

void NodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    const double r = radius();
    const QColor fill = node_.color.isValid() ? node_.color : kDefaultFill;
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
    case NodeShape::Triangle:
        painter->setPen(pen);
        painter->setBrush(fill);
        painter->drawPolygon(trianglePolygon(r), Qt::OddEvenFill);
        break;
    default:
        painter->setPen(pen);
        painter->setBrush(fill);
        painter->drawPolygon(regularPolygon(polygonCorners(node_.shape), r), Qt::OddEvenFill);
        break;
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
        painter->drawRect(boundingRect().adjusted(1, 1, -1, -1));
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
    if (change == ItemPositionChange && anchored_)
        return pos();
    if (change == ItemSelectedHasChanged) {
        setZValue(value.toBool() ? 1000.0 : baseZ_);
        for (EdgeItem *e : std::as_const(edges_)) {
            if (e)
                e->update();
        }
    } else if (change == ItemPositionHasChanged) {
        for (EdgeItem *e : std::as_const(edges_)) {
            if (e)
                e->updatePath();
        }
        const QPointF p = scenePos();
        node_.pos = p;
        if (anchored_)
            emit anchoredPositionFixed(this, p);
        else
            emit positionCommitted(id_, p);
    }
    return QGraphicsObject::itemChange(change, value);
}
