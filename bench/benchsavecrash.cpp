#include "benchgraph.h"
#include "benchregistry.h"

#include "model/filedigest.h"
#include "model/projectpaths.h"
#include "model/sqlprojectstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

// A drill rather than a speed goal: a child process saves a large project with medias whose
// content changes at every round and is killed (SIGKILL) at a random moment of its save; the
// project must then open on one whole state, the previous or the new one, every media file
// with the bytes its row's digest names.
namespace {

const int kMedias = 100;

// The sources of round `round`: new bytes under the same names at every round.
void writeSources(const QString &dir, int round)
{
    const QString sources = QStringLiteral("%1/sources%2").arg(dir).arg(round);
    QDir().mkpath(sources);
    for (int i = 0; i < kMedias; ++i) {
        QFile out(QStringLiteral("%1/m%2.bin").arg(sources).arg(i));
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray(64 * 1024, char('a' + (round + i) % 26)) + QByteArray::number(round));
    }
}

// The child: loads the project, labels every node with the round, points the medias at the
// round's sources and saves.
void runSaveChild(const QStringList &args)
{
    const QString dbPath = args.value(0);
    const int round = args.value(1).toInt();
    const QString projectDir = QFileInfo(dbPath).absolutePath();
    SqlProjectStore store(dbPath);
    QString error;
    Graph graph;
    if (!store.openExisting(&error) || !store.loadGraph(graph, projectDir, &error)) {
        std::printf("child: %s\n", qPrintable(error));
        return;
    }
    const QString sources = QStringLiteral("%1/sources%2").arg(args.value(2)).arg(round);
    QStringList ids = graph.nodes.keys();
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < ids.size(); ++i) {
        Node &n = graph.nodes[ids.at(i)];
        n.label = QStringLiteral("round %1").arg(round);
        if (i < kMedias) {
            Media m;
            m.name = QStringLiteral("media");
            m.file = QStringLiteral("%1/m%2.bin").arg(sources).arg(i);
            n.medias = {m};
        }
    }
    std::printf("saving\n");
    std::fflush(stdout);
    if (!store.saveGraph(graph, projectDir, &error))
        std::printf("child: %s\n", qPrintable(error));
}

// The state the project opens on: the round its labels name (-1 when they are mixed), and the
// media rows whose file does not match its digest.
struct Opened
{
    int round = -1;
    qsizetype nodes = 0;
    int brokenMedias = 0;
    QString error;
};

Opened openProject(const QString &dbPath)
{
    Opened opened;
    SqlProjectStore store(dbPath);
    Graph graph;
    const QString projectDir = QFileInfo(dbPath).absolutePath();
    if (!store.openExisting(&opened.error) || !store.loadGraph(graph, projectDir, &opened.error))
        return opened;
    opened.nodes = graph.nodes.size();
    QSet<QString> labels;
    for (const Node &n : std::as_const(graph.nodes)) {
        labels.insert(n.label);
        for (const Media &m : n.medias) {
            if (fileSha256(m.file) != m.sha256)
                ++opened.brokenMedias;
        }
    }
    if (labels.size() == 1)
        opened.round = labels.values().first().section(QLatin1Char(' '), 1).toInt();
    return opened;
}

