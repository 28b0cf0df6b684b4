#include "graphview.h"

#include "graphscene.h"
#include "overviewpainter.h"
#include "scenepainter.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionRubberBand>
#include <QTimer>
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

int g_frameDrawingItems = 5000;

} // namespace

// While a large scene's view moves, Qt replays the last mouse move at each step to update what
// lies under the cursor: two searches through every item of the scene, hundreds of
// milliseconds at a hundred thousand nodes. Nothing of a node shows the hover, so the view does
// not interact with the scene during its own moves; the next real mouse move does.
class GraphView::QuietMove
{
public:
    explicit QuietMove(GraphView *view) : view_(view), interactive_(view->isInteractive())
    {
        if (interactive_ && view->drawsThroughFrame())
            view->setInteractive(false);
    }
    ~QuietMove() { view_->setInteractive(interactive_); }
    QuietMove(const QuietMove &) = delete;
    QuietMove &operator=(const QuietMove &) = delete;

private:
    GraphView *view_;
    bool interactive_;
};

namespace {
// Steps of a zoom or a pan closer than this in time make one move: the sharp frame waits.
constexpr int kSettleMs = 80;
// Length of one slice of the sharp frame: events are served between slices.
constexpr double kSliceMs = 25.0;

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

    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(kSettleMs);
    connect(settleTimer_, &QTimer::timeout, this, &GraphView::startSharpFrame);
    sliceTimer_ = new QTimer(this);
    sliceTimer_->setSingleShot(true);
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &GraphView::renderNextSlice);
}

void GraphView::setFrameDrawingItems(int items)
{
    g_frameDrawingItems = items;
}

int GraphView::frameDrawingItems()
{
    return g_frameDrawingItems;
}

bool GraphView::drawsThroughFrame() const
{
    const auto *graphScene = qobject_cast<const GraphScene *>(scene());
    return graphScene
           && graphScene->nodeItemsInOrder().size() + graphScene->edgeItems().size() >= g_frameDrawingItems;
}

void GraphView::fitWhenShown(const QRectF &rect)
{
    // A tab's page gets its size from the tab widget's layout once shown: a fit asked for before
    // (an anonymised copy in a new tab) is made again then.
    pendingFit_ = rect;
    const QuietMove quiet(this);
    fitInView(rect, Qt::KeepAspectRatio);
}

void GraphView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (!pendingFit_.isNull())
        fitWhenShown(pendingFit_);
}

void GraphView::paintEvent(QPaintEvent *event)
{
    // Shown once: a later resize is the user's, and keeps the user's view.
    pendingFit_ = QRectF();
    watchScene();
    if (drawsThroughFrame()) {
        paintThroughFrame(event);
        return;
    }
    dropFrame();
    chooseOverview();
    // A scene small enough to be drawn directly: Qt's direct path, which draws by stacking
    // order (its indirect one, without an index, draws a whole view in the order the items were
    // added: relations over nodes).
    QGraphicsView::paintEvent(event);
}

QSize GraphView::framePixels() const
{
    return (QSizeF(viewport()->size()) * viewport()->devicePixelRatioF()).toSize();
}

QImage GraphView::newFrameImage() const
{
    // Opaque, as the viewport is: drawn without blending, moved and scaled faster.
    QImage image(framePixels(), QImage::Format_RGB32);
    image.setDevicePixelRatio(viewport()->devicePixelRatioF());
    return image;
}

