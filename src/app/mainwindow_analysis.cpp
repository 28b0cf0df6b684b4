#include "mainwindow.h"

#include "analysis/timelinewidget.h"
#include "canvas/graphscene.h"

#include <optional>
#include <utility>

// The timeline bar drives the time filter of whatever tab is in front at each signal.

namespace {

// From the earliest to the latest date of the graph's nodes (starts and ends alike), when some
// node is dated and none meets the period from `from` to `to`; nothing otherwise.
std::optional<std::pair<QDateTime, QDateTime>> graphPeriodOutside(const Graph &graph, const QDateTime &from,
                                                                  const QDateTime &to)
{
    QDateTime earliest, latest;
    for (const Node &n : graph.nodes) {
        bool dated = false;
        for (const std::optional<QDateTime> &bound : {n.validity.start, n.validity.end}) {
            if (!bound || !bound->isValid())
                continue;
            dated = true;
            if (!earliest.isValid() || *bound < earliest)
                earliest = *bound;
            if (!latest.isValid() || *bound > latest)
                latest = *bound;
        }
        if (dated && n.validity.overlaps(from, to))
            return std::nullopt;
    }
    if (!earliest.isValid())
        return std::nullopt;
    // A single date still gets a day to play through.
    if (latest <= earliest)
        latest = earliest.addDays(1);
    return std::make_pair(earliest, latest);
}

} // namespace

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
    // The bar starts around today: played over a graph whose dates lie elsewhere (an old
    // report), it would hide every dated node. It plays the graph's own period instead.
    TabContext *tab = currentTab();
    if (playing && tab) {
        if (const auto period = graphPeriodOutside(tab->graph, timeline_->periodStart(), timeline_->periodEnd()))
            timeline_->setPeriod(period->first, period->second);
    }
    if (GraphScene *scene = currentScene())
        scene->setTimeMode(playing ? GraphScene::Instant : GraphScene::Range);
}
