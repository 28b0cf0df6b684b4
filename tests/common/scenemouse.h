/*
 * Each helper builds its event by hand and hands it to QApplication::sendEvent, which runs the
 * scene's handlers before returning, so a test can check the result on the next line.
 * sendSceneMouse carries every mouse event; the press, move, release, double-click and drag
 * helpers only choose its type and the order of the sequence. Screen positions are the scene
 * positions rounded, and each event's last position equals its current one.
 */
#pragma once

// Mouse and menu events delivered straight to a QGraphicsScene, so item interaction can be
// tested without a shown view. Header only: the support library does not link Qt Widgets.

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>

namespace kalviotest {

inline bool sendSceneMouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &scenePos,
                           Qt::MouseButton button = Qt::LeftButton,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setScreenPos(scenePos.toPoint());
    event.setLastScenePos(scenePos);
    event.setLastScreenPos(scenePos.toPoint());
    // A move names no changed button and a release leaves no button held, as a real mouse reports
    // them; `button` is otherwise both the changed and the held button.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setModifiers(modifiers);
    // Starts unaccepted, so the returned flag shows whether the scene or an item took the event.
    event.setAccepted(false);
    QApplication::sendEvent(&scene, &event);
    return event.isAccepted();
}

inline void scenePress(QGraphicsScene &scene, const QPointF &p, Qt::MouseButton b = Qt::LeftButton)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, p, b);
}

inline void sceneMove(QGraphicsScene &scene, const QPointF &p, Qt::MouseButton held = Qt::LeftButton)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, p, held);
}

inline void sceneRelease(QGraphicsScene &scene, const QPointF &p, Qt::MouseButton b = Qt::LeftButton)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, p, b);
}

// Press, release, then the double click that replaces the second press, and its release.
inline void sceneDoubleClick(QGraphicsScene &scene, const QPointF &p)
{
    scenePress(scene, p);
    sceneRelease(scene, p);
    // The double click stands in for the second press, so only one more release follows.
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseDoubleClick, p, Qt::LeftButton);
    sceneRelease(scene, p);
}

inline void sceneDrag(QGraphicsScene &scene, const QPointF &from, const QPointF &to, int steps = 4)
{
    scenePress(scene, from);
    // Sends `steps` evenly spaced moves: with 4 steps from (0, 0) to (100, 0) they reach (25, 0),
    // (50, 0), (75, 0), (100, 0). With 0 steps or fewer, no move is sent.
    for (int i = 1; i <= steps; ++i)
        sceneMove(scene, from + (to - from) * (double(i) / steps));
    sceneRelease(scene, to);
}

// Its acceptance is not reported back to the caller.
inline void sceneContextMenu(QGraphicsScene &scene, const QPointF &p)
{
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setScenePos(p);
    event.setScreenPos(p.toPoint());
    event.setReason(QGraphicsSceneContextMenuEvent::Mouse);
    QApplication::sendEvent(&scene, &event);
}

} // namespace kalviotest