void GraphView::renderInto(QImage &image, const QRegion &region)
{
    auto *graphScene = qobject_cast<GraphScene *>(scene());
    if (!graphScene || region.isEmpty())
        return;
    chooseOverview();
    // Drawn here as the view's paint would, but with only the items of the exposed area:
    // Qt's own paint first walks every item of the scene, hundreds of milliseconds for a
    // large graph, on every slice. The overview draws the graph's items itself, from the
    // scene's background.
    QPainter painter(&image);
    painter.setClipRegion(region);
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    for (const QRect &r : region)
        painter.fillRect(r, background);
    painter.setRenderHints(renderHints());
    painter.setWorldTransform(viewportTransform());
    const QRectF exposed = mapToScene(region.boundingRect().adjusted(-1, -1, 1, 1)).boundingRect();
    drawBackground(&painter, exposed);
    if (!graphScene->isOverview())
        ScenePainter::paintExposedItems(&painter, region, graphScene, viewport());
    drawForeground(&painter, exposed);
    graphScene->noteDrawnBy(&painter, viewport());
    const QRect band = rubberBandRect();
    if (!band.isEmpty()) {
        // The selection rectangle, as the view draws it over the scene.
        painter.setWorldTransform(QTransform());
        QStyleOptionRubberBand option;
        option.initFrom(viewport());
        option.rect = band;
        option.shape = QRubberBand::Rectangle;
        QStyleHintReturnMask mask;
        if (viewport()->style()->styleHint(QStyle::SH_RubberBand_Mask, &option, viewport(), &mask))
            painter.setClipRegion(mask.region, Qt::IntersectClip);
        viewport()->style()->drawControl(QStyle::CE_RubberBand, &option, &painter, viewport());
    }
}

void GraphView::watchScene()
{
    auto *graphScene = qobject_cast<GraphScene *>(scene());
    if (watchedScene_ == graphScene)
        return;
    if (watchedScene_)
        disconnect(watchedScene_, nullptr, this, nullptr);
    watchedScene_ = graphScene;
    if (!graphScene)
        return;
    connect(graphScene, &GraphScene::contentChanged, this, [this] { onSceneChanged(true); });
    connect(graphScene, &QGraphicsScene::selectionChanged, this, [this] { onSceneChanged(false); });
}

void GraphView::onSceneChanged(bool content)
{
    frameStale_ = true;
    pendingStale_ = true;
    // Qt repaints only what it painted itself: the overview draws the graph's items, which
    // Qt skips, and a bulk move or a filter changes much of the picture anyway.
    const auto *graphScene = qobject_cast<const GraphScene *>(scene());
    if (content || (graphScene && graphScene->isOverview()))
        viewport()->update();
}

void GraphView::paintThroughFrame(QPaintEvent *event)
{
    const QTransform now = viewportTransform();
    const bool fits = frameValid_ && frame_.size() == framePixels()
                      && qFuzzyCompare(frame_.devicePixelRatio(), viewport()->devicePixelRatioF());
    QPainter painter(viewport());
    if (fits && now == frameTransform_) {
        // At rest: what the scene repaints, or what was uncovered, goes into the frame first.
        if (!frameSwapped_ || frameStale_)
            renderInto(frame_, event->region());
        frameSwapped_ = false;
        frameStale_ = false;
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const qreal dpr = frame_.devicePixelRatio();
        for (const QRect &r : event->region())
            painter.drawImage(QRectF(r), frame_, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
        return;
    }
    if (fits && !frameStale_) {
        // Moving: the last frame, moved and scaled to the new place; what it does not cover
        // shows the viewport's background.
        const QTransform move = frameTransform_.inverted() * now;
        const QRect covered = move.mapRect(QRectF(QPointF(0, 0), QSizeF(viewport()->size()))).toAlignedRect();
        const QRegion uncovered = QRegion(event->rect()) - QRegion(covered.adjusted(1, 1, -1, -1));
        const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect &r : uncovered)
            painter.fillRect(r, background);
        painter.setTransform(move);
        painter.drawImage(QPointF(0, 0), frame_);
        // Other repaints of the same place leave the sharp frame under way alone.
        if (now != sharpTarget_ || (pendingRow_ < 0 && !settleTimer_->isActive())) {
            sharpTarget_ = now;
            scheduleSharpFrame();
        }
        return;
    }
    // No frame of this size yet, or the scene changed while moving: the sharp frame now.
    drawSharpFrameNow();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), frame_);
}

