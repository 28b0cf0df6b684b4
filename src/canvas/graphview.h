#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QString>

// The page of one tab: zooms with the wheel around the cursor, pans with the middle button,
// selects with a rubber band and reports a dropped local file by its path.
class GraphView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit GraphView(QWidget *parent = nullptr);

    bool isPanning() const { return panning_; }

    // Zoom limits of the view, for the wheel and for fitting.
    static constexpr double kMinScale = 0.05;
    static constexpr double kMaxScale = 50.0;
    // Fits the rectangle in the view as fitInView does, within the zoom limits (centred on it
    // when the limits do not let all of it show).
    void fitWithinLimits(const QRectF &rect);

signals:
    void fileDropped(QString path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Below a legible scale the scene draws an overview instead of its items.
    void chooseOverview();

    bool panning_ = false;
    QPoint lastPanPoint_;
};
