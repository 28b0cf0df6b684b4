#pragma once

#include "components/enrichmentcomponent.h"

#include <QColor>
#include <QJsonArray>
#include <QString>
#include <QVariantMap>

class EdgeLookup;
class NodeLookup;
class QUrl;
struct BoundedReply;
struct BoundedRequest;

// The User-Agent the dialog offers: it names the application, as the service asks.
inline constexpr char kDefaultBreachUserAgent[] = "Kalvio-HIBP/1.0 (+Qt)";

// Options of one run of ComponentEmailBreaches, from its dialog.
struct EmailBreachesOptions
{
    // Request template: "%1" stands for the address, one encoded path segment (the service's
    // address from the table of base URLs).
    QString url;
    QString apiKey; // "hibp-api-key", sent to the template's origin only
    bool includeUnverified = false;
    bool truncateResponse = false;
    QString userAgent = QString::fromLatin1(kDefaultBreachUserAgent); // sent as it is
    QColor leakColor = QColor(0xff, 0xeb, 0xee);
    int timeoutMs = 20000; // of one request; not in the dialog
};

// The e-mail addresses of the node `nodeId`: the trimmed value of each "email" attribute (key
// case ignored) that holds an address somewhere, repeats removed (first kept).
QStringList emailsFromNode(const QString &nodeId, const Graph *graph);
// A breach logo is fetched over https only, or from the logo service's own origin of the table
// of base URLs; never a "file:" or "data:" URL.
bool logoUrlAllowed(const QUrl &url);

// Asks Have I Been Pwned in which known breaches each e-mail address of the selected nodes
// was found: each breach becomes a LEAK node (found again by its label), with its facts as
// attributes and its logo (cached on disk) as the node's image, and each address a LEAK
// relation from its node to the breach.
class ComponentEmailBreaches : public EnrichmentComponent
{
    Q_OBJECT

public:
    ComponentEmailBreaches(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                           QObject *parent = nullptr);
    ~ComponentEmailBreaches() override;

    // Options (a key is required), then per node and address: request at the pace of the
    // service's smallest plan (a 429 waits its "retry-after" and asks again), LEAK nodes and
    // relations, log lines.
    void run() override;

    // The GET for `email`: the options' template with the address as one encoded segment,
    // "truncateResponse" and "includeUnverified" both said (the service's defaults are the
    // other way round), the key on the template's origin only.
    static BoundedRequest breachRequest(const QString &email, const EmailBreachesOptions &options);
    // Reads the reply to breachRequest: true with the breaches; true without any for the
    // service's 404 (no breach), with the reply's error text all the same; false with the
    // reply's error text (Qt's, its URL whole, the key masked) for any other failed request, or
    // "Réponse invalide" (a body that is not a JSON array).
    static bool readBreaches(const BoundedRequest &request, const BoundedReply &reply, QJsonArray *breaches,
                             QString *error);

protected:
    bool askOptions(EmailBreachesOptions &options);

private:
    // The LEAK node of the breach: an existing one of its label, else a new one (with its logo)
    // holding the facts the answer gives; a truncated answer gives its name alone.
    QString upsertLeakNode(const QVariantMap &breach, const EmailBreachesOptions &options, NodeLookup &leaks);
    // The LEAK relation from `src` to `leakId` for `email`, unless a directed one with the same
    // ends, label and type (case ignored) exists.
    void linkEmailToLeak(const QString &src, const QString &leakId, const QString &email, const QVariantMap &breach,
                         EdgeLookup &links);
};
