#include "mainwindow.h"

#include "canvas/graphscene.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapeditdialog.h"
#include "canvas/mapitem.h"
#include "canvas/selecteditems.h"
#include "ui/dialogseam.h"

#include <QPointer>
#include <QStatusBar>

// Background images and drawn shapes live only on the scene: none of these commands touches the
// tab's graph or rebuilds its items.

void MainWindow::importBackgroundImageAtViewCenter()
{
    GraphScene *scene = currentScene();
    TabContext *tab = currentTab();
    if (!scene || !tab || !tab->view)
        return;
    const QString path = DialogSeam::openFileName(this, tr("Choisir une image"),
                                                  tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    // The tab may have gone while the chooser was open.
    if (!tabs_.contains(tab) || tab->scene != scene)
        return;
    if (MapItem *image = scene->addBackgroundImage(path, visibleCentre(tab)))
        image->setSelected(true);
}

void MainWindow::editSelectedMap()
{
    GraphScene *scene = currentScene();
    if (!scene)
        return;
    MapItem *image = firstSelectedOfKind<MapItem>(scene);
    if (!image)
        return;
    const QPointer<GraphScene> guard(scene);
    MapEditDialog dialog(image, nullptr);
    DialogSeam::exec(&dialog);
    // The editor wrote into the item itself; the outcome does not matter here.
    if (guard)
        guard->update();
    statusBar()->showMessage(tr("Image éditée"), 1500);
}

void MainWindow::deleteSelectedMaps()
{
    GraphScene *scene = currentScene();
    if (!scene)
        return;
    QList<QPointer<MapItem>> images;
    for (MapItem *image : selectedItemsOfKind<MapItem>(scene))
        images.append(image);
    if (images.isEmpty())
        return;
    const QPointer<GraphScene> guard(scene);
    if (!askYesNo(false, tr("Supprimer"),
                  tr("Supprimer %1 image(s) d’arrière-plan sélectionnée(s) ?").arg(images.size()),
                  false))
        return;
    for (const QPointer<MapItem> &image : std::as_const(images)) {
        if (image)
            image->deleteLater();
    }
    if (guard)
        guard->update();
    statusBar()->showMessage(tr("Image(s) d’arrière-plan supprimée(s)"), 2000);
}

void MainWindow::removeMapAndShapeItems(GraphScene *scene)
{
    if (!scene)
        return;
    // Guarded: deleting one item also deletes its children.
    QList<QPointer<QGraphicsObject>> doomed;
    const QList<QGraphicsItem *> items = scene->items();
    for (QGraphicsItem *item : items) {
        if (item->type() == MapItem::Type || item->type() == GroupShapeItem::Type)
            doomed.append(static_cast<QGraphicsObject *>(item));
    }
    for (const QPointer<QGraphicsObject> &item : std::as_const(doomed))
        delete item.data();
    scene->update();
}
