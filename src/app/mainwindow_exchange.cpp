/*
 * Brings CSV node files, CSV relation files and STIX JSON files into the current tab's graph. It
 * also writes that graph back out as CSV or STIX, and handles files dropped onto a graph view. The
 * menu commands and the drop handler send every import through importFile. importFile runs the
 * chosen importer under a cancellable progress window, asks whether to read pictures that lie
 * outside the file's folder, places the new nodes and rebuilds the scene items. A dropped file
 * first goes through FileDropDialog, which either picks an import kind or attaches a copy of a
 * media to the nodes the user ticked.
 */
#include "mainwindow.h"

#include "app/filedropdialog.h"
#include "app/longtaskprogress.h"
#include "ui/messagebox.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "ui/dialogseam.h"
#include "editing/editorhelpers.h"
#include "model/csvexchange.h"
#include "model/frenchtext.h"
#include "model/nodeplacement.h"
#include "model/recordids.h"
#include "model/stixexport.h"
#include "model/stiximport.h"

#include <QFileInfo>
#include <QPushButton>
#include <QStatusBar>

// CSV and STIX files in and out of the current tab's graph, and files dropped on a view.
// Nothing here writes to the project database.

namespace {

// Shared by the CSV open and save dialogs so both offer the same filter text, translated in
// MainWindow's context.
QString csvFilter()
{
    return MainWindow::tr("CSV (*.csv)");
}

QString stixFilter()
{
    // The second entry lets the user pick a STIX file whose name does not end in .json.
    return MainWindow::tr("Fichiers STIX JSON (*.json);;Tous les fichiers (*.*)");
}

using CsvWriter = bool (*)(const QString &path, const Graph &graph, QString *error);

// Writes the graph with `write` to the CSV file the user names; the status bar or an error
// box tells how it went.
void exportCsvFile(MainWindow *window, const Graph &graph, const QString &caption,
                   const QString &proposed, CsvWriter write, const QString &doneText)
{
    // proposed is the file name offered first, for example nodes.csv or edges.csv.
    const QString path = DialogSeam::saveFileName(window, caption, proposed, csvFilter());
    // An empty path means the user closed the dialog without choosing, so nothing is written and
    // no message appears.
    if (path.isEmpty())
        return;
    QString error;
    // doneText carries a %1 that receives the chosen path and stays three seconds; on failure the
    // writer's own error text is shown unchanged.
    if (write(path, graph, &error))
        window->statusBar()->showMessage(doneText.arg(path), 3000);
    else
        showMessageBox(window, QMessageBox::Critical, MainWindow::tr("Erreur d’export"), error);
}

} // namespace

