/*
 * Builds the component menus from a fixed table and runs each component on the selected nodes of
 * the current tab. Each menu action calls an openComponent… slot. That slot wraps one component
 * class in a runner and passes it to launchComponent, which reads the selection, runs the
 * component to its end on the tab's graph, then reconnects the scene and reports in the status
 * bar. Tabs queued in tabsToCloseAfterRuns_ and a window close flagged in closeAfterRuns_ are
 * carried out by closeWhatWaitedForRuns once no progress dialog holds a graph, and it is called
 * after each run.
 */
#include "mainwindow.h"

#include "components/componentprogressdialog.h"
#include "components/componentutils.h"
#include "canvas/graphscene.h"
#include "components/blockchain/componentethfundedby.h"
#include "components/blockchain/componentethtotx.h"
#include "components/blockchain/componentsoltotx.h"
#include "components/network/componentastocidr.h"
#include "components/network/componentastodownstreams.h"
#include "components/network/componentastopeers.h"
#include "components/network/componentastoupstreams.h"
#include "components/network/componentcidrtoas.h"
#include "components/network/componentdnsresolution.h"
#include "components/network/componentipgeolocalisation.h"
#include "components/network/componentiptoas.h"
#include "components/network/componentopenstreetmap.h"
#include "components/threatintel/componentdomainvirustotal.h"
#include "components/threatintel/componentemailbreaches.h"
#include "components/threatintel/componentfilevirustotal.h"
#include "components/threatintel/componentfilevirustotaldownload.h"
#include "components/threatintel/componentipvirustotal.h"
#include "components/threatintel/componentransomwarelivemoadescription.h"
#include "components/threatintel/componenturlvirustotal.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QStatusBar>

namespace {

// The launch of one component class: built on the stack with the window as parent widget
// and parent object, run to its end, destroyed.
template<class Component>
std::function<void(Graph *, const QStringList &)> runnerOf(MainWindow *window)
{
    // The lambda keeps only the window pointer; the graph and ids come from launchComponent at
    // call time, so one runner can be built before the tab is known.
    return [window](Graph *graph, const QStringList &ids) {
        Component component(window, graph, ids, window);
        // run's result is dropped here; launchComponent reports the same done text whatever the
        // component returned.
        component.run();
    };
}

// One entry of the component menus; no slot: the component is not built yet.
struct ComponentEntry
{
    // Untranslated source text, marked only for extraction by QT_TRANSLATE_NOOP under the
    // MainWindow context; addComponentMenus translates it with tr when building the menu.
    const char *submenu;
    // Menu item text, translated the same way as the submenu title.
    const char *text;
    // Null leaves the action shown but handed to markPending instead of connected.
    void (MainWindow::*slot)();
};

// In menu order; a component's work connects its entry here.
const ComponentEntry kComponentEntries[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "Résolution DNS…"),
     &MainWindow::openComponentDnsResolution},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "Géolocalisation IP…"),
     &MainWindow::openComponentIpGeolocalisation},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "IP → AS…"),
     &MainWindow::openComponentIpToAs},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "AS → CIDR…"),
     &MainWindow::openComponentAsToCidr},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "CIDR → AS…"),
     &MainWindow::openComponentCidrToAs},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "AS → amonts possibles (voisins incertains)…"),
     &MainWindow::openComponentAsToPeers},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "AS → AS en aval…"),
     &MainWindow::openComponentAsToDownstreams},
    {QT_TRANSLATE_NOOP("MainWindow", "Réseau"), QT_TRANSLATE_NOOP("MainWindow", "AS → AS en amont…"),
     &MainWindow::openComponentAsToUpstreams},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"), QT_TRANSLATE_NOOP("MainWindow", "VirusTotal : IP…"),
     &MainWindow::openComponentIpVirusTotal},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"), QT_TRANSLATE_NOOP("MainWindow", "VirusTotal : domaine…"),
     &MainWindow::openComponentDomainVirusTotal},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"), QT_TRANSLATE_NOOP("MainWindow", "VirusTotal : fichier…"),
     &MainWindow::openComponentFileVirusTotal},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"),
     QT_TRANSLATE_NOOP("MainWindow", "VirusTotal : téléchargement d'échantillon…"),
     &MainWindow::openComponentFileVirusTotalDownload},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"), QT_TRANSLATE_NOOP("MainWindow", "VirusTotal : URL…"),
     &MainWindow::openComponentUrlVirusTotal},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"),
     QT_TRANSLATE_NOOP("MainWindow", "Fuites de données d'une adresse e-mail…"),
     &MainWindow::openComponentEmailBreachesHIBP},
    {QT_TRANSLATE_NOOP("MainWindow", "Menaces"),
     QT_TRANSLATE_NOOP("MainWindow", "Description d'un groupe ransomware…"),
     &MainWindow::openComponentRansomwareLiveDescriptionMoa},
    {QT_TRANSLATE_NOOP("MainWindow", "Blockchain"),
     QT_TRANSLATE_NOOP("MainWindow", "Transactions d'une adresse EVM…"), &MainWindow::openComponentEthToTx},
    {QT_TRANSLATE_NOOP("MainWindow", "Blockchain"),
     QT_TRANSLATE_NOOP("MainWindow", "Financeurs d'une adresse EVM…"), &MainWindow::openComponentEthFundedBy},
    {QT_TRANSLATE_NOOP("MainWindow", "Blockchain"),
     QT_TRANSLATE_NOOP("MainWindow", "Transactions d'une adresse Solana…"), &MainWindow::openComponentSolToTx},
};

} // namespace

