#include "benchgraph.h"
#include "benchregistry.h"
#include "common/projectstorefixture.h"

#include "api/apiconfigdialog.h"
#include "app/mainwindow.h"
#include "app/tabcontext.h"
#include "canvas/graphview.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

// How long the REST API's clients wait while the window saves a project as another file: the
// window on two projects with the API on, clients reading and writing both without pause on
// threads of their own, then "Enregistrer sous" of the first. `box`: the first has a media
// without its file, and the box that says so is left open a while; `large`: the first is large,
// with medias. The clients of the first follow it to its new name once told it is gone (404).
// Per project: the requests, the longest wait and the 99th percentile, from a second before the
// command until a second after it.
namespace {

struct Timing
{
    QString project;
    double ms = 0;
    int status = 0;
};

// One keep-alive connection sending its requests one after the other until `stop`; a request
// still unanswered at `abandon` counts with the time it waited so far (status 0).
void runClient(quint16 port, QByteArray key, QString group, QStringList ids, bool writes, int number,
               std::atomic_bool *stop, std::atomic_bool *abandon, std::mutex *guard, std::vector<Timing> *timings)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return;
    QElapsedTimer clock;
    // A client of the project saved as another file follows it once told that it is gone.
    QString project = group;
    for (int i = 0; !*stop; ++i) {
        const QString id = ids.at((i + number) % ids.size());
        QByteArray request;
        if (writes) {
            const QByteArray body = QStringLiteral(R"({"label":"c%1-%2"})").arg(number).arg(i).toUtf8();
            request = "PUT /api/node?db=" + project.toUtf8() + "&id=" + id.toUtf8() + " HTTP/1.1\r\nHost: b\r\n"
                      "Authorization: Bearer " + key + "\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        } else {
            request = "GET /api/node?db=" + project.toUtf8() + "&id=" + id.toUtf8() + " HTTP/1.1\r\nHost: b\r\n"
                      "Authorization: Bearer " + key + "\r\n\r\n";
        }
        clock.start();
        socket.write(request);
        QByteArray got;
        qsizetype end = -1;
        qsizetype length = 0;
        const auto keep = [&](int status) {
            Timing t;
            t.project = group + (writes ? QStringLiteral(" writes") : QStringLiteral(" reads"));
            t.ms = clock.nsecsElapsed() / 1e6;
            t.status = status;
            const std::lock_guard<std::mutex> lock(*guard);
            timings->push_back(t);
        };
        while (true) {
            if (end < 0 && (end = got.indexOf("\r\n\r\n")) >= 0) {
                const QByteArray head = got.left(end).toLower();
                const qsizetype at = head.indexOf("content-length:");
                length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            }
            if (end >= 0 && got.size() >= end + 4 + length)
                break;
            while (!socket.waitForReadyRead(100)) {
                got += socket.readAll();
                // A refusal closes the connection once sent (a write naming no project: the
                // project saved as another file): a client connects again.
                if (socket.state() != QAbstractSocket::ConnectedState && end < 0 && got.indexOf("\r\n\r\n") >= 0)
                    break;
                if (*abandon || socket.state() != QAbstractSocket::ConnectedState) {
                    keep(0);
                    return;
                }
            }
            got += socket.readAll();
        }
        const int status = got.mid(9, 3).toInt();
        keep(status);
        if (socket.state() != QAbstractSocket::ConnectedState || got.left(end).toLower().contains("connection: close")) {
            socket.abort();
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(5000))
                return;
        }
        if (status == 404 && project == QLatin1String("alpha"))
            project = QStringLiteral("alpha2");
    }
}

