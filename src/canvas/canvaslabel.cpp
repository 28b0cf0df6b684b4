#include "canvaslabel.h"

#include <QFontMetricsF>
#include <QPainter>

CanvasLabel::CanvasLabel(Anchor anchor, QGraphicsItem *parent)
    : QGraphicsItem(parent), anchor_(anchor)
{
    font_.setPointSizeF(10.0);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QRectF CanvasLabel::boundingRect() const
{
    if (!measured_) {
        const QFontMetricsF fm(font_);
        const double w = fm.horizontalAdvance(text_) + 2 * kMargin;
        const double h = fm.height() + 2 * kMargin;
        rect_ = anchor_ == Anchor::TopCentre ? QRectF(-w / 2.0, 0, w, h)
                                             : QRectF(-w / 2.0, -h / 2.0, w, h);
        measured_ = true;
    }
    return rect_;
}

void CanvasLabel::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (text_.isEmpty())
        return;
    painter->setFont(font_);
    painter->setPen(color_);
    painter->drawText(boundingRect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void CanvasLabel::setPlainText(const QString &text)
{
    if (text == text_)
        return;
    prepareGeometryChange();
    text_ = text;
    measured_ = false;
    update();
}

void CanvasLabel::setFont(const QFont &font)
{
    if (font == font_)
        return;
    prepareGeometryChange();
    font_ = font;
    measured_ = false;
    update();
}

void CanvasLabel::setDefaultTextColor(const QColor &c)
{
    if (c == color_)
        return;
    color_ = c;
    update();
}
