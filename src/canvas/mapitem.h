#pragma once

#include <QColor>
#include <QCursor>
#include <QGraphicsObject>
#include <QPixmap>

// A background image on a tab's scene (map, floor plan, screenshot): optional label badge,
// description as tooltip, optional measuring grid, proportional resize handles and a rotation
// handle. Independent of the graph: layouts and item rebuilds leave it alone.
class MapItem : public QGraphicsObject
{
    Q_OBJECT

public:
    enum Handle { NoHandle = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4, Rotation = 5 };

    enum { Type = QGraphicsItem::UserType + 1001 };

    static constexpr double minSize = 32.0;
    static constexpr double handleSize = 10.0;
    static constexpr double rotateHandleDistance = 24.0;
    static constexpr double rotationFactor = 0.2;

    explicit MapItem(QGraphicsItem *parent = nullptr);
    ~MapItem() override;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

    void setPixmap(const QPixmap &pixmap);
    void setSize(const QSizeF &size);
    // The project loader gives a restored image its saved size as it was: a resize keeps the
    // proportions, so one side may be below minSize.
    void restoreSize(const QSizeF &size);
    void setLabel(const QString &label);
    void setDescription(const QString &description);
    void setGridVisible(bool on);
    void setGridStep(int step);
    void setGridLineWidth(double width);
    void setGridColor(const QColor &color);
    void setAnchored(bool on);
    void setAnonymize(bool on);
    void setImagePath(const QString &path) { imagePath_ = path; }
    // The project loader gives a restored image its saved id.
    void setId(const QString &id) { id_ = id; }

    QPixmap pixmap() const { return pixmap_; }
    QString imagePath() const { return imagePath_; }
    QString id() const { return id_; }
    QString label() const { return label_; }
    QString description() const { return description_; }
    QRectF rect() const { return rect_; }
    bool gridVisible() const { return gridVisible_; }
    int gridStep() const { return gridStep_; }
    double gridLineWidth() const { return gridLineWidth_; }
    QColor gridColor() const { return gridColor_; }
    bool anchored() const { return anchored_; }
    bool anonymize() const { return anonymize_; }
    QCursor rotateCursor() const { return rotateCursor_; }

    // Handle under a point in item coordinates; NoHandle when unselected, anchored or empty.
    Handle hitHandle(const QPointF &pos) const;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF drawRect() const;
    // The grid's lines over what the painter's device shows, with the painter's pen.
    void paintGrid(QPainter *painter) const;
    QRectF handleSquare(const QPointF &centre) const;
    QPointF rotationHandleCentre() const;
    double pointerAngle(const QPointF &scenePos) const;
    void resizeFromCorner(const QPointF &itemPos);
    void setRectKeepingCentreOrigin(const QRectF &rect);

    QCursor rotateCursor_;
    QPixmap pixmap_;
    QString imagePath_;
    QRectF rect_;
    Handle activeHandle_ = NoHandle;
    QRectF startRect_;
    double startRotation_ = 0;
    double lastAngle_ = 0;
    double sweptAngle_ = 0;
    bool gridVisible_ = false;
    int gridStep_ = 64;
    double gridLineWidth_ = 1.0;
    QColor gridColor_{0, 0, 0, 40};
    bool anchored_ = false;
    QString id_;
    QString label_;
    QString description_;
    bool anonymize_ = false;
};
