#include "benchgraph.h"
#include "benchregistry.h"

#include "api/apiserver.h"
#include "model/sqlprojectstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// GET "/api/node" on the synthetic project, served over loopback by an ApiServer in this
// process to clients of this process, against a bare loadGraph of the same project. Every
// request loads the whole project, so its time is mostly that load; the event loop stays
// blocked for as long as one request runs.
namespace {

// One keep-alive connection that sends its next request when the previous reply is whole.
class Client
{
public:
    Client(quint16 port, QList<QByteArray> requests, std::vector<double> *latencies, int *open)
        : requests_(std::move(requests)), latencies_(latencies), open_(open)
    {
        QObject::connect(&socket_, &QIODevice::readyRead, [this] { onReadyRead(); });
        QObject::connect(&socket_, &QAbstractSocket::connected, [this] { sendNext(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void sendNext()
    {
        if (requests_.isEmpty()) {
            --*open_;
            return;
        }
        clock_.start();
        socket_.write(requests_.takeFirst());
    }

    void onReadyRead()
    {
        buffer_ += socket_.readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer_.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        if (buffer_.size() < end + 4 + length)
            return;
        if (!buffer_.startsWith("HTTP/1.1 200"))
            std::printf("unexpected reply: %s\n", buffer_.left(40).constData());
        latencies_->push_back(clock_.nsecsElapsed() / 1e6);
        buffer_.remove(0, end + 4 + length);
        sendNext();
    }

    QTcpSocket socket_;
    QList<QByteArray> requests_;
    std::vector<double> *latencies_;
    int *open_;
    QElapsedTimer clock_;
    QByteArray buffer_;
};

struct Round
{
    double seconds = 0;
    std::vector<double> latencies;
    double longestBlockMs = 0;
};

// `clients` connections, `perClient` requests each, all at once.
Round runRound(quint16 port, const QByteArray &key, const QStringList &ids, int clients, int perClient)
{
    Round round;
    int open = clients;
    std::vector<std::unique_ptr<Client>> running;
    int next = 0;
    // The event loop's stalls: the longest time between two ticks of a 1 ms timer.
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        round.longestBlockMs = std::max(round.longestBlockMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
    });
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    ticker.start();
    for (int c = 0; c < clients; ++c) {
        QList<QByteArray> requests;
        for (int r = 0; r < perClient; ++r) {
            requests << "GET /api/node?db=bench&id=" + ids.at(next++ % ids.size()).toLatin1()
                            + " HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " + key + "\r\n\r\n";
        }
        running.push_back(std::make_unique<Client>(port, requests, &round.latencies, &open));
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (open == 0)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    round.seconds = wall.nsecsElapsed() / 1e9;
    return round;
}

void runApiBench(const QStringList &args)
{
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int single = args.value(1).toInt() > 0 ? args.value(1).toInt() : 5;
    const int perClient = args.value(2).toInt() > 0 ? args.value(2).toInt() : 2;

    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("bench"));
    QDir().mkpath(folder);
    const QString dbPath = folder + QStringLiteral("/bench.kalvio.db");
    QStringList ids;
    {
        const Graph graph = syntheticGraph(nodeCount);
        ids = graph.nodes.keys();
        SqlProjectStore store(dbPath);
        QString error;
        if (!store.open(&error) || !store.saveGraph(graph, folder, &error) || !store.ensureApiKeys(&error)) {
            std::printf("project not saved: %s\n", qPrintable(error));
            return;
        }
        std::printf("project: %d nodes, %d relations, 3 attributes each\n", int(graph.nodes.size()),
                    int(graph.edges.size()));
    }
    std::vector<double> loads;
    QByteArray key;
    {
        SqlProjectStore store(dbPath);
        store.open();
        key = store.apiKeyForRole(ApiKeyRole::Read).toLatin1();
        for (int i = 0; i < 3; ++i) {
            Graph loaded;
            loads.push_back(kalviobench::timeMs([&] { store.loadGraph(loaded, folder); }));
        }
    }
    const double bareLoad = kalviobench::median(loads);
    std::printf("bare loadGraph: %.1f ms (median of 3)\n", bareLoad);

    ApiServer server;
    server.openDb(dbPath);
    server.setDbResolver([&](const QString &name) { return name == QLatin1String("bench") ? dbPath : QString(); });
    if (!server.start(QHostAddress::LocalHost, 0)) {
        std::printf("server not started\n");
        return;
    }
    std::printf("%-8s %9s %8s %12s %12s %10s %14s\n", "clients", "requests", "req/s", "mean ms/req",
                "mean latency", "ratio", "longest block");
    for (const auto &[clients, each] : {std::pair{1, single}, std::pair{8, perClient}}) {
        const Round r = runRound(server.port(), key, ids, clients, each);
        const double n = double(r.latencies.size());
        double latency = 0;
        for (double l : r.latencies)
            latency += l;
        latency /= std::max(1.0, n);
        const double perRequest = r.seconds * 1000 / std::max(1.0, n);
        std::printf("%-8d %9d %8.2f %12.1f %12.1f %10.2f %11.1f ms\n", clients, int(n), n / r.seconds, perRequest,
                    latency, perRequest / bareLoad, r.longestBlockMs);
        std::fflush(stdout);
    }
}

} // namespace

KALVIO_BENCH_CASE(api, "[nodes=100000] [requests with 1 client=5] [requests per client with 8 clients=2]",
                  runApiBench)
