#pragma once

#include <QGraphicsView>
#include <QObject>
#include <QPointF>
#include <QPointer>

class GraphScene;
class QGraphicsRectItem;

// Draws one rectangle or ellipse shape with the mouse on a tab's view. Watches the view's
// viewport and does nothing until a drawing mode is set; the next left drag shows a dashed
// preview and its release leaves a GroupShapeItem on the scene, then the mode ends.
class DrawEventFilter : public QObject
{
    Q_OBJECT

public:
    enum Mode { Off = 0, RectangleMode = 1, EllipseMode = 2 };

    // The view's filter, installed on its viewport on first request (null for a null view).
    // When the view has one already, `scene` is not used.
    static DrawEventFilter *forView(QGraphicsView *view, GraphScene *scene);
    // Turns off, uninstalls and deletes every filter of the view (before its scene is
    // emptied), so that the next request installs a fresh one.
    static void removeFromView(QGraphicsView *view);

    ~DrawEventFilter() override;

    void setMode(int mode);
    int mode() const { return mode_; }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DrawEventFilter(QGraphicsView *view, GraphScene *scene);
    void dropPreview();
    void finishShape(const QRectF &rect);

    QGraphicsView *view_ = nullptr;
    // The watched viewport, kept apart: while ~GraphView deletes the viewport, events still
    // reach this filter and the view must not be asked for it.
    QPointer<QWidget> viewport_;
    QPointer<GraphScene> scene_;
    int mode_ = Off;
    QPointF start_;
    QGraphicsRectItem *preview_ = nullptr;
    QGraphicsView::DragMode savedDragMode_ = QGraphicsView::NoDrag;
    bool dragModeSaved_ = false;
};
