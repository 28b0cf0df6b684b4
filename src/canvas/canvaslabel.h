#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QString>

// Plain text drawn beside a node or a relation. A light item: scenes of thousands of nodes
// and relations are rebuilt after every change, so the text is only measured when needed.
class CanvasLabel : public QGraphicsItem
{
public:
    // Where the item's origin lies on the text: its top centre (under a node) or its centre.
    enum class Anchor { TopCentre, Centre };

    CanvasLabel(Anchor anchor, QGraphicsItem *parent);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

    void setPlainText(const QString &text);
    QString toPlainText() const { return text_; }
    void setFont(const QFont &font);
    QFont font() const { return font_; }
    void setDefaultTextColor(const QColor &c);
    QColor defaultTextColor() const { return color_; }

    // Blank space around the text, as a text document keeps it.
    static constexpr double kMargin = 4.0;

private:
    Anchor anchor_;
    QString text_;
    QFont font_;
    QColor color_;
    mutable QRectF rect_;
    mutable bool measured_ = false;
};
