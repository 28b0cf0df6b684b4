/*
 * Edits a group shape through a dialog filled from its current values; on acceptance the label,
 * colours, pen width and description are written back, while the id is only shown.
 */
#include "mainwindow.h"

#include "canvas/groupshapeeditdialog.h"
#include "canvas/groupshapeitem.h"
#include "ui/dialogseam.h"

#include <QPointer>

void MainWindow::onShapeEditRequested(GroupShapeItem *shape)
{
    if (!shape)
        return;
    // The dialog runs a nested event loop: the shape may be deleted meanwhile.
    const QPointer<GroupShapeItem> target(shape);
    GroupShapeEditDialog dialog(this);
    dialog.setValues(shape->id(), shape->label(), shape->fillColor(), shape->penColor(),
                     shape->penWidth(), shape->descriptionHtml());
    // A rejected dialog or a deleted shape writes nothing.
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !target)
        return;
    target->setLabel(dialog.label());
    target->setFillColor(dialog.fillColor());
    target->setPenColor(dialog.penColor());
    target->setPenWidth(dialog.penWidth());
    target->setDescriptionHtml(dialog.descriptionHtml());
}
