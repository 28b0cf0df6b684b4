#include "benchgraph.h"
#include "benchregistry.h"

#include "app/mainwindow.h"
#include "app/tabcontext.h"
#include "canvas/graphview.h"
#include "model/sqlprojectstore.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

// "Ouvrir…" of a large project in the window, from the command until the picture has settled
// (the view's frame drawn sharp, nothing left to draw), against the sqlite3 program reading
// every row of every table of the same file; then "Enregistrer" of the opened tab, unchanged.
namespace {

// Events are processed until the tab's picture is sharp (at most two minutes).
void waitUntilSettled(GraphView *view)
{
    QElapsedTimer limit;
    limit.start();
    while (!view->frameIsSharp() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void runOpenBench(const QStringList &args)
{
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int runs = args.value(1).toInt() > 0 ? args.value(1).toInt() : 3;
    QTemporaryDir tmp;
    // A folder given: the project is made there and kept (to open it in the program).
    const QString projectDir = QDir(args.size() > 2 ? args.at(2) : tmp.path()).filePath(QStringLiteral("Bench"));
    const QString dbPath = projectDir + QStringLiteral("/Bench.kalvio.db");
    QDir().mkpath(projectDir);
    {
        const Graph graph = syntheticGraph(nodeCount);
        std::printf("project: %d nodes, %d relations, 3 attributes each; best of %d runs\n",
                    int(graph.nodes.size()), int(graph.edges.size()), runs);
        SqlProjectStore store(dbPath);
        QString error;
        if (!store.open(&error) || !store.saveGraph(graph, projectDir, &error)) {
            std::printf("could not save the project: %s\n", qPrintable(error));
            return;
        }
    }
    std::fflush(stdout);

    DialogSeam::setOpenFileHook([dbPath](QWidget *, const QString &, const QString &) { return dbPath; });
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();

    double bare = 1e300;
    double open = 1e300;
    double command = 1e300;
    double save = 1e300;
    for (int run = 0; run < runs; ++run) {
        const double read = sqliteProgramReadMs(dbPath);
        if (read < 0) {
            std::printf("the sqlite3 program is missing\n");
            return;
        }
        bare = std::min(bare, read);
        window.addNewTab();
        TabContext *tab = window.currentTab();
        double commandMs = 0;
        open = std::min(open, kalviobench::timeMs([&] {
            commandMs = kalviobench::timeMs([&] { window.openProject(); });
            waitUntilSettled(tab->view);
        }));
        command = std::min(command, commandMs);
        if (tab->graph.nodes.size() != nodeCount) {
            std::printf("open failed: %d nodes\n", int(tab->graph.nodes.size()));
            return;
        }
        save = std::min(save, kalviobench::timeMs([&] {
            window.saveProject();
            waitUntilSettled(tab->view);
        }));
        window.removeTabAt(window.tabWidget()->indexOf(tab->view));
        QCoreApplication::processEvents();
    }
    DialogSeam::resetHooks();
    std::printf("sqlite3 program, every row of every table %9.1f ms\n", bare);
    std::printf("\"Ouvrir…\" until the picture settles       %9.1f ms  %5.2f x the sqlite3 read (goal <= 3)\n", open,
                open / bare);
    std::printf("  of which the command until it returns     %9.1f ms\n", command);
    std::printf("\"Enregistrer\", unchanged, until settled    %9.1f ms\n", save);
    std::fflush(stdout);
}

} // namespace

KALVIO_BENCH_CASE(open, "[nodes=100000] [runs=3] [folder to keep the project in]", runOpenBench)
