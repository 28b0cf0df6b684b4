/*
 * Counts the menus running through exec() and hands each one to the test answerer when one is set,
 * otherwise to the real popup.
 */
#include "canvasmenu.h"

#include <QMenu>

#include <utility>

namespace CanvasMenu {

static Answerer &answerer()
{
    static Answerer a;
    return a;
}

static int &openMenus()
{
    static int open = 0;
    return open;
}

QAction *exec(QMenu &menu, const QPoint &screenPos)
{
    ++openMenus();
    // The guard lowers the count on both return paths, so isOpen() stays true while the answerer
    // or popup runs.
    struct Closed
    {
        ~Closed() { --openMenus(); }
    } closed;
    if (answerer())
        return answerer()(menu, screenPos);
    return menu.exec(screenPos);
}

bool isOpen()
{
    return openMenus() > 0;
}

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace CanvasMenu
