/*
 * Turns a failed or refused request into text for the user. replyErrorText takes Qt's error text
 * and cuts every quoted URL to its origin. serviceMessage digs a failure message out of a JSON
 * body, and serviceRefusalText puts it behind a sentence naming the cause. replyErrorText and
 * serviceRefusalText both end in maskSecrets, fed by the secrets that requestSecrets collects from
 * key headers and key-like query items. oneLine keeps every quoted message simplified to one line
 * and short.
 */
#include "requestfailure.h"

#include "model/wholecharacters.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

QString requestFailureTr(const char *text)
{
    return QCoreApplication::translate("RequestFailure", text);
}

constexpr int kMaxMessageChars = 300;

QString oneLine(const QString &text)
{
    QString line = text.simplified();
    // Longer text becomes its first 299 characters plus "…", keeping within kMaxMessageChars.
    if (line.size() > kMaxMessageChars)
        line = firstCharacters(line, kMaxMessageChars - 1) + QChar(0x2026);
    return line;
}

bool isKeyLikeName(const QString &name)
{
    // A substring match with case ignored, so "apikey", "access_token", "Authorization",
    // "password" and "signature" all count, and so does any name merely containing these letters.
    static const QRegularExpression keyLike(QStringLiteral("key|token|secret|pass|auth|sig"),
                                            QRegularExpression::CaseInsensitiveOption);
    return keyLike.match(name).hasMatch();
}

} // namespace

int networkErrorCode(const BoundedReply &reply)
{
    // A cap or a file that failed ends the transfer as a time-out does: aborted.
    return reply.error == QNetworkReply::NoError ? int(QNetworkReply::OperationCanceledError) : reply.errorCode();
}

QString networkErrorText(const BoundedReply &reply)
{
    return requestFailureTr("Réseau: %1").arg(networkErrorCode(reply));
}

QString replyErrorText(const BoundedRequest &request, const BoundedReply &reply)
{
    QString text = reply.errorString;
    // The final URL comes first, then the requested one, since Qt's text may quote either after a
    // redirect.
    for (const QUrl &url : {reply.url, request.url}) {
        if (url.isEmpty())
            continue;
        // The origin keeps scheme, host and port only. Replacing each written form by it drops any
        // key carried in the path or query.
        const QString origin =
            url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString();
        // As sent and as Qt writes it in its texts.
        const QStringList forms{url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()};
        for (const QString &written : forms) {
            // A URL that is already just its origin is left alone.
            if (written != origin)
                text.replace(written, origin);
        }
    }
    return maskSecrets(text, requestSecrets(request));
}

QString serviceMessage(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return QString();
    const QJsonObject root = document.object();
    const QJsonValue error = root.value(QLatin1String("error"));
    QString message;
    if (error.isObject())
        message = error.toObject().value(QLatin1String("message")).toString();
    else if (error.isString())
        message = error.toString();
    // Going through QVariant lets both the string "0" and the number 0 match, since a JSON 0
    // prints as "0".
    if (message.trimmed().isEmpty() && root.value(QLatin1String("status")).toVariant().toString() == QLatin1String("0")
        && root.value(QLatin1String("result")).isString())
        message = root.value(QLatin1String("result")).toString();
    if (message.trimmed().isEmpty() && root.value(QLatin1String("message")).isString())
        message = root.value(QLatin1String("message")).toString();
    return oneLine(message);
}

QString maskSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        if (secret.size() >= 4)
            text.replace(secret, QStringLiteral("••••"));
    }
    return text;
}

QStringList requestSecrets(const BoundedRequest &request)
{
    QStringList secrets;
    for (const auto &[name, value] : request.keyHeaders) {
        Q_UNUSED(name)
        const QString text = QString::fromUtf8(value).trimmed();
        secrets.append(text);
        // "Bearer <key>": the key alone is what a service echoes.
        const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
        if (blank >= 0)
            secrets.append(text.mid(blank + 1));
    }
    const QUrlQuery query(request.url);
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (isKeyLikeName(name))
            secrets.append(value);
    }
    // Also as sent: a service may echo the encoded form.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyEncoded)) {
        if (isKeyLikeName(name))
            secrets.append(value);
    }
    return secrets;
}

QString serviceRefusalText(const QString &message, const QStringList &secrets)
{
    static const QRegularExpression keyWords(QStringLiteral("api.?key|apikey|unauthori[sz]ed|forbidden"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quotaWords(QStringLiteral("rate limit|max rate|quota|too many"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString sentence;
    // Key words are tested before quota words, so a message naming both reads as a refused key.
    if (keyWords.match(message).hasMatch())
        sentence = requestFailureTr("Clé API refusée par le service");
    else if (quotaWords.match(message).hasMatch())
        sentence = requestFailureTr("Quota du service dépassé, réessayez plus tard");
    else
        sentence = requestFailureTr("Requête refusée par le service");
    const QString detail = oneLine(message);
    if (!detail.isEmpty())
        sentence += QStringLiteral(" — ") + detail;
    // The quoted service message may echo the key itself, so the whole sentence is masked.
    return maskSecrets(sentence, secrets);
}
