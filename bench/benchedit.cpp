#include "benchgraph.h"
#include "benchregistry.h"

#include "app/mainwindow.h"
#include "app/tabcontext.h"
#include "canvas/graphscene.h"
#include "canvas/nodeitem.h"
#include "editing/edgeeditdialog.h"
#include "editing/edgeslistdialog.h"
#include "editing/nodeeditdialog.h"
#include "model/graph.h"
#include "model/nodeclipboard.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QSet>
#include <QMessageBox>

#include <cstdio>
#include <vector>

// Everyday edits on a large graph as the window makes them (delete the selected nodes, paste
// node after node, edit one node), each against a bare QGraphicsScene of as many plain items
// doing the same: removing the items of the nodes and of their relations, adding items,
// changing one item.
namespace {

void editRow(const char *what, double ms, double bare, double goalMs)
{
    std::printf("%-44s %9.1f ms  bare %8.1f ms  ×%6.1f  (goal < %.0f ms)\n", what, ms, bare,
                bare > 0 ? ms / bare : 0.0, goalMs);
}

// The plain scene: an ellipse per node, a line per relation, and each node's lines.
struct BareScene
{
    QGraphicsScene scene;
    QHash<QString, QGraphicsEllipseItem *> dots;
    QHash<QString, QGraphicsLineItem *> lines;
    QHash<QString, QStringList> linesOf;

    explicit BareScene(const Graph &g)
    {
        scene.setItemIndexMethod(QGraphicsScene::NoIndex);
        for (const Node &n : g.nodes) {
            QGraphicsEllipseItem *dot = scene.addEllipse(-25, -25, 50, 50);
            dot->setPos(n.pos);
            dot->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
            dots.insert(n.id, dot);
        }
        for (const Edge &e : g.edges) {
            lines.insert(e.id, scene.addLine(QLineF(g.nodes.value(e.src).pos, g.nodes.value(e.dst).pos)));
            linesOf[e.src].append(e.id);
            linesOf[e.dst].append(e.id);
        }
    }

    void removeNodes(const QStringList &ids)
    {
        for (const QString &id : ids) {
            for (const QString &line : linesOf.value(id))
                delete lines.take(line);
            delete dots.take(id);
        }
    }
};

// Left-button events on the scene at `pos`, as the view passes them on.
void mouseAt(QGraphicsScene &scene, const QPointF &pos, std::initializer_list<QEvent::Type> types)
{
    for (QEvent::Type type : types) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(pos);
        event.setButtonDownScenePos(Qt::LeftButton, pos);
        event.setLastScenePos(pos);
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        event.setAccepted(false);
        QCoreApplication::sendEvent(&scene, &event);
    }
}

// A click: press and release.
void clickAt(QGraphicsScene &scene, const QPointF &pos)
{
    mouseAt(scene, pos, {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease});
}

// A double click: press, release, double click, release.
void doubleClickAt(QGraphicsScene &scene, const QPointF &pos)
{
    mouseAt(scene, pos, {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease,
                         QEvent::GraphicsSceneMouseDoubleClick, QEvent::GraphicsSceneMouseRelease});
}

// How long each everyday dialog takes to show on the tab's graph, from the command to the
// dialog drawn on screen (median of three). The dialog is closed unchanged.
struct DialogOpenings
{
    // A click that selects a node, until the events it caused are handled (no dialog).
    double nodeSelectedByClick = 0;
    double nodeByDoubleClick = 0;
    double nodeByCtrlE = 0;
    double relationsFromFirst = 0;
    double relationsFromLast = 0;
    double relationFromList = 0;
};

