/*
 * Forwards the timeline's range, instant and playback signals to the scene of the current tab,
 * setting its time range, its instant, or its mode. Playing selects Instant mode and stopping
 * selects Range mode. With no current scene, a signal is ignored.
 */
#include "mainwindow.h"

#include "analysis/timelinewidget.h"
#include "canvas/graphscene.h"

// The timeline bar drives the time filter of whatever tab is in front at each signal.

void MainWindow::ensureTimelineConnected()
{
    if (!timelineConnected_)
        connectTimeline();
}

void MainWindow::connectTimeline()
{
    // The flag is set before connecting, so later calls through ensureTimelineConnected never add
    // duplicate connections.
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
