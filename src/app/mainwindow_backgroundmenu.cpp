/*
 * Builds and runs the right-click menu of a scene's empty background, then carries out the chosen
 * command. showBackgroundMenuForScene reads the selection and the click point before the menu
 * runs. It enables each entry from that state and runs the menu modally. It then dispatches the
 * choice in one of two ways: by comparing it with the actions it kept, or through a hash of
 * parameterless member slots. Each handler that opens a dialog or file picker checks
 * tabs_.contains(tab) again after it returns, because the event loop may have closed the tab. The
 * grid and centre dialogs share the helpers in the anonymous namespace: a colour row, a line-width
 * spin box and the OK/Cancel row.
 */
#include "mainwindow.h"

#include "app/draweventfilter.h"
#include "ui/messagebox.h"
#include "canvas/canvasmenu.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "canvas/mapitem.h"
#include "canvas/nodeitem.h"
#include "canvas/selecteditems.h"
#include "ui/dialogseam.h"
#include "editing/editorhelpers.h"
#include "model/groupoperations.h"
#include "editing/nodeeditdialog.h"
#include "editing/selectgroupdialog.h"
#include "model/nodeclipboard.h"
#include "model/recordids.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>

// The context menu of a scene's empty background: the commands about the graph under the
// cursor, at the cursor's place. The tab whose scene asked becomes current first, so commands
// that act on the current tab act on it.

namespace {

// True when at least one node has a media path that is not blank after trimming, or a non-empty
// medias list. A path made only of spaces counts as no media. The result enables "Lister les
// médias".
bool graphHasMedia(const Graph &graph)
{
    return std::any_of(graph.nodes.cbegin(), graph.nodes.cend(), [](const Node &n) {
        return !n.mediaPath.trimmed().isEmpty() || !n.medias.isEmpty();
    });
}

// The colour row of the grid and centre dialogs: a button and a swatch showing the colour
// with its alpha, re-styled whenever the picker gives a colour.
struct ColorRow
{
    // The colour being edited. It starts as the scene's current colour through aggregate
    // initialisation and is replaced only by a valid colour from the picker.
    QColor color;
    QFrame *swatch = nullptr;

    // Uses HexArgb so the swatch shows the alpha channel as well. It needs swatch to exist, so it
    // is only called once addTo has created it.
    void show() { swatch->setStyleSheet(QStringLiteral("background:%1;").arg(color.name(QColor::HexArgb))); }

    void addTo(QFormLayout *form, QDialog *dialog, const QString &pickerTitle)
    {
        auto *button = new QPushButton(MainWindow::tr("Choisir la couleur…"), dialog);
        button->setObjectName(QStringLiteral("colorButton"));
        swatch = newSwatch(dialog);
        swatch->setObjectName(QStringLiteral("colorSwatch"));
        show();
        // The lambda captures this, so the ColorRow must stay alive while the button can be
        // clicked. In both callers it is a local that lives through the dialog's exec.
        QObject::connect(button, &QPushButton::clicked, dialog, [this, dialog, pickerTitle] {
            const QColor chosen =
                DialogSeam::color(color, dialog, pickerTitle, QColorDialog::ShowAlphaChannel);
            // Cancelling the picker gives an invalid colour, which keeps the previous choice and
            // leaves the swatch unchanged.
            if (!chosen.isValid())
                return;
            color = chosen;
            show();
        });
        form->addRow(MainWindow::tr("Couleur"), colorRow(button, swatch));
    }
};

QDoubleSpinBox *lineWidthSpin(QDialog *dialog, double value)
{
    auto *spin = new QDoubleSpinBox(dialog);
    spin->setObjectName(QStringLiteral("widthSpin"));
    // The same 0.2 to 10 range that editBackgroundGrid clamps to after the dialog closes.
    spin->setRange(0.2, 10.0);
    spin->setSingleStep(0.2);
    spin->setDecimals(1);
    spin->setValue(value);
    return spin;
}

QDialogButtonBox *okCancel(QDialog *dialog, QFormLayout *form)
{
    // Accept and reject close the dialog with the matching result; the button row is added as the
    // form's last row.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    return buttons;
}

} // namespace

void MainWindow::onSceneBackgroundMenu(const QPoint &screenPos)
{
    // Works on the current scene only; with no current scene nothing opens.
    if (GraphScene *scene = currentScene())
        showBackgroundMenuForScene(scene, screenPos);
}

