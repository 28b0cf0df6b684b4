#include "zoompanview.h"

#include <QWheelEvent>

#include <cmath>

ZoomPanView::ZoomPanView(QWidget *parent)
    : QGraphicsView(parent)
{
}

ZoomPanView::~ZoomPanView() = default;

void ZoomPanView::fitContent()
{
    if (scene())
        fitInView(scene()->itemsBoundingRect().adjusted(-20, -20, 20, 20), Qt::KeepAspectRatio);
}

void ZoomPanView::wheelEvent(QWheelEvent *event)
{
    // 1.0015 per eighth of a degree: one standard step (120) is about ×1.2.
    const double factor = std::pow(1.0015, event->angleDelta().y());
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    scale(factor, factor);
    autoFit_ = false;
    event->accept();
}

void ZoomPanView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (autoFit_)
        fitContent();
}
