#pragma once

#include <QGraphicsView>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTransform>

class GraphScene;
class QTimer;

// The page of one tab: zooms with the wheel around the cursor, pans with the middle button,
// selects with a rubber band and reports a dropped local file by its path.
//
// A large scene is drawn by its view itself, through a frame: a picture of the viewport (the
// sharp frame) in which only the items of the exposed area are painted, found through the
// scene's index (ScenePainter), or below the legible scale the overview (OverviewPainter). Qt's
// own paint, which visits every item of the scene, is not used for it. At rest the frame is what
// shows, each part the scene repaints drawn anew into it first. While the view zooms or pans,
// the last frame is shown moved and scaled, and the sharp frame of the new place is drawn in
// slices between events, then swapped in. A change of the scene while moving shows at once: the
// sharp frame is then drawn without waiting. A smaller scene is drawn by Qt, item by item.
class GraphView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit GraphView(QWidget *parent = nullptr);

    bool isPanning() const { return panning_; }

    // Zoom limits of the wheel.
    static constexpr double kMinScale = 0.05;
    static constexpr double kMaxScale = 50.0;
    // Fits the rectangle in the view as fitInView does, aspect kept; a view not shown yet is
    // fitted again once it has its size.
    void fitWhenShown(const QRectF &rect);

    // Scenes with at least this many node and relation items are large: drawn through a frame
    // and, below the legible scale, as an overview.
    static void setFrameDrawingItems(int items);
    static int frameDrawingItems();
    // Whether the scene shown is drawn through a frame.
    bool drawsThroughFrame() const;
    // Draws the sharp frame of the current place now, in one go.
    void renderSharpFrame();
    // The frame shows the current place and the scene as it is: nothing waits to be drawn.
    bool frameIsSharp() const;

signals:
    void fileDropped(QString path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class QuietMove;
    // Below a legible scale a large scene draws an overview instead of its items.
    void chooseOverview();
    void paintThroughFrame(QPaintEvent *event);
    // The scene's own drawing of `region` (viewport coordinates) into `image`.
    void renderInto(QImage &image, const QRegion &region);
    QSize framePixels() const;
    QImage newFrameImage() const;
    void watchScene();
    void onSceneChanged(bool content);
    // The sharp frame of the current place, drawn in one go in place of any under way.
    void drawSharpFrameNow();
    // Puts off the sharp frame until the steps settle.
    void scheduleSharpFrame();
    void startSharpFrame();
    void renderNextSlice();
    void dropFrame();

    bool panning_ = false;
    QPoint lastPanPoint_;

    // Fitted before the view had its size: fitted again when it gets it.
    QRectF pendingFit_;

    QImage frame_;
    QTransform frameTransform_;
    bool frameValid_ = false;
    // The scene changed since the frame was drawn.
    bool frameStale_ = false;
    // The next paint shows a frame just swapped in: nothing to draw anew.
    bool frameSwapped_ = false;
    QPointer<GraphScene> watchedScene_;
    // The place whose sharp frame is awaited.
    QTransform sharpTarget_;
    // The sharp frame being drawn, slice by slice from the top.
    QImage pending_;
    QTransform pendingTransform_;
    int pendingRow_ = -1;
    bool pendingStale_ = false;
    // Rows drawn per millisecond in the last slices, to keep each slice short.
    double rowsPerMs_ = 0.0;
    QTimer *settleTimer_ = nullptr;
    QTimer *sliceTimer_ = nullptr;
};
