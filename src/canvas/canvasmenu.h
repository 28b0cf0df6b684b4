#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QMenu;

// Item context menus run through here so that tests can pick an entry without a blocking popup.
namespace CanvasMenu {

using Answerer = std::function<QAction *(QMenu &menu, const QPoint &screenPos)>;

// Runs the menu at screenPos (or asks the answerer, when one is set); the chosen action or null.
QAction *exec(QMenu &menu, const QPoint &screenPos);

// True while a menu runs through exec (a test's answer included): the items it was opened on
// must stay as they are until it returns.
bool isOpen();

// A test sets an answerer; an empty function restores the real popup.
void setAnswerer(Answerer answerer);

} // namespace CanvasMenu