void MainWindow::showBackgroundMenuForScene(GraphScene *scene, const QPoint &screenPos)
{
    // A linear search over the open tabs for the one owning this scene; a null scene matches none
    // and the menu is not shown.
    TabContext *tab = nullptr;
    for (TabContext *t : std::as_const(tabs_)) {
        if (scene && t->scene == scene)
            tab = t;
    }
    if (!tab || !tab->view)
        return;
    // Done before anything else so that the slots dispatched through the commands hash, which act
    // on the current tab, act on this one.
    tabWidget_->setCurrentWidget(tab->view);

    const bool hasMedia = graphHasMedia(tab->graph);
    // The node ids are captured now, while the menu is not yet open, so "Ajouter la sélection à un
    // groupe" acts on the selection as it was when the menu opened.
    const QList<NodeItem *> nodes = selectedItemsOfKind<NodeItem>(scene);
    QStringList nodeIds;
    for (NodeItem *item : nodes)
        nodeIds.append(item->id());
    const int edgeCount = int(selectedItemsOfKind<EdgeItem>(scene).size());
    const SceneSelectionSummary s = summarizeSceneSelection(scene);
    // Global screen position to view coordinates, then to scene coordinates; this point places a
    // new node, an imported image or a pasted node.
    const QPointF point = tab->view->mapToScene(tab->view->mapFromGlobal(screenPos));

    QMenu menu;
    menu.setObjectName(QStringLiteral("backgroundMenu"));
    // Adds a plain action and sets its enabled state through setEntryEnabled; the action is
    // returned so it can be matched after exec.
    auto entry = [&menu, this](const QString &text, bool enabled) {
        QAction *action = menu.addAction(text);
        setEntryEnabled(action, enabled);
        return action;
    };

    QAction *addNode = entry(tr("Ajouter un nœud ici…"), true);
    menu.addSeparator();
    // Needs at least two selected nodes; groupSelection checks again after dropping nodes with
    // blank ids.
    QAction *group = entry(tr("Grouper la sélection"), nodes.size() > 1);
    QAction *addToGroup = entry(tr("Ajouter la sélection à un groupe…"), !nodes.isEmpty());
    menu.addSeparator();
    QAction *listNodes = entry(tr("Lister les nœuds…"), s.hasNodes);
    QAction *listEdges = entry(tr("Lister les relations…"), s.hasEdges);
    QAction *listMedias = entry(tr("Lister les médias…"), hasMedia);
    menu.addSeparator();
    QAction *nodeTypes = entry(tr("Filtrer par types de nœuds"), s.hasNodes);
    QAction *edgeTypes = entry(tr("Filtrer par types de relations"), s.hasEdges);
    menu.addSeparator();
    QAction *image = entry(tr("Importer une image d'arrière-plan"), true);
    menu.addSeparator();
    QAction *grid = entry(tr("Grille d'arrière-plan"), true);
    QAction *centre = entry(tr("Visualiser le centre"), true);
    menu.addSeparator();
    QAction *paste = entry(tr("Coller (CTRL+V)"), clipboardHasNode());
    menu.addSeparator();

    QMenu *draw = menu.addMenu(tr("Dessiner une forme"));
    // Each opening makes the two actions anew; the previous ones are no longer used.
    delete drawRectAction_;
    delete drawEllipseAction_;
    drawRectAction_ = new QAction(tr("Rectangle"), this);
    drawEllipseAction_ = new QAction(tr("Ellipse"), this);
    draw->addAction(drawRectAction_);
    draw->addAction(drawEllipseAction_);
    menu.addSeparator();

    QMenu *reorganise = menu.addMenu(tr("Réorganiser"));
    // Maps each action to a parameterless MainWindow slot so that the last branch below can
    // dispatch generically. An action missing from the hash yields a null pointer, which runs
    // nothing.
    QHash<QAction *, void (MainWindow::*)()> commands;
    // Each layout command contributes its translated background text as an entry in the submenu,
    // paired with its slot.
    for (const LayoutCommand &layout : layoutCommands())
        commands.insert(reorganise->addAction(tr(layout.backgroundText)), layout.slot);
    // Disabling the submenu makes all of its entries unreachable when the scene has no nodes.
    setEntryEnabled(reorganise, s.hasNodes);

    QMenu *timeline = menu.addMenu(tr("Timeline"));
    commands.insert(timeline->addAction(tr("Afficher")), &MainWindow::showTimeline);
    commands.insert(timeline->addAction(tr("Masquer")), &MainWindow::hideTimeline);
    commands.insert(timeline->addAction(tr("Editer")), &MainWindow::editTimeline);
    setEntryEnabled(timeline, s.hasNodes);
    menu.addSeparator();

    // Both relation-creating commands need at least two selected nodes, counted by the scene
    // summary.
    commands.insert(entry(tr("Créer relation(s) du premier cliqué vers les autres…"), s.selectedNodes > 1),
                    &MainWindow::createEdgeFromSelection);
    commands.insert(entry(tr("Créer relation(s) du dernier cliqué → autres…"), s.selectedNodes > 1),
                    &MainWindow::createEdgeToSelection);
    commands.insert(entry(tr("Supprimer les nœuds sélectionnés"), s.selectedNodes > 0),
                    &MainWindow::deleteSelectedNodes);
    commands.insert(entry(tr("Supprimer les relations sélectionnées"), edgeCount > 0),
                    &MainWindow::deleteSelectedEdges);
    menu.addSeparator();

    QAction *fit = entry(tr("Ajuster la vue (Fit)"), s.hasNodes);
    commands.insert(fit, &MainWindow::fitView);
    // Applied through their own signal, which the menu emits when one is chosen.
    QMenu *separation = menu.addMenu(tr("Séparation multi-liens"));
    addMultiEdgeSepAction(separation, tr("×0.1"), 0.1);
    addMultiEdgeSepAction(separation, tr("×1.0"), 1.0);
    addMultiEdgeSepAction(separation, tr("×2"), 2.0);
    addMultiEdgeSepAction(separation, tr("×3"), 3.0);
    setEntryEnabled(separation, s.hasEdges);

    // Returns the triggered action, or null when the menu is dismissed.
    QAction *chosen = CanvasMenu::exec(menu, screenPos);
    forgetPendingEntries(&menu);
    // The menu ran an event loop: the tab may have closed meanwhile.
    if (!chosen || !tabs_.contains(tab))
        return;

    // Actions kept in locals are tested first, then the two draw actions, then the hash. A
    // separation entry such as ×2 matches none of these and the hash returns null, so nothing runs
    // here.
    if (chosen == addNode)
        createNodeAt(tab, point, true);
    else if (chosen == group)
        groupSelection(tab);
    else if (chosen == addToGroup)
        addSelectionToGroup(tab, nodeIds);
    else if (chosen == image)
        importBackgroundImageAt(tab, point);
    else if (chosen == grid)
        editBackgroundGrid(tab->scene);
    else if (chosen == centre)
        editCenterCross(tab->scene);
    else if (chosen == paste)
        pasteNodeAt(tab, point);
    else if (chosen == listNodes)
        openNodesList(tab);
    else if (chosen == listEdges)
        openEdgesList(tab);
    else if (chosen == listMedias)
        openMediasList(tab);
    else if (chosen == nodeTypes)
        openNodeTypesDialog(tab);
    else if (chosen == edgeTypes)
        openEdgeTypesDialog(tab);
    else if (chosen == drawRectAction_ || chosen == drawEllipseAction_)
        startDrawing(tab, chosen == drawRectAction_ ? DrawEventFilter::RectangleMode
                                                    : DrawEventFilter::EllipseMode);
    else if (const auto command = commands.value(chosen))
        (this->*command)();
}

