#include "apifixtures.h"

#include "common/testregistry.h"

#include "api/apidescriptors.h"

#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

Graph connectionGraph()
{
    Graph g;
    Node n;
    n.id = QStringLiteral("A");
    n.label = QStringLiteral("a");
    g.nodes.insert(n.id, n);
    return g;
}

QList<int> statusesOf(const QList<HttpReply> &replies)
{
    QList<int> statuses;
    for (const HttpReply &reply : replies)
        statuses.append(reply.status);
    return statuses;
}

// The labels of a node list reply, sorted.
QStringList labelsOf(const HttpReply &list)
{
    QStringList labels;
    for (const QJsonValue &node : list.json().value(QStringLiteral("nodes")).toArray())
        labels.append(node.toObject().value(QStringLiteral("label")).toString());
    labels.sort();
    return labels;
}

QByteArray createNodeRequest(const char *label)
{
    const QByteArray body = QByteArray(R"({"label":")") + label + R"("})";
    return "POST /api/node?db=alpha HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %w\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Lowers the process's descriptor limit while alive.
class DescriptorCap
{
public:
    explicit DescriptorCap(qint64 soft)
    {
#ifdef Q_OS_UNIX
        if (getrlimit(RLIMIT_NOFILE, &previous_) != 0)
            return;
        rlimit lowered = previous_;
        lowered.rlim_cur = rlim_t(soft);
        active_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
#else
        Q_UNUSED(soft);
#endif
    }
    ~DescriptorCap()
    {
#ifdef Q_OS_UNIX
        if (active_)
            setrlimit(RLIMIT_NOFILE, &previous_);
#endif
    }
    DescriptorCap(const DescriptorCap &) = delete;
    DescriptorCap &operator=(const DescriptorCap &) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
#ifdef Q_OS_UNIX
    rlimit previous_{};
#endif
};

} // namespace

// Connections that the server answers in order and closes within its limits: pipelined
// requests, clients that close their sending side, slow clients, too many connections, too
// many bodies at once, and a process short of descriptors.
class TestApiConnections : public QObject
{
    Q_OBJECT

private slots:
    void requestsInOnePacket_data();
    void requestsInOnePacket();
    void slowClientIsClosedWhileAnotherIsServed_data();
    void slowClientIsClosedWhileAnotherIsServed();
    void connectionCapClosesTheLongestIdle();
    void slowHeadsGiveWayAtTheCap();
    void requestOnItsWayIsNotTakenForIdle();
    void bodiesTogetherStayWithinTheBudget();
    void noConnectionAcceptedWhenShortOfDescriptors();
};

void TestApiConnections::requestsInOnePacket_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("finishSending");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("labelsAfter");
    // The labels listed by the second reply when it is a list: the writes before it only.
    QTest::addColumn<QStringList>("listed");

    const QByteArray listLabels = "GET /api/nodes?db=alpha&fields=label HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %r\r\n\r\n";
    const QByteArray version = "GET /version HTTP/1.1\r\nHost: x\r\n\r\n";
    QTest::newRow("answered in order")
        << createNodeRequest("p") + listLabels + createNodeRequest("q") + version << false << QList<int>{201, 200, 201, 200}
        << false << QStringList{"a", "p", "q"} << QStringList{"a", "p"};
    QTest::newRow("a refusal after a write that is still made")
        << createNodeRequest("kept")
               + "POST /api/node/media?db=alpha&id=A&filename=f HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %w\r\n"
                 "Content-Length: 209715201\r\n\r\n"
        << false << QList<int>{201, 413} << true << QStringList{"a", "kept"} << QStringList();
    QTest::newRow("a refusal after a write, then the sending side closed")
        << createNodeRequest("also kept")
               + "POST /api/node/media?db=alpha&id=A&filename=f HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer %w\r\n"
                 "Content-Length: 209715201\r\n\r\n"
        << true << QList<int>{201, 413} << true << QStringList{"a", "also kept"} << QStringList();
    QTest::newRow("one request, then the sending side closed")
        << createNodeRequest("once") << true << QList<int>{201} << true << QStringList{"a", "once"} << QStringList();
    QTest::newRow("several requests, then the sending side closed")
        << createNodeRequest("r") + listLabels + version + createNodeRequest("s") << true << QList<int>{201, 200, 200, 201}
        << true << QStringList{"a", "r", "s"} << QStringList{"a", "r"};
    QTest::newRow("connection: close")
        << "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" + version << false << QList<int>{200} << true
        << QStringList{"a"} << QStringList();
    QTest::newRow("HTTP/1.0") << QByteArray("GET /health HTTP/1.0\r\n\r\n") << false << QList<int>{200} << true
                              << QStringList{"a"} << QStringList();
    QTest::newRow("HTTP/1.0 kept alive")
        << "GET /health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n" + version << false << QList<int>{200, 200} << false
        << QStringList{"a"} << QStringList();
}

