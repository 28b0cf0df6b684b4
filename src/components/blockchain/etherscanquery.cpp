#include "etherscanquery.h"

#include "net/boundedrequest.h"
#include "net/requestfailure.h"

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

constexpr qint64 kBytesPerTransaction = 4096;

} // namespace

qint64 evmBodyCap(int transactions)
{
    return qMax(kDefaultMaxBodyBytes, qint64(qMax(transactions, 0)) * kBytesPerTransaction);
}

bool httpGetJson(const QUrl &url, int timeoutMs, QJsonObject *answer, QString *error, qint64 maxBodyBytes)
{
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    if (maxBodyBytes > 0)
        request.maxBodyBytes = maxBodyBytes;
    const BoundedReply reply = sendBoundedRequest(request);
    // The reply's own error text quotes the URL, and with it the key: never shown.
    QString failure = requestFailureText(request, reply);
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

QString maskedUrl(const QUrl &url, const QString &apiKey)
{
    QUrl shown = url;
    QUrlQuery query(shown);
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
    for (const auto &[key, value] : items) {
        if (key.compare(QLatin1String("apikey"), Qt::CaseInsensitive) == 0) {
            query.removeAllQueryItems(key);
            query.addQueryItem(key, QStringLiteral("***"));
        }
    }
    shown.setQuery(query);
    return maskedText(shown.toString(), apiKey);
}

QString maskedText(QString text, const QString &apiKey)
{
    if (apiKey.isEmpty())
        return text;
    text.replace(apiKey, QStringLiteral("***"));
    text.replace(QString::fromLatin1(QUrl::toPercentEncoding(apiKey)), QStringLiteral("***"));
    return text;
}
