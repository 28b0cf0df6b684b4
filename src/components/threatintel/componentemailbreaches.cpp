/*
 * Looks up each e-mail address of the selected nodes in Have I Been Pwned and turns the answers
 * into LEAK nodes and LEAK edges. run asks for the options and keeps only the ids still in the
 * graph, then walks them with a ComponentRun. For each address, breachRequest builds the GET, a
 * pacer shared per URL and key spaces the sends, and readBreaches parses the reply. Each breach is
 * then found again by label or created by upsertLeakNode, and linkEmailToLeak joins the source
 * node to it. Breach logos are downloaded once per URL into a cache folder and shown as the node's
 * image.
 */
#include "componentemailbreaches.h"

#include "componentemailbreachesdialog.h"
#include "components/nodeattributes.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "net/requestpacer.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "components/serviceurls.h"
#include "model/graph.h"
#include "model/graphlayouts.h"
#include "model/recordids.h"
#include "model/regularfile.h"
#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrlQuery>

namespace {

[[maybe_unused]] QString tr(const char *text)
{
    return QCoreApplication::translate("ComponentEmailBreaches", text);
}

constexpr int kLogoTimeoutMs = 15000;
// What the service's smallest plan allows.
constexpr int kBreachRequestsPerMinute = 10;
const QString kLeakType = QStringLiteral("LEAK");
// Written as "true"/"false" text on a LEAK node, but as booleans in an edge's map.
const char *const kFlags[] = {"IsVerified", "IsSensitive", "IsRetired", "IsSpamList"};

// A truncated answer holds "Name" alone: a member it lacks is not known, so nothing is written
// for it (no "0", "false" or empty text passed off as a fact).
bool holds(const QVariantMap &breach, const char *key)
{
    return breach.contains(QLatin1String(key));
}

QString flagText(const QVariant &value)
{
    return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
}

// Tries Name, then Title. A breach with neither shares the one "Unknown breach" node, since the
// label is the lookup key.
QString leakLabel(const QVariantMap &breach)
{
    for (const char *key : {"Name", "Title"}) {
        const QString text = breach.value(QLatin1String(key)).toString();
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("Unknown breach");
}

// Only LEAK nodes (case ignored) get a key; every other node gets an empty one.
QString leakKey(const QString &type, const QString &label)
{
    return type.compare(kLeakType, Qt::CaseInsensitive) == 0 ? label : QString();
}

// The type is lowered, so an existing "leak" edge and a new "LEAK" one give the same key.
QString linkKey(const QString &src, const QString &dst, const QString &label, const QString &type)
{
    return lookupKey({src, dst, label, type.toLower()});
}

// The logo of `logoPath` as a PNG file of the cache, downloaded once per URL; empty when it
// cannot be had (a URL that is not allowed, a failed download, an image that does not decode
// or cannot be saved).
QString cachedLogo(const QString &logoPath)
{
    const QUrl url(logoPath.trimmed());
    if (!logoUrlAllowed(url))
        return QString();
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                               .filePath(QStringLiteral("hibp_logos"));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QString();
    // The file name is the SHA-1 hex of the URL text (40 characters) plus ".png". The same URL
    // always maps to the same file, so a second breach with that logo skips the download.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(logoPath.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString cache = QDir(folder).filePath(name + QStringLiteral(".png"));
    // A cached file is returned as it stands, without being decoded again.
    if (QFileInfo(cache).isFile())
        return cache;
    const BoundedReply reply = boundedGet(url, kLogoTimeoutMs);
    if (!reply.ok())
        return QString();
    // A service's answer: a drawing in it could name files.
    const QImage image = readImageData(reply.body);
    // Saved as PNG whatever format arrived. A failed save leaves no cache file, so the next call
    // tries the download again.
    if (image.isNull() || !image.save(cache, "PNG"))
        return QString();
    return cache;
}

} // namespace

QStringList emailsFromNode(const QString &nodeId, const Graph *graph)
{
    QStringList emails;
    if (!graph || !graph->nodes.contains(nodeId))
        return emails;
    const Node &node = *graph->nodes.constFind(nodeId);
    static const QRegularExpression address(
        QStringLiteral("\\b[A-Z0-9._%+\\-]+@[A-Z0-9.\\-]+\\.[A-Z]{2,}\\b"), QRegularExpression::CaseInsensitiveOption);
    for (const Attribute &attribute : node.attrs) {
        if (attribute.key.compare(QLatin1String("email"), Qt::CaseInsensitive) == 0 &&
            address.match(attribute.value).hasMatch())
            emails.append(attribute.value.trimmed());
    }
    emails.removeDuplicates();
    return emails;
}

bool logoUrlAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
           sameOrigin(QUrl(serviceBaseUrl(Service::HaveIBeenPwnedLogos)), url);
}

