#pragma once

#include <QGraphicsView>

// The view of the map preview: the wheel zooms around the cursor, dragging pans. Until the
// first wheel step every resize fits the whole content; from then on the zoom is the user's.
class ZoomPanView : public QGraphicsView
{
public:
    explicit ZoomPanView(QWidget *parent = nullptr);
    ~ZoomPanView() override;

    bool autoFit() const { return autoFit_; }
    // Fits the scene's items, 20 units of margin around them, keeping the aspect ratio.
    void fitContent();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool autoFit_ = true;
};
