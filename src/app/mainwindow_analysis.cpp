#include "mainwindow.h"

#include "analysis/timelinewidget.h"
#include "canvas/graphscene.h"

#include <QStatusBar>

// The timeline bar drives the time filter of whatever tab is in front at each signal.

void MainWindow::ensureTimelineConnected()
{
    if (!timelineConnected_)
        connectTimeline();
}

void MainWindow::connectTimeline()
{
    timelineConnected_ = true;
    connect(timeline_, &TimelineWidget::rangeChanged, this, &MainWindow::timelineRangeChanged);
    connect(timeline_, &TimelineWidget::instantChanged, this, &MainWindow::timelineInstantChanged);
    connect(timeline_, &TimelineWidget::playbackStateChanged, this,
            &MainWindow::timelinePlaybackChanged);
}

void MainWindow::timelineRangeChanged(const QDateTime &start, const QDateTime &end)
{
    if (GraphScene *scene = currentScene())
        scene->setTimeRange(start, end);
}

void MainWindow::timelineInstantChanged(const QDateTime &t)
{
    if (GraphScene *scene = currentScene())
        scene->setInstant(t);
}

void MainWindow::timelinePlaybackChanged(bool playing)
{
    if (GraphScene *scene = currentScene())
        scene->setTimeMode(playing ? GraphScene::Instant : GraphScene::Range);
}

void MainWindow::openSearchResults(SearchWidget::Scope scope, SearchWidget::Field field,
                                   const QString &query)
{
    Q_UNUSED(field);
    if (!currentTab())
        return;
    // The filtered node and relation lists are not part of the program yet: say so plainly
    // rather than leave the request without an answer.
    const QString what = scope == SearchWidget::ScopeRelations ? tr("relations") : tr("nœuds");
    statusBar()->showMessage(
        tr("Recherche de « %1 » dans les %2 : la liste des résultats n’est pas encore disponible.")
            .arg(query, what),
        3000);
}
