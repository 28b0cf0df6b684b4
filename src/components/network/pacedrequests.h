#pragma once

#include "net/boundedrequest.h"
#include "net/requestpacer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class ComponentRun;

// The spacing that keeps ip-api.com's free limit, 45 requests a minute per client address.
int ipApiIntervalMs();

// One GET at the pace of `pacer` (ComponentRun::sendPaced: waits first, a 429 waited and sent
// again, nothing sent after Cancel, an answer with "X-Rl" 0 holds the next request). True with
// the body of a reply without error; false with "Réseau: %1" (networkErrorText), the body of a
// failed reply left unread.
bool pacedGetBody(ComponentRun &run, RequestPacer &pacer, const QUrl &url, int timeoutMs, QByteArray *body,
                  QString *error);
