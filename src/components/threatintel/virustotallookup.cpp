/*
 * Shared core of the VirusTotal lookups. virusTotalRequest builds the bounded GET from the
 * options' URL template and API key, and readVirusTotalReply checks the transfer.
 * readVirusTotalAnswer turns the JSON into a VirusTotalReport, and applyVtAttributes writes the
 * report onto the node as "vt_" attributes. When a member sets its readOwnFields and
 * appendOwnAttributes hooks, they extend the last two steps with that member's own fields. The
 * remaining functions read single JSON values: texts, host names, whole numbers and dates.
 */
#include "virustotallookup.h"

#include "components/graphindex.h"
#include "components/nodeattributes.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "model/graph.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString virusTotalLookupTr(const char *text)
{
    return QCoreApplication::translate("VirusTotalLookup", text);
}

void removeRepeats(QStringList *list)
{
    list->removeDuplicates(); // keeps the first occurrence
}

// The texts `textOf` gives for the JSON values of `items` (an array, or an object's values), in
// order, empty ones dropped and repeats removed.
template<class Items, class TextOf>
QStringList distinctTexts(const Items &items, TextOf textOf)
{
    QStringList texts;
    for (const QJsonValue item : items) {
        const QString text = textOf(item);
        if (!text.isEmpty())
            texts.append(text);
    }
    // Repeats are removed after the empty texts are gone, keeping first positions:
    // ["a","","b","a"] gives ["a","b"].
    removeRepeats(&texts);
    return texts;
}

// The counts and the reputation, read alike in both forms.
void readSummary(const QJsonObject &object, VirusTotalReport *report)
{
    // Counts are read only when stats is an object. hasAnyMalicious counts suspicious results too:
    // 0 malicious and 1 suspicious gives true.
    const QJsonValue stats = object.value(QLatin1String("last_analysis_stats"));
    if (stats.isObject()) {
        const QJsonObject counts = stats.toObject();
        report->malicious = counts.value(QLatin1String("malicious")).toInt(0);
        report->suspicious = counts.value(QLatin1String("suspicious")).toInt(0);
        report->harmless = counts.value(QLatin1String("harmless")).toInt(0);
        report->hasAnyMalicious = report->malicious > 0 || report->suspicious > 0;
    }
    // Reputation is set only when present; otherwise the report keeps its value.
    if (object.contains(QLatin1String("reputation")))
        report->reputation = object.value(QLatin1String("reputation")).toInt(0);
}

} // namespace

qint64 wholeNumber(const QJsonValue &value)
{
    // A double beyond what a 64-bit integer holds would not convert soundly.
    if (value.isDouble() && !(qAbs(value.toDouble()) < 9.2e18))
        return 0;
    // Other values go through QVariant's conversion; a double 1.7e9 gives 1700000000.
    return value.toVariant().toLongLong();
}

QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (!value.isObject())
        return QString();
    const QJsonObject object = value.toObject();
    // The first key present decides. A present key whose value is not a string gives empty text
    // instead of trying the next key.
    for (const char *key : {"value", "label", "name"}) {
        const QLatin1String name(key);
        if (object.contains(name))
            return object.value(name).toString().trimmed(); // a number gives empty
    }
    return QString();
}

QStringList jsonTexts(const QJsonValue &value)
{
    return distinctTexts(value.toArray(), jsonText);
}

QStringList hostNames(const QJsonValue &value)
{
    return distinctTexts(value.toArray(), [](const QJsonValue &item) {
        // Items that are not objects, or that lack a string hostname, give empty text and are
        // dropped.
        return item.toObject().value(QLatin1String("hostname")).toString().trimmed();
    });
}

