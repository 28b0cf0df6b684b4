#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QString>
#include <QStringList>

// Plain text drawn beside a node or a relation, each of its lines on a row of its own, centred.
// A light item: scenes of thousands of nodes and relations are rebuilt after every change, so
// the text is only measured when needed.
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
    // The lines of a text with line breaks ("\n", "\r\n" or "\r"), one row each; empty for
    // a text of one line (no list kept per label of a large graph).
    QStringList lines_;
    QFont font_;
    QColor color_;
    mutable QRectF rect_;
    mutable bool measured_ = false;
};
