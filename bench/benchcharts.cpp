/*
 * Times the graph statistics and chart-data functions against bare loops that do the same counting
 * over one synthetic graph, then times building and first rendering each chart kind and the
 * component-sizes window. makeStatsGraph builds the graph, and compare runs the function under
 * test and its bare loop `rounds` times each through medianMs. The results of both are summed into
 * one sink that is printed with the figures. benchStats installs a DialogSeam exec hook so the
 * bar-chart window is timed without waiting for a user, and resets the hooks afterwards.
 */
#include "benchregistry.h"

#include "analysis/categorycounts.h"
#include "analysis/chartblocks.h"
#include "analysis/graphstatistics.h"
#include "analysis/numericvalues.h"
#include "app/mainwindow.h"
#include "ui/dialogseam.h"
#include "model/graph.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>

#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

namespace {

// `nodes` nodes of 20 types, each with 0 to 3 tagged medias, half of them dated, a numeric
// score and a family name; `edges` relations between random nodes, 30 labels, every direction.
Graph makeStatsGraph(int nodes, int edges)
{
    Graph g;
    // The fixed seed means the same arguments give the same graph on every run, so figures can be
    // compared between runs.
    QRandomGenerator rng(25);
    g.nodes.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.id = QStringLiteral("n%1").arg(i);
        n.label = QStringLiteral("Nœud %1").arg(i);
        n.type = QStringLiteral("TYPE%1").arg(i % 20);
        // bounded(1000) / 10.0 gives a score from 0.0 to 99.9 in tenths, e.g. 537 becomes "53.7";
        // the family cycles through F0 to F49.
        n.attrs = {{QString(), QStringLiteral("score"), QString::number(rng.bounded(1000) / 10.0)},
                   {QString(), QStringLiteral("famille"), QStringLiteral("F%1").arg(i % 50)}};
        const int medias = int(rng.bounded(4));
        for (int m = 0; m < medias; ++m) {
            Media media;
            media.name = QStringLiteral("m%1.png").arg(m);
            // The tags mix '#' words with a plain word after a comma, e.g. "#tag12 #lot0,
            // capture"; only the '#' words count as tags in bareTags.
            media.tags = QStringLiteral("#tag%1 #lot%2, capture").arg(rng.bounded(40)).arg(m);
            n.medias.append(media);
        }
        // Only odd indexes get a start date: the first day of a month from 1990 to 2024, at
        // midnight UTC.
        if (i % 2)
            n.validity.start = QDateTime(QDate(1990 + int(rng.bounded(35)), 1 + int(rng.bounded(12)), 1),
                                         QTime(0, 0), QTimeZone::utc());
        g.nodes.insert(n.id, n);
    }
    g.edges.reserve(edges);
    for (int i = 0; i < edges; ++i) {
        Edge e;
        e.id = QStringLiteral("e%1").arg(i);
        // Both endpoints are drawn independently, so self-loops and repeated pairs can occur.
        e.src = QStringLiteral("n%1").arg(rng.bounded(nodes));
        e.dst = QStringLiteral("n%1").arg(rng.bounded(nodes));
        e.label = QStringLiteral("relation %1").arg(i % 30);
        // i % 4 casts 0, 1, 2, 3 in turn to EdgeDirection.
        e.direction = EdgeDirection(i % 4);
        g.edges.insert(e.id, e);
    }
    return g;
}

// Median time of `rounds` runs; `sink` keeps the result alive so nothing is optimised away.
double medianMs(int rounds, const std::function<qsizetype()> &run, qsizetype *sink)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        times.push_back(kalviobench::timeMs([&] { *sink += run(); }));
    return kalviobench::median(times);
}

void compare(const char *name, int rounds, const std::function<qsizetype()> &ours,
             const std::function<qsizetype()> &bare)
{
    qsizetype sink = 0;
    const double a = medianMs(rounds, ours, &sink);
    const double b = medianMs(rounds, bare, &sink);
    // The ratio is ours over bare, and it is printed as 0 when the bare median is 0; the last
    // figure is the sink, the sum of every size returned by both sides.
    std::printf("%-28s %9.1f ms   bare loop %9.1f ms   ratio %5.2f   (%lld)\n", name, a, b, b > 0 ? a / b : 0.0,
                static_cast<long long>(sink));
}

QHash<QString, int> bareDegrees(const Graph &g)
{
    QHash<QString, int> degree;
    for (const Edge &e : g.edges) {
        // Counts every endpoint, including ids that are not nodes; a self-loop counts twice for
        // its node.
        ++degree[e.src];
        ++degree[e.dst];
    }
    return degree;
}