void TestApiConnections::requestsInOnePacket()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, finishSending);
    QFETCH(QList<int>, statuses);
    QFETCH(bool, closed);
    QFETCH(QStringList, labelsAfter);
    QFETCH(QStringList, listed);
    ApiTestServer api(connectionGraph());
    packet.replace("%w", api.writeKey).replace("%r", api.readKey);
    RawClient client(api.port());
    client.send(packet);
    if (finishSending)
        client.finishSending();
    if (closed)
        QVERIFY(client.waitForClose());
    else
        QVERIFY(client.waitFor([&] { return client.replies().size() >= statuses.size(); }));
    QCOMPARE(statusesOf(client.replies()), statuses);
    QCOMPARE(client.closed(), closed);
    QCOMPARE(labelsOf(api.get(QStringLiteral("/api/nodes?db=alpha&fields=label"), api.readKey)), labelsAfter);
    if (!listed.isEmpty())
        QCOMPARE(labelsOf(client.replies().at(1)), listed);
}

void TestApiConnections::slowClientIsClosedWhileAnotherIsServed_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("trickle");
    // A head sent one byte at a time, each keeping the connection busy; a body announced,
    // then sent far slower than its size allows.
    QTest::newRow("head") << QByteArray("GET /health HTTP/1.1\r\n") << "X-Filler: " + QByteArray(400, 'f');
    QTest::newRow("body") << QByteArray("POST /health HTTP/1.1\r\nHost: x\r\nContent-Length: 400\r\n\r\n")
                          << QByteArray(400, 'b');
}

void TestApiConnections::slowClientIsClosedWhileAnotherIsServed()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, trickle);
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.headTimeoutMs = 400;
    limits.minBodyBytesPerSecond = 1000;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));

    RawClient slow(api.port());
    slow.send(start);
    qsizetype sent = 0;
    QTimer drip;
    drip.setInterval(20);
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (sent < trickle.size() && !slow.closed())
            slow.send(trickle.mid(sent++, 1));
    });
    drip.start();

    RawClient other(api.port());
    other.send("GET /version HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(other.waitForReply());
    QCOMPARE(other.status(), 200);

    QVERIFY(slow.waitForClose(8000));
    QCOMPARE(slow.status(), 408);
    // Closed before the client could ever finish: its bytes came within every idle time.
    QVERIFY2(sent < trickle.size(), QByteArray::number(sent));
    QVERIFY(!other.closed());
}

void TestApiConnections::connectionCapClosesTheLongestIdle()
{
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.maxConnections = 3;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";

    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<RawClient>(api.port()));
        idle.back()->send(health);
        QVERIFY(idle.back()->waitForReply());
    }
    // A fourth takes the place of the one idle the longest.
    RawClient fourth(api.port());
    fourth.send(health);
    QVERIFY(fourth.waitForReply());
    QCOMPARE(fourth.status(), 200);
    QVERIFY(idle.at(0)->waitForClose());
    QVERIFY(!idle.at(1)->closed());
    QVERIFY(!idle.at(2)->closed());

    // None idle: a request under way on each, its head read.
    for (RawClient *busy : {idle.at(1).get(), idle.at(2).get(), &fourth}) {
        busy->send("POST /health HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
        QVERIFY(busy->waitFor([&] { return busy->received().endsWith("HTTP/1.1 100 Continue\r\n\r\n"); }));
    }
    RawClient refused(api.port());
    QVERIFY(refused.waitForClose());
    QCOMPARE(refused.status(), 503);
    for (RawClient *busy : {idle.at(1).get(), idle.at(2).get(), &fourth})
        QVERIFY(!busy->closed());

    // A connection that finishes its request is served and idle again.
    idle.at(1)->send("body");
    QVERIFY(idle.at(1)->waitFor([&] { return idle.at(1)->replies().size() == 2; }));
}