// kind picks the importer. dropped only changes the wording of the final status message, which
// then names the file.
void MainWindow::importFile(TabContext *tab, const QString &path, ImportKind kind, bool dropped)
{
    // Only the two CSV importers fill these notes; the STIX branch leaves them empty, so the
    // outside-files question below shows nothing for a STIX import.
    CsvImportNotes notes;
    auto import = [&](Graph *graph, QString *error, const std::function<bool(qint64, qint64)> &progress) {
        switch (kind) {
        case ImportKind::Nodes: return importNodesCsv(path, graph, error, progress, &notes);
        case ImportKind::Relations: return importEdgesCsv(path, graph, error, progress, &notes);
        case ImportKind::Stix: return ::importStix(path, graph, error, progress);
        }
        // Reached only if kind holds a value outside the three cases; the import then counts as
        // failed with an empty error.
        return false;
    };
    // Counts and ids are taken before the import. The differences give how many nodes and edges
    // were added, and the id set lets newNodesWithoutPosition tell new nodes from old ones.
    const int nodesBefore = tab->graph.nodes.size();
    const int edgesBefore = tab->graph.edges.size();
    const QList<QString> known = tab->graph.nodes.keys();
    const QSet<QString> before(known.cbegin(), known.cend());
    const QString name = QFileInfo(path).fileName();
    QString error;
    bool imported = false;
    {
        // Cancel is safe: the importers take back what they added.
        LongTaskProgress window(this, tr("Import"), true, &tab->graph, layoutProgressDelay());
        imported = import(&tab->graph, &error, [&](qint64 done, qint64 total) {
            // The percentage is integer division of the importer's counts, and the importer
            // receives whatever update returns. For example, done 250 of total 1000 gives 25 %,
            // and a total of 0 shows 0 % instead of dividing by zero.
            return window.update(tr("Import de %1 : %2 %").arg(name, QString::number(total > 0 ? done * 100 / total : 0)));
        });
        // A failure after Cancel is reported only in the status bar. A failure without Cancel
        // falls through to the error box after the progress window has closed at the end of this
        // block.
        if (!imported && window.cancelled()) {
            statusBar()->showMessage(tr("Import annulé"), 3000);
            return;
        }
    }
    if (!imported) {
        showMessageBox(this, QMessageBox::Critical, tr("Erreur"), error);
        return;
    }
    // The new nodes have no item yet: nothing has read the pictures held back.
    if (askToReadOutsideFiles(tr("Import"),
                              tr("Des nœuds de %1 désignent des images situées hors du dossier de ce fichier :")
                                  .arg(name),
                              notes.outsidePaths, notes.neverReadPaths))
        giveBackOutsidePaths(tab->graph, notes.outsidePaths);
    // The box ran an event loop: the tab may be gone.
    if (!tabs_.contains(tab))
        return;
    // Net additions, for example 40 nodes before and 52 after gives 12. Nodes that the import
    // merged into existing ids add nothing here.
    const int nodes = tab->graph.nodes.size() - nodesBefore;
    const int edges = tab->graph.edges.size() - edgesBefore;
    if (nodes > 0 || edges > 0) {
        // New nodes come without a position: beside what the tab holds, not all on one point. (In
        // an empty tab the rebuild lays the whole graph out.)
        if (nodesBefore > 0)
            placeNewNodes(tab->graph, newNodesWithoutPosition(tab->graph, before));
        connectSceneItems(tab);
    } else {
        // Nothing added is no failure: the items are rebuilt all the same, with nothing to save.
        refreshSceneItems(tab);
    }

    // Totals after the import, shown beside the added counts.
    const int nodesTotal = tab->graph.nodes.size();
    const int edgesTotal = tab->graph.edges.size();
    QString counts;
    switch (kind) {
    case ImportKind::Nodes:
        // A dropped file is named in the message, while menu imports leave the name out. For
        // example, 12 nodes from nodes.csv with 52 in the tab reads as 12 and total 52.
        counts = dropped ? tr("Nœuds importés depuis %1 : %2 (total %3)")
                               .arg(name, QString::number(nodes), QString::number(nodesTotal))
                         : tr("Nœuds importés: %1 (total %2)").arg(nodes).arg(nodesTotal);
        break;
    case ImportKind::Relations:
        counts = dropped ? tr("Relations importées depuis %1 : %2 (total %3)")
                               .arg(name, QString::number(edges), QString::number(edgesTotal))
                         : tr("Relations importées: %1 (total %2)").arg(edges).arg(edgesTotal);
        break;
    case ImportKind::Stix:
        counts = tr("Import STIX : %1 nœuds, %2 relations ajoutés (total %3 nœuds, %4 relations)")
                     .arg(nodes)
                     .arg(edges)
                     .arg(nodesTotal)
                     .arg(edgesTotal);
        break;
    }
    // The STIX message stays six seconds against four for the CSV kinds.
    statusBar()->showMessage(counts, kind == ImportKind::Stix ? 6000 : 4000);
}

// Returns true only when there are outside paths and the user clicks the read button. The
// never-read paths are only listed and are never offered for reading.
bool MainWindow::askToReadOutsideFiles(const QString &title, const QString &origin, const OutsidePaths &outside,
                                       const QStringList &neverRead)
{
    // Stays empty unless some paths are not ordinary files, and is appended to whichever message
    // is shown.
    const QString never =
        neverRead.isEmpty() ? QString()
                            : tr("Ces fichiers-ci ne sont pas des fichiers ordinaires (tube, périphérique, lien "
                                 "vers rien…) : Kalvio ne les lit jamais.")
                                  + QStringLiteral("\n\n") + listedLines(neverRead);
    // With no outside paths there is nothing to choose. At most a warning lists the never-read
    // files, and the answer is no.
    if (outside.isEmpty()) {
        if (!neverRead.isEmpty())
            showMessageBox(this, QMessageBox::Warning, title, origin + QStringLiteral("\n\n") + never, Qt::PlainText);
        return false;
    }
    // origin is the caller's sentence naming the source file, and one line per outside path
    // follows it.
    QString text = origin + QStringLiteral("\n\n") + listedLines(outsidePathLines(outside)) + QStringLiteral("\n\n")
                   + tr("Lire ces fichiers ? Ne le faites que si vous connaissez la provenance des nœuds (un "
                        "export de Kalvio lu depuis un autre dossier, par exemple). Sinon, les nœuds sont ajoutés "
                        "sans ces fichiers.");
    if (!never.isEmpty())
        text += QStringLiteral("\n\n") + never;
    // The box is built directly so that the two buttons carry their own labels and roles.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, this);
    // Plain text keeps file names that contain markup characters from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    QPushButton *read = box.addButton(tr("Lire ces fichiers"), QMessageBox::AcceptRole);
    QPushButton *leave = box.addButton(tr("Les laisser de côté"), QMessageBox::RejectRole);
    // Enter and Escape both land on leaving the files aside, so reading them needs an explicit
    // click on the read button.
    box.setDefaultButton(leave);
    box.setEscapeButton(leave);
    DialogSeam::exec(&box);
    // Closing the box any other way leaves clickedButton different from read, so the answer is no.
    return box.clickedButton() == read;
}

void MainWindow::importNodes()
{
    // The file is chosen before the tab is looked up. A cancelled dialog or no open tab does
    // nothing.
    const QString path = DialogSeam::openFileName(this, tr("Importer nodes.csv"), csvFilter());
    if (TabContext *tab = currentTab(); tab && !path.isEmpty())
        importFile(tab, path, ImportKind::Nodes, false);
}

