#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QPen>

class QGraphicsTextItem;

// A free rectangle or ellipse drawn on a scene to frame a region: outline, translucent fill,
// optional label badge and rich-text description. Not tied to any node.
class GroupShapeItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum Kind { Rectangle = 0, Ellipse = 1 };
    Q_ENUM(Kind)

    // Resize handles: 0 none, then clockwise from the top-left corner.
    enum Handle : int {
        NoHandle = 0,
        TopLeft = 1,
        Top = 2,
        TopRight = 3,
        Right = 4,
        BottomRight = 5,
        Bottom = 6,
        BottomLeft = 7,
        Left = 8
    };

    enum { Type = QGraphicsItem::UserType + 4242 };

    GroupShapeItem(Kind kind, const QRectF &rect, QGraphicsItem *parent = nullptr);
    ~GroupShapeItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;
    int type() const override { return Type; }

    QString id() const { return id_; }
    // The project loader gives a restored shape its saved id.
    void setId(const QString &id) { id_ = id; }
    QString label() const { return label_; }
    QColor fillColor() const { return fillColor_; }
    QPen pen() const { return pen_; }
    QColor penColor() const { return pen_.color(); }
    double penWidth() const { return pen_.widthF(); }
    QRectF rect() const { return rect_; }
    Kind kind() const { return kind_; }
    bool isLocked() const { return locked_; }
    QString descriptionHtml() const { return descriptionHtml_; }
    QRectF badgeRect() const { return badgeRect_; }
    QGraphicsTextItem *descriptionItem() const { return description_; }

    // Handle square of handle n, and the handle under a point (both in item coordinates).
    QRectF handleRect(int handle) const;
    int handleAt(const QPointF &pos) const;
    // The rectangle a drag of `handle` to `scenePos` gives, from the rectangle at the press.
    QRectF resizedRect(int handle, const QPointF &scenePos) const;

signals:
    void editRequested(GroupShapeItem *self);
    void requestDelete(GroupShapeItem *self);
    void shapePositionChanged(const QString &id, const QPointF &pos);

public slots:
    void setLabel(const QString &s);
    void setFillColor(const QColor &c);
    void setPenColor(const QColor &c);
    void setPenWidth(double w);
    void setRect(const QRectF &r);
    void setLocked(bool on);
    void setDescriptionHtml(const QString &html);
    QPainterPath shape() const override;

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    QRectF computeBadgeRect() const;
    void layoutDescription();
    void applyLock(bool on);
    Qt::CursorShape cursorForHandle(int handle) const;

    QString id_;
    QString label_;
    QColor fillColor_;
    QPen pen_;
    QRectF rect_;
    Kind kind_;
    QRectF badgeRect_;
    QFont font_;
    bool locked_ = false;
    int activeHandle_ = NoHandle;
    QRectF pressRect_;
    QString descriptionHtml_;
    QGraphicsTextItem *description_ = nullptr;
};