// Clients that hold every place by sending their heads slowly (and would reconnect at once)
// give way to a new connection: a legitimate request is answered.
void TestApiConnections::slowHeadsGiveWayAtTheCap()
{
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.maxConnections = 3;
    limits.slowHeadMs = 0;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));

    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<RawClient>(api.port()));
        slow.back()->send("GET /health HTTP/1.1\r\nX-Filler: f");
    }
    // The server reads those first bytes as its event loop turns (a connection whose bytes it
    // has not read yet looks idle, and would give way as such).
    QTest::qWait(200);
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        RawClient legitimate(api.port());
        legitimate.send("GET /version HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(legitimate.waitForReply());
        status = legitimate.status();
        if (status != 200)
            QTest::qWait(20);
    }
    QCOMPARE(status, 200);
    QVERIFY(QTest::qWaitFor([&] {
        return std::any_of(slow.cbegin(), slow.cend(), [](const auto &client) { return client->closed(); });
    }));
}

// At the cap, a connection just made, whose request may be on its way, keeps its place for as
// long as a slow head may take, even when it has been quiet the longest: a connection idle after
// its answer gives way first.
void TestApiConnections::requestOnItsWayIsNotTakenForIdle()
{
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.maxConnections = 2;
    limits.slowHeadMs = 60000;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    const QByteArray health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    RawClient fresh(api.port());
    RawClient answered(api.port());
    answered.send(health);
    QVERIFY(answered.waitForReply());
    RawClient third(api.port());
    third.send(health);
    QVERIFY(third.waitForReply());
    QCOMPARE(third.status(), 200);
    QVERIFY(answered.waitForClose());
    fresh.send(health);
    QVERIFY(fresh.waitForReply());
    QCOMPARE(fresh.status(), 200);
}

void TestApiConnections::bodiesTogetherStayWithinTheBudget()
{
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.bodyMemoryLimit = 3 * 1024 * 1024;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    const QByteArray body(2 * 1024 * 1024, 'u');
    const QByteArray head = "POST /health HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
                            + QByteArray::number(body.size()) + "\r\n\r\n";

    RawClient first(api.port());
    first.send(head);
    QVERIFY(first.waitFor([&] { return first.received().startsWith("HTTP/1.1 100 Continue"); }));
    first.send(body.left(1000));

    // The first body is held: a second would go beyond what all bodies may hold together.
    RawClient second(api.port());
    second.send(head);
    QVERIFY(second.waitForClose());
    QCOMPARE(second.status(), 503);

    // Once answered, the connection that brought a large body is closed, which frees it.
    first.send(body.mid(1000));
    QVERIFY(first.waitForClose(10000));
    QCOMPARE(statusesOf(first.replies()), QList<int>{200});

    RawClient third(api.port());
    third.send(head);
    QVERIFY(third.waitFor([&] { return third.received().startsWith("HTTP/1.1 100 Continue"); }));
    third.send(body);
    QVERIFY(third.waitFor([&] { return third.replies().size() == 1; }, 10000));
    QCOMPARE(third.replies().at(0).status, 200);
}

void TestApiConnections::noConnectionAcceptedWhenShortOfDescriptors()
{
    ApiTestServer api(Graph(), false);
    ApiConnectionLimits limits;
    limits.fileReserve = 8;
    api.server.setConnectionLimits(limits);
    QVERIFY(api.server.start(QHostAddress::LocalHost, 0));
    const ApiDescriptorRoom room = apiDescriptorRoom();
    if (room.free < 0)
        QSKIP("No descriptor limit to come near on this system");

    const QByteArray health = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::unique_ptr<RawClient>> clients;
    int refusedAt = -1;
    {
        // Twelve descriptors free; each connection takes two here, the client's and the server's.
        DescriptorCap cap(room.limit - room.free + 12);
        QVERIFY(cap.active());
        for (int i = 0; i < 5 && refusedAt < 0; ++i) {
            clients.push_back(std::make_unique<RawClient>(api.port()));
            RawClient &client = *clients.back();
            QVERIFY(client.connected());
            client.send(health);
            QVERIFY(client.waitFor([&] { return client.replies().size() == 1; }));
            if (client.status() == 503) {
                QVERIFY(client.waitForClose());
                refusedAt = i;
            }
        }
        // Served while there was room, refused once the reserve was reached.
        QVERIFY2(refusedAt >= 1, QByteArray::number(refusedAt));

        // Accepting resumes once descriptors are free again.
        clients.clear();
        RawClient later(api.port());
        later.send(health);
        QVERIFY(later.waitForReply(5000));
        QCOMPARE(later.status(), 200);
    }
}

KALVIO_TEST(TestApiConnections)
#include "tst_apiconnections.moc"
