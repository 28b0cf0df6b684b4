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

signals:
    void fileDropped(QString path);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool panning_ = false;
    QPoint lastPanPoint_;
};