DialogOpenings openDialogs(MainWindow &window, TabContext *tab)
{
    GraphScene *scene = tab->scene;
    QElapsedTimer clock;
    double shownAfter = 0;
    DialogSeam::setExecHook([&](QDialog *dialog) {
        dialog->show();
        QCoreApplication::processEvents();
        shownAfter = clock.nsecsElapsed() / 1e6;
        return int(QDialog::Rejected);
    });
    auto time = [&](const std::function<void()> &open) {
        std::vector<double> runs;
        for (int i = 0; i < 3; ++i) {
            shownAfter = 0;
            clock.start();
            open();
            runs.push_back(shownAfter);
            QCoreApplication::processEvents();
        }
        return kalviobench::median(runs);
    };
    auto it = tab->graph.nodes.cbegin();
    NodeItem *first = scene->nodeItem(it.key());
    NodeItem *second = scene->nodeItem((++it).key());
    auto selectTwo = [&] {
        scene->clearSelection();
        first->setSelected(true);
        second->setSelected(true);
    };

    DialogOpenings o;
    {
        // Each click selects another node, which is raised over the others.
        std::vector<double> clicks;
        auto node = tab->graph.nodes.cbegin();
        for (int i = 0; i < 3 && node != tab->graph.nodes.cend(); ++i, ++node) {
            const QPointF at = scene->nodeItem(node.key())->pos();
            clicks.push_back(kalviobench::timeMs([&] {
                clickAt(*scene, at);
                QCoreApplication::processEvents();
            }));
        }
        o.nodeSelectedByClick = kalviobench::median(clicks);
    }
    o.nodeByDoubleClick = time([&] { doubleClickAt(*scene, first->pos()); });
    scene->clearSelection();
    first->setSelected(true);
    o.nodeByCtrlE = time([&] { window.editSelectedNode(); });
    selectTwo();
    o.relationsFromFirst = time([&] { window.createEdgeFromSelection(); });
    selectTwo();
    o.relationsFromLast = time([&] { window.createEdgeToSelection(); });
    {
        EdgesListDialog list(&tab->graph, scene, &window);
        list.show();
        QCoreApplication::processEvents();
        o.relationFromList = time([&] { list.onCellDoubleClicked(0, 1); });
    }
    DialogSeam::resetHooks();
    scene->clearSelection();
    return o;
}

void printOpenings(const DialogOpenings &big, const DialogOpenings &small, int n, int smallN)
{
    std::printf("dialogs, from the command to the dialog drawn (median of 3), %d nodes; baseline: the "
                "same at %d nodes; goal < 300 ms\n",
                n, smallN);
    auto row = [](const char *what, double ms, double base) {
        std::printf("  %-52s %8.1f ms  baseline %7.1f ms  x%6.1f\n", what, ms, base, base > 0 ? ms / base : 0.0);
    };
    row("a node selected by a click on the canvas", big.nodeSelectedByClick, small.nodeSelectedByClick);
    row("node editor, double click on the canvas", big.nodeByDoubleClick, small.nodeByDoubleClick);
    row("node editor, \"Éditer un nœud…\" (Ctrl+E)", big.nodeByCtrlE, small.nodeByCtrlE);
    row("relations from the first clicked, 2 selected", big.relationsFromFirst, small.relationsFromFirst);
    row("relations from the last clicked, 2 selected", big.relationsFromLast, small.relationsFromLast);
    row("relation editor from \"Liste des relations\"", big.relationFromList, small.relationFromList);
}

// A window showing `graph` in its tab, as after a load.
void showGraph(MainWindow &window, const Graph &graph)
{
    TabContext *tab = window.currentTab();
    tab->graph = graph;
    tab->graph.nodes.detach();
    tab->graph.edges.detach();
    window.connectSceneItems(tab);
    window.resize(1200, 800);
    QCoreApplication::processEvents();
}

// Pastes the first node of the tab `count` times, one at a time, as the window's "Coller"
// does, within `budgetMs` (the rest projected from those done); `distinct` gets how many
// different places they took.
double timePastes(MainWindow &window, TabContext *tab, int count, double budgetMs, int *done, int *distinct)
{
    const QList<QString> before = tab->graph.nodes.keys();
    const QSet<QString> old(before.cbegin(), before.cend());
    copyNodeToClipboardData(tab->graph.nodes.cbegin().value());
    int pasted = 0;
    QElapsedTimer pasting;
    pasting.start();
    while (pasted < count && pasting.nsecsElapsed() / 1e6 < budgetMs) {
        window.pasteNodeFromClipboard();
        ++pasted;
    }
    QCoreApplication::processEvents();
    const double ms = pasting.nsecsElapsed() / 1e6 * count / pasted;
    QSet<QPair<double, double>> places;
    for (const Node &n : std::as_const(tab->graph.nodes)) {
        if (!old.contains(n.id))
            places.insert({n.pos.x(), n.pos.y()});
    }
    *done = pasted;
    *distinct = int(places.size());
    return ms;
}