void MainWindow::selectNodeItem(TabContext *tab, const QString &id)
{
    // The selection is always cleared; an id with no item on the scene leaves nothing selected.
    tab->scene->clearSelection();
    if (NodeItem *item = tab->scene->nodeItem(id))
        item->setSelected(true);
}

void MainWindow::createNodeAt(TabContext *tab, const QPointF &scenePos, bool addToSelection)
{
    // Builds a draft node with a fresh id at the click point and opens it in the editor. Nothing
    // enters the graph unless the editor is accepted and the tab still exists.
    Node node;
    node.id = newRecordId();
    node.label = tr("Nouveau");
    // A new node takes the default type unless the analyst types one.
    node.type = defaultTypeWord();
    node.pos = scenePos;
    NodeEditDialog dialog(node, this);
    dialog.setGraph(&tab->graph);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;
    Node created = dialog.node;
    // The editor may return an empty id, or one already in the graph, for example after the
    // analyst edits it. Either way freeNodeId supplies an unused id.
    if (created.id.isEmpty() || tab->graph.nodes.contains(created.id))
        created.id = freeNodeId(tab->graph);
    addMadeNode(tab, created);
    // When false, only the new node ends up selected; when true, the branch below keeps non-node,
    // non-relation items selected.
    if (!addToSelection) {
        selectNodeItem(tab, created.id);
    } else {
        // As after a rebuild of the items: the nodes and relations selected before are no
        // longer selected; images and shapes keep their selection. Announced once.
        {
            // The inner braces end the blocker before the emit below; a signal emitted while the
            // scene's signals are blocked would be dropped.
            const QSignalBlocker quiet(tab->scene);
            const QList<QGraphicsItem *> selected = tab->scene->selectedItems();
            for (QGraphicsItem *item : selected) {
                if (item->type() == NodeItem::Type || item->type() == EdgeItem::Type)
                    item->setSelected(false);
            }
            if (NodeItem *item = tab->scene->nodeItem(created.id))
                item->setSelected(true);
        }
        emit tab->scene->selectionChanged();
    }
    statusBar()->showMessage(tr("Nœud %1 créé").arg(created.id), 2000);
}

