#include "componentipgeolocalisation.h"

#include "componentipgeolocalisationdialog.h"
#include "componentiptoas.h"
#include "pacedrequests.h"
#include "net/boundedrequest.h"
#include "net/requestfailure.h"
#include "components/componentrun.h"
#include "components/graphindex.h"
#include "components/nodeattributes.h"
#include "model/graph.h"
#include "model/pacing.h"
#include "model/recordids.h"
#include "ui/dialogseam.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// Nothing when the value is empty or the node holds the key (trimmed, case ignored) with it.
void addGeoAttributeIfMissing(Node &node, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        appendAttributeOnce(node, key, value);
}

bool validDegrees(const QJsonValue &value, double limit)
{
    return value.isDouble() && std::isfinite(value.toDouble()) && std::fabs(value.toDouble()) <= limit;
}

} // namespace

ComponentIpGeolocalisation::ComponentIpGeolocalisation(QWidget *parentWidget, Graph *graph,
                                                       const QStringList &nodeIds, QObject *parent)
    : EnrichmentComponent(parentWidget, graph, nodeIds, parent)
{
}

ComponentIpGeolocalisation::~ComponentIpGeolocalisation() = default;

bool ComponentIpGeolocalisation::askOptions(IpGeolocalisationOptions &options)
{
    ComponentIpGeolocalisationDialog dialog(parentWidget);
    if (DialogSeam::exec(&dialog) != QDialog::Accepted)
        return false;
    options.providerUrl = dialog.providerUrl();
    options.timeoutMs = dialog.timeoutMs();
    options.delayMs = dialog.delayMs();
    options.createAttributes = dialog.createAttributes();
    options.overwrite = dialog.overwrite();
    return true;
}

void ComponentIpGeolocalisation::run()
{
    IpGeolocalisationOptions options;
    if (!graph || !askOptions(options))
        return;

    runOverNodes(QStringLiteral("IP"), tr("Géolocalisation IP…"),
                 [&](ComponentRun &progress, const Node &node, int position, int total) {
        const QString ip = ipFromLabel(node.label);
        if (ip.isEmpty()) {
            progress.log(tr("[SKIP] Label vide ou invalide pour le nœud %1").arg(node.id));
            pumpRunEvents();
            return; // no request, no pause
        }
        progress.progress(position, total, tr("Requête géolocalisation"), ip);
        const GeoResult r = queryGeo(progress, ip, options);
        if (progress.cancelled())
            return; // Cancel ended the request: this node is left as it was, without a line
        if (!r.ok) {
            progress.log(tr("[ERREUR] %1 — %2").arg(ip, r.error.isEmpty() ? QStringLiteral("échec") : r.error));
        } else {
            writeGeo(graph, node.id, r, options);
            // Filled at once: a "%5" in the city must stay as received.
            progress.log(tr("[OK] %1 → lat=%2, lon=%3%4%5")
                             .arg(ip, QString::number(r.lat, 'f', 6), QString::number(r.lon, 'f', 6),
                                  r.city.isEmpty() ? QString() : QStringLiteral(", %1").arg(r.city),
                                  r.country.isEmpty() ? QString() : QStringLiteral(" / %1").arg(r.country)));
        }
        // After each request, answered or not; none after a skipped node.
        pumpRunEvents();
        if (options.delayMs > 0)
            progress.pause(options.delayMs);
    });
}

ComponentIpGeolocalisation::GeoResult readGeoAnswer(const QByteArray &body)
{
    ComponentIpGeolocalisation::GeoResult r;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        r.error = QStringLiteral("réponse non-JSON");
        return r;
    }
    const QJsonObject root = doc.object();
    const QString status = root.value(QLatin1String("status")).toString();
    if (!status.isEmpty() && status != QLatin1String("success")) {
        // The service's own words; an empty one stays empty (the run then says "échec").
        const QJsonValue message = root.value(QLatin1String("message"));
        r.error = message.isString() ? message.toString() : QStringLiteral("provider fail");
        return r;
    }
    const QJsonValue lat = root.value(QLatin1String("lat"));
    const QJsonValue lon = root.value(QLatin1String("lon"));
    if (lat.isUndefined() || lon.isUndefined()) {
        r.error = QStringLiteral("lat/lon absents");
        return r;
    }
    if (!validDegrees(lat, 90) || !validDegrees(lon, 180)) {
        r.error = QStringLiteral("lat/lon invalides");
        return r;
    }
    r.ok = true;
    r.lat = lat.toDouble();
    r.lon = lon.toDouble();
    r.country = root.value(QLatin1String("country")).toString();
    r.city = root.value(QLatin1String("city")).toString();
    r.org = root.value(QLatin1String("org")).toString();
    static const QRegularExpression asWord(QStringLiteral("\\bAS\\d+\\b"));
    r.asn = asWord.match(root.value(QLatin1String("as")).toString()).captured(0);
    return r;
}

ComponentIpGeolocalisation::GeoResult queryGeo(ComponentRun &run, const QString &ip,
                                               const IpGeolocalisationOptions &options)
{
    ComponentIpGeolocalisation::GeoResult r;
    // `ip` passed ipFromLabel. The bounded GET follows redirects but never from https to http.
    const QUrl url = fillUrlTemplate(options.providerUrl, ip, UrlValue::Validated);
    // The delay after each request keeps the spacing within a run; the pacer keeps it from the
    // last request of an earlier run, and the waits the service asks for.
    RequestPacer &pacer = servicePacer(url);
    pacer.setMinIntervalMs(options.delayMs);
    BoundedRequest request;
    request.url = url;
    request.timeoutMs = options.timeoutMs;
    const BoundedReply reply = run.sendPaced(request, pacer);
    if (reply.timedOut) {
        r.error = ComponentIpGeolocalisation::tr("timeout");
        return r;
    }
    if (!reply.ok()) {
        r.error = QStringLiteral("HTTP error: %1").arg(networkErrorCode(reply));
        return r;
    }
    return readGeoAnswer(reply.body);
}

void writeGeo(Graph *graph, const QString &nodeId, const ComponentIpGeolocalisation::GeoResult &result,
              const IpGeolocalisationOptions &options)
{
    Node *found = nodeOf(graph, nodeId);
    if (!found || !result.ok)
        return;
    Node &node = *found;
    // A node lacking either coordinate gets both; one that has both keeps them unless "Écraser".
    if (options.overwrite || !node.geoLat || !node.geoLon) {
        node.geoLat = result.lat;
        node.geoLon = result.lon;
    }
    if (!options.createAttributes)
        return;
    addGeoAttributeIfMissing(node, QStringLiteral("pays"), result.country);
    addGeoAttributeIfMissing(node, QStringLiteral("ville"), result.city);
    addGeoAttributeIfMissing(node, QStringLiteral("org"), result.org);
    addGeoAttributeIfMissing(node, QStringLiteral("asn"), result.asn);
}
