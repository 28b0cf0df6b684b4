/*
 * Compares the app's simple filter match, its dim and hide application on scene items, and its
 * data-quality report against hand-written loops that do the same work on the same graph. Each
 * pair is timed over several rounds and printed as medians with their ratio. The graph goes into a
 * MainWindow tab, and the scene items are built once. Before every timed apply, showAll resets the
 * items, so each apply starts from the same state. Finally, one anonymised copy of the whole tab
 * runs through the window's command, with a dialog hook that clicks Ok.
 */
#include "benchregistry.h"

#include "analysis/dataqualityreport.h"
#include "analysis/simplefilter.h"
#include "app/mainwindow.h"
#include "canvas/edgeitem.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "ui/dialogseam.h"
#include "model/graph.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

// The simple filters, the data-quality counts and the anonymised copy on a large graph, each
// against a bare loop that does the same work on the same data without the frame around it.

namespace {

// The day index counts from 1 January 2020 at midnight UTC. For example, dayOf(31) is 1 February
// 2020.
QDateTime dayOf(int day)
{
    return QDateTime(QDate(2020, 1, 1).addDays(day), QTime(0, 0), Qt::UTC);
}

// `nodes` nodes on a grid (3 attributes, 20 types, half of them dated) and `edges` relations of
// 5 types between random nodes, a third of them dated.
Graph makeFilterGraph(int nodes, int edges)
{
    Graph g;
    // A fixed seed gives the same relation endpoints on every run.
    QRandomGenerator rng(24);
    // The grid is floor(sqrt(nodes)) columns wide, at least 1. For 100,000 nodes that is 316
    // columns, 120 units apart.
    const int side = qMax(1, int(std::sqrt(double(nodes))));
    g.nodes.reserve(nodes);
    for (int i = 0; i < nodes; ++i) {
        Node n;
        n.id = QStringLiteral("n%1").arg(i);
        n.label = QStringLiteral("Hôte %1").arg(i);
        n.type = QStringLiteral("T%1").arg(i % 20);
        n.description = QStringLiteral("Vu le %1").arg(i % 365);
        // The attributes have empty ids. The IP comes from the bits of i; for example, i = 70000
        // gives 10.1.17.112. The asn cycles through 5,000 values, and pays alternates between DE
        // for even i and FR for odd i.
        n.attrs = {{QString(), QStringLiteral("IP"),
                    QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255)},
                   {QString(), QStringLiteral("asn"), QStringLiteral("AS%1").arg(i % 5000)},
                   {QString(), QStringLiteral("pays"), i % 2 ? QStringLiteral("FR") : QStringLiteral("DE")}};
        // Only even nodes get a 30-day validity, starting at day i % 1000.
        if (i % 2 == 0) {
            n.validity.start = dayOf(i % 1000);
            n.validity.end = dayOf(i % 1000 + 30);
        }
        n.pos = QPointF((i % side) * 120.0, (i / side) * 120.0);
        g.nodes.insert(n.id, n);
    }
    g.edges.reserve(edges);
    for (int i = 0; i < edges; ++i) {
        Edge e;
        e.id = QStringLiteral("e%1").arg(i);
        // The endpoints are drawn independently, so a relation can loop on one node or repeat
        // another relation's pair.
        e.src = QStringLiteral("n%1").arg(rng.bounded(nodes));
        e.dst = QStringLiteral("n%1").arg(rng.bounded(nodes));
        e.type = QStringLiteral("R%1").arg(i % 5);
        // Every third relation gets only a start date and stays open-ended.
        if (i % 3 == 0)
            e.validity.start = dayOf(i % 1000);
        g.edges.insert(e.id, e);
    }
    return g;
}

// Text, period and type tests all on: about a tenth of the nodes pass.
FilterCriteria benchCriteria()
{
    FilterCriteria c;
    c.textOn = true;
    c.query = QStringLiteral("as1");
    c.periodOn = true;
    c.periodStart = dayOf(100);
    c.periodEnd = dayOf(700);
    c.nodeTypesOn = true;
    // The types T0, T2 … T18 are ten of the twenty, so only nodes with even i pass the type test,
    // and those are exactly the dated ones.
    for (int t = 0; t < 20; t += 2)
        c.nodeTypes.insert(QStringLiteral("T%1").arg(t));
    c.relationTypesOn = true;
    // Three of the five relation types, R0 to R2, are kept.
    c.relationTypes = {QStringLiteral("R0"), QStringLiteral("R1"), QStringLiteral("R2")};
    return c;
}

