/*
 * Sends the Etherscan GETs of the EVM components and reads each reply as a JSON object.
 * etherscanRequest builds the request and readJsonReply turns its reply into an object or a
 * failure text. Without a run, httpGetJson sends it once. Within a run, etherscanGetJson sends it
 * through the run's paced sender with etherscanPacer and asks again after a rate-limit answer. The
 * pacer is shared per key and host, so every run on one key counts against the same three calls a
 * second. maskedUrl and maskedText hide the key in any text that is shown.
 */
#include "etherscanquery.h"

#include "components/componentrun.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "net/requestpacer.h"
#include "model/wholecharacters.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

QString etherscanQueryTr(const char *text)
{
    return QCoreApplication::translate("EtherscanQuery", text);
}

// Body bytes allowed per transaction asked, in evmBodyCap: 1000 transactions give 4,096,000 bytes
// unless the default cap is larger.
constexpr qint64 kBytesPerTransaction = 4096;
// A rate-limit answer names no wait: a little over the second the limit counts.
constexpr int kRateLimitWaitMs = 1100;
// Retries given to sendPacedReadingLimits after a rate-limit answer; the answer of the last try is
// kept, whatever it says.
constexpr int kRateLimitRetries = 3;

BoundedRequest etherscanRequest(const QUrl &url, int timeoutMs, qint64 maxBodyBytes)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    // Zero or a negative cap leaves the request's own default cap in place.
    if (maxBodyBytes > 0)
        request.maxBodyBytes = maxBodyBytes;
    return request;
}

// The answer object of a reply, or the French text of its failure.
bool readJsonReply(const BoundedReply &reply, QJsonObject *answer, QString *error)
{
    // The number alone: the reply's own error text quotes the URL, and with it the key.
    QString failure = reply.ok() ? QString() : networkErrorText(reply);
    // An empty failure means the transfer succeeded, and only then is the body parsed; a body that
    // is valid JSON but not an object, such as an array, still fails.
    if (failure.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        if (doc.isObject()) {
            if (answer)
                *answer = doc.object();
            return true;
        }
        failure = etherscanQueryTr("Réponse invalide");
    }
    if (error)
        *error = failure;
    return false;
}

} // namespace

qint64 evmBodyCap(int transactions)
{
    // Negative counts are raised to 0, so the result is never below kDefaultMaxBodyBytes; 2000
    // transactions give 8,192,000 bytes when that exceeds the default.
    return qMax(kDefaultMaxBodyBytes, qint64(qMax(transactions, 0)) * kBytesPerTransaction);
}

bool httpGetJson(const QUrl &url, int timeoutMs, QJsonObject *answer, QString *error, qint64 maxBodyBytes)
{
    const BoundedRequest request = etherscanRequest(url, timeoutMs, maxBodyBytes);
    return readJsonReply(sendBoundedRequest(request), answer, error);
}

RequestPacer &etherscanPacer(const QUrl &url)
{
    // The key is read fully decoded from the URL's own query. The interval and fallback wait are
    // set on every call, on whatever pacer servicePacer hands back for that key and host.
    RequestPacer &pacer = servicePacer(url, QUrlQuery(url).queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded));
    pacer.setMinIntervalMs(RequestPacer::intervalFor(3, 1000));
    pacer.setFallbackWaitMs(kRateLimitWaitMs);
    return pacer;
}

bool isEtherscanRateLimit(const QJsonObject &answer)
{
    const QJsonValue result = answer.value(QLatin1String("result"));
    // Both tests are needed: a status "0" with any other result text is a refusal of the request
    // itself, which is returned rather than asked again.
    return answer.value(QLatin1String("status")).toString() == QLatin1String("0") && result.isString()
           && result.toString().contains(QLatin1String("rate limit"), Qt::CaseInsensitive);
}

bool isFailedEvmTransaction(const QJsonObject &transaction)
{
    // Both fields are compared as trimmed text; a missing field reads as empty and marks nothing
    // as failed.
    return transaction.value(QLatin1String("isError")).toString().trimmed() == QLatin1String("1")
           || transaction.value(QLatin1String("txreceipt_status")).toString().trimmed() == QLatin1String("0");
}

bool etherscanGetJson(ComponentRun *run, const QUrl &url, int timeoutMs, QJsonObject *answer, QString *error,
                      qint64 maxBodyBytes)
{
    // No run: one plain send, with no pacing and no retry.
    if (!run)
        return httpGetJson(url, timeoutMs, answer, error, maxBodyBytes);
    const BoundedRequest request = etherscanRequest(url, timeoutMs, maxBodyBytes);
    // The last reply read is the one returned: its object is kept rather than read twice.
    QJsonObject read;
    QString failure;
    bool readWell = false;
    run->sendPacedReadingLimits(
        request, etherscanPacer(url),
        [&](const BoundedReply &reply) {
            // Runs for every reply, so read and failure always hold the last one. A reply that
            // fails to read, or reads without a rate limit, gives an empty LimitAnswer, which
            // names no limit to wait for.
            readWell = readJsonReply(reply, &read, &failure);
            if (!readWell || !isEtherscanRateLimit(read))
                return ComponentRun::LimitAnswer{};
            // No wait named: the pacer's fallback.
            return ComponentRun::LimitAnswer{0, maskSecrets(firstCharacters(read.value(QLatin1String("result")).toString(), 200),
                                                            requestSecrets(request))};
        },
        kRateLimitRetries);
    // A rate-limit answer on the last try did read well, so it is returned as a success, and the
    // caller sees its status "0".
    if (!readWell) {
        if (error)
            *error = failure;
        return false;
    }
    if (answer)
        *answer = read;
    return true;
}

QString maskedUrl(const QUrl &url, const QString &apiKey)
{
    QUrl shown = url;
    QUrlQuery query(shown);
    // The items are copied first because the loop changes the query. Every "apikey" item, whatever
    // the case of its key, is removed and added back with "***" as its value.
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
    for (const auto &[key, value] : items) {
        if (key.compare(QLatin1String("apikey"), Qt::CaseInsensitive) == 0) {
            query.removeAllQueryItems(key);
            query.addQueryItem(key, QStringLiteral("***"));
        }
    }
    shown.setQuery(query);
    // The key may also appear outside the "apikey" item, in the path or in another value, so the
    // whole text is masked again.
    return maskedText(shown.toString(), apiKey);
}

QString maskedText(QString text, const QString &apiKey)
{
    if (apiKey.isEmpty())
        return text;
    // The raw and percent-encoded forms are both replaced, because a URL's text can hold either; a
    // key "a+b" is masked as "a+b" and as "a%2Bb".
    text.replace(apiKey, QStringLiteral("***"));
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(apiKey)), QStringLiteral("***"));
    return text;
}
