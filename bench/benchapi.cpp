/*
 * Measures the REST routes against equivalent hand-written SQLite work and under concurrent load,
 * with two entry points registered at the end. BenchProject writes a synthetic project to a
 * temporary folder and starts an ApiServer on it. Client and runRound drive requests over loopback
 * sockets on the calling thread's event loop, and timeRequest wraps a single request in a
 * one-client round. runApiBench pairs each route with a BareOperation baseline, then replays the
 * five operations from many clients and reloads the project to compare its counts with those sent.
 * runApiListsBench does the same pairing for list routes against BareLists.
 */
#include "benchgraph.h"
#include "benchregistry.h"

#include "api/apiserver.h"
#include "model/graphcheck.h"
#include "model/projectsummaries.h"
#include "model/recordids.h"
#include "model/sqlprojectstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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

// The REST API on the synthetic project, served over loopback by an ApiServer in this process
// to clients of this process: each record operation against bare SQLite doing the same rows
// (a connection opened, the statements in one transaction, closed), then many clients at once
// with their throughput, latencies and the longest stall of this (the window's) event loop, and
// the project checked afterwards.
namespace {

// One keep-alive connection that sends its next request when the previous reply is whole.
// A connection the server closes ends the client, its requests left counted as failures.
class Client
{
public:
    // Only wires signals and starts an asynchronous connect: the first request goes out from the
    // connected handler, and nothing happens until the caller's event loop runs. The three
    // pointers are shared by every client of a round and must outlive it; the clients are created
    // and signalled on the one calling thread, so the shared counters are updated without locking.
    Client(quint16 port, QList<QByteArray> requests, std::vector<double> *latencies, int *open, int *failures)
        : requests_(std::move(requests)), latencies_(latencies), open_(open), failures_(failures)
    {
        QObject::connect(&socket_, &QIODevice::readyRead, [this] { onReadyRead(); });
        QObject::connect(&socket_, &QAbstractSocket::connected, [this] { sendNext(); });
        // On disconnect, what never got a reply counts as lost: the requests still queued plus the
        // one in flight. Example: 3 queued and one awaited gives 4 failures.
        QObject::connect(&socket_, &QAbstractSocket::disconnected, [this] { finish(int(requests_.size()) + (waiting_ ? 1 : 0)); });
        QObject::connect(&socket_, &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
            // A remote close is left to the disconnected handler; other errors end the client
            // here, and done_ keeps a later disconnect from counting the same requests again.
            if (error != QAbstractSocket::RemoteHostClosedError)
                finish(int(requests_.size()) + (waiting_ ? 1 : 0));
        });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void sendNext()
    {
        // With the queue empty the client is done without failures, which lowers the round's open
        // count.
        if (requests_.isEmpty()) {
            finish(0);
            return;
        }
        // The clock starts just before writing, so a latency covers the write, the server's work
        // and reading the whole reply.
        clock_.start();
        waiting_ = true;
        socket_.write(requests_.takeFirst());
    }

    // Runs at most once per client whatever path ends it; clearing the queue makes any later count
    // of remaining requests zero, and the decrement is what lets runRound stop.
    void finish(int lost)
    {
        if (done_)
            return;
        done_ = true;
        *failures_ += lost;
        requests_.clear();
        --*open_;
    }

    void onReadyRead()
    {
        buffer_ += socket_.readAll();
        // Only one request is outstanding at a time, so each pass takes at most one reply off the
        // buffer; an incomplete header or body returns and waits for more data.
        while (waiting_) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Header names are matched in lower case. The value starts 15 characters after the
            // name's start, the length of "content-length:", and runs to the end of that header
            // line; "content-length: 12" reads 12. Without the header the body is taken as empty.
            const QByteArray head = buffer_.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            // The reply is whole once the buffer holds the header, the four-byte blank line and
            // the body: a header ending at offset 100 with a 12-byte body needs 116 bytes.
            if (buffer_.size() < end + 4 + length)
                return;
            // Any 2xx status counts as success; other replies are failures but their latency is
            // still recorded, and only the first five are printed, cut to 40 bytes.
            if (!buffer_.startsWith("HTTP/1.1 2")) {
                ++*failures_;
                if (*failures_ <= 5)
                    std::printf("unexpected reply: %s\n", buffer_.left(40).constData());
            }
            latencies_->push_back(clock_.nsecsElapsed() / 1e6);
            // Dropping exactly the consumed reply keeps any further bytes for the next pass.
            buffer_.remove(0, end + 4 + length);
            waiting_ = false;
            sendNext();
        }
    }