void GraphView::scheduleSharpFrame()
{
    sliceTimer_->stop();
    pendingRow_ = -1;
    settleTimer_->start();
}

void GraphView::startSharpFrame()
{
    // A viewport kept from painting (its scene's items are being made) draws when it paints again.
    if (!drawsThroughFrame() || !isVisible() || !viewport()->updatesEnabled())
        return;
    pending_ = newFrameImage();
    pendingTransform_ = viewportTransform();
    pendingRow_ = 0;
    pendingStale_ = false;
    sliceTimer_->start();
}

void GraphView::renderNextSlice()
{
    if (pendingRow_ < 0)
        return;
    if (!isVisible()) {
        dropFrame();
        return;
    }
    if (!viewport()->updatesEnabled()) {
        // Started again when it paints (the scene has changed by then).
        pendingRow_ = -1;
        pending_ = QImage();
        return;
    }
    if (!drawsThroughFrame() || pendingStale_ || viewportTransform() != pendingTransform_
        || pending_.size() != framePixels()) {
        scheduleSharpFrame();
        return;
    }
    const int height = viewport()->height();
    // A slice has a cost of its own, whatever its height (the items reaching across it are
    // drawn in each): four slices at most. An overview batches what it draws, cheapest in one
    // go, so it is drawn in one slice.
    chooseOverview();
    const auto *graphScene = qobject_cast<const GraphScene *>(scene());
    const bool whole = graphScene && graphScene->isOverview();
    const int rows = whole ? height : qBound(qMax(16, height / 4), int(rowsPerMs_ * kSliceMs), height);
    const QRect strip(0, pendingRow_, viewport()->width(), qMin(rows, height - pendingRow_));
    QElapsedTimer clock;
    clock.start();
    renderInto(pending_, QRegion(strip));
    rowsPerMs_ = strip.height() / qMax(clock.nsecsElapsed() / 1e6, 0.05);
    pendingRow_ += strip.height();
    if (pendingRow_ < height) {
        sliceTimer_->start();
        return;
    }
    if (pendingStale_) {
        scheduleSharpFrame();
        return;
    }
    frame_.swap(pending_);
    pending_ = QImage();
    frameTransform_ = pendingTransform_;
    frameValid_ = true;
    frameStale_ = false;
    frameSwapped_ = true;
    pendingRow_ = -1;
    viewport()->update();
}

void GraphView::drawSharpFrameNow()
{
    settleTimer_->stop();
    sliceTimer_->stop();
    pendingRow_ = -1;
    pending_ = QImage();
    frame_ = newFrameImage();
    renderInto(frame_, QRegion(viewport()->rect()));
    frameTransform_ = viewportTransform();
    frameValid_ = true;
    frameStale_ = false;
    // Whatever the drawing itself asked to repaint is in the frame already.
    frameSwapped_ = true;
}

void GraphView::renderSharpFrame()
{
    drawSharpFrameNow();
    viewport()->update();
}

bool GraphView::frameIsSharp() const
{
    return frameValid_ && !frameStale_ && frameTransform_ == viewportTransform() && pendingRow_ < 0
           && !settleTimer_->isActive();
}

void GraphView::dropFrame()
{
    if (!frameValid_ && pendingRow_ < 0 && !settleTimer_->isActive())
        return;
    settleTimer_->stop();
    sliceTimer_->stop();
    pendingRow_ = -1;
    pending_ = QImage();
    frame_ = QImage();
    frameValid_ = false;
}

void GraphView::chooseOverview()
{
    auto *graphScene = qobject_cast<GraphScene *>(scene());
    // The first view of a scene decides for it. A scene drawn item by item fast enough is
    // always drawn so, labels, heads and images included, however far out.
    if (!graphScene || graphScene->views().value(0) != this)
        return;
    const bool overview = drawsThroughFrame() && transform().m11() < OverviewPainter::kLegibleScale;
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
        const QuietMove quiet(this);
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
        const QuietMove quiet(this);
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
