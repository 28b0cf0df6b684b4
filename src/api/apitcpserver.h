#pragma once

#include "apisocket.h"

#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <memory>

// The listening socket of the API, handed to the HTTP server: every accepted connection is an
// ApiSocket, guarded before the HTTP layer reads it. It keeps the server within its limits:
// at most so many connections (one more closes the one idle the longest, else the one that has
// been sending its request head for too long, or is refused with 503 when there is neither),
// no new connection while the process is short of descriptors (the window must still open its
// files; accepting resumes once there is room again), and one budget for the request bodies of
// all connections.
class ApiTcpServer : public QTcpServer
{
    Q_OBJECT

public:
    ApiTcpServer(ApiHeadCheck check, const ApiConnectionLimits &limits, QObject *parent = nullptr);

    // Call once the HTTP server has taken this socket: each connection it takes from then on
    // is followed after the HTTP layer has read from it.
    void followHttpLayer();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool shortOfDescriptors() const;
    void pauseUntilRoom();

    ApiHeadCheck check_;
    ApiConnectionLimits limits_;
    std::shared_ptr<ApiBodyBudget> budget_;
    QList<QPointer<ApiSocket>> open_;
    // Accepted, not yet taken by the HTTP layer.
    QList<QPointer<ApiSocket>> handedOver_;
    QTimer roomCheck_;
};