// Components by union-find over indexes, the textbook way.
qsizetype bareComponents(const Graph &g)
{
    QHash<QString, int> index;
    // Nodes take indexes 0 to n-1 in the hash's iteration order before any relation is read.
    for (auto it = g.nodes.cbegin(); it != g.nodes.cend(); ++it)
        index.insert(it.key(), int(index.size()));
    std::vector<int> parent(index.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&parent](int x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    auto indexOf = [&](const QString &id) {
        auto it = index.constFind(id);
        if (it != index.cend())
            return *it;
        // An endpoint that is not a node gets a fresh index of its own, so it also counts as a
        // component.
        index.insert(id, int(parent.size()));
        parent.push_back(int(parent.size()));
        return int(parent.size()) - 1;
    };
    for (const Edge &e : g.edges) {
        const int a = find(indexOf(e.src));
        const int b = find(indexOf(e.dst));
        if (a != b)
            parent[a] = b;
    }
    QHash<int, int> sizes;
    for (int i = 0; i < int(parent.size()); ++i)
        ++sizes[find(i)];
    // One entry per distinct root, so the size is the number of components.
    return sizes.size();
}

void benchStats(const QStringList &args)
{
    // The arguments are positional: nodes, relations, rounds. Missing ones take the defaults, and
    // rounds is at least 1.
    const int nodes = args.value(0, QStringLiteral("100000")).toInt();
    const int edges = args.value(1, QStringLiteral("200000")).toInt();
    const int rounds = qMax(1, args.value(2, QStringLiteral("3")).toInt());
    const Graph g = makeStatsGraph(nodes, edges);
    std::printf("statistics over %d nodes, %d relations, median of %d rounds\n", nodes, edges, rounds);

    auto bareTypes = [&] {
        QHash<QString, int> c;
        for (const Node &n : g.nodes)
            ++c[n.type];
        return c.size();
    };
    auto bareMedias = [&] {
        QHash<int, int> c;
        for (const Node &n : g.nodes)
            ++c[int(n.medias.size())];
        return c.size();
    };
    auto bareDegreeCounts = [&] {
        QHash<int, int> c;
        for (int d : bareDegrees(g))
            ++c[d];
        return c.size();
    };
    // Some bare loops are shared: bareTypes also stands for nodeTypesByCount, and bareMedias for
    // mediaFileCounts.
    compare("nodes per type", rounds, [&] { return nodesPerType(g).size(); }, bareTypes);
    compare("relations per label", rounds, [&] { return edgesPerLabel(g).size(); }, [&] {
        QHash<QString, int> c;
        for (const Edge &e : g.edges)
            ++c[e.label];
        return c.size();
    });
    compare("degree distribution", rounds, [&] { return degreeDistribution(g).size(); }, bareDegreeCounts);
    compare("medias per node", rounds, [&] { return mediasPerNode(g).size(); }, bareMedias);
    compare("top 10 by degree", rounds, [&] { return topDegree(g).size(); },
            [&] { return bareDegrees(g).size(); });
    compare("node types by count", rounds, [&] { return nodeTypesByCount(g).size(); }, bareTypes);
    compare("relation directions", rounds, [&] { return edgeDirections(g).size(); }, [&] {
        qsizetype c[4] = {0, 0, 0, 0};
        for (const Edge &e : g.edges)
            ++c[int(e.direction) & 3];
        // Returns the number of relations counted, not the number of directions.
        return c[0] + c[1] + c[2] + c[3];
    });
    compare("node degrees", rounds, [&] { return nodeDegrees(g).size(); }, [&] {
        QHash<QString, int> degree;
        for (auto it = g.nodes.cbegin(); it != g.nodes.cend(); ++it)
            degree.insert(it.key(), 0);
        for (const Edge &e : g.edges) {
            // Only endpoints that are nodes are counted, and nodes without relations keep 0, so
            // they fall in the 0 bucket.
            if (degree.contains(e.src))
                ++degree[e.src];
            if (degree.contains(e.dst))
                ++degree[e.dst];
        }
        QHash<int, int> c;
        for (int d : degree)
            ++c[d];
        return c.size();
    });
    compare("nodes per start year", rounds, [&] { return nodesPerStartYear(g).size(); }, [&] {
        QHash<int, int> c;
        for (const Node &n : g.nodes)
            if (n.validity.start && n.validity.start->isValid())
                ++c[n.validity.start->date().year()];
        return c.size();
    });
    compare("component sizes", rounds, [&] { return componentSizes(g).size(); }, [&] { return bareComponents(g); });
    compare("medias per node (slot)", rounds, [&] { return mediaFileCounts(g).size(); }, bareMedias);

    // The window of "Taille des composantes" over isolated nodes: one bar and one row each.
    Graph isolated;
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.id = QStringLiteral("n%1").arg(i);
        isolated.nodes.insert(n.id, n);
    }
    const StatisticBars bars = componentSizes(isolated);
    double build = 0;
    double show = 0;
    double paint = 0;
    QElapsedTimer clock;
    // The hook replaces the dialog's exec. build is the time from clock.start() to exec, which
    // covers building the window and filling its table. show and paint are then timed on the live
    // dialog, and Rejected lets showBarChartDialog return without a user.
    DialogSeam::setExecHook([&](QDialog *dialog) {
        build = clock.nsecsElapsed() / 1e6;
        show = kalviobench::timeMs([&] {
            dialog->show();
            QCoreApplication::processEvents();
        });
        QWidget *chart = dialog->findChild<QWidget *>(QStringLiteral("barChart"));
        paint = kalviobench::timeMs([&] { chart->grab(); });
        return int(QDialog::Rejected);
    });
    clock.start();
    showBarChartDialog(nullptr, QStringLiteral("Taille des composantes"), bars, QStringLiteral("Composante"),
                       QStringLiteral("Taille (nœuds)"));
    // Without the reset, dialogs opened later in the process would still go to this hook.
    DialogSeam::resetHooks();
    std::printf("components window, %lld bars: table fill %.1f ms, show %.1f ms, paint %.1f ms\n",
                static_cast<long long>(bars.size()), build, show, paint);
    std::fflush(stdout);
}