QString localDateText(qint64 seconds)
{
    // Zero and negative times give empty text, which applyVtAttributes then leaves out.
    if (seconds < 1)
        return QString();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    // A date beyond the calendar's range is left out, not written empty.
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

bool readVirusTotalAnswer(const QByteArray &body, const VirusTotalMember &member,
                          VirusTotalReport *report, QString *error)
{
    // error must be non-null, since both failures write to it. Only a JSON object is read.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        *error = virusTotalLookupTr("Réponse invalide");
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue data = root.value(QLatin1String("data"));
    // The v3 form is read from data.attributes. A flat object with stats or reputation at the top
    // is also accepted, but it yields only counts and reputation.
    if (data.isObject()) {
        // A missing or non-object attributes value reads as empty, so the report keeps its
        // defaults and the answer still counts as read.
        const QJsonObject attributes = data.toObject().value(QLatin1String("attributes")).toObject();
        readSummary(attributes, report);
        if (attributes.contains(QLatin1String("last_analysis_date")))
            report->lastAnalysisDate = wholeNumber(attributes.value(QLatin1String("last_analysis_date")));
        const QJsonValue tags = attributes.value(QLatin1String("tags"));
        if (tags.isArray()) {
            const QJsonArray items = tags.toArray();
            for (const QJsonValue &tag : items)
                report->tags.append(tag.toString().trimmed());
            // Tags are trimmed before repeats are removed, so " a" and "a" merge.
            removeRepeats(&report->tags);
        }
        // The hook sees the same attributes object and fills the member's own report fields.
        if (member.readOwnFields)
            member.readOwnFields(attributes, report);
        return true;
    }
    if (root.contains(QLatin1String("last_analysis_stats")) || root.contains(QLatin1String("reputation"))) {
        readSummary(root, report);
        return true;
    }
    *error = virusTotalLookupTr("Format provider inconnu (attendu VT v3)");
    return false;
}

BoundedRequest virusTotalRequest(const QString &key, const VirusTotalOptions &options)
{
    BoundedRequest request;
    // One segment whatever the key holds: "/", "?", "#" and dot steps cannot leave the path.
    request.url = fillUrlTemplate(options.url, key, UrlValue::Encoded, QByteArrayLiteral(":"));
    request.timeoutMs = options.timeoutMs;
    // Without a key, no x-apikey header is sent.
    if (!options.apiKey.isEmpty())
        request.keyHeaders.append({QByteArrayLiteral("x-apikey"), options.apiKey.toUtf8()});
    return request;
}

bool readVirusTotalReply(const BoundedRequest &request, const BoundedReply &reply, const VirusTotalMember &member,
                         VirusTotalReport *report, QString *error)
{
    Q_UNUSED(request)
    if (!reply.ok()) {
        *error = networkErrorText(reply); // the body of a failed reply is not looked at
        return false;
    }
    return readVirusTotalAnswer(reply.body, member, report, error);
}

void applyVtAttributes(Graph *graph, const QString &nodeId, const VirusTotalReport &report,
                       const VirusTotalMember &member)
{
    if (!graph)
        return;
    Node *written = nodeOf(graph, nodeId);
    if (!written)
        return; // deleted while its request was running
    Node &node = *written;
    // Shared values are appended on each lookup, zero counts included, never replaced: a node
    // looked up twice holds two vt_malicious_count entries.
    appendAttribute(node, QStringLiteral("vt_malicious_count"), QString::number(report.malicious));
    appendAttribute(node, QStringLiteral("vt_suspicious_count"), QString::number(report.suspicious));
    appendAttribute(node, QStringLiteral("vt_harmless_count"), QString::number(report.harmless));
    appendAttribute(node, QStringLiteral("vt_has_any_malicious"),
                    report.hasAnyMalicious ? QStringLiteral("true") : QStringLiteral("false"));
    appendAttribute(node, QStringLiteral("vt_reputation"), QString::number(report.reputation));
    const QString analysed = localDateText(report.lastAnalysisDate);
    if (!analysed.isEmpty())
        appendAttribute(node, QStringLiteral("vt_last_analysis_date"), analysed);
    // The member's attributes follow the shared ones.
    if (member.appendOwnAttributes)
        member.appendOwnAttributes(node, report);
}