// The same three tests written out inline.
FilterMatch bareMatch(const Graph &g, const FilterCriteria &c)
{
    FilterMatch m;
    const QString q = c.query.toLower().trimmed();
    // Both period ends are dereferenced without a check, so the criteria must set them, as
    // benchCriteria does.
    const QDateTime from = *c.periodStart, to = *c.periodEnd;
    for (const Node &n : g.nodes) {
        // The type test runs first because it drops half the nodes before any string search.
        if (!c.nodeTypes.contains(n.type))
            continue;
        bool text = n.id.contains(q, Qt::CaseInsensitive) || n.label.contains(q, Qt::CaseInsensitive)
                    || n.description.contains(q, Qt::CaseInsensitive);
        // The short-circuit stops calling contains as soon as one field has matched.
        for (const Attribute &a : n.attrs)
            text = text || a.key.contains(q, Qt::CaseInsensitive) || a.value.contains(q, Qt::CaseInsensitive);
        if (!text)
            continue;
        // A node with no dates passes the period test. A dated node fails only when it ends before
        // the period or starts after it. For example, days 50–80 against days 100–700 fail because
        // 80 < 100.
        if (n.validity.start || n.validity.end) {
            if ((n.validity.end && *n.validity.end < from) || (n.validity.start && to < *n.validity.start))
                continue;
        }
        m.nodeIds.insert(n.id);
    }
    for (const Edge &e : g.edges) {
        if (!c.relationTypes.contains(e.type))
            continue;
        if ((e.validity.end && *e.validity.end < from) || (e.validity.start && to < *e.validity.start))
            continue;
        // A relation is kept only when both its ends passed, so the node pass must finish first.
        if (m.nodeIds.contains(e.src) && m.nodeIds.contains(e.dst))
            m.edgeIds.insert(e.id);
    }
    return m;
}

// Makes every item visible at full opacity. It is called before each timed apply so that dim and
// hide each start from the same scene.
void showAll(GraphScene *scene)
{
    for (const QString &id : scene->nodeIds()) {
        NodeItem *item = scene->nodeItem(id);
        item->setVisible(true);
        item->setOpacity(1.0);
    }
    for (EdgeItem *item : scene->edgeItems()) {
        item->setVisible(true);
        item->setOpacity(1.0);
    }
}

// Opacity and visibility set once on every item, from the match alone.
void bareApply(GraphScene *scene, const FilterMatch &m, bool dim)
{
    for (const QString &id : scene->nodeIds()) {
        NodeItem *item = scene->nodeItem(id);
        if (m.nodeIds.contains(id)) {
            item->setOpacity(1.0);
        } else if (dim) {
            item->setOpacity(0.2);
        } else {
            item->setVisible(false);
        }
    }
    for (EdgeItem *item : scene->edgeItems()) {
        if (m.edgeIds.contains(item->edge().id)) {
            item->setOpacity(1.0);
        } else if (dim) {
            item->setOpacity(0.2);
        } else {
            item->setVisible(false);
        }
    }
}

// The report's counts written out in one pass each over relations and nodes.
qsizetype bareReport(const Graph &g)
{
    // `linked` collects every relation endpoint. A node missing from it counts as isolated.
    QSet<QString> linked;
    QHash<QString, int> signatures, labels, keys;
    for (const Edge &e : g.edges) {
        linked.insert(e.src);
        linked.insert(e.dst);
        // The key joins source, target, label and direction, so relations that agree on all four
        // count once.
        ++signatures[e.src + QStringLiteral("→") + e.dst + QLatin1Char('|') + e.label + QLatin1Char('|')
                     + QString::number(int(e.direction))];
    }
    qsizetype isolated = 0;
    for (const Node &n : g.nodes) {
        isolated += !linked.contains(n.id);
        ++labels[n.label];
        for (const Attribute &a : n.attrs)
            ++keys[a.key];
    }
    // The counts are summed into one number that the caller adds to `sink`, so the work has a
    // result that gets printed.
    return isolated + signatures.size() + labels.size() + keys.size();
}

} // namespace

