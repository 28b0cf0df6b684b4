#include "apitcpserver.h"

#include "apidescriptors.h"

namespace {

// How often a server short of descriptors looks whether it may accept again.
constexpr int kRoomCheckMs = 250;

} // namespace

ApiTcpServer::ApiTcpServer(ApiHeadCheck check, const ApiConnectionLimits &limits, QObject *parent)
    : QTcpServer(parent), check_(std::move(check)), limits_(limits), budget_(std::make_shared<ApiBodyBudget>())
{
    budget_->limit = limits_.bodyMemoryLimit;
    roomCheck_.setInterval(kRoomCheckMs);
    connect(&roomCheck_, &QTimer::timeout, this, [this] {
        if (shortOfDescriptors())
            return;
        roomCheck_.stop();
        resumeAccepting();
    });
    // Out of descriptors the system refuses the connection and the listening socket stops
    // accepting for good: it starts again once there is room.
    connect(this, &QTcpServer::acceptError, this, [this] { pauseUntilRoom(); });
}

void ApiTcpServer::followHttpLayer()
{
    // Connected after the HTTP server's own slot, which takes the new connections and
    // connects to them first.
    connect(this, &QTcpServer::newConnection, this, [this] {
        for (const QPointer<ApiSocket> &socket : std::as_const(handedOver_)) {
            if (socket)
                socket->followHttpLayer();
        }
        handedOver_.clear();
    });
}

void ApiTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new ApiSocket(check_, limits_, budget_, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (shortOfDescriptors()) {
        pauseUntilRoom();
        socket->refuse(503);
        return;
    }
    open_.removeAll(nullptr);
    if (open_.size() >= limits_.maxConnections) {
        ApiSocket *oldest = nullptr;
        ApiSocket *slowest = nullptr;
        for (const QPointer<ApiSocket> &other : std::as_const(open_)) {
            // A connection just made has its request on the way: it counts as idle once it has
            // been quiet as long as a slow head may take.
            const bool idle = other->isIdle() && (other->answeredOnce() || other->idleFor() >= limits_.slowHeadMs);
            if (idle && (!oldest || other->idleFor() > oldest->idleFor()))
                oldest = other;
            const qint64 sending = other->headSendingFor();
            if (sending >= limits_.slowHeadMs && (!slowest || sending > slowest->headSendingFor()))
                slowest = other;
        }
        if (oldest) {
            open_.removeOne(oldest);
            oldest->disconnectFromHost();
        } else if (slowest) {
            // Its request has not even begun to be served: nothing of it is lost but the time.
            open_.removeOne(slowest);
            slowest->abort();
            slowest->deleteLater();
        } else {
            socket->refuse(503);
            return;
        }
    }
    open_.append(socket);
    handedOver_.append(socket);
    addPendingConnection(socket);
}

bool ApiTcpServer::shortOfDescriptors() const
{
    const ApiDescriptorRoom room = apiDescriptorRoom();
    if (room.free < 0)
        return false;
    const qint64 reserve = limits_.fileReserve >= 0 ? limits_.fileReserve : std::max<qint64>(32, room.limit / 16);
    return room.free < reserve;
}

void ApiTcpServer::pauseUntilRoom()
{
    pauseAccepting();
    if (!roomCheck_.isActive())
        roomCheck_.start();
}
