#pragma once

#include <QString>
#include <QtGlobal>

class QJsonObject;
class QUrl;

// The one request form of the EVM components: a bounded GET whose answer must be a JSON object.

// Body cap of a request that asks for up to `transactions` transaction objects: the frame's
// default cap, raised to 4 KiB per transaction asked, so a pre-count with the largest offset
// (200,000) is never refused for its size.
qint64 evmBodyCap(int transactions);

// One GET of `url` within `timeoutMs`, no retry, no header. True with the answer object stored
// in `answer`; false with "Réseau: %1" (Qt's network error code: 5 after the time-out, 203 for
// a 404), "Réponse trop volumineuse" beyond `maxBodyBytes`, or "Réponse invalide" when the body
// is not a JSON object, in `error` (may be null). `answer` is written only on success.
bool httpGetJson(const QUrl &url, int timeoutMs, QJsonObject *answer, QString *error,
                 qint64 maxBodyBytes = 0);

// `url` as a developer trace may show it: the key (raw or percent-encoded) and the value of
// every "apikey" query item masked as "***". The key travels in the query: no trace holds it.
QString maskedUrl(const QUrl &url, const QString &apiKey);
// `text` with every occurrence of the key (raw or percent-encoded) masked as "***".
QString maskedText(QString text, const QString &apiKey);
