#include "canvaslabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// One shared 10 pt font: labels copy it without detaching a font of their own.
const QFont &labelFont()
{
    static const QFont font = [] {
        QFont f;
        f.setPointSizeF(10.0);
        return f;
    }();
    return font;
}

} // namespace

CanvasLabel::CanvasLabel(Anchor anchor, QGraphicsItem *parent)
    : QGraphicsItem(parent), anchor_(anchor), font_(labelFont())
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

QRectF CanvasLabel::boundingRect() const
{
    if (!measured_) {
        const QFontMetricsF fm(font_);
        double widest = lines_.isEmpty() ? fm.horizontalAdvance(text_) : 0.0;
        for (const QString &line : lines_)
            widest = std::max(widest, fm.horizontalAdvance(line));
        const double w = widest + 2 * kMargin;
        const double extraRows = lines_.isEmpty() ? 0.0 : double(lines_.size() - 1);
        const double h = fm.height() + extraRows * fm.lineSpacing() + 2 * kMargin;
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
    const QRectF rect = boundingRect();
    if (lines_.isEmpty()) {
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text_);
        return;
    }
    const QFontMetricsF fm(font_);
    QRectF row(rect.left(), rect.top() + kMargin, rect.width(), fm.height());
    for (const QString &line : lines_) {
        painter->drawText(row, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        row.translate(0, fm.lineSpacing());
    }
}

void CanvasLabel::setPlainText(const QString &text)
{
    if (text == text_)
        return;
    prepareGeometryChange();
    text_ = text;
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        QString normalised = text;
        normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        lines_ = normalised.split(QLatin1Char('\n'));
    } else {
        lines_.clear();
    }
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
