#include "graphview.h"

#include "graphscene.h"
#include "overviewpainter.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

namespace {

QString firstLocalFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return QString();
}

} // namespace

GraphView::GraphView(QWidget *parent) : QGraphicsView(parent)
{
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                   | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setOptimizationFlags(QGraphicsView::DontSavePainterState
                         | QGraphicsView::DontAdjustForAntialiasing);
    setDragMode(QGraphicsView::RubberBandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setAcceptDrops(true);
}

void GraphView::fitWithinLimits(const QRectF &rect)
{
    fitInView(rect, Qt::KeepAspectRatio);
    const double s = transform().m11();
    if (!(s >= kMinScale && s <= kMaxScale)) {
        const double target = s > kMaxScale ? kMaxScale : kMinScale;
        setTransform(QTransform::fromScale(target, target));
        centerOn(rect.center());
    }
}

void GraphView::paintEvent(QPaintEvent *event)
{
    chooseOverview();
    // Close up, only the items in the exposed area are looked for and drawn. Qt's direct path
    // visits every item of the scene and makes each one, shown or not, keep its painted area
    // in a hash of its own (about 1.3 KB an item, six items per node of a large graph). The
    // overview skips every item before that, so it keeps the direct path.
    const auto *graphScene = qobject_cast<GraphScene *>(scene());
    setOptimizationFlag(QGraphicsView::IndirectPainting, graphScene && !graphScene->isOverview());
    QGraphicsView::paintEvent(event);
}

void GraphView::chooseOverview()
{
    auto *graphScene = qobject_cast<GraphScene *>(scene());
    // The first view of a scene decides for it.
    if (!graphScene || graphScene->views().value(0) != this)
        return;
    const bool overview = transform().m11() < OverviewPainter::kLegibleScale;
    if (overview == graphScene->isOverview())
        return;
    graphScene->setOverview(overview);
    // Items the scene does not draw keep no painted area: every change repaints the viewport,
    // which the overview draws in a few milliseconds.
    setViewportUpdateMode(overview ? FullViewportUpdate : MinimalViewportUpdate);
}

void GraphView::wheelEvent(QWheelEvent *event)
{
    QPoint delta = event->angleDelta();
    if (delta.isNull())
        delta = event->pixelDelta();
    if (delta.isNull()) {
        event->accept();
        return;
    }
    const double steps = delta.y() / 120.0;
    if (steps != 0.0) {
        const double s = transform().m11();
        double factor = std::pow(1.15, steps);
        if (s > 0)
            factor = qBound(kMinScale / s, factor, kMaxScale / s);
        scale(factor, factor);
    }
    event->accept();
}

void GraphView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        lastPanPoint_ = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void GraphView::mouseMoveEvent(QMouseEvent *event)
{
    if (panning_) {
        // Keep the scene point under the press under the cursor. Scrolling does it directly:
        // a translated transform would be undone at once by the transformation anchor.
        const QPoint now = event->position().toPoint();
        const QPoint d = now - lastPanPoint_;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
        lastPanPoint_ = now;
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void GraphView::mouseReleaseEvent(QMouseEvent *event)
{
    if (panning_ && event->button() == Qt::MiddleButton) {
        panning_ = false;
        viewport()->setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void GraphView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GraphView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!firstLocalFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void GraphView::dropEvent(QDropEvent *event)
{
    const QString path = firstLocalFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    emit fileDropped(path);
    event->acceptProposedAction();
}