void pasteRow(int count, double ms, int done, int distinct, double budgetMs)
{
    std::printf("paste %d nodes, one at a time                 %9.1f ms  (goal < 300 ms at 100,000 nodes); "
                "%d different places\n",
                count, ms, distinct);
    if (done < count)
        std::printf("  projected from the first %d pastes (budget %.0f ms)\n", done, budgetMs);
}

// Where the load average is written: the figures depend on it.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return QString::fromLatin1(f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("?"));
}

} // namespace

static void benchEdit(const QStringList &args)
{
    const int n = args.value(0, QStringLiteral("100000")).toInt();
    const int count = qMax(1, qMin(1000, n / 10));
    // Pasting on a window that rebuilds every item after each paste takes hours at 100k:
    // past this budget the pastes stop and the rest is projected from those done.
    const double pasteBudgetMs = args.value(1, QStringLiteral("60000")).toDouble();
    const Graph graph = syntheticGraph(n);

    // The everyday dialogs, against the same on a small graph.
    const int smallN = 1000;
    DialogOpenings smallOpenings;
    {
        MainWindow small;
        showGraph(small, syntheticGraph(smallN));
        smallOpenings = openDialogs(small, small.currentTab());
    }

    MainWindow window;
    // The tab's own copy, as after a load: not shared with the one the bare scene is made of.
    // Not shown: the scene's work alone is measured, as the bare items have no view either
    // (what a frame costs is kalvio_bench scale's).
    showGraph(window, graph);
    TabContext *tab = window.currentTab();
    GraphScene *scene = tab->scene;
    const DialogOpenings openings = openDialogs(window, tab);

    std::printf("== %d nodes, %d relations; %d selected, pasted; load average %s\n", n, int(graph.edges.size()),
                count, qPrintable(loadAverage()));

    // Every count-th node in the graph's order, and the relations they take with them.
    QStringList picked;
    const int stride = qMax(1, n / count);
    int at = 0;
    for (auto it = graph.nodes.cbegin(); it != graph.nodes.cend() && picked.size() < count; ++it, ++at) {
        if (at % stride == 0)
            picked.append(it.key());
    }
    for (const QString &id : std::as_const(picked)) {
        if (NodeItem *item = scene->nodeItem(id))
            item->setSelected(true);
    }
    QCoreApplication::processEvents();

    DialogSeam::setExecHook([](QDialog *dialog) {
        if (auto *editor = qobject_cast<NodeEditDialog *>(dialog)) {
            editor->node.label += QStringLiteral(" (modifié)");
            return int(QDialog::Accepted);
        }
        return int(QMessageBox::Yes);
    });

    const double deleteMs = kalviobench::timeMs([&] {
        window.deleteSelectedNodes();
        QCoreApplication::processEvents();
    });
    const int relationsLeft = int(tab->graph.edges.size());

    int pasted = 0;
    int places = 0;
    const double pasteMs = timePastes(window, tab, count, pasteBudgetMs, &pasted, &places);

    // One node's edit through the editor, five times on five nodes.
    std::vector<double> edits;
    auto node = tab->graph.nodes.cbegin();
    for (int i = 0; i < 5; ++i, ++node) {
        NodeItem *item = scene->nodeItem(node.key());
        if (!item)
            continue;
        scene->clearSelection();
        item->setSelected(true);
        edits.push_back(kalviobench::timeMs([&] {
            window.editSelectedNode();
            QCoreApplication::processEvents();
        }));
    }
    // The same through the node's own sheet, opened by a double click on the canvas.
    std::vector<double> clickedEdits;
    for (int i = 0; i < 5; ++i, ++node) {
        NodeItem *item = scene->nodeItem(node.key());
        if (!item)
            continue;
        scene->clearSelection();
        clickedEdits.push_back(kalviobench::timeMs([&] {
            doubleClickAt(*scene, item->pos());
            QCoreApplication::processEvents();
        }));
    }
    // A whole rebuild after the edits (an import, a reload): what they left must not slow it.
    const double rebuildMs = kalviobench::timeMs([&] {
        window.connectSceneItems(tab);
        QCoreApplication::processEvents();
    });

    // A tenth of the nodes deleted at once, with their relations.
    QStringList share;
    {
        int k = 0;
        for (auto it = tab->graph.nodes.cbegin(); it != tab->graph.nodes.cend(); ++it, ++k) {
            if (k % 10 == 0)
                share.append(it.key());
        }
    }
    scene->clearSelection();
    for (const QString &id : std::as_const(share)) {
        if (NodeItem *item = scene->nodeItem(id))
            item->setSelected(true);
    }
    QCoreApplication::processEvents();
    const int edgesBeforeShare = int(tab->graph.edges.size());
    const double shareMs = kalviobench::timeMs([&] {
        window.deleteSelectedNodes();
        QCoreApplication::processEvents();
    });
    const int shareEdges = edgesBeforeShare - int(tab->graph.edges.size());
    DialogSeam::resetHooks();

    // The same work on plain items.
    BareScene bare(graph);
    QCoreApplication::processEvents();
    const double bareDelete = kalviobench::timeMs([&] {
        bare.removeNodes(picked);
        QCoreApplication::processEvents();
    });
    // The share, from the plain scene (less the nodes pasted since, which it does not have).
    const double bareShare = kalviobench::timeMs([&] {
        bare.removeNodes(share);
        QCoreApplication::processEvents();
    });
    std::vector<double> bareEdits;
    auto dot = bare.dots.cbegin();
    for (int i = 0; i < 5; ++i, ++dot) {
        bareEdits.push_back(kalviobench::timeMs([&] {
            dot.value()->setBrush(QColor(0x33, 0x66, 0x99));
            dot.value()->setToolTip(QStringLiteral("modifié"));
            QCoreApplication::processEvents();
        }));
    }

    char what[96];
    std::snprintf(what, sizeof what, "delete %d selected nodes", int(picked.size()));
    editRow(what, deleteMs, bareDelete, 500);
    std::printf("  relations left %d of %d\n", relationsLeft, int(graph.edges.size()));
    // No bare figure: a paste places its node among the others, which plain items do not.
    pasteRow(count, pasteMs, pasted, places, pasteBudgetMs);
    editRow("one node's edit, Ctrl+E (median of 5)", kalviobench::median(edits), kalviobench::median(bareEdits), 20);
    editRow("one node's edit, double click (median of 5)", kalviobench::median(clickedEdits),
            kalviobench::median(bareEdits), 20);
    std::printf("whole rebuild after the edits               %9.1f ms\n", rebuildMs);
    std::snprintf(what, sizeof what, "delete %d nodes (a tenth), %d relations", int(share.size()), shareEdges);
    editRow(what, shareMs, bareShare, 1000);
    std::printf("  against the whole rebuild above: x%.2f\n", shareMs / rebuildMs);
    printOpenings(openings, smallOpenings, n, smallN);
}