// Files below "nodes" and "maps" that no row of the project names: what killed saves left.
int unnamedFiles(const QString &dbPath)
{
    SqlProjectStore store(dbPath);
    if (!store.openExisting())
        return -1;
    const QString projectDir = QFileInfo(dbPath).absolutePath();
    QSet<QString> named;
    QSqlQuery query(store.database());
    for (const char *sql : {"SELECT media_path FROM nodes", "SELECT file FROM node_medias", "SELECT file FROM maps"}) {
        if (!query.exec(QString::fromLatin1(sql)))
            continue;
        while (query.next())
            named.insert(QDir::cleanPath(resolveProjectPath(query.value(0).toString(), projectDir)));
    }
    int unnamed = 0;
    for (const char *folder : {"/nodes", "/maps"}) {
        QDirIterator it(projectDir + QLatin1String(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            unnamed += named.contains(QDir::cleanPath(it.next())) ? 0 : 1;
    }
    return unnamed;
}

void runSaveCrash(const QStringList &args)
{
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int rounds = args.value(1).toInt() > 0 ? args.value(1).toInt() : 10;
    QTemporaryDir tmp;
    const QString projectDir = tmp.filePath(QStringLiteral("crash"));
    QDir().mkpath(projectDir);
    const QString dbPath = projectDir + QStringLiteral("/crash.kalvio.db");
    {
        Graph graph = syntheticGraph(nodeCount);
        for (Node &n : graph.nodes)
            n.label = QStringLiteral("round 0");
        SqlProjectStore store(dbPath);
        QString error;
        if (!store.open(&error) || !store.saveGraph(graph, projectDir, &error)) {
            std::printf("project not saved: %s\n", qPrintable(error));
            return;
        }
    }
    auto child = [&](int round) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments({QStringLiteral("savechild"), dbPath, QString::number(round), tmp.path()});
        process->start();
        process->waitForStarted();
        return process;
    };
    // Round 1 runs whole, to learn how long a save lasts.
    writeSources(tmp.path(), 1);
    QElapsedTimer clock;
    auto first = child(1);
    first->waitForReadyRead(60000);
    clock.start();
    first->waitForFinished(600000);
    const qint64 saveMs = std::max<qint64>(clock.elapsed(), 50);
    Opened opened = openProject(dbPath);
    std::printf("whole save of %d nodes and %d medias: %lld ms; opens on round %d, %d broken medias\n", nodeCount, kMedias,
                saveMs, opened.round, opened.brokenMedias);

    int committed = 1;
    int whole = 0;
    for (int round = 2; round < rounds + 2; ++round) {
        writeSources(tmp.path(), round);
        auto process = child(round);
        process->waitForReadyRead(60000); // "saving": the load is over
        const qint64 delay = QRandomGenerator::global()->bounded(saveMs);
        QThread::msleep(quint64(delay));
        const bool finished = process->state() == QProcess::NotRunning;
        process->kill();
        process->waitForFinished();
        opened = openProject(dbPath);
        const bool ok = opened.error.isEmpty() && opened.nodes == nodeCount && opened.brokenMedias == 0
                        && (opened.round == committed || opened.round == round);
        if (opened.round == round)
            committed = round;
        whole += ok ? 1 : 0;
        std::printf("round %2d: killed after %5lld ms%s; opens on round %d (%s), %lld nodes, %d broken medias%s%s\n", round,
                    delay, finished ? " (already done)" : "", opened.round,
                    opened.round == round ? "new" : "previous", qlonglong(opened.nodes), opened.brokenMedias,
                    ok ? "" : "  <-- NOT WHOLE", opened.error.isEmpty() ? "" : qPrintable(QStringLiteral(" ") + opened.error));
        std::fflush(stdout);
    }
    std::printf("%d of %d kills left a whole project\n", whole, rounds);

    // Then a save that goes through: what the killed ones left stays (a save deletes no file).
    const int before = unnamedFiles(dbPath);
    const bool journalBefore = QFileInfo::exists(dbPath + QStringLiteral("-journal"));
    const int last = rounds + 2;
    writeSources(tmp.path(), last);
    auto final = child(last);
    final->waitForFinished(600000);
    opened = openProject(dbPath);
    std::printf("save through (round %d): opens on round %d, %d broken medias; files no row names: %d before, %d after; "
                "journal left: %s before, %s after\n",
                last, opened.round, opened.brokenMedias, before, unnamedFiles(dbPath), journalBefore ? "yes" : "no",
                QFileInfo::exists(dbPath + QStringLiteral("-journal")) ? "yes" : "no");
}

} // namespace

KALVIO_BENCH_CASE(savecrash, "[nodes=100000] [kills=10]", runSaveCrash)
KALVIO_BENCH_CASE(savechild, "<db> <round> <folder> (the child of savecrash)", runSaveChild)