    QTcpSocket socket_;
    QList<QByteArray> requests_;
    std::vector<double> *latencies_;
    // Clients still running in the round, decremented once by finish.
    int *open_;
    // Round-wide failure count, fed both by non-2xx replies and by requests lost to a closed
    // connection.
    int *failures_;
    QElapsedTimer clock_;
    QByteArray buffer_;
    // True between writing a request and consuming its whole reply; decides whether a disconnect
    // loses one more request.
    bool waiting_ = false;
    // Guards finish so one client never decrements the open count twice.
    bool done_ = false;
};

// Builds a complete HTTP/1.1 request as raw bytes. The target is percent-encoded except for / ? =
// & and comma, so the query structure survives while spaces and non-ASCII characters are escaped.
// Example: a GET of /api/node?db=bench&id=x gives the request line, Host, Authorization with the
// bearer key, a blank line and no body.
QByteArray httpRequest(const QByteArray &method, const QString &target, const QByteArray &key,
                       const QByteArray &body = QByteArray())
{
    QByteArray request = method + ' ' + QUrl::toPercentEncoding(target, "/?=&,") + " HTTP/1.1\r\nHost: bench\r\n"
                         "Authorization: Bearer " + key + "\r\n";
    // POST and PUT always carry a JSON content type and a length, 0 when the body is empty; other
    // methods get them only with a body.
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

QByteArray getRequest(const QString &target, const QByteArray &key)
{
    return httpRequest("GET", target, key);
}

// Results of one round: wall time in seconds, one latency in milliseconds per reply whether 2xx or
// not, the longest gap between ticks of the stall timer, and failed or lost requests.
struct Round
{
    double seconds = 0;
    std::vector<double> latencies;
    double longestBlockMs = 0;
    int failures = 0;
};

// Every client's requests sent at once, each client one after the other on its connection.
Round runRound(quint16 port, const QList<QList<QByteArray>> &perClient)
{
    Round round;
    // Each client decrements this once when it ends; the round finishes when it reaches zero.
    int open = int(perClient.size());
    // Owns the clients until the function returns, so their sockets live for the whole loop.
    std::vector<std::unique_ptr<Client>> running;
    // The event loop's stalls: the longest time between two ticks of a 1 ms timer.
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The gap since the previous tick; with a 1 ms interval, anything well above 1 ms is time
        // the loop spent blocked in other handlers.
        round.longestBlockMs = std::max(round.longestBlockMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
    });
    QElapsedTimer wall;
    wall.start();
    // Both clocks start before the clients are created, so wall time includes connecting.
    sinceTick.start();
    ticker.start();
    for (const QList<QByteArray> &requests : perClient)
        running.push_back(std::make_unique<Client>(port, requests, &round.latencies, &open, &round.failures));
    QEventLoop loop;
    QTimer poll;
    // Checked every 5 ms rather than from finish, so the clients need no reference to the loop;
    // the round can outlast its last reply by about one poll interval.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (open == 0)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    round.seconds = wall.nsecsElapsed() / 1e9;
    return round;
}

// Milliseconds from sending `request` to the whole reply; -1 when it failed.
double timeRequest(quint16 port, const QByteArray &request)
{
    // A one-client round holding one request; any failure, or no reply at all, gives -1.
    const Round r = runRound(port, {{request}});
    return r.latencies.empty() || r.failures ? -1 : r.latencies.front();
}

