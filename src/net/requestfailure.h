#pragma once

#include "boundedrequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a failed request to an outside service says to the user. A secret never appears in
// these texts: the key headers of the request, the values of its URL's key-like query items
// ("apikey", "token", ...) and any `secrets` given are masked wherever they occur.

// Qt's number of a failed reply's error: 5 after a time-out (the transfer is aborted, as it is
// past a cap), the code Qt gives an HTTP error status (203 for a 404).
int networkErrorCode(const BoundedReply &reply);
// "Réseau: %1" with that number: how the components word a request that failed; some add to it.
QString networkErrorText(const BoundedReply &reply);

// The reply's own error text (Qt's words), with the request's URL cut to its origin wherever
// it is quoted and the request's secrets masked: a provider may put its key in the URL's path
// or query.
QString replyErrorText(const BoundedRequest &request, const BoundedReply &reply);

// The message that a service's JSON answer carries about a failure: "error"."message",
// "error" as text, "result" as text beside a "status" of "0" (Etherscan), or "message";
// trimmed, on one line, at most 300 characters. Empty when the body holds none.
QString serviceMessage(const QByteArray &body);

// A refusal that a service wrapped in a successful answer (Etherscan's "NOTOK" with its
// "result"): its message, behind the sentence of the cause it names (a refused key, a quota)
// or "Requête refusée par le service".
QString serviceRefusalText(const QString &message, const QStringList &secrets = {});

// `text` with every occurrence of each secret (at least 4 characters; shorter ones would mask
// ordinary words) replaced by "••••".
QString maskSecrets(QString text, const QStringList &secrets);

// The secrets a request carries: its key headers' values and the values of its URL's query
// items whose name speaks of a key, a token, a secret or a password.
QStringList requestSecrets(const BoundedRequest &request);
