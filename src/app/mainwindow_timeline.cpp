#include "mainwindow.h"

#include "analysis/timelineeditdialog.h"
#include "ui/messagebox.h"
#include "canvas/graphscene.h"
#include "canvas/graphview.h"
#include "ui/dialogseam.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>

// The timeline axis of the current tab's scene: laid out under the graph over the start
// dates of its nodes (no node moves), hidden, restyled, and the time filter switched off.

namespace {

constexpr double kLayoutPixelsPerDay = 40.0;
constexpr double kAxisY = -80.0;

// The valid start dates of the graph's nodes: their earliest and latest, and their mean.
struct StartDates
{
    QDateTime earliest, latest;
    qint64 secondsSum = 0;
    qint64 count = 0;

    explicit StartDates(const Graph &graph)
    {
        for (const Node &n : graph.nodes) {
            if (!n.validity.start || !n.validity.start->isValid())
                continue;
            const QDateTime &d = *n.validity.start;
            if (count == 0 || d < earliest)
                earliest = d;
            if (count == 0 || d > latest)
                latest = d;
            secondsSum += d.toSecsSinceEpoch();
            ++count;
        }
    }
    bool found() const { return count > 0; }
    QDateTime mean() const
    {
        const QDateTime m = QDateTime::fromSecsSinceEpoch(secondsSum / count, Qt::UTC);
        return std::clamp(m, earliest, latest);
    }
};

} // namespace

bool MainWindow::placeTimeline()
{
    TabContext *tab = currentTab();
    if (!tab || !tab->scene || tab->graph.nodes.isEmpty())
        return false;
    const StartDates dates(tab->graph);
    if (!dates.found()) {
        statusBar()->showMessage(tr("Timeline: aucune date — aucun déplacement ni axe affiché"), 3000);
        return false;
    }
    tab->scene->setTimelineLayout(dates.earliest, dates.latest, kLayoutPixelsPerDay, kAxisY);
    // The graph did not change: the items stay, only the selection goes as with a rebuild.
    showNewPositions(tab);
    if (tab->view) {
        // The scene's rectangle grows lazily: asking for it lets the view reach the new items.
        tab->scene->sceneRect();
        tab->view->centerOn(dates.earliest.daysTo(dates.mean()) * kLayoutPixelsPerDay, kAxisY);
    }
    return true;
}

void MainWindow::layoutTimeline()
{
    placeTimeline();
}

void MainWindow::showTimeline()
{
    // Only an axis actually laid out is announced; otherwise the reason stays in view.
    if (placeTimeline())
        statusBar()->showMessage(tr("Timeline affichée"), 2000);
}

void MainWindow::hideTimeline()
{
    GraphScene *scene = currentScene();
    if (!scene)
        return;
    scene->setTimelineVisible(false);
    scene->update();
    statusBar()->showMessage(tr("Timeline masquée"), 2000);
}

void MainWindow::clearTimeFilter()
{
    GraphScene *scene = currentScene();
    if (!scene)
        return;
    scene->setTimeRange(QDateTime(), QDateTime());
    statusBar()->showMessage(tr("Filtre temporel désactivé"), 2000);
    fitView();
}

void MainWindow::editTimeline()
{
    TabContext *tab = currentTab();
    if (!tab || !tab->scene || tab->graph.nodes.isEmpty())
        return;
    const StartDates dates(tab->graph);
    if (!dates.found()) {
        showMessageBox(this, QMessageBox::Information, tr("Timeline"),
                       tr("Aucune date trouvée dans les nœuds."));
        return;
    }
    GraphScene *scene = tab->scene;
    TimelineEditDialog dialog(scene->pixelsPerDay(), scene->linkWidth(), scene->linkColor(),
                              scene->linkStyle() == Qt::DashLine, scene->axisColor(),
                              scene->timelineThickness(), scene->dayFontSize(), this);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted || !tabs_.contains(tab))
        return;

    scene->setTimelineLayout(dates.earliest, dates.latest, dialog.pixelsPerDaySpin->value(), kAxisY);
    scene->setAxisColor(dialog.axisColor);
    scene->setTimelineThickness(std::max(dialog.thicknessSpin->value(), 0.5));
    scene->setDayFontSize(std::max(dialog.dayFontSizeSpin->value(), 6));
    const bool dashed = dialog.linkStyleCombo->currentData().toInt() == int(Qt::DashLine);
    scene->setTimelineConnectorPen(dialog.linkWidthSpin->value(), dialog.linkColor,
                                   dashed ? Qt::DashLine : Qt::SolidLine);
    showNewPositions(tab);
    fitView();
}