ComponentEmailBreaches::ComponentEmailBreaches(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                               QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentEmailBreaches::~ComponentEmailBreaches() = default;

// Leaves the URL and timeoutMs as they were: run presets the URL, and the timeout is not in the
// dialog.
bool ComponentEmailBreaches::askOptions(EmailBreachesOptions &options)
{
    ComponentEmailBreachesDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.apiKey = dialog.apiKey();
    options.includeUnverified = dialog.includeUnverified();
    options.truncateResponse = dialog.truncateResponse();
    options.userAgent = dialog.userAgent();
    options.leakColor = dialog.nodeColor();
    return true;
}

void ComponentEmailBreaches::run()
{
    if (!graph)
        return;
    EmailBreachesOptions options;
    // Set before the dialog opens, because the dialog does not fill it. Its "%1" is replaced per
    // address later.
    options.url = serviceUrl(Service::HaveIBeenPwned, QStringLiteral("/api/v3/breachedaccount/%1"));
    if (!askOptions(options))
        return;
    // Ids removed since the selection are dropped. If none are left, no run window opens.
    QStringList kept;
    for (const QString &id : std::as_const(nodeIds)) {
        if (graph->nodes.contains(id))
            kept.append(id);
    }
    if (kept.isEmpty())
        return;

    // The key's rate holds across runs.
    RequestPacer &pacer = servicePacer(QUrl(options.url), options.apiKey);
    pacer.setMinIntervalMs(RequestPacer::intervalFor(kBreachRequestsPerMinute));
    ComponentRun run(parentWidget, graph, tr("Have I Been Pwned — Emails"));
    run.forEachNode(kept, [&](const Node &node, int position, int total) {
        const QStringList emails = emailsFromNode(node.id, graph);
        if (emails.isEmpty()) {
            run.log(tr("[SKIP] Aucun email sur le nœud %1").arg(node.id));
            return;
        }
        run.progress(position, total, tr("Nœud"), node.id);
        pumpRunEvents();
        // Cancel is checked before each address, so the addresses left on the node are not sent.
        for (qsizetype j = 0; j < emails.size() && !run.cancelled(); ++j) {
            const QString &email = emails.at(j);
            run.progress(int(j + 1), int(emails.size()), tr("Email"), email);
            const BoundedRequest request = breachRequest(email, options);
            const BoundedReply reply = run.sendPaced(request, pacer);
            if (reply.cancelled)
                return; // Cancel stopped a wait or the transfer: this address is not asked
            QJsonArray breaches;
            QString error;
            if (!readBreaches(request, reply, &breaches, &error)) {
                // A refused key or a spent quota is no empty result.
                run.log(tr("[ERREUR] %1 → %2").arg(email, error));
            } else if (breaches.isEmpty()) {
                // readBreaches returned true without breaches because of the 404. The reply's
                // error text is logged as a warning before the zero count.
                if (!reply.ok()) // the service's 404: the address is in no breach
                    run.log(tr("[WARN] %1 → %2").arg(email, error));
                run.log(tr("[OK] %1 → 0 breach").arg(email));
            } else if (!graph->nodes.contains(node.id)) {
                run.log(tr("[WARN] %1 → nœud supprimé pendant la requête").arg(email));
            } else {
                // Per reply: the graph may have changed during the request.
                NodeLookup leaks(graph, [](const Node &n) { return leakKey(n.type, n.label); });
                EdgeLookup links(graph, [](const Edge &e) {
                    return e.direction == EdgeDirection::Directed ? linkKey(e.src, e.dst, e.label, e.type) : QString();
                });
                QStringList created;
                for (const QJsonValue &item : std::as_const(breaches)) {
                    const QVariantMap breach = item.toObject().toVariantMap();
                    // upsertLeakNode returns an id whether it found or created the node. Growth of
                    // the graph shows creation, and only new nodes are placed around the source.
                    const qsizetype before = graph->nodes.size();
                    const QString leakId = upsertLeakNode(breach, options, leaks);
                    if (graph->nodes.size() > before)
                        created.append(leakId);
                    // A logo download waits too: the node is looked up again before linking.
                    if (!leakId.isEmpty() && graph->nodes.contains(node.id))
                        linkEmailToLeak(node.id, leakId, email, breach, links);
                }
                placeAroundNode(*graph, node.id, created);
                run.log(tr("[OK] %1 → %2 breach(s)").arg(email, QString::number(breaches.size())));
            }
            pumpRunEvents();
            // Within the node, so that a Cancel during the wait leaves the next nodes counted
            // as not processed; none after the last address of the run.
            if (j + 1 < emails.size() || position < total)
                run.waitForPace(pacer, position, total);
        }
    });
}

BoundedRequest ComponentEmailBreaches::breachRequest(const QString &email, const EmailBreachesOptions &options)
{
    BoundedRequest request;
    request.url = fillUrlTemplate(options.url, email, UrlValue::Encoded);
    // QUrlQuery starts from the URL's own query, so items already in the template are kept and the
    // two flags are appended.
    QUrlQuery query(request.url);
    query.addQueryItem(QStringLiteral("truncateResponse"),
                       options.truncateResponse ? QStringLiteral("true") : QStringLiteral("false"));
    query.addQueryItem(QStringLiteral("includeUnverified"),
                       options.includeUnverified ? QStringLiteral("true") : QStringLiteral("false"));
    request.url.setQuery(query);
    request.headers = {{QByteArrayLiteral("User-Agent"), options.userAgent.toUtf8()},
                       {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    // Kept apart from the ordinary headers, so the key stays out of them.
    request.keyHeaders = {{QByteArrayLiteral("hibp-api-key"), options.apiKey.toUtf8()}};
    request.timeoutMs = options.timeoutMs;
    return request;
}

// The array is cleared first, so a caller never sees breaches from an earlier reply.
bool ComponentEmailBreaches::readBreaches(const BoundedRequest &request, const BoundedReply &reply,
                                          QJsonArray *breaches, QString *error)
{
    *breaches = QJsonArray();
    if (!reply.ok()) {
        // Qt's text, URL included: the address holds the e-mail and the two query items, the
        // key travels in a header (masked all the same, should the service echo it).
        *error = maskSecrets(reply.errorString, requestSecrets(request));
        // The service's answer for an address found in no breach.
        return reply.status == 404 && !reply.timedOut && !reply.tooLarge;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    // A JSON object body, such as an error object sent with a success status, is refused like any
    // non-array.
    if (!document.isArray()) {
        *error = tr("Réponse invalide");
        return false;
    }
    *breaches = document.array();
    return true;
}

QString ComponentEmailBreaches::upsertLeakNode(const QVariantMap &breach, const EmailBreachesOptions &options,
                                               NodeLookup &leaks)
{
    if (!graph)
        return QString();
    const QString label = leakLabel(breach);
    // An existing node is reused as it is; its attributes are not refreshed from this answer.
    const QString existing = leaks.find(label);
    if (!existing.isEmpty() && graph->nodes.contains(existing))
        return existing;

    Node leak;
    leak.id = newRecordId();
    leak.label = label;
    leak.type = kLeakType;
    leak.color = options.leakColor;
    leak.description = breach.value(QStringLiteral("Description")).toString();
    const QString breachDate = breach.value(QStringLiteral("BreachDate")).toString();
    // "2019-05-01" gives the start of that day in local time. Text in another format gives an
    // invalid date and time.
    if (!breachDate.isEmpty())
        leak.validity.start = QDate::fromString(breachDate, QStringLiteral("yyyy-MM-dd")).startOfDay();
    // Only keys present in the answer are written, so a truncated answer adds none of these
    // attributes.
    const auto put = [&leak, &breach](const char *key, const QString &value) {
        if (holds(breach, key))
            appendAttribute(leak, QLatin1String(key), value);
    };
    put("Domain", breach.value(QStringLiteral("Domain")).toString());
    put("Title", breach.value(QStringLiteral("Title")).toString());
    put("PwnCount", QString::number(breach.value(QStringLiteral("PwnCount")).toLongLong()));
    for (const char *flag : kFlags)
        put(flag, flagText(breach.value(QLatin1String(flag))));
    put("AddedDate", breach.value(QStringLiteral("AddedDate")).toString());
    put("ModifiedDate", breach.value(QStringLiteral("ModifiedDate")).toString());
    const QString logoPath = breach.value(QStringLiteral("LogoPath")).toString();
    // The download runs synchronously inside the run. When no cached logo can be had, the URL is
    // kept as an attribute so it is not lost.
    if (!logoPath.isEmpty()) {
        const QString logo = cachedLogo(logoPath);
        if (logo.isEmpty())
            appendAttribute(leak, QStringLiteral("LogoPathUrl"), logoPath);
        else
            leak.mediaPath = logo;
    }
    // Example: ["Email addresses", "Passwords"] becomes "Email addresses, Passwords".
    put("DataClasses", breach.value(QStringLiteral("DataClasses")).toStringList().join(QStringLiteral(", ")));
    const QString id = leak.id;
    insertNode(graph, leak);
    // Registered in the lookup, so a later breach of the same reply with the same label reuses
    // this node.
    leaks.add(leak);
    return id;
}

void ComponentEmailBreaches::linkEmailToLeak(const QString &src, const QString &leakId, const QString &email,
                                             const QVariantMap &breach, EdgeLookup &links)
{
    if (!graph)
        return;
    // The key covers the source, the leak and the address. Two addresses of one node found in the
    // same breach give two edges, while a repeat of the same address gives none.
    const QString key = linkKey(src, leakId, email, kLeakType);
    if (links.contains(key))
        return;
    Edge edge;
    edge.id = newRecordId();
    edge.src = src;
    edge.dst = leakId;
    edge.label = email;
    edge.showLabel = true;
    edge.type = kLeakType;
    edge.direction = EdgeDirection::Directed;
    // The facts go into the map alone (the list stays empty): a project stores them as rows.
    const auto put = [&edge](const QString &name, const QVariant &value) { edge.attrMap.insert(name, value); };
    put(QStringLiteral("account"), email);
    if (holds(breach, "Name"))
        put(QStringLiteral("BreachName"), breach.value(QStringLiteral("Name")).toString());
    for (const char *date : {"BreachDate", "AddedDate", "ModifiedDate"}) {
        if (holds(breach, date))
            put(QLatin1String(date), breach.value(QLatin1String(date)).toString());
    }
    if (holds(breach, "DataClasses"))
        put(QStringLiteral("DataClasses"),
            breach.value(QStringLiteral("DataClasses")).toStringList().join(QStringLiteral(", ")));
    for (const char *flag : kFlags) {
        if (holds(breach, flag))
            put(QLatin1String(flag), breach.value(QLatin1String(flag)).toBool());
    }
    insertEdge(graph, edge);
    // Registered so that a repeat within the same reply is skipped.
    links.add(edge);
}
