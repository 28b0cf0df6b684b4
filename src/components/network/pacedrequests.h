#pragma once

#include "net/boundedrequest.h"
#include "net/requestpacer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class ComponentRun;

// The pace of one outside service for the whole process: one RequestPacer per origin
// (scheme, host, port) of `url`. A wait that a service asked for (429, ip-api's "X-Rl" 0) thus
// holds for the next run and for the other components that ask the same service (IP → AS and
// the geolocation share ip-api's 45 requests a minute). Each run sets the spacing it keeps
// (setMinIntervalMs) before its first request. GUI thread only.
RequestPacer &servicePacer(const QUrl &url);
// Forgets every service's pace: a test's fake server must not inherit the waits of an earlier
// test's server on the same port.
void resetServicePacers();

// The spacing that keeps ip-api.com's free limit, 45 requests a minute per client address.
int ipApiIntervalMs();

// One GET at the pace of `pacer` (ComponentRun::sendPaced: waits first, a 429 waited and sent
// again, nothing sent after Cancel); an answer with "X-Rl" 0 holds the next request for its
// "X-Ttl" and one second more. True with the body of a reply without error; false with the
// text of requestFailureText.
bool pacedGetBody(ComponentRun &run, RequestPacer &pacer, const QUrl &url, int timeoutMs, QByteArray *body,
                  QString *error);