void MainWindow::importEdges()
{
    const QString path = DialogSeam::openFileName(this, tr("Importer edges.csv"), csvFilter());
    if (TabContext *tab = currentTab(); tab && !path.isEmpty())
        importFile(tab, path, ImportKind::Relations, false);
}

void MainWindow::importStix()
{
    // The importer's own success message is not shown: the counts say more.
    const QString path = DialogSeam::openFileName(this, tr("Importer STIX 2.1"), stixFilter());
    if (TabContext *tab = currentTab(); tab && !path.isEmpty())
        importFile(tab, path, ImportKind::Stix, false);
}

void MainWindow::exportNodesCSV()
{
    // Nothing happens without a tab. The proposed name and the done text are all that differ from
    // the relations export.
    if (TabContext *tab = currentTab())
        exportCsvFile(this, tab->graph, tr("Exporter Nœuds CSV"), QStringLiteral("nodes.csv"),
                      exportNodesCsv, tr("Nœuds exportés vers %1"));
}

void MainWindow::exportEdgesCSV()
{
    if (TabContext *tab = currentTab())
        exportCsvFile(this, tab->graph, tr("Exporter Relations CSV"), QStringLiteral("edges.csv"),
                      exportEdgesCsv, tr("Relations exportées vers %1"));
}

void MainWindow::exportStix()
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    // Unlike the CSV exports, no file name is proposed.
    const QString path =
        DialogSeam::saveFileName(this, tr("Exporter en STIX 2.1"), QString(), stixFilter());
    if (path.isEmpty())
        return;
    QString message;
    bool exported = false;
    {
        // Cancel is safe: nothing is written before every object is ready.
        LongTaskProgress window(this, tr("Export STIX"), true, &tab->graph, layoutProgressDelay());
        // done and total go straight to the window, which shows them under one fixed label.
        exported = ::exportStix(path, tab->graph, &message, [&](qint64 done, qint64 total) {
            return window.update(tr("Export des objets STIX"), done, total);
        });
        if (!exported && window.cancelled()) {
            statusBar()->showMessage(tr("Export annulé"), 3000);
            return;
        }
    }
    // message holds the exporter's own text for either outcome, and a fixed text is used when it
    // is empty.
    if (exported)
        statusBar()->showMessage(message.isEmpty() ? tr("Export STIX réussi.") : message, 3000);
    else
        showMessageBox(this, QMessageBox::Critical, tr("Erreur export STIX"),
                       message.isEmpty() ? tr("Échec de l'export STIX.") : message);
}

void MainWindow::onViewFileDropped(const QString &filePath)
{
    // sender() identifies the emitting view. A signal from anything that is not a GraphView leaves
    // view null, and then no tab matches.
    auto *view = qobject_cast<GraphView *>(sender());
    TabContext *tab = nullptr;
    // Picks the tab that owns that view. With no match, or when the path is not a regular file
    // such as a folder, nothing happens.
    for (TabContext *t : std::as_const(tabs_)) {
        if (view && t->view == view)
            tab = t;
    }
    const QFileInfo info(filePath);
    if (!tab || !info.isFile())
        return;

    FileDropDialog dialog(filePath, &tab->graph, tab->scene, this);
    // The dialog runs its own event loop, so the tab is checked again before it is used.
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;

    // The two CSV kinds go through importFile with dropped set, the media kind attaches copies,
    // and any other kind does nothing.
    switch (dialog.kind()) {
    case FileDropDialog::NodesCsv:
        importFile(tab, filePath, ImportKind::Nodes, true);
        break;
    case FileDropDialog::EdgesCsv:
        importFile(tab, filePath, ImportKind::Relations, true);
        break;
    case FileDropDialog::MediaFile: {
        // Ids of the nodes the user ticked in the dialog. When none is ticked, the handler ends
        // with a status message.
        const QStringList ids = dialog.checkedNodeIds();
        if (ids.isEmpty()) {
            statusBar()->showMessage(tr("Aucun nœud sélectionné pour le média."), 3000);
            return;
        }
        const Media media = dialog.media();
        int attached = 0;
        SceneChange change;
        for (const QString &id : ids) {
            // Ids that are no longer in the graph are skipped and not counted.
            const auto it = tab->graph.nodes.find(id);
            if (it == tab->graph.nodes.end())
                continue;
            // Only the nodes that received the media go into the change, so showChanges updates
            // just those.
            change.nodes.insert(id);
            // A node's media names stay distinct: the project database keys medias by them.
            Media copy = media;
            // Each node gets its own copy with a fresh record id, so one drop on three nodes adds
            // three distinct medias.
            copy.id = newRecordId();
            copy.name = freeMediaName(it->medias, media.name);
            it->medias.append(copy);
            ++attached;
        }
        // Called even when no id matched, and the message then reports 0 nodes.
        showChanges(tab, change);
        statusBar()->showMessage(
            tr("Média « %1 » attaché à %2 nœud(s).").arg(info.fileName(), QString::number(attached)), 4000);
        break;
    }
    default:
        break;
    }
}
