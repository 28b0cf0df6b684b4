/*
 * Shapes RIPEstat data calls and reads their answers. fetchRipeStat tags the URL through
 * withRipeStatSourceApp and sends it at the service's pace. It then checks the transport and HTTP
 * outcome with requestFailureText, then RIPEstat's own "status" with ripeStatRefusal, and
 * ripeStatMessages supplies the service's texts to both checks.
 */
#include "ripestat.h"

#include "components/componentrun.h"
#include "pacedrequests.h"
#include "net/requestfailure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

QString ripeStatSourceApp()
{
    return QStringLiteral("kalvio");
}

QUrl withRipeStatSourceApp(const QUrl &url)
{
    // The path must be exactly /data/<one segment>/data.json; a path with an extra segment or a
    // trailing slash is left alone.
    static const QRegularExpression dataCall(QStringLiteral("^/data/[^/]+/data\\.json$"));
    if (!dataCall.match(url.path()).hasMatch())
        return url;
    // An existing sourceapp, whatever its value, is kept and never doubled.
    if (QUrlQuery(url).hasQueryItem(QStringLiteral("sourceapp")))
        return url;
    // Added to the query as sent: the items already there keep their encoding.
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += QStringLiteral("sourceapp=") + ripeStatSourceApp();
    QUrl out = url;
    // Example: "?resource=AS3333" becomes "?resource=AS3333&sourceapp=kalvio".
    out.setQuery(query, QUrl::TolerantMode);
    return out;
}

QString ripeStatMessages(const QByteArray &body)
{
    const QJsonArray messages = QJsonDocument::fromJson(body).object().value(QLatin1String("messages")).toArray();
    QStringList errors;
    QStringList all;
    for (const QJsonValue &message : messages) {
        const QJsonArray pair = message.toArray();
        // A message that is not an array, or has no second item, reads as empty text and is
        // skipped.
        const QString text = pair.at(1).toString().simplified();
        if (text.isEmpty())
            continue;
        all.append(text);
        if (pair.at(0).toString().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0)
            errors.append(text);
    }
    // Example: [["info","a"],["error","b"]] gives "b", while [["info","a"],["warning","c"]] gives
    // "a ; c".
    return (errors.isEmpty() ? all : errors).join(QStringLiteral(" ; "));
}

bool ripeStatRefusal(const QByteArray &body, QString *error)
{
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    if (root.value(QLatin1String("status")).toString().compare(QLatin1String("error"), Qt::CaseInsensitive) != 0)
        return false;
    *error = serviceRefusalText(ripeStatMessages(body));
    return true;
}

bool fetchRipeStat(ComponentRun &run, const QUrl &url, int timeoutMs, QByteArray *body, QString *error)
{
    BoundedRequest request;
    request.url = withRipeStatSourceApp(url);
    request.timeoutMs = timeoutMs;
    const BoundedReply reply = run.sendPaced(request, servicePacer(request.url));
    *error = requestFailureText(request, reply);
    if (!error->isEmpty()) {
        // RIPEstat words its failures in "messages", which the shared reading does not know.
        const QString messages = reply.status >= 400 ? ripeStatMessages(reply.body) : QString();
        if (!messages.isEmpty() && serviceMessage(reply.body).isEmpty())
            *error += QStringLiteral(" — ") + messages;
        return false;
    }
    // An answer that passed the checks above can still carry "status" "error", which counts as a
    // failure here.
    if (ripeStatRefusal(reply.body, error))
        return false;
    *body = reply.body;
    return true;
}
