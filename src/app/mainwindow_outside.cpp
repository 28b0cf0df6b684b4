#include "mainwindow.h"

#include "assistant/proposedchanges.h"
#include "canvas/canvasmenu.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "components/componentprogressdialog.h"
#include "model/projectpaths.h"
#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

// What reaches a tab from outside the analyst's own commands: the REST API's changes, the reload
// after a script component, the assistant's proposed changes. Each waits in the tab's queue, in
// the order it arrived, until the tab is free (isTabFree); one timer then takes them, and nothing
// else applies them, but for the two commands that would otherwise write over them: a save lands
// first what it can, and an editor's write-back lands what came while it was open and merges
// the analyst's changes over it.

namespace {

// How soon a queue that could not be taken whole is tried again.
constexpr int kOutsideRetryMs = 250;

// Changes of the tab's graph, which a save would write over.
bool changesTheGraph(OutsideChange::Kind kind)
{
    return kind != OutsideChange::Kind::AiOffered;
}

} // namespace

bool MainWindow::isTabFree(const TabContext *tab) const
{
    return tab && tabHold(tab) == TabHold::None;
}

MainWindow::TabHold MainWindow::tabHold(const TabContext *tab) const
{
    if (tab && ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph))
        return TabHold::Task;
    // A dialog may write back a copy of a record; a menu acts on the items it was opened on.
    if (QApplication::activeModalWidget() || DialogSeam::isOpen())
        return TabHold::Dialog;
    if (QApplication::activePopupWidget() || CanvasMenu::isOpen())
        return TabHold::Menu;
    // A drag or a rubber band under way holds items that a rebuild would delete.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return TabHold::Mouse;
    return TabHold::None;
}

void MainWindow::queueOutside(TabContext *tab, OutsideChange change, int delayMs)
{
    change.serial = ++outsideSerial_;
    tab->outside.append(std::move(change));
    if (!outsideTimer_) {
        outsideTimer_ = new QTimer(this);
        outsideTimer_->setSingleShot(true);
        connect(outsideTimer_, &QTimer::timeout, this, &MainWindow::takeOutsideChanges);
    }
    if (!outsideTimer_->isActive() || outsideTimer_->remainingTime() > delayMs)
        outsideTimer_->start(delayMs);
}

void MainWindow::takeOutsideChanges()
{
    // The relation items' edits come through queued calls: they go in before what came later.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    bool waiting = false;
    const QList<TabContext *> tabs = tabs_;
    for (TabContext *tab : tabs) {
        if (!tabs_.contains(tab) || (tab->outside.isEmpty() && !tab->outsideShowPending))
            continue;
        if (tab->takingOutside || !isTabFree(tab)) {
            waiting = true;
            continue;
        }
        landOutside(tab, Landing::All);
        if (tabs_.contains(tab) && (!tab->outside.isEmpty() || tab->outsideShowPending))
            waiting = true;
    }
    if (waiting && outsideTimer_ && !outsideTimer_->isActive())
        outsideTimer_->start(kOutsideRetryMs);
}

