#pragma once

#include "apisocket.h"

#include <QTcpServer>

// The listening socket of the API, handed to the HTTP server: every accepted connection is an
// ApiSocket, guarded before the HTTP layer reads it.
class ApiTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    ApiTcpServer(ApiHeadCheck check, int idleTimeoutMs, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ApiHeadCheck check_;
    int idleTimeoutMs_;
};