// The synthetic project saved in `folder` as "bench", with `medias` small files attached to
// as many nodes, served by `server`.
struct BenchProject
{
    QString folder;
    QString dbPath;
    // Node ids in the graph's key order; the first `medias` of them get a media, and the
    // operations cycle through them.
    QStringList ids;
    // Relation ids, each deleted at most once by the relation-delete operation.
    QStringList edgeIds;
    // Keys for the three roles, read back from the store after ensureApiKeys; the benchmark sends
    // reads with readKey, writes with writeKey and relation deletes with adminKey.
    QByteArray readKey;
    QByteArray writeKey;
    QByteArray adminKey;
    ApiServer server;

    bool make(const QString &dir, int nodeCount, int medias = 0)
    {
        folder = dir + QStringLiteral("/bench");
        // The incoming folder holds the media files only until the save.
        QDir().mkpath(folder + QStringLiteral("/incoming"));
        dbPath = folder + QStringLiteral("/bench.kalvio.db");
        {
            Graph graph = syntheticGraph(nodeCount);
            ids = graph.nodes.keys();
            edgeIds = graph.edges.keys();
            // Media i is a 4096-byte file of one letter cycling a to z, so media 27 is all 'b'.
            // Attaching stops at `medias` or at the node count, whichever is smaller.
            for (int i = 0; i < medias && i < ids.size(); ++i) {
                const QString file = folder + QStringLiteral("/incoming/m%1.txt").arg(i);
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(QByteArray(4096, char('a' + i % 26)));
                out.close();
                Media m;
                m.name = QStringLiteral("media %1").arg(i);
                m.file = file;
                graph.nodes[ids.at(i)].medias.append(m);
            }
            SqlProjectStore store(dbPath);
            QString error;
            // Any failing step prints the store's error and returns false; callers stop there.
            if (!store.open(&error) || !store.saveGraph(graph, folder, &error) || !store.ensureApiKeys(&error)) {
                std::printf("project not saved: %s\n", qPrintable(error));
                return false;
            }
            // The source files are removed once saveGraph has returned.
            QDir(folder + QStringLiteral("/incoming")).removeRecursively();
            readKey = store.apiKeyForRole(ApiKeyRole::Read).toLatin1();
            writeKey = store.apiKeyForRole(ApiKeyRole::Write).toLatin1();
            adminKey = store.apiKeyForRole(ApiKeyRole::Admin).toLatin1();
            // runApiBench's expected counts take three attributes and two relations per synthetic
            // node, as this line states.
            std::printf("project: %d nodes, %d relations, 3 attributes each, %d medias\n", int(graph.nodes.size()),
                        int(graph.edges.size()), medias);
        }
        // The inner block has ended the graph and the store before the server opens the same file.
        server.openDb(dbPath);
        // Only the project name "bench" resolves, to this file; every other name gets an empty
        // path.
        server.setDbResolver([this](const QString &name) { return name == QLatin1String("bench") ? dbPath : QString(); });
        // Port 0 on loopback; the port actually used is read back through server.port().
        if (!server.start(QHostAddress::LocalHost, 0)) {
            std::printf("server not started\n");
            return false;
        }
        return true;
    }
};

// Bare SQLite on the project: a connection with the store's pragmas, the statements in one
// transaction, closed; what a program doing only this would pay.
class BareOperation
{
public:
    explicit BareOperation(const QString &path) : path_(path) {}

    bool run(const std::function<bool(QSqlQuery &q)> &statements)
    {
        bool ok = false;
        {
            // A fixed connection name works because each run removes it before the next adds it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-bare"));
            db.setDatabaseName(path_);
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
                q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
                ok = db.transaction() && statements(q) && db.commit();
            }
            db.close();
        }
        // Removed only after the inner block has destroyed the query and the database handle,
        // since Qt expects no handle still using a connection when it is removed.
        QSqlDatabase::removeDatabase(QStringLiteral("bench-bare"));
        return ok;
    }