bool MainWindow::landOutside(TabContext *tab, Landing how)
{
    if (!tab)
        return false;
    // Taken already, further up: a question or a load of the queue's own runs its event loop.
    if (tab->takingOutside)
        return std::any_of(tab->outside.cbegin(), tab->outside.cend(),
                           [](const OutsideChange &c) { return changesTheGraph(c.kind); });
    tab->takingOutside = true;
    const QPointer<GraphView> view = tab->view;
    const auto alive = [&] { return view && tabs_.contains(tab) && tab->view == view; };
    bool show = false;
    bool changed = false;
    bool stopped = false;
    // What landed shows before a question or a load.
    const auto showNow = [&] {
        if (changed)
            markTabChanged(tab);
        if (show)
            refreshSceneItems(tab);
        show = changed = false;
    };
    qsizetype i = 0;
    while (alive() && i < tab->outside.size()) {
        // A task works on the graph: nothing changes under it, nor does the tab move on meanwhile.
        if (ComponentUtils::ComponentProgressDialog::isGraphHeld(&tab->graph)
            || (how == Landing::All && !isTabFree(tab))) {
            stopped = true;
            break;
        }
        const OutsideChange &next = tab->outside.at(i);
        // Made for another file than the one the tab shows now (or is loading).
        if (next.file != projectFileKey(tab->dbPath) && next.file != tab->loadingFile) {
            dropOutside(tab->outside.takeAt(i), false);
            continue;
        }
        switch (next.kind) {
        case OutsideChange::Kind::Rest:
        case OutsideChange::Kind::AnalystEdit: {
            const OutsideChange change = tab->outside.takeAt(i);
            if (change.write(tab->graph)) {
                show = true;
                // The project holds REST changes already: a tab saved before them is still saved.
                // Not one carried over from the file a save as left: the new file lacks it.
                changed = changed || change.kind == OutsideChange::Kind::AnalystEdit || change.carried;
            } else if (change.kind == OutsideChange::Kind::Rest && !change.duringLoad) {
                statusBar()->showMessage(
                    tr("Modification API non appliquée à l’onglet %1").arg(tabWidget_->tabText(tabIndexOf(tab))),
                    3000);
            }
            continue;
        }
        case OutsideChange::Kind::AiAccepted: {
            const OutsideChange change = tab->outside.takeAt(i);
            if (applyProposedChanges(tab->graph, change.aiChanges).changed)
                show = changed = true;
            continue;
        }
        case OutsideChange::Kind::ScriptReload: {
            // An editor's write-back never waits for a reload, nor does a save that holds its
            // lock (the reload may ask); a save does it only when the tab is free (a drag under
            // way would lose its item).
            if (how == Landing::ForEditor || how == Landing::SaveLocked
                || (how == Landing::BeforeSave && !isTabFree(tab))) {
                stopped = true;
                break;
            }
            const OutsideChange change = tab->outside.takeAt(i);
            showNow();
            landReload(tab, change);
            continue;
        }
        case OutsideChange::Kind::AiOffered: {
            if (how != Landing::All) {
                ++i;
                continue;
            }
            const OutsideChange change = tab->outside.takeAt(i);
            showNow();
            // Accepted, the changes come back into the queue, after what came meanwhile.
            askUserToApplyChangesFromAi(tab, change.aiChanges);
            continue;
        }
        }
        if (stopped)
            break;
    }
    if (!alive())
        return false;
    tab->takingOutside = false;
    if (changed)
        markTabChanged(tab);
    if (show || tab->outsideShowPending) {
        // Items are rebuilt only once nothing holds the tab: an item at work in an editor, a drag
        // under way.
        if (isTabFree(tab)) {
            tab->outsideShowPending = false;
            refreshSceneItems(tab);
        } else {
            tab->outsideShowPending = true;
            if (outsideTimer_ && !outsideTimer_->isActive())
                outsideTimer_->start(0);
        }
    }
    if (!stopped)
        return false;
    return std::any_of(tab->outside.cbegin(), tab->outside.cend(),
                       [](const OutsideChange &c) { return changesTheGraph(c.kind); });
}

