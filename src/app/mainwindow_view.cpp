#include "mainwindow.h"

#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"

#include <QAction>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

// Selects the items that `wanted` accepts and nothing else. The scene announces the change
// once at the end, not once per item: every announcement summarises the whole scene.
template<class Predicate>
void selectOnly(GraphScene *scene, Predicate wanted)
{
    {
        const QSignalBlocker quiet(scene);
        scene->clearSelection();
        const QList<QGraphicsItem *> items = scene->items();
        for (QGraphicsItem *item : items) {
            if (wanted(item))
                item->setSelected(true);
        }
    }
    emit scene->selectionChanged();
}

} // namespace

void MainWindow::selectAllItems()
{
    if (GraphScene *scene = currentScene())
        selectOnly(scene, [](QGraphicsItem *) { return true; });
}

void MainWindow::selectOnlyNodes()
{
    if (GraphScene *scene = currentScene())
        selectOnly(scene, [](QGraphicsItem *item) { return item->type() == NodeItem::Type; });
}

void MainWindow::setMultiEdgeSepFromAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const double value = action->data().toDouble();
    // One factor for every tab; EdgeItem keeps it within its bounds.
    EdgeItem::setCurvatureFactor(0.25 * value);
    if (GraphScene *scene = currentScene()) {
        for (EdgeItem *edge : scene->edgeItems())
            edge->invalidatePath();
        scene->update();
    }
    statusBar()->showMessage(tr("Séparation multi-liens : ×%1").arg(value, 0, 'f', 2), 1500);
}
