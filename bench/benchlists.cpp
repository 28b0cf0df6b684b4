/*
 * Times the node list dialog on a synthetic graph: opening it, filtering by label and by
 * attributes, paging, changing the page size, and typing into the search field. makeListGraph
 * builds the nodes, and benchLists shows them in a GraphScene. Each round builds a fresh
 * NodesListDialog, times each step in order on it, then deletes it. The median of every step over
 * all rounds is printed.
 */
#include "benchregistry.h"

#include "canvas/graphscene.h"
#include "editing/nodeslistdialog.h"
#include "model/graph.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// `count` nodes with random ids (so the list has to sort them), each with three attributes.
Graph makeListGraph(int count)
{
    Graph g;
    // A fixed seed gives every run the same ids, so the sorting work is the same.
    QRandomGenerator rng(7);
    g.nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        Node n;
        // The id is the random value as 8 hex digits, then the index, so ids stay unique even if
        // two random values repeat: 42 at index 5 gives "0000002a-5".
        n.id = QStringLiteral("%1-%2").arg(rng.generate(), 8, 16, QLatin1Char('0')).arg(i);
        n.label = QStringLiteral("Hôte %1").arg(i);
        n.description = QStringLiteral("Vu le %1").arg(i % 365);
        // The address is built from the index bytes: i = 70000 gives 10.1.17.112.
        n.attrs = {{QStringLiteral("a%1").arg(i), QStringLiteral("IP"),
                    QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255)},
                   {QStringLiteral("b%1").arg(i), QStringLiteral("asn"),
                    QStringLiteral("AS%1").arg(i % 5000)},
                   {QStringLiteral("c%1").arg(i), QStringLiteral("pays"),
                    i % 2 ? QStringLiteral("FR") : QStringLiteral("DE")}};
        g.nodes.insert(n.id, n);
    }
    return g;
}

} // namespace

static void benchLists(const QStringList &args)
{
    // Unlike rounds, the node count is not clamped: 0 gives an empty list.
    const int count = args.value(0, QStringLiteral("100000")).toInt();
    const int rounds = qMax(1, args.value(1, QStringLiteral("5")).toInt());
    Graph g = makeListGraph(count);
    GraphScene scene;
    scene.setGraph(&g);

    std::vector<double> open, label, attrs, next, pageSize, typing;
    for (int r = 0; r < rounds; ++r) {
        NodesListDialog *list = nullptr;
        open.push_back(kalviobench::timeMs([&] { list = new NodesListDialog(&g, &scene); }));
        label.push_back(kalviobench::timeMs([&] { list->applyFilter(QStringLiteral("hôte 99"), 0); }));
        attrs.push_back(kalviobench::timeMs([&] { list->applyFilter(QStringLiteral("as12"), 1); }));
        // An empty filter is applied, untimed, so the next page is taken from the whole list
        // rather than from the attribute matches.
        list->applyFilter(QString(), 0);
        next.push_back(kalviobench::timeMs([&] { list->onNextPage(); }));
        pageSize.push_back(kalviobench::timeMs([&] {
            list->findChild<QSpinBox *>(QStringLiteral("pageSizeSpin"))->setValue(1000);
        }));
        // Ten keystrokes: each only restarts the pause timer, the search runs once after.
        auto *edit = list->findChild<QLineEdit *>(QStringLiteral("searchEdit"));
        typing.push_back(kalviobench::timeMs([&] {
            const QString text = QStringLiteral("hôte 12345");
            for (int k = 1; k <= text.size(); ++k)
                edit->setText(text.left(k));
            // The pending search runs inside the timed span, so its cost is counted once.
            list->flushSearch();
        }));
        delete list;
    }
    std::printf("node list: %d nodes with 3 attributes each, median of %d rounds\n", count, rounds);
    std::printf("open (collect, sort, first page)   %9.1f ms\n", kalviobench::median(open));
    std::printf("search by label                    %9.1f ms\n", kalviobench::median(label));
    std::printf("search in attributes               %9.1f ms\n", kalviobench::median(attrs));
    std::printf("next page                          %9.1f ms\n", kalviobench::median(next));
    std::printf("page size 1000                     %9.1f ms\n", kalviobench::median(pageSize));
    std::printf("10 keystrokes then one search      %9.1f ms\n", kalviobench::median(typing));
    std::fflush(stdout);
}

KALVIO_BENCH_CASE(lists, "[nodes] [rounds]", benchLists)
