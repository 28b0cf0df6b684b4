#pragma once

#include <QString>
#include <QtGlobal>

class ComponentRun;
class QJsonObject;
class QUrl;
class RequestPacer;

// The one request form of the EVM components: a bounded GET whose answer must be a JSON object.

// Body cap of a request that asks for up to `transactions` transaction objects: the frame's
// default cap, raised to 4 KiB per transaction asked, so a pre-count with the largest offset
// (200,000) is never refused for its size.
qint64 evmBodyCap(int transactions);

// One GET of `url` within `timeoutMs`, no retry, no header. True with the answer object stored
// in `answer`; false with "Réseau: %1" (Qt's network error code: 5 after the time-out, 203 for
// a 404; 5 too beyond `maxBodyBytes`, where the transfer is aborted), or "Réponse invalide" when
// the body is not a JSON object, in `error` (may be null). `answer` is written only on success.
bool httpGetJson(const QUrl &url, int timeoutMs, QJsonObject *answer, QString *error,
                 qint64 maxBodyBytes = 0);

// The most records one request may ask for: the free plan's cap on "offset" (since July 2026).
inline constexpr int kEtherscanMaxRecords = 1000;

// The pace of the free plan, at most 3 calls a second, kept per key (the "apikey" of `url`) and
// host for every run: servicePacer.
RequestPacer &etherscanPacer(const QUrl &url);

// True for an answer that says the call rate was passed ("result" "Max rate limit reached", or
// "Max calls per sec rate limit reached (3/sec)") rather than refusing the request itself.
bool isEtherscanRateLimit(const QJsonObject &answer);

// A transaction of a "txlist" answer that reverted ("isError" "1", or "txreceipt_status" "0"):
// it moved no value, so it is no transfer and funds nothing.
bool isFailedEvmTransaction(const QJsonObject &transaction);

// httpGetJson within a run: the request waits for etherscanPacer, Cancel ends it at once and
// nothing is sent once Cancel was clicked ("Requête annulée"); an HTTP 429 or a rate-limit answer
// is waited for and asked again, at most 3 times (the last one is returned as it came). Without a
// run, httpGetJson.
bool etherscanGetJson(ComponentRun *run, const QUrl &url, int timeoutMs, QJsonObject *answer, QString *error,
                      qint64 maxBodyBytes = 0);

// `url` as a developer trace may show it: the key (raw or percent-encoded) and the value of
// every "apikey" query item masked as "***". The key travels in the query: no trace holds it.
QString maskedUrl(const QUrl &url, const QString &apiKey);
// `text` with every occurrence of the key (raw or percent-encoded) masked as "***".
QString maskedText(QString text, const QString &apiKey);
