#pragma once

#include "net/boundedrequest.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class ComponentRun;

// What every request to the RIPEstat Data API ("/data/<call>/data.json?resource=…") shares:
// the "sourceapp" that its fair-use rules ask of every query, its pace, and its own failure
// form: "status" "error" with "messages" ([level, text] pairs).

// The name Kalvio gives as "sourceapp".
QString ripeStatSourceApp();

// `url` with "sourceapp" added when it is a RIPEstat data call ("/data/<call>/data.json") that
// carries none; any other URL comes back unchanged.
QUrl withRipeStatSourceApp(const QUrl &url);

// The texts of an answer's "messages" of level "error" (all of them when none is), joined by
// " ; "; empty when it has none.
QString ripeStatMessages(const QByteArray &body);

// True when `body` is a RIPEstat answer whose "status" is "error": `error` then holds the
// shared French sentence of the cause its messages name (a quota, a refusal), then the
// messages.
bool ripeStatRefusal(const QByteArray &body, QString *error);

// One GET of `url` (sourceapp added) at the service's pace: waits first, a 429 waited as the
// service says and sent again, nothing after Cancel. True with the body of an answer that is
// neither a failure nor a RIPEstat "error"; false with the French text of the cause, RIPEstat's
// messages after it.
bool fetchRipeStat(ComponentRun &run, const QUrl &url, int timeoutMs, QByteArray *body, QString *error);