void MainWindow::groupSelection(TabContext *tab)
{
    GraphScene *scene = tab->scene;
    QList<NodeItem *> items = selectedItemsOfKind<NodeItem>(scene);
    // Nodes whose id is blank after trimming are left out of the group.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](NodeItem *item) { return item->id().trimmed().isEmpty(); }),
                items.end());
    {
        // Reselects only the kept nodes with the scene's signals blocked, so no selectionChanged
        // is sent for this step.
        const QSignalBlocker quiet(scene);
        scene->clearSelection();
        for (NodeItem *item : std::as_const(items))
            item->setSelected(true);
    }
    // Example: three nodes are selected and one has a blank id; two remain, which is enough. With
    // only one remaining, the message is shown and nothing changes.
    if (items.size() < 2) {
        showMessageBox(this, QMessageBox::Information, tr("Groupe"),
                       tr("Sélectionnez au moins 2 nœuds."));
        return;
    }
    QList<GroupMember> members;
    for (NodeItem *item : std::as_const(items))
        members.append({item->id(), item->pos()});

    // Nothing enters the graph before the editor is accepted.
    NodeEditDialog dialog(makeGroupNode(tab->graph, members), this);
    dialog.setGraph(&tab->graph);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;
    const Node group = dialog.node;
    // Computed on the graph before insertGroupNode changes it, so it describes the members as they
    // were before grouping.
    const QSet<QString> touched = groupMoveTouched(tab->graph, group.groupMembers, group.id);
    // Returns the number of bridge relations created, which is shown in the status message.
    const int bridges = insertGroupNode(tab->graph, group);
    showChanges(tab, groupChange(tab->graph, touched));
    selectNodeItem(tab, group.id);
    // The member count is read back from the graph after insertion rather than taken from the
    // dialog's node.
    statusBar()->showMessage(tr("Groupe créé (%1 membres, %2 relations pont)")
                                 .arg(tab->graph.nodes.value(group.id).groupMembers.size())
                                 .arg(bridges),
                             3000);
}

void MainWindow::addSelectionToGroup(TabContext *tab, const QStringList &ids)
{
    // The ids were captured when the menu opened; an accepted dialog with no group chosen returns
    // an empty id and does nothing.
    SelectGroupDialog dialog(&tab->graph, this);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;
    const QString groupId = dialog.selectedGroupId();
    if (groupId.isEmpty())
        return;
    addNodesToGroup(tab, ids, groupId);
    selectNodeItem(tab, groupId);
    // Reports ids.size(), the number of nodes asked for.
    statusBar()->showMessage(tr("%1 nœud(s) ajouté(s) au groupe").arg(ids.size()), 2500);
}