void runSaveWait(const QStringList &args)
{
    const QString mode = args.value(0, QStringLiteral("box"));
    const bool box = mode == QLatin1String("box");
    const int nodes = args.value(1, box ? QStringLiteral("1000") : QStringLiteral("100000")).toInt();
    const int holdMs = args.value(2, QStringLiteral("20000")).toInt();
    const int medias = args.value(3, box ? QStringLiteral("1") : QStringLiteral("20000")).toInt();
    const int perProject = args.value(4, QStringLiteral("8")).toInt();

    QTemporaryDir tmp;
    Graph alphaGraph = syntheticGraph(nodes);
    QStringList alphaIds = alphaGraph.nodes.keys();
    std::sort(alphaIds.begin(), alphaIds.end());
    // Medias with a file of their own in the project folder; in `box` mode one without.
    const QString mediaDir = QDir(tmp.path()).filePath(QStringLiteral("alpha/incoming"));
    QDir().mkpath(mediaDir);
    for (int i = 0; i < medias && i < alphaIds.size(); ++i) {
        Media m;
        m.name = QStringLiteral("m%1").arg(i);
        m.file = QDir(mediaDir).filePath(QStringLiteral("m%1.txt").arg(i));
        if (!box) {
            QFile f(m.file);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray::number(i));
        }
        alphaGraph.nodes[alphaIds.at(i)].medias.append(m);
    }
    const QString alpha = saveTestProject(tmp.path(), QStringLiteral("alpha"), alphaGraph);
    const Graph betaGraph = syntheticGraph(200);
    QStringList betaIds = betaGraph.nodes.keys();
    const QString beta = saveTestProject(tmp.path(), QStringLiteral("beta"), betaGraph);
    alphaIds = alphaIds.mid(0, 50);
    betaIds = betaIds.mid(0, 50);

    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QByteArray adminKey;
    double boxShownAt = -1;
    QElapsedTimer clock;
    DialogSeam::setExecHook([&](QDialog *d) {
        if (auto *config = qobject_cast<ApiConfigDialog *>(d)) {
            adminKey = config->findChild<QLineEdit *>(QStringLiteral("adminKeyEdit"))->text().toLatin1();
            config->findChild<QSpinBox *>(QStringLiteral("portBox"))->setValue(port);
            return int(QDialog::Accepted);
        }
        if (auto *message = qobject_cast<QMessageBox *>(d)) {
            if (message->text().startsWith(QStringLiteral("Projet enregistré."))) {
                boxShownAt = clock.elapsed();
                kalviobench::processEventsFor(holdMs);
            } else if (!message->text().startsWith(QStringLiteral("Vous allez"))) {
                std::printf("box: %s\n", qPrintable(message->text().left(200)));
            }
            return int(QMessageBox::Ok);
        }
        return int(QDialog::Rejected);
    });
    const QString moved = QDir(tmp.path()).filePath(QStringLiteral("alpha2.kalvio.db"));
    DialogSeam::setSaveFileHook([&](QWidget *, const QString &, const QString &, const QString &) { return moved; });

    MainWindow window;
    window.resize(1200, 800);
    window.show();
    window.openInvestigationIntoTab(window.currentTab(), alpha);
    TabContext *tab = window.currentTab();
    window.addNewTab();
    window.openInvestigationIntoTab(window.currentTab(), beta);
    window.tabWidget()->setCurrentWidget(tab->view);
    window.startApiServer();
    if (adminKey.isEmpty()) {
        std::printf("the API did not start\n");
        return;
    }
    std::printf("== \"Enregistrer sous\" of alpha (%d nodes, %d medias%s), %d clients on alpha and %d on beta "
                "(half reading, half writing)%s\n",
                nodes, medias, box ? ", one without its file" : "", perProject, perProject,
                box ? qPrintable(QStringLiteral(", the box left open %1 ms").arg(holdMs)) : "");
    std::fflush(stdout);

    std::atomic_bool stop{false};
    std::atomic_bool abandon{false};
    std::mutex guard;
    std::vector<Timing> timings;
    std::vector<std::thread> clients;
    for (int i = 0; i < perProject; ++i) {
        clients.emplace_back(runClient, port, adminKey, QStringLiteral("alpha"), alphaIds, i % 2 == 1, i, &stop, &abandon,
                             &guard, &timings);
        clients.emplace_back(runClient, port, adminKey, QStringLiteral("beta"), betaIds, i % 2 == 1, i, &stop, &abandon,
                             &guard, &timings);
    }
    clock.start();
    kalviobench::processEventsFor(1000);
    const double commandAt = clock.elapsed();
    window.saveProjectAs();
    const double commandEnd = clock.elapsed();
    kalviobench::processEventsFor(1000);
    stop = true;
    kalviobench::processEventsFor(500);
    // A request still unanswered now counts with what it waited.
    abandon = true;
    for (std::thread &t : clients)
        t.join();
    DialogSeam::resetHooks();

    std::vector<Timing> seen;
    {
        const std::lock_guard<std::mutex> lock(guard);
        seen = timings;
    }
    std::printf("command %.0f ms%s; moved: %s\n", commandEnd - commandAt,
                boxShownAt >= 0 ? qPrintable(QStringLiteral(" (box shown at +%1 ms)").arg(boxShownAt - commandAt)) : "",
                tab->dbPath.endsWith(QLatin1String("alpha2/alpha2.kalvio.db")) ? "yes" : "no");
    for (const QString &project : {QStringLiteral("alpha"), QStringLiteral("alpha reads"), QStringLiteral("alpha writes"),
                                   QStringLiteral("beta"), QStringLiteral("beta reads"), QStringLiteral("beta writes")}) {
        std::vector<double> ms;
        QMap<int, int> statuses;
        for (const Timing &t : seen) {
            if (t.project != project && !t.project.startsWith(project + QLatin1Char(' ')))
                continue;
            ms.push_back(t.ms);
            ++statuses[t.status];
        }
        if (ms.empty()) {
            std::printf("%-12s no answer\n", qPrintable(project));
            continue;
        }
        std::sort(ms.begin(), ms.end());
        QStringList counts;
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
            counts << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        const double p99 = ms.at(std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99)));
        std::printf("%-12s %6d requests  longest %9.1f ms  p99 %9.1f ms  p50 %7.1f ms  (%s)\n", qPrintable(project),
                    int(ms.size()), ms.back(), p99, ms.at(ms.size() / 2), qPrintable(counts.join(QStringLiteral(", "))));
    }
    std::fflush(stdout);
}

} // namespace

KALVIO_BENCH_CASE(savewait, "savewait [box|large] [nodes] [box ms] [medias] [clients per project]", runSaveWait)
