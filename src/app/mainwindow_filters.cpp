#include "mainwindow.h"

#include "analysis/filtersdialog.h"
#include "analysis/grouprevealdialog.h"
#include "analysis/simplefilter.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "ui/dialogseam.h"

#include <QStatusBar>

#include <algorithm>

// The simple filters change only the visibility and opacity of the current tab's items: the
// graph, the scene's own filters, images and shapes stay as they are, and nothing is saved.

namespace {

constexpr int kListedGroups = 10;

// Display names of the groups, sorted ignoring case; past ten, "… et N autres".
QStringList groupNames(const Graph &graph, const QSet<QString> &groupIds)
{
    QStringList names;
    for (const QString &id : groupIds) {
        const auto group = graph.nodes.constFind(id);
        const QString label = group != graph.nodes.cend() ? group->label.trimmed() : QString();
        names.append(label.isEmpty() ? id : label);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (names.size() > kListedGroups) {
        const qsizetype left = names.size() - kListedGroups;
        names = names.mid(0, kListedGroups);
        names.append(MainWindow::tr("… et %1 autres").arg(left));
    }
    return names;
}

} // namespace

void MainWindow::openSimpleFilters()
{
    TabContext *tab = currentTab();
    if (!tab)
        return;
    FiltersDialog dialog(&tab->graph, this);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;
    const FilterCriteria criteria = dialog.criteria();
    const FilterMatch match = computeFilterMatch(&tab->graph, criteria);

    QSet<QString> groupIds;
    for (const QString &id : match.nodeIds) {
        const QString parent = tab->graph.nodes.value(id).parentGroup;
        if (!parent.isEmpty())
            groupIds.insert(parent);
    }
    int choice = 2;
    if (!groupIds.isEmpty()) {
        GroupRevealDialog ask(groupNames(tab->graph, groupIds), this);
        choice = DialogSeam::exec(&ask) == QDialog::Accepted ? ask.choice : 2;
        if (!tabs_.contains(tab))
            return;
    }
    applySimpleFilters(criteria, match, choice);
}

void MainWindow::applySimpleFilters(const FilterCriteria &criteria, const FilterMatch &match,
                                    int choice)
{
    TabContext *tab = currentTab();
    if (!tab || !tab->scene)
        return;
    GraphScene *scene = tab->scene;

    // Nodes shown at full strength: the matching ones, or with answer 1 the groups of those
    // that sit in one. Answer 3 has no rendering of its own and reads as answer 2.
    QSet<QString> kept;
    kept.reserve(match.nodeIds.size());
    for (const QString &id : match.nodeIds) {
        const QString parent = choice == 1 ? tab->graph.nodes.value(id).parentGroup : QString();
        kept.insert(parent.isEmpty() ? id : parent);
    }

    // Every item is shown, dimmed or hidden here, whatever the scene's own type and time
    // filters said; their next recomputation sets the visibility anew and keeps the opacity.
    auto place = [&criteria](QGraphicsItem *item, bool full) {
        item->setVisible(full || criteria.greyOut);
        item->setOpacity(full || !criteria.greyOut ? 1.0 : criteria.opacity);
    };
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        if (NodeItem *item = scene->nodeItem(n.id))
            place(item, kept.contains(n.id));
    }
    auto fullyShown = [](const QGraphicsItem *end) {
        return end && end->isVisible() && qFuzzyCompare(end->opacity(), 1.0);
    };
    for (EdgeItem *item : scene->edgeItems()) {
        place(item, match.edgeIds.contains(item->edge().id) && fullyShown(item->sourceItem())
                        && fullyShown(item->targetItem()));
    }
    statusBar()->showMessage(tr("Filtres appliqués — %1 nœuds / %2 relations retenus")
                                 .arg(match.nodeIds.size())
                                 .arg(match.edgeIds.size()),
                             3000);
}
