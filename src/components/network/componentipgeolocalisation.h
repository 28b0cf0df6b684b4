#pragma once

#include "pacedrequests.h"
#include "components/enrichmentcomponent.h"

#include <QString>

class ComponentRun;
class QByteArray;

// Options of one run of ComponentIpGeolocalisation.
struct IpGeolocalisationOptions
{
    QString providerUrl; // its "%1" takes the address
    int timeoutMs = 4000;
    // Pause after each request; by default the spacing of the service's free limit (45 a
    // minute); 0: none. The waits the service asks for come on top.
    int delayMs = ipApiIntervalMs();
    bool createAttributes = true; // "pays", "ville", "org", "asn"
    bool overwrite = false;       // replace coordinates the node already has
};

// Gives the selected IP nodes their latitude and longitude from the IP-information service
// (Service::IpInfo) and, when asked, "pays", "ville", "org" and "asn" attributes. Creates no
// node or relation; no confirmation per node.
class ComponentIpGeolocalisation : public EnrichmentComponent
{
    Q_OBJECT

public:
    // One answer: `ok` when usable coordinates came; `error` otherwise.
    struct GeoResult
    {
        bool ok = false;
        double lat = 0;
        double lon = 0;
        QString country;
        QString city;
        QString org;
        QString asn;
        QString error;
    };

    ComponentIpGeolocalisation(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                               QObject *parent = nullptr);
    ~ComponentIpGeolocalisation() override;

    // Options dialog, nodes of type "IP", progress window, then per node: its address (else a
    // "[SKIP]" line and no pause), request, writes, one line, the options' delay. Each request
    // also waits for the service's pace (servicePacer): the delay since a request of an earlier
    // run, and the waits its "X-Rl" / "X-Ttl" headers and its 429 answers ask for.
    void run() override;

private:
    bool askOptions(IpGeolocalisationOptions &options);
};

// Reads one answer. Not ok with "réponse non-JSON", the service's "message" for a "status"
// neither empty nor exactly "success" ("provider fail" when it has no message text), "lat/lon
// absents", or "lat/lon invalides" (not JSON numbers, or outside ±90 / ±180): coordinates are
// never made up. "asn" is the first whole word "AS<digits>" of "as".
ComponentIpGeolocalisation::GeoResult readGeoAnswer(const QByteArray &body);

// One GET of the template with the address at the service's pace (ComponentRun::sendPaced;
// redirects followed unless they lower security), and its reading; not ok with "timeout" after
// the time-out, "HTTP error: %1" (Qt's error number) for any other failed request, or the text
// of readGeoAnswer.
ComponentIpGeolocalisation::GeoResult queryGeo(ComponentRun &run, const QString &ip,
                                               const IpGeolocalisationOptions &options);

// Writes an ok result into the node: both coordinates when `overwrite` or when the node lacks
// either; then, with `createAttributes`, "pays", "ville", "org", "asn" unless empty or held
// (key trimmed, case ignored, same value). Nothing when the node is gone.
void writeGeo(Graph *graph, const QString &nodeId, const ComponentIpGeolocalisation::GeoResult &result,
              const IpGeolocalisationOptions &options);
