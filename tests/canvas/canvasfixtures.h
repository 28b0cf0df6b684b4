#pragma once

// Small builders shared by the canvas tests: records (common/graphfixtures.h), a rendered
// picture of a scene or a view, dates in ISO 8601 and synthetic scene mouse events.

#include "common/graphfixtures.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointF>

// The scene rectangle `source` drawn 1:1 on a white picture (pixel (0, 0) is source's top left).
inline QImage renderScene(QGraphicsScene &scene, const QRectF &source)
{
    QImage img(source.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    scene.render(&p, QRectF(QPointF(0, 0), source.size()), source);
    p.end();
    return img;
}

// Colour of the picture at a scene point of a picture made by renderScene.
inline QColor pixelAt(const QImage &img, const QRectF &source, const QPointF &scenePoint)
{
    const QPointF p = scenePoint - source.topLeft();
    return img.pixelColor(int(p.x()), int(p.y()));
}

// A view's viewport as the window shows it, on white.
inline QImage grabViewport(QGraphicsView &view)
{
    QImage img(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    view.viewport()->render(&img);
    return img;
}

// A 40 x 20 picture of one colour written to `path`; the path, or empty when it was not written.
inline QString writeImage(const QString &path, const QColor &colour, const char *format = "PNG")
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(colour);
    return img.save(path, format) ? path : QString();
}

// The date and time written in ISO 8601; invalid when `iso` is empty.
inline QDateTime isoTime(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate);
}

// Whether two colours are within `tolerance` on each channel (antialiasing, blending).
inline bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Sends a scene mouse event of the given type at a scene position.
inline bool sendSceneMouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &scenePos,
                           Qt::MouseButton button = Qt::LeftButton,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent ev(type);
    ev.setScenePos(scenePos);
    ev.setButtonDownScenePos(button, scenePos);
    ev.setLastScenePos(scenePos);
    ev.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    ev.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    ev.setModifiers(modifiers);
    ev.setAccepted(false);
    QApplication::sendEvent(&scene, &ev);
    return ev.isAccepted();
}

// Sends a mouse event to a view's viewport at a viewport position (through its event filters).
inline bool sendViewMouse(QGraphicsView &view, QEvent::Type type, const QPoint &pos,
                          Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(pos), view.viewport()->mapToGlobal(QPointF(pos)), button, buttons,
                   Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &ev);
    return ev.isAccepted();
}

// A left click (press and release) at a scene position.
inline void clickScene(QGraphicsScene &scene, const QPointF &scenePos,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, scenePos, Qt::LeftButton, modifiers);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, scenePos, Qt::LeftButton, modifiers);
}

// A left double click at a scene position, after the click that precedes it.
inline void doubleClickScene(QGraphicsScene &scene, const QPointF &scenePos,
                             Qt::MouseButton button = Qt::LeftButton)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, scenePos, button);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, scenePos, button);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, scenePos, button);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, scenePos, button);
}

inline bool sendSceneContextMenu(QGraphicsScene &scene, const QPointF &scenePos,
                                 const QPoint &screenPos)
{
    QGraphicsSceneContextMenuEvent ev(QEvent::GraphicsSceneContextMenu);
    ev.setScenePos(scenePos);
    ev.setScreenPos(screenPos);
    ev.setReason(QGraphicsSceneContextMenuEvent::Mouse);
    ev.setAccepted(false);
    QApplication::sendEvent(&scene, &ev);
    return ev.isAccepted();
}

inline void pressScene(QGraphicsScene &scene, const QPointF &scenePos)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, scenePos);
}

// A move with the left button held, or with no button (hover) when `held` is Qt::NoButton.
inline void moveScene(QGraphicsScene &scene, const QPointF &scenePos,
                      Qt::MouseButton held = Qt::LeftButton)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, scenePos, held);
}

inline void releaseScene(QGraphicsScene &scene, const QPointF &scenePos)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, scenePos);
}

// A left-button drag from `from` to `to` in `steps` equal moves, then the release; the moves
// carry the press position and the previous position as Qt's own events do.
inline void dragScene(QGraphicsScene &scene, const QPointF &from, const QPointF &to, int steps = 4)
{
    pressScene(scene, from);
    QPointF last = from;
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * (double(i) / steps);
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setScenePos(at);
        move.setLastScenePos(last);
        move.setButtonDownScenePos(Qt::LeftButton, from);
        move.setButtons(Qt::LeftButton);
        QApplication::sendEvent(&scene, &move);
        last = at;
    }
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setScenePos(to);
    release.setLastScenePos(last);
    release.setButtonDownScenePos(Qt::LeftButton, from);
    release.setButton(Qt::LeftButton);
    QApplication::sendEvent(&scene, &release);
}

// A and B on the x axis, joined by the given relations, in a graph scene.
struct EdgePair
{
    Graph graph;
    GraphScene scene;

    explicit EdgePair(double distance, const QList<Edge> &edges)
    {
        addNode(graph, makeNode(QStringLiteral("A"), QPointF(0, 0)));
        addNode(graph, makeNode(QStringLiteral("B"), QPointF(distance, 0)));
        for (const Edge &e : edges)
            addEdge(graph, e);
        scene.setGraph(&graph);
        scene.rebuildItems();
    }
    EdgeItem *edge(const char *id) { return scene.edgeItem(QString::fromLatin1(id)); }
};
