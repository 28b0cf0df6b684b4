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
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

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
        if (!buffer_.startsWith("HTTP/1.1 2"))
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

// The synthetic project saved in `folder` as "bench", served by `server` with its read key.
struct BenchProject
{
    QString folder;
    QString dbPath;
    QStringList ids;
    QByteArray readKey;
    QByteArray writeKey;
    ApiServer server;

    bool make(const QString &dir, int nodeCount)
    {
        folder = dir + QStringLiteral("/bench");
        QDir().mkpath(folder);
        dbPath = folder + QStringLiteral("/bench.kalvio.db");
        {
            const Graph graph = syntheticGraph(nodeCount);
            ids = graph.nodes.keys();
            SqlProjectStore store(dbPath);
            QString error;
            if (!store.open(&error) || !store.saveGraph(graph, folder, &error) || !store.ensureApiKeys(&error)) {
                std::printf("project not saved: %s\n", qPrintable(error));
                return false;
            }
            readKey = store.apiKeyForRole(ApiKeyRole::Read).toLatin1();
            writeKey = store.apiKeyForRole(ApiKeyRole::Write).toLatin1();
            std::printf("project: %d nodes, %d relations, 3 attributes each\n", int(graph.nodes.size()),
                        int(graph.edges.size()));
        }
        server.openDb(dbPath);
        server.setDbResolver([this](const QString &name) { return name == QLatin1String("bench") ? dbPath : QString(); });
        if (!server.start(QHostAddress::LocalHost, 0)) {
            std::printf("server not started\n");
            return false;
        }
        return true;
    }
};

void runApiBench(const QStringList &args)
{
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int single = args.value(1).toInt() > 0 ? args.value(1).toInt() : 5;
    const int perClient = args.value(2).toInt() > 0 ? args.value(2).toInt() : 2;

    QTemporaryDir tmp;
    BenchProject project;
    if (!project.make(tmp.path(), nodeCount))
        return;
    std::vector<double> loads;
    {
        SqlProjectStore store(project.dbPath);
        store.open();
        for (int i = 0; i < 3; ++i) {
            Graph loaded;
            loads.push_back(kalviobench::timeMs([&] { store.loadGraph(loaded, project.folder); }));
        }
    }
    const double bareLoad = kalviobench::median(loads);
    std::printf("bare loadGraph: %.1f ms (median of 3)\n", bareLoad);
    ApiServer &server = project.server;
    const QByteArray &key = project.readKey;
    const QStringList &ids = project.ids;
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

// Milliseconds from sending `request` to the whole reply.
double timeRequest(quint16 port, const QByteArray &request)
{
    std::vector<double> latencies;
    int open = 1;
    Client client(port, {request}, &latencies, &open);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (open == 0)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return latencies.empty() ? -1 : latencies.front();
}

QByteArray getRequest(const QString &target, const QByteArray &key)
{
    return "GET " + QUrl::toPercentEncoding(target, "/?=&,") + " HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " + key
           + "\r\n\r\n";
}

// The bare in-process query of a list: one query of the columns the reply needs, the same
// filter, the same sort and page.
class BareLists
{
public:
    explicit BareLists(const QString &path) : name_(QStringLiteral("bench-lists"))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.open();
    }
    ~BareLists()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }

    struct Row
    {
        QString id, label, type;
    };
    using Filter = std::function<bool(const QSqlQuery &q)>;

    // Matching rows of `sql` (id, label, type first), once per id, sorted by id, one page.
    QList<Row> page(const char *sql, const Filter &keep, int offset, int limit)
    {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.exec(QString::fromLatin1(sql));
        QHash<QString, Row> rows;
        while (q.next()) {
            if (keep(q))
                rows.insert(q.value(0).toString(), Row{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
        }
        QStringList ids = rows.keys();
        std::sort(ids.begin(), ids.end(), [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
        QList<Row> out;
        for (qsizetype i = offset; i < std::min<qsizetype>(ids.size(), offset + limit); ++i)
            out.append(rows.value(ids.at(i)));
        return out;
    }

    QStringList types()
    {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT type FROM nodes"));
        QSet<QString> names;
        while (q.next()) {
            const QString t = q.value(0).toString().trimmed();
            if (!t.isEmpty())
                names.insert(t);
        }
        QStringList list = names.values();
        std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
        return list.mid(0, 100);
    }

private:
    QString name_;
    QSqlDatabase db_;
};

void runApiListsBench(const QStringList &args)
{
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    QTemporaryDir tmp;
    BenchProject project;
    if (!project.make(tmp.path(), nodeCount))
        return;
    const quint16 port = project.server.port();
    const QByteArray &key = project.readKey;
    BareLists bare(project.dbPath);
    auto all = [](const QSqlQuery &) { return true; };
    const int middle = nodeCount / 2;

    struct Case
    {
        const char *what;
        QString target;
        std::function<void()> baseline;
    };
    const std::vector<Case> cases = {
        {"nodes, offset half-way", QStringLiteral("/api/nodes?db=bench&offset=%1").arg(middle),
         [&] { bare.page("SELECT id,label,type FROM nodes", all, middle, 100); }},
        {"nodes by type", QStringLiteral("/api/nodes/by-type?db=bench&type=ip"),
         [&] {
             bare.page("SELECT id,label,type FROM nodes",
                       [](const QSqlQuery &q) { return q.value(2).toString().compare(QLatin1String("ip"), Qt::CaseInsensitive) == 0; },
                       0, 100);
         }},
        {"nodes by attribute and value", QStringLiteral("/api/nodes/by-attr?db=bench&attr=score&value=42"),
         [&] {
             bare.page("SELECT n.id,n.label,n.type,a.k,a.v FROM nodes n JOIN node_attrs a ON a.node_id=n.id",
                       [](const QSqlQuery &q) { return q.value(3).toString() == QLatin1String("score") && q.value(4).toString() == QLatin1String("42"); },
                       0, 100);
         }},
        {"nodes by label", QStringLiteral("/api/nodes/by-label?db=bench&label=NŒUD 4242"),
         [&] {
             bare.page("SELECT id,label,'' FROM nodes",
                       [](const QSqlQuery &q) { return q.value(1).toString().compare(QStringLiteral("NŒUD 4242"), Qt::CaseInsensitive) == 0; },
                       0, 100);
         }},
        {"node types", QStringLiteral("/api/nodes/types?db=bench"), [&] { bare.types(); }},
    };
    std::printf("%-30s %10s %10s %7s %12s\n", "", "route ms", "bare ms", "ratio", "median of 5");
    for (const Case &c : cases) {
        std::vector<double> routes;
        std::vector<double> bases;
        for (int run = 0; run < 5; ++run) {
            routes.push_back(timeRequest(port, getRequest(c.target, key)));
            bases.push_back(kalviobench::timeMs(c.baseline));
        }
        const double route = kalviobench::median(routes);
        const double base = kalviobench::median(bases);
        std::printf("%-30s %10.1f %10.1f %7.2f %12.2f\n", c.what, routes.front(), bases.front(), routes.front() / bases.front(),
                    route / base);
        std::fflush(stdout);
    }
    const QByteArray body = R"({"label":"new"})";
    const double create = timeRequest(port, "POST /api/node?db=bench HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer "
                                                 + project.writeKey + "\r\nContent-Length: "
                                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    std::printf("%-30s %10.1f\n", "POST /api/node", create);
}

} // namespace

KALVIO_BENCH_CASE(apilists, "[nodes=100000]", runApiListsBench)
KALVIO_BENCH_CASE(api, "[nodes=100000] [requests with 1 client=5] [requests per client with 8 clients=2]",
                  runApiBench)