private:
    QString path_;
};

// Prepares `sql`, binds `values` in order to its ? placeholders and executes it; with readAll
// every result row is stepped through so reading is part of the cost. False on a prepare or exec
// failure.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values, bool readAll = false)
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return false;
    if (readAll) {
        while (q.next()) {
        }
    }
    return true;
}

// The five lookups taken as a node read's bare cost: its row, its attributes, its medias, the
// members if it is a group and the groups it belongs to; stops at the first failure.
bool bareNodeRead(QSqlQuery &q, const QString &id)
{
    return execBound(q, QStringLiteral("SELECT * FROM nodes WHERE id=?"), {id}, true)
           && execBound(q, QStringLiteral("SELECT id,k,v FROM node_attrs WHERE node_id=?"), {id}, true)
           && execBound(q, QStringLiteral("SELECT * FROM node_medias WHERE node_id=?"), {id}, true)
           && execBound(q, QStringLiteral("SELECT node_id FROM group_members WHERE group_id=?"), {id}, true)
           && execBound(q, QStringLiteral("SELECT group_id FROM group_members WHERE node_id=?"), {id}, true);
}

void runApiBench(const QStringList &args)
{
    // Non-positive or missing arguments fall back to 100000 nodes, 20 clients and 500 requests per
    // client.
    const int nodeCount = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int clients = args.value(1).toInt() > 0 ? args.value(1).toInt() : 20;
    const int perClient = args.value(2).toInt() > 0 ? args.value(2).toInt() : 500;
    const int singleRuns = 21;

    QTemporaryDir tmp;
    BenchProject project;
    // 100 nodes get a media, so reads of those nodes also return media rows.
    if (!project.make(tmp.path(), nodeCount, 100))
        return;
    const quint16 port = project.server.port();
    BareOperation bare(project.dbPath);
    const QStringList &ids = project.ids;
    // Shared by routes and baselines, so each run of either kind works on the next node and writes
    // don't pile onto one record.
    int nextNode = 0;
    int nextEdge = 0;
    // Nodes created by route and baseline alike, for the final count.
    int createdNodes = 0;
    // Attributes "bench" per node: the route sets one (replacing one already there), the bare
    // baseline inserts another row each time.
    QHash<QString, int> benchAttributes;
    // Relations deleted; past the end of edgeIds a delete becomes a node read counted in
    // deletesLeft.
    int deletedEdges = 0;
    int deletesLeft = 0;

    // One operation at a time: each run on another record.
    struct Op
    {
        // Label, a factory building the next route request, and the bare statements for the same
        // kind of work; calling either advances the shared counters.
        const char *what;
        std::function<QByteArray()> request;
        std::function<bool(QSqlQuery &)> baseline;
    };
    const std::vector<Op> ops = {
        {"node read (GET /api/node)",
         [&] { return getRequest(QStringLiteral("/api/node?db=bench&id=") + ids.at(nextNode++ % ids.size()), project.readKey); },
         [&](QSqlQuery &q) { return bareNodeRead(q, ids.at(nextNode++ % ids.size())); }},
        {"attribute write",
         [&] {
             const QString id = ids.at(nextNode++ % ids.size());
             // A route write leaves at least one "bench" attribute on the node whatever was there.
             // Example: a route write on a fresh node gives 1, a bare insert on it then 2, and
             // another route write keeps 2.
             int &count = benchAttributes[id];
             count = qMax(count, 1);
             return httpRequest("POST", QStringLiteral("/api/node/attribute?db=bench&id=") + id, project.writeKey,
                                R"({"name":"bench","value":"v"})");
         },
         [&](QSqlQuery &q) {
             const QString id = ids.at(nextNode++ % ids.size());
             ++benchAttributes[id];
             // The bare write reads the node's attributes first, then always inserts a new row
             // with a new id.
             return execBound(q, QStringLiteral("SELECT id,k,v FROM node_attrs WHERE node_id=?"), {id}, true)
                    && execBound(q, QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(?,?,?,?)"),
                                 {newRecordId(), id, QStringLiteral("bench"), QStringLiteral("v")});
         }},
        {"node creation (POST /api/node)",
         [&] {
             // Counted when the request is built, whether or not the server then accepts it.
             ++createdNodes;
             return httpRequest("POST", QStringLiteral("/api/node?db=bench"), project.writeKey,
                                R"({"label":"new","type":"IP","attrs":{"k":"v"}})");
         },
         [&](QSqlQuery &q) {
             ++createdNodes;
             const QString id = newRecordId();
             // The SELECT checks that the new id is free before the node row and its one attribute
             // are inserted; the bound values follow the twelve listed columns in order.
             return execBound(q, QStringLiteral("SELECT 1 FROM nodes WHERE id=?"), {id}, true)
                    && execBound(q, QStringLiteral("INSERT INTO nodes(id,label,type,shape,color,size,show_label,anchored,"
                                                   "visible,hypothesis,x,y) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
                                 {id, QStringLiteral("new"), QStringLiteral("IP"), QStringLiteral("cercle"),
                                  QStringLiteral("#f5f5f5"), 1.0, 1, 0, 1, 0, 0.0, 0.0})
                    && execBound(q, QStringLiteral("INSERT INTO node_attrs(id,node_id,k,v) VALUES(?,?,?,?)"),
                                 {newRecordId(), id, QStringLiteral("k"), QStringLiteral("v")});
         }},
        {"node update (PUT /api/node)",
         [&] {
             // Sets the label and x of the next node; the bare side reads the node in full before
             // updating.
             return httpRequest("PUT", QStringLiteral("/api/node?db=bench&id=") + ids.at(nextNode++ % ids.size()),
                                project.writeKey, R"({"label":"changed","pos":{"x":1}})");
         },
         [&](QSqlQuery &q) {
             const QString id = ids.at(nextNode++ % ids.size());
             return bareNodeRead(q, id)
                    && execBound(q, QStringLiteral("UPDATE nodes SET label=?, x=? WHERE id=?"), {QStringLiteral("changed"), 1.0, id});
         }},
        // Each relation is deleted once: past the project's relations a delete turns into a
        // node read, counted apart.
        {"relation delete (DELETE /api/edge)",
         [&] {
             if (nextEdge >= project.edgeIds.size()) {
                 ++deletesLeft;
                 return getRequest(QStringLiteral("/api/node?db=bench&id=") + ids.at(nextNode++ % ids.size()), project.readKey);
             }
             ++deletedEdges;
             return httpRequest("DELETE", QStringLiteral("/api/edge?db=bench&id=") + project.edgeIds.at(nextEdge++),
                                project.adminKey);
         },
         [&](QSqlQuery &q) {
             if (nextEdge >= project.edgeIds.size()) {
                 ++deletesLeft;
                 return bareNodeRead(q, ids.at(nextNode++ % ids.size()));
             }
             ++deletedEdges;
             const QString id = project.edgeIds.at(nextEdge++);
             // Reads the relation, deletes its attributes, then the relation itself.
             return execBound(q, QStringLiteral("SELECT * FROM edges WHERE id=?"), {id}, true)
                    && execBound(q, QStringLiteral("DELETE FROM edge_attrs WHERE edge_id=?"), {id})
                    && execBound(q, QStringLiteral("DELETE FROM edges WHERE id=?"), {id});
         }},
    };
    std::printf("%-36s %10s %10s %7s   (median of %d)\n", "", "route ms", "bare ms", "ratio", singleRuns);
    // Times one whole BareOperation run, connection setup included, with kalviobench::timeMs; a
    // failed baseline is printed but still timed.
    auto runBare = [&bare](const Op &op) {
        return kalviobench::timeMs([&] {
            if (!bare.run(op.baseline))
                std::printf("baseline failed\n");
        });
    };
    // Each operation prints the medians of its 21 route and 21 bare times and their ratio, route
    // over bare, so a ratio above 1 means the route costs more than the bare work.
    for (const Op &op : ops) {
        std::vector<double> routes;
        std::vector<double> bases;
        // The route's runs one after the other, then the baseline's: a baseline's write is
        // another writer's commit, after which a node creation reads again what placement
        // needs of the project (measured apart below).
        for (int run = 0; run < singleRuns; ++run)
            routes.push_back(timeRequest(port, op.request()));
        for (int run = 0; run < singleRuns; ++run)
            bases.push_back(runBare(op));
        const double route = kalviobench::median(routes);
        const double base = kalviobench::median(bases);
        std::printf("%-36s %10.2f %10.2f %7.2f\n", op.what, route, base, route / base);
        std::fflush(stdout);
    }
    {
        // The creation operation is found by its label, which must stay in ops.
        const Op &creation = *std::find_if(ops.cbegin(), ops.cend(), [](const Op &op) {
            return QByteArray(op.what).startsWith("node creation");
        });
        std::vector<double> routes;
        std::vector<double> bases;
        // Alternating baseline then route makes each route creation follow a commit by the bare
        // connection, five times.
        for (int run = 0; run < 5; ++run) {
            bases.push_back(runBare(creation));
            routes.push_back(timeRequest(port, creation.request()));
        }
        const double route = kalviobench::median(routes);
        const double base = kalviobench::median(bases);
        std::printf("%-36s %10.2f %10.2f %7.2f\n", "creation after another's commit", route, base, route / base);
        std::fflush(stdout);
    }

    // Many clients at once, each with the five operations in turn.
    QList<QList<QByteArray>> perClientRequests;
    // Requests are built in full before the round, so the counters already count everything sent.
    // Client c's request r is operation (c + r) mod 5: client 0 starts with a node read, client 1
    // with an attribute write, so all five kinds run at once. With the defaults, 20 clients of 500
    // give 10000 requests, 2000 of each kind.
    for (int c = 0; c < clients; ++c) {
        QList<QByteArray> requests;
        for (int r = 0; r < perClient; ++r)
            requests << ops.at(size_t((c + r) % int(ops.size()))).request();
        perClientRequests << requests;
    }
    const Round r = runRound(port, perClientRequests);
    std::vector<double> sorted = r.latencies;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank on the sorted latencies, index p times the count clamped to the last: with
    // 10000 replies p50 is element 5000 and p99 element 9900; no replies give 0.
    auto percentile = [&sorted](double p) {
        return sorted.empty() ? 0.0 : sorted.at(std::min(sorted.size() - 1, size_t(p * double(sorted.size()))));
    };
    // Requests per second counts every reply, non-2xx ones included.
    std::printf("%d clients x %d mixed requests: %d replies, %d failures, %.1f s, %.0f requests/s, p50 %.1f ms, "
                "p99 %.1f ms, longest event loop block %.1f ms\n",
                clients, perClient, int(r.latencies.size()), r.failures, r.seconds, double(r.latencies.size()) / r.seconds,
                percentile(0.5), percentile(0.99), r.longestBlockMs);

    if (deletesLeft > 0)
        std::printf("relation deletes past the project's %lld relations, sent as node reads: %d\n",
                    qlonglong(project.edgeIds.size()), deletesLeft);

    // The project afterwards: the graph checker finds nothing, and the counts are those sent.
    SqlProjectStore store(project.dbPath);
    QString error;
    Graph after;
    // Reloads the project from disk with a new store, so the checks see what the server committed.
    if (!store.openExisting(&error) || !store.loadGraph(after, project.folder, &error)) {
        std::printf("project not read: %s\n", qPrintable(error));
        return;
    }
    const QStringList problems = checkGraph(after);
    qsizetype attributes = 0;
    for (const Node &n : std::as_const(after.nodes))
        attributes += n.attrs.size();
    // Expected: the original nodes plus those created; two relations per original node minus those
    // deleted; three attributes per original node, one per created node, and the tracked "bench"
    // attributes.
    const qsizetype expectedNodes = nodeCount + createdNodes;
    const qsizetype expectedEdges = 2 * qsizetype(nodeCount) - deletedEdges;
    qsizetype expectedAttributes = 3 * qsizetype(nodeCount) + createdNodes;
    for (const int count : std::as_const(benchAttributes))
        expectedAttributes += count;
    // Only the first problem found by checkGraph is printed.
    std::printf("afterwards: graph checker %s; nodes %lld (sent %lld), relations %lld (sent %lld), node attributes %lld "
                "(sent %lld)\n",
                problems.isEmpty() ? "clean" : qPrintable(problems.value(0)), qlonglong(after.nodes.size()),
                qlonglong(expectedNodes), qlonglong(after.edges.size()), qlonglong(expectedEdges), qlonglong(attributes),
                qlonglong(expectedAttributes));
    std::fflush(stdout);
}

// The bare in-process query of a list: one query of the columns the reply needs, the same
// filter, the same sort and page.
class BareLists
{
public:
    // Keeps one connection open for the object's life, so each timed page pays the query but not
    // the open.
    explicit BareLists(const QString &path) : name_(QStringLiteral("bench-lists"))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        db_.open();
    }
    // The handle is cleared before removeDatabase so no QSqlDatabase still refers to the
    // connection.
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
        return page(QString::fromLatin1(sql), {}, keep, offset, limit);
    }

    // The same with values bound to the query.
    QList<Row> page(const QString &sql, const QVariantList &values, const Filter &keep, int offset, int limit)
    {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.exec();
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

    // Distinct node types, trimmed and with empty ones dropped, sorted locale-aware and cut to the
    // first 100.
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
    // Half the node count is the offset of the first case: 100000 nodes give offset 50000.
    const int middle = nodeCount / 2;

    struct Case
    {
        const char *what;
        QString target;
        std::function<void()> baseline;
    };
    // Each case pairs a GET target with the in-process query producing the same page or the same
    // type list.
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
             // The route's own query: the match is the database's work on both sides.
             bare.page(attributeMatchSql(false), attributeMatchValues(false, QStringLiteral("score"), QStringLiteral("42")), all, 0, 100);
         }},
        {"nodes by label", QStringLiteral("/api/nodes/by-label?db=bench&label=NŒUD 4242"),
         [&] {
             // Selects an empty third column, so rows carry only id and label; the match compares
             // the whole label case-insensitively.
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
        // Route and bare runs alternate, five of each.
        for (int run = 0; run < 5; ++run) {
            routes.push_back(timeRequest(port, getRequest(c.target, key)));
            bases.push_back(kalviobench::timeMs(c.baseline));
        }
        const double route = kalviobench::median(routes);
        const double base = kalviobench::median(bases);
        // The printed route and bare times and their ratio come from the first run of each, before
        // any repeat; the last column is the ratio of the medians of five.
        std::printf("%-30s %10.1f %10.1f %7.2f %12.2f\n", c.what, routes.front(), bases.front(), routes.front() / bases.front(),
                    route / base);
        std::fflush(stdout);
    }
    // One node creation with the write key, timed once after the list cases.
    const double create = timeRequest(port, httpRequest("POST", QStringLiteral("/api/node?db=bench"), project.writeKey,
                                                        R"({"label":"new"})"));
    std::printf("%-30s %10.1f\n", "POST /api/node", create);
}

} // namespace

// Registers both cases with their argument hints; the bracketed defaults match the fallbacks in
// runApiListsBench and runApiBench.
KALVIO_BENCH_CASE(apilists, "[nodes=100000]", runApiListsBench)
KALVIO_BENCH_CASE(api, "[nodes=100000] [clients=20] [mixed requests per client=500]", runApiBench)
