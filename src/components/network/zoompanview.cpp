/*
 * A QGraphicsView that zooms with the wheel around the cursor and keeps a rich-text label pinned
 * to its bottom right corner. autoFit_ starts true, so each resize refits the scene, and the first
 * wheel event clears it for good. placeCorner runs after every text change and resize to keep the
 * label in its corner.
 */
#include "zoompanview.h"

#include "ui/dialogseam.h"

#include <QLabel>
#include <QUrl>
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

void ZoomPanView::setCornerText(const QString &text)
{
    if (!corner_) {
        // A child of the view, not of its viewport: the viewport's children scroll with the map.
        corner_ = new QLabel(this);
        corner_->setObjectName(QStringLiteral("cornerLabel"));
        corner_->setTextFormat(Qt::RichText);
        corner_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        corner_->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 215); color: #202020; "
                                              "padding: 1px 4px; }"));

        // openExternalLinks stays off on the label, so an activated link reaches this handler and
        // opens through DialogSeam.
        connect(corner_, &QLabel::linkActivated, this, [](const QString &link) { DialogSeam::openUrl(QUrl(link)); });
    }
    corner_->setText(text);
    corner_->adjustSize();
    placeCorner();
}

void ZoomPanView::placeCorner()
{
    if (!corner_)
        return;
    const QRect area = viewport()->geometry();
    // The +1 is there because QRect's right and bottom are the last pixels inside. Example: a
    // 400×300 viewport at (0, 0) with a 120×18 label places it at (280, 282).
    corner_->move(area.right() + 1 - corner_->width(), area.bottom() + 1 - corner_->height());
    // Raised because the viewport is also a child of the view and could otherwise cover the label.
    corner_->raise();
}

void ZoomPanView::wheelEvent(QWheelEvent *event)
{
    // 1.0015 per eighth of a degree: one standard step (120) is about ×1.2.
    const double factor = std::pow(1.0015, event->angleDelta().y());
    // The anchor is set on each wheel event, so the scene point under the cursor stays put while
    // scaling.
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
    placeCorner();
}
