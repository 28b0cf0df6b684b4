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
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// The project commands of the window on a large project, each from the command until the
// picture has settled (the view's frame drawn sharp, nothing left to draw), each against what
// SQLite alone does with the same file: "Ouvrir…" against the sqlite3 program reading every row
// of every table; "Enregistrer sous" (a new project) against the sqlite3 program copying the
// rows into the same schema with the save's pragmas; "Enregistrer" of the unchanged tab. Beside
// each, the longest time the window did not answer (no event went through).
namespace {

// Events are processed until the tab's picture is sharp (at most two minutes).
void waitUntilSettled(GraphView *view)
{
    QElapsedTimer limit;
    limit.start();
    while (!view->frameIsSharp() && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The longest gap between two turns of the event loop while `work` runs: a timer due every 5 ms
// tells when events went through.
struct Timed
{
    double ms = 0;
    double stalledMs = 0;
};

Timed timeAnswering(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    work();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    return {end / 1e6, longest / 1e6};
}

struct Best
{
    double value = 1e300;
    double stalled = 1e300;
    void keep(const Timed &t)
    {
        value = std::min(value, t.ms);
        stalled = std::min(stalled, t.stalledMs);
    }
    void keep(double ms) { value = std::min(value, ms); }
};

void runOpenSize(int nodeCount, int runs, const QString &keepIn)
{
    QTemporaryDir tmp;
    // A folder given: the project is made there and kept (to open it in the program).
    const QString projectDir = QDir(keepIn.isEmpty() ? tmp.path() : keepIn).filePath(QStringLiteral("Bench"));
    const QString dbPath = projectDir + QStringLiteral("/Bench.kalvio.db");
    QDir().mkpath(projectDir);
    {
        const Graph graph = syntheticGraph(nodeCount);
        std::printf("== project of %d nodes, %d relations, 3 attributes each; best of %d runs\n",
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
    QString saveAsPath;
    DialogSeam::setSaveFileHook(
        [&saveAsPath](QWidget *, const QString &, const QString &, const QString &) { return saveAsPath; });
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();

    Best read, open, command, save, saveAs, copy;
    for (int run = 0; run < runs; ++run) {
        const double programRead = sqliteProgramReadMs(dbPath);
        if (programRead < 0) {
            std::printf("the sqlite3 program is missing\n");
            return;
        }
        read.keep(programRead);
        window.addNewTab();
        TabContext *tab = window.currentTab();
        double commandMs = 0;
        open.keep(timeAnswering([&] {
            commandMs = kalviobench::timeMs([&] { window.openProject(); });
            waitUntilSettled(tab->view);
        }));
        command.keep(commandMs);
        if (tab->graph.nodes.size() != nodeCount) {
            std::printf("open failed: %d nodes\n", int(tab->graph.nodes.size()));
            return;
        }
        save.keep(timeAnswering([&] {
            window.saveProject();
            waitUntilSettled(tab->view);
        }));
        // A new project: the folder is made by the command.
        const QString name = QStringLiteral("SaveAs%1").arg(run);
        saveAsPath = QDir(tmp.path()).filePath(name + QStringLiteral("/") + name + QStringLiteral(".kalvio.db"));
        saveAs.keep(timeAnswering([&] {
            window.saveProjectAs();
            waitUntilSettled(tab->view);
        }));
        if (tab->dbPath != saveAsPath) {
            std::printf("\"Enregistrer sous\" failed\n");
            return;
        }
        // -1 when the copy failed: no baseline rather than a negative one.
        const double copyMs = sqliteBareCopyMs(saveAsPath, tmp.filePath(QStringLiteral("copy.db")));
        if (copyMs >= 0)
            copy.keep(copyMs);
        QFile::remove(tmp.filePath(QStringLiteral("copy.db")));
        window.removeTabAt(window.tabWidget()->indexOf(tab->view));
        QCoreApplication::processEvents();
        QDir(QFileInfo(saveAsPath).absolutePath()).removeRecursively();
    }
    DialogSeam::resetHooks();
    std::printf("%-44s %9s %9s %7s %12s\n", "", "ms", "bare ms", "ratio", "stalled ms");
    std::printf("%-44s %9.1f %9.1f %7.2f %12.1f  (goal <= 3 x the sqlite3 read)\n",
                "\"Ouvrir…\" until the picture settles", open.value, read.value, open.value / read.value,
                open.stalled);
    std::printf("%-44s %9.1f\n", "  of which the command until it returns", command.value);
    std::printf("%-44s %9.1f %9.1f %7.2f %12.1f  (goal <= 2 x the sqlite3 copy)\n",
                "\"Enregistrer sous\", new project, settled", saveAs.value, copy.value,
                saveAs.value / copy.value, saveAs.stalled);
    std::printf("%-44s %9.1f %9s %7s %12.1f\n", "\"Enregistrer\", unchanged, until settled", save.value, "-", "-",
                save.stalled);
    std::fflush(stdout);
}

void runOpenBench(const QStringList &args)
{
    QList<int> sizes;
    for (const QString &size : args.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (size.toInt() > 0)
            sizes.append(size.toInt());
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000, 300000};
    const int runs = args.value(1).toInt() > 0 ? args.value(1).toInt() : 2;
    const QString keepIn = args.value(2);
    if (sizes.size() == 1) {
        runOpenSize(sizes.first(), runs, keepIn);
        return;
    }
    // One process per size: the memory of one does not weigh on the next.
    for (int n : std::as_const(sizes)) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("open"), QString::number(n), QString::number(runs)});
        child.waitForFinished(-1);
    }
}

} // namespace

KALVIO_BENCH_CASE(open, "[nodes,... = 10000,100000,300000] [runs=2] [folder to keep the project in]", runOpenBench)