void MainWindow::importBackgroundImageAt(TabContext *tab, const QPointF &scenePos)
{
    const QString path = DialogSeam::openFileName(this, tr("Choisir une image"),
                                                  tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty path means the picker was cancelled; the tab is checked again because the picker
    // ran an event loop.
    if (path.isEmpty() || !tabs_.contains(tab))
        return;
    // A null item means no image was added, so nothing gets selected.
    if (MapItem *item = tab->scene->addBackgroundImage(path, scenePos))
        item->setSelected(true);
}

void MainWindow::editBackgroundGrid(GraphScene *scene)
{
    // Takes a scene rather than a tab, so there is no tab check after exec; the scene is used
    // directly once the dialog is accepted.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("gridDialog"));
    dialog.setWindowTitle(tr("Grille d'arrière-plan"));
    auto *form = new QFormLayout(&dialog);
    // Opening the dialog means wanting a grid, whatever the scene shows now.
    auto *visible = new QCheckBox(tr("Afficher la grille"), &dialog);
    visible->setObjectName(QStringLiteral("visibleCheck"));
    visible->setChecked(true);
    form->addRow(visible);
    auto *size = new QSpinBox(&dialog);
    size->setObjectName(QStringLiteral("sizeSpin"));
    // Steps of 2 px between 2 and 4096; the same bounds are clamped again when the values are
    // applied.
    size->setRange(2, 4096);
    size->setSingleStep(2);
    size->setValue(scene->gridSize());
    form->addRow(tr("Taille de la grille (px)"), size);
    QDoubleSpinBox *width = lineWidthSpin(&dialog, scene->gridWidth());
    form->addRow(tr("Épaisseur du trait"), width);
    ColorRow colour{scene->gridColor()};
    colour.addTo(form, &dialog, tr("Couleur de la grille"));
    okCancel(&dialog, form);

    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    scene->setGridVisible(visible->isChecked());
    scene->setGridSize(std::clamp(size->value(), 2, 4096));
    // The colour starts as the scene's grid colour, so it is invalid only if that was invalid, and
    // in that case the scene keeps its own.
    if (colour.color.isValid())
        scene->setGridColor(colour.color);
    scene->setGridWidth(std::clamp(width->value(), 0.2, 10.0));
}

void MainWindow::editCenterCross(GraphScene *scene)
{
    // Unlike the grid dialog, the checkbox shows the current state, and the width and colour are
    // applied without clamping or a validity check.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("centerDialog"));
    dialog.setWindowTitle(tr("Visualise le centre"));
    auto *form = new QFormLayout(&dialog);
    auto *visible = new QCheckBox(tr("Afficher le centre"), &dialog);
    visible->setObjectName(QStringLiteral("visibleCheck"));
    visible->setChecked(scene->isCenterCrossVisible());
    form->addRow(visible);
    QDoubleSpinBox *width = lineWidthSpin(&dialog, scene->centerCrossWidth());
    form->addRow(tr("Épaisseur du trait"), width);
    ColorRow colour{scene->centerCrossColor()};
    colour.addTo(form, &dialog, tr("Couleur de la croix"));
    okCancel(&dialog, form);

    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return;
    scene->setCenterCrossVisible(visible->isChecked());
    scene->setCenterCrossWidth(width->value());
    scene->setCenterCrossColor(colour.color);
}

void MainWindow::startDrawing(TabContext *tab, int mode)
{
    // Gets the drawing filter for this view and scene; without one no mode is set and no message
    // is shown.
    DrawEventFilter *filter = DrawEventFilter::forView(tab->view, tab->scene);
    if (!filter)
        return;
    filter->setMode(mode);
    if (!tab->view->hasFocus())
        tab->view->setFocus(Qt::OtherFocusReason);
    // Any mode other than RectangleMode gets the ellipse message.
    statusBar()->showMessage(mode == DrawEventFilter::RectangleMode
                                 ? tr("Mode dessin: Rectangle (clic-gauche + glisser)")
                                 : tr("Mode dessin: Ellipse (clic-gauche + glisser)"),
                             3000);
}

void MainWindow::pasteNodeAt(TabContext *tab, const QPointF &scenePos)
{
    // Pastes 12 px right and below the click; for example a click at (100, 50) pastes near (112,
    // 62). An empty id means nothing was pasted, so no selection or status message follows.
    const QString id = pasteNodeNear(tab, scenePos + QPointF(12, 12));
    if (id.isEmpty())
        return;
    selectNodeItem(tab, id);
    statusBar()->showMessage(tr("Nœud collé: %1").arg(id), 2000);
}