KALVIO_BENCH_CASE(edit, "[nodes] [paste budget ms] (default: 100000 60000)", benchEdit)

// 1,000 pastes one at a time on graphs of each size, each pasted where the view looks (the
// middle of the graph, 100,000 nodes spread evenly: no room anywhere, so each takes the next
// free spot further out): what a paste costs should not grow with the graph.
static void benchPaste(const QStringList &args)
{
    QList<int> sizes;
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 300000};
    std::printf("load average %s\n", qPrintable(loadAverage()));
    std::printf("%-10s %12s %12s %12s\n", "nodes", "1,000 ms", "per paste", "places");
    for (int n : sizes) {
        MainWindow window;
        TabContext *tab = window.currentTab();
        tab->graph = syntheticGraph(n);
        window.connectSceneItems(tab);
        window.resize(1200, 800);
        QCoreApplication::processEvents();
        int done = 0;
        int places = 0;
        const double ms = timePastes(window, tab, 1000, 60000, &done, &places);
        std::printf("%-10d %12.1f %12.3f %12d%s\n", n, ms, ms / 1000, places, done < 1000 ? " (projected)" : "");
        std::fflush(stdout);
    }
}

KALVIO_BENCH_CASE(paste, "[nodes...] (default: 10000 100000 300000)", benchPaste)
