#include "draweventfilter.h"

#include "app/mainwindow.h"
#include "canvas/graphscene.h"
#include "canvas/groupshapeitem.h"
#include "canvas/scenepainter.h"

#include <QGraphicsRectItem>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QPen>

namespace {

// Smaller drags are taken for a click and leave no shape.
constexpr double kMinShapeSide = 3.0;
constexpr double kPreviewZ = 1000000.0; // above everything while dragging
constexpr double kShapeZ = -1000.0;     // under the nodes and relations

} // namespace

DrawEventFilter::DrawEventFilter(QGraphicsView *view, GraphScene *scene)
    : QObject(view)
    , view_(view)
    , viewport_(view->viewport())
    , scene_(scene)
{
}

DrawEventFilter::~DrawEventFilter()
{
    // The view is being destroyed when it takes its filter along: only the preview is ours
    // to clean, and only while the scene still holds it (clearing the scene deletes it).
    if (preview_ && scene_ && scene_->items().contains(preview_))
        delete preview_;
}

DrawEventFilter *DrawEventFilter::forView(QGraphicsView *view, GraphScene *scene)
{
    if (!view)
        return nullptr;
    if (auto *existing = view->findChild<DrawEventFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *filter = new DrawEventFilter(view, scene);
    filter->viewport_->installEventFilter(filter);
    return filter;
}

void DrawEventFilter::removeFromView(QGraphicsView *view)
{
    if (!view)
        return;
    const QList<DrawEventFilter *> filters =
        view->findChildren<DrawEventFilter *>(QString(), Qt::FindDirectChildrenOnly);
    for (DrawEventFilter *filter : filters) {
        filter->setMode(Off);
        view->viewport()->removeEventFilter(filter);
        delete filter;
    }
}

void DrawEventFilter::setMode(int mode)
{
    if (mode == mode_)
        return;
    QWidget *viewport = view_->viewport();
    if (mode == RectangleMode || mode == EllipseMode) {
        // Switching from one shape to the other keeps the drag mode of the first entry.
        if (!dragModeSaved_) {
            savedDragMode_ = view_->dragMode();
            dragModeSaved_ = true;
        }
        view_->setDragMode(QGraphicsView::NoDrag); // no rubber band, no panning while drawing
        // On the viewport: the view's own cursor is hidden by any cursor the viewport sets.
        viewport->setCursor(Qt::CrossCursor);
    } else {
        viewport->unsetCursor();
        if (dragModeSaved_) {
            view_->setDragMode(savedDragMode_);
            dragModeSaved_ = false;
        }
        dropPreview();
        viewport->update();
    }
    mode_ = mode;
}

void DrawEventFilter::dropPreview()
{
    if (!preview_)
        return;
    ScenePainter::repaintPlaceOf(preview_);
    if (QGraphicsScene *owner = preview_->scene())
        owner->removeItem(preview_);
    delete preview_;
    preview_ = nullptr;
}

void DrawEventFilter::finishShape(const QRectF &rect)
{
    if (!scene_ || rect.width() < kMinShapeSide || rect.height() < kMinShapeSide)
        return;
    auto *shape = new GroupShapeItem(
        mode_ == EllipseMode ? GroupShapeItem::Ellipse : GroupShapeItem::Rectangle, rect);
    scene_->addItem(shape);
    shape->setZValue(kShapeZ);
    if (auto *window = qobject_cast<MainWindow *>(view_->window()))
        connect(shape, &GroupShapeItem::editRequested, window, &MainWindow::onShapeEditRequested);
    shape->setSelected(true);
}

bool DrawEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport_.data() || mode_ == Off || !scene_)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (!view_->hasFocus())
            view_->setFocus(Qt::OtherFocusReason);
        start_ = view_->mapToScene(mouse->position().toPoint());
        if (!preview_) {
            preview_ = new QGraphicsRectItem(QRectF(start_, QSizeF(1, 1)));
            // The theme's text colour: a black outline is lost on a dark canvas.
            preview_->setPen(QPen(QGuiApplication::palette().color(QPalette::WindowText), 0, Qt::DashLine));
            preview_->setBrush(Qt::NoBrush);
            preview_->setZValue(kPreviewZ);
            scene_->addItem(preview_);
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!preview_)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPointF p = view_->mapToScene(mouse->position().toPoint());
        ScenePainter::repaintPlaceOf(preview_);
        preview_->setRect(QRectF(start_, p).normalized());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!preview_)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QRectF rect = preview_->rect().normalized();
            dropPreview();
            finishShape(rect);
            setMode(Off);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            setMode(Off); // the drag is cancelled
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
