#include "canvasmenu.h"

#include <QMenu>

#include <utility>

namespace CanvasMenu {

static Answerer &answerer()
{
    static Answerer a;
    return a;
}

QAction *exec(QMenu &menu, const QPoint &screenPos)
{
    if (answerer())
        return answerer()(menu, screenPos);
    return menu.exec(screenPos);
}

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace CanvasMenu
