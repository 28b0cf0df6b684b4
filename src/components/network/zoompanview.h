#pragma once

#include <QGraphicsView>

class QLabel;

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
    // A line of text in the bottom right corner of the view, over the map, at every zoom and
    // scroll position (the map's attribution); rich text with links that open in the browser.
    void setCornerText(const QString &text);
    QLabel *cornerLabel() const { return corner_; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCorner();

    bool autoFit_ = true;
    QLabel *corner_ = nullptr;
};