static void benchFilters(const QStringList &args)
{
    // The node and relation counts come from the first two arguments, default 100,000 and 200,000,
    // and are not range-checked. The rounds are at least 1.
    const int nodes = args.value(0, QStringLiteral("100000")).toInt();
    const int edges = args.value(1, QStringLiteral("200000")).toInt();
    const int rounds = qMax(1, args.value(2, QStringLiteral("3")).toInt());

    MainWindow w;
    TabContext *tab = w.currentTab();
    tab->graph = makeFilterGraph(nodes, edges);
    // Building the scene items for the tab is timed once and reported as setup, not as part of any
    // ratio.
    double build = kalviobench::timeMs([&] { w.connectSceneItems(tab); });
    GraphScene *scene = tab->scene;
    const Graph &g = tab->graph;
    const FilterCriteria criteria = benchCriteria();
    // The match is computed before the loop so the apply timings of the first round already have
    // one. Checking it against the bare loop prints a warning when the two disagree.
    FilterMatch match = computeFilterMatch(&g, criteria);
    const FilterMatch bare = bareMatch(g, criteria);
    if (match.nodeIds != bare.nodeIds || match.edgeIds != bare.edgeIds)
        std::printf("warning: the bare match differs\n");
    std::printf("graph: %d nodes, %d relations (items built in %.0f ms); %lld nodes / %lld relations "
                "match; median of %d rounds\n",
                nodes, edges, build, qlonglong(match.nodeIds.size()), qlonglong(match.edgeIds.size()), rounds);

    std::vector<double> matchT, matchB, dimT, dimB, hideT, hideB, reportT, reportB;
    FilterCriteria hide = criteria;
    // The hide run uses the same criteria with greyOut off; its bare counterpart is bareApply with
    // dim false.
    hide.greyOut = false;
    // `sink` collects results of the bare loops and the report so their work is used; only its
    // parity is printed at the end.
    qsizetype sink = 0;
    for (int r = 0; r < rounds; ++r) {
        // Each bare loop runs just before its app counterpart in the same round, on the same graph
        // and match.
        matchB.push_back(kalviobench::timeMs([&] { sink += bareMatch(g, criteria).nodeIds.size(); }));
        matchT.push_back(kalviobench::timeMs([&] { match = computeFilterMatch(&g, criteria); }));

        showAll(scene);
        dimB.push_back(kalviobench::timeMs([&] { bareApply(scene, match, true); }));
        showAll(scene);
        dimT.push_back(kalviobench::timeMs([&] { w.applySimpleFilters(criteria, match, 2); }));
        showAll(scene);
        hideB.push_back(kalviobench::timeMs([&] { bareApply(scene, match, false); }));
        showAll(scene);
        hideT.push_back(kalviobench::timeMs([&] { w.applySimpleFilters(hide, match, 2); }));

        reportB.push_back(kalviobench::timeMs([&] { sink += bareReport(g); }));
        reportT.push_back(kalviobench::timeMs([&] { sink += dataQualityReport(g).size(); }));
    }
    auto line = [](const char *what, const std::vector<double> &t, const std::vector<double> &b) {
        const double mt = kalviobench::median(t), mb = kalviobench::median(b);
        // A ratio above 1 means the app path is slower than its bare loop.
        std::printf("%-28s %9.1f ms   bare loop %9.1f ms   ratio %.2f\n", what, mt, mb, mt / mb);
    };
    line("computeFilterMatch", matchT, matchB);
    line("apply, dim", dimT, dimB);
    line("apply, hide", hideT, hideB);
    line("data-quality counts", reportT, reportB);

    // One anonymised copy of the whole tab, with its items, through the command.
    DialogSeam::setExecHook([](QDialog *d) {
        // The hook clicks Ok on the dialog's button box and returns the dialog's result. This lets
        // anonymiseGraph run without a user.
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return d->result();
    });
    const double copy = kalviobench::timeMs([&] { w.anonymiseGraph(); });
    // The hooks are reset right after the timed copy, so later dialogs run normally.
    DialogSeam::resetHooks();
    // The tab count shows that the copy opened a new tab.
    std::printf("anonymised copy (new tab, items built)  %9.1f ms   (%d tabs)\n", copy, int(w.tabs().size()));
    std::printf("(%lld)\n", qlonglong(sink % 2));
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(filters, "[nodes] [relations] [rounds]", benchFilters)