// Submenus are created lazily in order of first use, so the table's order fixes both the submenu
// order and the item order inside each one.
void MainWindow::addComponentMenus(QMenu *components)
{
    // Keyed by the translated title, so entries whose titles translate the same share one submenu.
    QHash<QString, QMenu *> submenus;
    for (const ComponentEntry &entry : kComponentEntries) {
        const QString title = tr(entry.submenu);
        // operator[] inserts a null pointer for a new title, so the check below creates each
        // submenu exactly once.
        QMenu *&submenu = submenus[title];
        if (!submenu)
            submenu = components->addMenu(title);
        QAction *action = submenu->addAction(tr(entry.text));
        // Only a non-null pointer to member can be connected; the triggered signal's bool argument
        // is dropped by the zero-argument slot.
        if (entry.slot)
            connect(action, &QAction::triggered, this, entry.slot);
        else
            markPending(action);
    }
}

// Nothing runs without a current tab or without at least one selected node; in those cases the
// pending closes are not handled here either.
void MainWindow::launchComponent(const ComponentRunner &runComponent, const QString &doneText)
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    // Only the ids of the nodes selected in the tab's scene are passed on; the component works on
    // those alone.
    const QStringList ids = ComponentUtils::selectedNodeIds(tab->scene);
    if (ids.isEmpty()) {
        // The message disappears after 3000 ms.
        statusBar()->showMessage(tr("Aucun nœud sélectionné"), 3000);
        return;
    }
    // The run holds the tab's graph from its progress window on: the tab cannot close
    // before it returns.
    runComponent(&tab->graph, ids);
    // Whatever the run did: its own window keeps the log and the summary of what went wrong.
    if (tabs_.contains(tab)) {
        // Reconnects the scene's items to the window after the run, which may have changed what
        // the scene holds. The tabs_ check keeps the tab pointer from being used if the tab is no
        // longer listed.
        connectSceneItems(tab);
        // The done text shows only for a tab still listed in tabs_.
        statusBar()->showMessage(doneText, 3000);
    }
    // Called whether or not the tab survived, so closes requested while the run was going happen
    // now.
    closeWhatWaitedForRuns();
}