bool MainWindow::landBeforeSave(TabContext *tab, QList<SaveNotice> &notices)
{
    landOutside(tab, Landing::SaveLocked);
    if (!tabs_.contains(tab))
        return false;
    const auto waiting = std::find_if(tab->outside.cbegin(), tab->outside.cend(),
                                      [](const OutsideChange &c) { return changesTheGraph(c.kind); });
    if (waiting == tab->outside.cend())
        return true;
    // Saving now would write the tab's older records over what waits. The text says what holds
    // the tab: what waits lands once that is over.
    QString until;
    QString at;
    QString then;
    switch (tabHold(tab)) {
    case TabHold::Task:
        until = tr("la fin de la tâche en cours sur cet onglet");
        at = tr("à la fin de la tâche en cours");
        then = tr("une fois la tâche terminée");
        break;
    case TabHold::Dialog:
        until = tr("la fermeture de la fenêtre ouverte");
        at = tr("à la fermeture de la fenêtre ouverte");
        then = tr("une fois la fenêtre fermée");
        break;
    case TabHold::Menu:
        until = tr("la fermeture du menu ouvert");
        at = tr("à la fermeture du menu ouvert");
        then = tr("une fois le menu fermé");
        break;
    case TabHold::Mouse:
        until = tr("que le bouton de la souris soit relâché");
        at = tr("dès que le bouton de la souris sera relâché");
        then = tr("une fois le bouton de la souris relâché");
        break;
    case TabHold::None:
        // Being taken further up (a question of the queue's own): it lands in a moment.
        until = tr("que l’onglet se libère");
        at = tr("dès que l’onglet se libérera");
        then = tr("dans un instant");
        break;
    }
    QString text;
    switch (waiting->kind) {
    case OutsideChange::Kind::Rest:
        text = tr("Des modifications reçues par l’API attendent %1 : l’enregistrer maintenant les effacerait du "
                  "projet.\n"
                  "Enregistrez de nouveau %2.")
                   .arg(until, then);
        break;
    case OutsideChange::Kind::ScriptReload:
        text = tr("Le composant « %1 » a écrit dans le projet ; l’onglet sera rechargé %2 : l’enregistrer "
                  "maintenant effacerait ce qu’il a écrit.\n"
                  "Enregistrez de nouveau %3.")
                   .arg(waiting->scriptName, at, then);
        break;
    case OutsideChange::Kind::AiAccepted:
        text = tr("Des changements proposés par l’IA et acceptés attendent %1 : l’enregistrer maintenant les "
                  "laisserait hors du projet.\n"
                  "Enregistrez de nouveau %2.")
                   .arg(until, then);
        break;
    default:
        text = tr("Des modifications attendent %1 : l’enregistrer maintenant les effacerait du projet.\n"
                  "Enregistrez de nouveau %2.")
                   .arg(until, then);
        break;
    }
    notices.append({QMessageBox::Warning, tr("Sauvegarde"), text});
    return false;
}

bool MainWindow::writeEditAfterHeld(TabContext *tab, const GraphScene::RecordWrite &write)
{
    const bool waits = landOutside(tab, Landing::ForEditor);
    if (!tabs_.contains(tab))
        return false;
    if (const QString why = write(tab->graph); !why.isEmpty()) {
        statusBar()->showMessage(why, 5000);
        return false;
    }
    markTabChanged(tab);
    if (waits)
        queueEditAgain(tab, write);
    return true;
}

void MainWindow::queueEditAgain(TabContext *tab, const GraphScene::RecordWrite &write)
{
    // Held back behind a task, those changes come later: the analyst's come once more after
    // them, so that what the analyst changed last stays.
    OutsideChange again;
    again.kind = OutsideChange::Kind::AnalystEdit;
    again.file = projectFileKey(tab->dbPath);
    again.write = [write](Graph &graph) { return write(graph).isEmpty(); };
    queueOutside(tab, again);
}

void MainWindow::carryOutsideOver(TabContext *tab, const QString &fromFile, const QString &toFile)
{
    if (fromFile == toFile)
        return;
    for (OutsideChange &change : tab->outside) {
        if (change.file == fromFile) {
            change.file = toFile;
            // Written into the file left after the save read the tab: the new file lacks it.
            change.carried = change.carried || change.kind == OutsideChange::Kind::Rest;
        }
    }
    // A reply still to come for a question asked on the file the tab left.
    if (aiTab_ == tab && aiScene_ == tab->scene && aiFile_ == fromFile)
        aiFile_ = toFile;
}

void MainWindow::dropOutside(const OutsideChange &change, bool tabClosed)
{
    if (change.kind == OutsideChange::Kind::AiOffered || change.kind == OutsideChange::Kind::AiAccepted)
        tellAiChangesDropped(tabClosed);
}

void MainWindow::dropOutsideReadBy(TabContext *tab, const QString &file, quint64 loadStart)
{
    // The assistant's changes are not in the file: they stay.
    tab->outside.removeIf([&](const OutsideChange &c) {
        return c.file == file && c.serial <= loadStart && c.kind != OutsideChange::Kind::AiOffered
               && c.kind != OutsideChange::Kind::AiAccepted;
    });
}
