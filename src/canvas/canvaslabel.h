#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Plain text drawn by a node or relation item beside itself, each of its lines on a row of its
// own, centred. Not an item of its own: a scene of a hundred thousand nodes would otherwise hold
// three more items per node, each costing hundreds of bytes and the time to add and remove it.
// The owner includes rect() in its bounds and calls paint() last, where a child item drawn
// above it would have been drawn. The text is only measured when needed.
class CanvasLabel
{
public:
    // Where the label's position lies on the text: its top centre (under a node) or its centre.
    enum class Anchor : quint8 { TopCentre, Centre };

    explicit CanvasLabel(Anchor anchor);

    // The text's rectangle around the label's position (margins included).
    QRectF boundingRect() const;
    // The same in the owner's coordinates.
    QRectF rect() const { return boundingRect().translated(pos_); }
    // Draws the text at its position, in the owner's coordinates; nothing when hidden or empty.
    void paint(QPainter *painter) const;

    // The owner calls prepareGeometryChange before any of these changes what the label covers.
    void setPlainText(const QString &text);
    const QString &toPlainText() const { return text_; }
    void setPos(const QPointF &pos) { pos_ = pos; }
    QPointF pos() const { return pos_; }
    void setVisible(bool on) { visible_ = on; }
    bool isVisible() const { return visible_; }
    void setDefaultTextColor(const QColor &c) { color_ = c; }
    QColor defaultTextColor() const { return color_; }
    // The font of every label.
    static const QFont &font();

    // Blank space around the text, as a text document keeps it.
    static constexpr double kMargin = 4.0;

private:
    QString text_;
    QColor color_;
    QPointF pos_;
    mutable QRectF rect_;
    Anchor anchor_;
    bool visible_ = true;
    mutable bool measured_ = false;
};
