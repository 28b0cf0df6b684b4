#include "apitcpserver.h"

ApiTcpServer::ApiTcpServer(ApiHeadCheck check, int idleTimeoutMs, QObject *parent)
    : QTcpServer(parent), check_(std::move(check)), idleTimeoutMs_(idleTimeoutMs)
{
}

void ApiTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new ApiSocket(check_, idleTimeoutMs_, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}