// A bare scan of the tags of a media, counted straight into the hash.
void bareTags(const QString &tags, QHash<QString, int> &counts)
{
    const qsizetype n = tags.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A tag runs from '#' to the next '#', whitespace or the end; a lone '#' is skipped. From
        // "#tag12 #lot0, capture" it counts "#tag12" and "#lot0,", with the comma.
        if (tags.at(i) != QLatin1Char('#'))
            continue;
        qsizetype j = i + 1;
        while (j < n && tags.at(j) != QLatin1Char('#') && !tags.at(j).isSpace())
            ++j;
        if (j > i + 1) {
            ++counts[tags.mid(i, j - i)];
            // Setting i to j - 1 lets the loop's ++i resume at the character that ended the tag.
            i = j - 1;
        }
    }
}

void benchCharts(const QStringList &args)
{
    const int nodes = args.value(0, QStringLiteral("100000")).toInt();
    const int rounds = qMax(1, args.value(1, QStringLiteral("3")).toInt());
    // Zero relations: every chart here reads node data only.
    const Graph g = makeStatsGraph(nodes, 0);
    std::printf("chart data over %d nodes, median of %d rounds\n", nodes, rounds);

    const CategoryCountOptions all;
    compare("node type counts", rounds, [&] { return countCategories(g, CategorySource::NodeTypes, all).size(); },
            [&] {
                QHash<QString, int> c;
                for (const Node &n : g.nodes)
                    ++c[n.type.trimmed()];
                return c.size();
            });
    compare("media tag counts", rounds, [&] { return countCategories(g, CategorySource::MediaTags, all).size(); },
            [&] {
                QHash<QString, int> c;
                for (const Node &n : g.nodes)
                    for (const Media &m : n.medias)
                        bareTags(m.tags, c);
                return c.size();
            });
    NumericEntryQuery query;
    query.type = QStringLiteral("TYPE3");
    query.attribute = QStringLiteral("score");
    compare("numeric chart values", rounds, [&] { return collectNumericEntries(g, query).size(); }, [&] {
        QList<NumericEntry> out;
        for (const Node &n : g.nodes) {
            if (n.type != query.type)
                continue;
            for (const Attribute &a : n.attrs) {
                // Only the first attribute with the key is read; if it is not a number, the node
                // gives no entry.
                if (a.key == query.attribute) {
                    bool ok = false;
                    const double v = a.value.toDouble(&ok);
                    if (ok)
                        out.append({n.label, v});
                    break;
                }
            }
        }
        return out.size();
    });

    // One build and one first render of each chart kind at the entry limit.
    CategoryCounts counts;
    for (int i = 0; i < kChartEntryLimit; ++i)
        counts.insert(QStringLiteral("catégorie %1").arg(i, 4, 10, QLatin1Char('0')), 1 + i % 37);
    ChartSettings settings;
    settings.barSetName = QStringLiteral("Nombre");
    settings.valueAxisTitle = QStringLiteral("Nombre");
    const struct
    {
        const char *name;
        QChart *(*build)(const CategoryCounts &, const ChartSettings &);
    } kinds[] = {{"vertical bars", buildBarChart},
                 {"horizontal bars", buildHorizontalBarChart},
                 {"pie", buildPieChart},
                 {"donut", buildDonutChart}};
    for (const auto &kind : kinds) {
        // Each kind gets a fresh view of a fixed size, so the renders are comparable.
        QChartView view;
        view.resize(900, 600);
        QChart *chart = nullptr;
        const double build = kalviobench::timeMs([&] { chart = kind.build(counts, settings); });
        const double render = kalviobench::timeMs([&] {
            // The render time includes installing the chart in the view as well as the grab; build
            // times only the construction.
            replaceChart(&view, chart);
            view.grab();
        });
        std::printf("%-16s %d entries: build %8.1f ms, first render %8.1f ms\n", kind.name, kChartEntryLimit,
                    build, render);
    }
    std::fflush(stdout);
}

} // namespace

KALVIO_BENCH_CASE(stats, "[nodes] [relations] [rounds]", benchStats)
KALVIO_BENCH_CASE(charts, "[nodes] [rounds]", benchCharts)
