#include "mainwindow.h"

#include "canvas/graphscene.h"
#include "canvas/groupshapeitem.h"
#include "canvas/mapitem.h"
#include "canvas/stackingorder.h"
#include "ui/dialogseam.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The built-in picture that stands for every node icon of an anonymised copy.
const QString kAnonymousIcon = QStringLiteral("resources:/res/res/kalvio.png");

struct AnonymiseOptions
{
    bool nodes = true;
    bool relations = true;
    bool shapes = true;
    bool images = true;
};

// The options dialog; false when it was not accepted.
bool askOptions(QWidget *parent, AnonymiseOptions *options)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(MainWindow::tr("Anonymisation"));
    auto *layout = new QVBoxLayout(&dialog);
    auto box = [&](const QString &text, const char *name) {
        auto *check = new QCheckBox(text, &dialog);
        check->setObjectName(QLatin1String(name));
        check->setChecked(true);
        layout->addWidget(check);
        return check;
    };
    QCheckBox *nodes = box(MainWindow::tr("Anonymiser les nœuds"), "anonymiseNodes");
    QCheckBox *relations = box(MainWindow::tr("Anonymiser les relations"), "anonymiseRelations");
    QCheckBox *shapes = box(MainWindow::tr("Anonymiser les formes"), "anonymiseShapes");
    QCheckBox *images = box(MainWindow::tr("Anonymiser les images"), "anonymiseImages");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    *options = {nodes->isChecked(), relations->isChecked(), shapes->isChecked(), images->isChecked()};
    return true;
}

// The graph with labels replaced by ids and icons by the built-in picture, as chosen.
Graph anonymisedGraph(const Graph &source, const AnonymiseOptions &options)
{
    Graph copy;
    copy.nodes.reserve(source.nodes.size());
    for (Node n : source.nodes) {
        if (options.nodes) {
            n.label = n.id;
            if (!n.mediaPath.trimmed().isEmpty())
                n.mediaPath = kAnonymousIcon;
        }
        copy.nodes.insert(n.id, n);
    }
    copy.edges.reserve(source.edges.size());
    for (Edge e : source.edges) {
        if (options.relations)
            e.label = e.id;
        copy.edges.insert(e.id, e);
    }
    return copy;
}

// The image on the copy's scene: an empty frame when images are anonymised or its picture no
// longer loads, else the picture reloaded from its file; it takes the source's size, rotation,
// z, anchor, grid flag and grid step.
void copyImage(const MapItem *source, GraphScene *scene, bool anonymise)
{
    MapItem *item = anonymise ? nullptr : scene->addBackgroundImage(source->imagePath(), source->pos());
    if (!item) {
        item = new MapItem(nullptr);
        item->setAnonymize(true);
        scene->addItem(item);
        item->setPos(source->pos());
    }
    // As saved: a size below the minimum of a resize stays what it was.
    item->restoreSize(source->rect().size());
    item->setRotation(source->rotation());
    item->setZValue(source->zValue());
    item->setAnchored(source->anchored());
    item->setGridVisible(source->gridVisible());
    item->setGridStep(source->gridStep());
    item->setLabel(anonymise ? source->id() : source->label());
    item->setDescription(anonymise ? QString() : source->description());
}

// The shape on the copy's scene, without its description; not open to editing.
void copyShape(const GroupShapeItem *source, GraphScene *scene, bool anonymise)
{
    auto *shape = new GroupShapeItem(source->kind(), source->rect());
    shape->setFillColor(source->fillColor());
    shape->setPenColor(source->penColor());
    shape->setPenWidth(source->penWidth());
    shape->setLabel(anonymise ? source->id() : source->label());
    shape->setLocked(source->isLocked());
    shape->setPos(source->pos());
    shape->setZValue(source->zValue());
    shape->setRotation(source->rotation());
    scene->addItem(shape);
}

} // namespace

void MainWindow::anonymiseGraph()
{
    TabContext *source = currentTab();
    if (!source)
        return;
    AnonymiseOptions options;
    if (!askOptions(this, &options) || !tabs_.contains(source))
        return;

    const int index = createTab(QStringLiteral("ANON ") + tabWidget_->tabText(tabIndexOf(source)));
    TabContext *copy = tabAt(index);
    copy->graph = anonymisedGraph(source->graph, options);
    connectSceneItems(copy);

    // Bottom first, so that items of equal z values keep their stacking order in the copy.
    QList<QGraphicsItem *> items = topLevelItemsTopmostFirst(source->scene);
    std::reverse(items.begin(), items.end());
    for (QGraphicsItem *item : std::as_const(items)) {
        if (item->type() == MapItem::Type)
            copyImage(static_cast<MapItem *>(item), copy->scene, options.images);
    }
    for (QGraphicsItem *item : std::as_const(items)) {
        if (item->type() == GroupShapeItem::Type)
            copyShape(static_cast<GroupShapeItem *>(item), copy->scene, options.shapes);
    }

    tabWidget_->setCurrentIndex(index);
    fitView();
    statusBar()->showMessage(tr("Copie anonymisée créée"), 2500);
}