void MainWindow::closeWhatWaitedForRuns()
{
    // Progress dialogs can nest. While any of them still holds a graph, the closes stay queued
    // until the outermost run ends and calls this again.
    if (ComponentUtils::ComponentProgressDialog::anyGraphHeld())
        return; // an outer run still works
    // Copied then cleared before any tab is closed, so closeTab can queue new entries without
    // changing the list being walked.
    const QList<TabContext *> tabs = tabsToCloseAfterRuns_;
    tabsToCloseAfterRuns_.clear();
    for (TabContext *tab : tabs) {
        // A tab closed by some other path meanwhile is skipped rather than looked up by a stale
        // index.
        if (tabs_.contains(tab))
            closeTab(tabIndexOf(tab));
    }
    if (closeAfterRuns_) {
        // Cleared before close() so the pending request is acted on only once.
        closeAfterRuns_ = false;
        close();
    }
}

// Unlike the other components, this one needs no selection: it is given the whole graph and no
// node ids, and no parent widget.
void MainWindow::openComponentOpenStreetMap()
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    ComponentOpenStreetMap component(nullptr, &tab->graph, this);
    // The returned bool says whether a preview was actually opened.
    const bool opened = component.run();
    // Called before the early return, so deferred closes happen even when nothing opened.
    closeWhatWaitedForRuns();
    if (!opened)
        return; // nothing opened: nothing to announce
    // Shown for 3000 ms.
    statusBar()->showMessage(tr("Prévisualisation OpenStreetMap ouverte (temporaire)"), 3000);
}

void MainWindow::openComponentAsToPeers()
{
    // Each slot below builds the runner for one component class and names the text shown once the
    // run ends on a tab that is still open.
    launchComponent(runnerOf<ComponentAsToPeers>(this), tr("Recherche de pairs terminée"));
}

void MainWindow::openComponentAsToDownstreams()
{
    launchComponent(runnerOf<ComponentAsToDownstreams>(this), tr("Recherche de pairs terminée"));
}

void MainWindow::openComponentAsToUpstreams()
{
    launchComponent(runnerOf<ComponentAsToUpstreams>(this), tr("Recherche de pairs terminée"));
}

void MainWindow::openComponentDnsResolution()
{
    launchComponent(runnerOf<ComponentDnsResolution>(this), tr("Résolution DNS terminée"));
}

void MainWindow::openComponentIpGeolocalisation()
{
    launchComponent(runnerOf<ComponentIpGeolocalisation>(this), tr("Géolocalisation IP terminée"));
}

void MainWindow::openComponentIpToAs()
{
    launchComponent(runnerOf<ComponentIpToAs>(this), tr("Recherche d'AS terminée"));
}

void MainWindow::openComponentAsToCidr()
{
    launchComponent(runnerOf<ComponentAsToCidr>(this), tr("Recherche de CIDR terminée"));
}

void MainWindow::openComponentCidrToAs()
{
    launchComponent(runnerOf<ComponentCidrToAs>(this), tr("Recherche d'AS terminée"));
}

void MainWindow::openComponentEthToTx()
{
    launchComponent(runnerOf<ComponentEthToTx>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentEthFundedBy()
{
    launchComponent(runnerOf<ComponentEthFundedBy>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentSolToTx()
{
    launchComponent(runnerOf<ComponentSolToTx>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentIpVirusTotal()
{
    launchComponent(runnerOf<ComponentIpVirusTotal>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentDomainVirusTotal()
{
    launchComponent(runnerOf<ComponentDomainVirusTotal>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentFileVirusTotal()
{
    launchComponent(runnerOf<ComponentFileVirusTotal>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentUrlVirusTotal()
{
    launchComponent(runnerOf<ComponentUrlVirusTotal>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentFileVirusTotalDownload()
{
    launchComponent(runnerOf<ComponentFileVirusTotalDownload>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentEmailBreachesHIBP()
{
    launchComponent(runnerOf<ComponentEmailBreaches>(this), tr("Recherche de transactions terminée"));
}

void MainWindow::openComponentRansomwareLiveDescriptionMoa()
{
    launchComponent(runnerOf<ComponentRansomwareLiveMoaDescription>(this), tr("Recherche de transactions terminée"));
}
