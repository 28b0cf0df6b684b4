/*
 * Describes, for the shared VirusTotal lookup component and dialog, how domain nodes are handled.
 * That covers the request path, the accepted node type, how the key is picked from a node, which
 * report fields are read, which attributes are written, the texts, and a dialog factory. The
 * description is built once in domainVirusTotalMember, and the component and its dialog both
 * receive that same object. domainFromNode picks the key: a filled "domain" attribute first,
 * otherwise a label shaped like a domain name.
 */
#include "componentdomainvirustotal.h"

#include "componentdomainvirustotaldialog.h"
#include "components/nodeattributes.h"
#include "model/node.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

#include <utility>

namespace {

QString componentDomainVirusTotalTr(const char *text)
{
    return QCoreApplication::translate("ComponentDomainVirusTotal", text);
}

// Fills only the AS owner, AS number, country and resolutions. The tags that
// appendOwnAttributesDomain writes are not set here.
void readOwnFieldsDomain(const QJsonObject &attributes, VirusTotalReport *report)
{
    // A value of another JSON type gives empty: an AS number given as a number is not written.
    report->asOwner = attributes.value(QLatin1String("as_owner")).toString().trimmed();
    report->asn = attributes.value(QLatin1String("asn")).toString().trimmed();
    report->country = attributes.value(QLatin1String("country")).toString().trimmed();
    report->resolutions = hostNames(attributes.value(QLatin1String("resolutions")));
}

// Empty AS facts are skipped, so no blank attribute is written. Each resolved host and each tag
// gives its own "vt_resolution" or "vt_tag" attribute.
void appendOwnAttributesDomain(Node &node, const VirusTotalReport &report)
{
    // The pairs hold references to the report's strings, which outlive the loop.
    const std::pair<const char *, const QString &> facts[] = {
        {"vt_as_owner", report.asOwner}, {"vt_asn", report.asn}, {"vt_country", report.country}};
    for (const auto &[key, value] : facts) {
        if (!value.isEmpty())
            appendAttributeOnce(node, QLatin1String(key), value);
    }
    for (const QString &host : report.resolutions)
        appendAttributeOnce(node, QStringLiteral("vt_resolution"), host);
    for (const QString &tag : report.tags)
        appendAttributeOnce(node, QStringLiteral("vt_tag"), tag);
}

// Only the node id goes into the line; the node itself is not read.
QString skipLineDomain(const QString &id, const Node &)
{
    return componentDomainVirusTotalTr("[SKIP] %1 — pas de domaine exploitable").arg(id);
}

VirusTotalMember makeMemberDomain()
{
    VirusTotalMember m;
    m.path = QStringLiteral("/api/v3/domains/%1");
    m.nodeTypes = {QStringLiteral("DOMAINE")};
    m.pickKey = domainFromNode;
    m.readOwnFields = readOwnFieldsDomain;
    m.appendOwnAttributes = appendOwnAttributesDomain;
    m.progressTitle = componentDomainVirusTotalTr("DOMAINE → VirusTotal");
    m.skipLine = skipLineDomain;
    m.windowTitle = componentDomainVirusTotalTr("VirusTotal — Domaine");
    m.helpText = componentDomainVirusTotalTr("Les nœuds traités doivent avoir le type \"DOMAINE\" (casse ignorée).\n"
                    "Le domaine est lu depuis l'attribut 'domain' s'il existe, sinon depuis le label.\n"
                    "Les champs récupérés (reputation, last_analysis_stats, tags, résolutions, etc.) seront "
                    "ajoutés au nœud.");
    // Returns the base-class pointer, so the shared code can open the domain dialog without
    // knowing its type.
    m.makeDialog = [](QWidget *parent) -> std::unique_ptr<VirusTotalLookupDialog> {
        return std::make_unique<ComponentDomainVirusTotalDialog>(parent);
    };
    return m;
}

} // namespace

// Built on the first call, with the language's thread-safe static initialization. Every later call
// returns the same object.
const VirusTotalMember &domainVirusTotalMember()
{
    static const VirusTotalMember member = makeMemberDomain();
    return member;
}

QString domainFromNode(const Node &node)
{
    const QString fromAttribute = firstFilledAttribute(node, QStringLiteral("domain"));
    if (!fromAttribute.isEmpty())
        return fromAttribute;
    static const QRegularExpression pattern(QStringLiteral("^\\s*([a-zA-Z0-9\\-]+\\.)+[a-zA-Z]{2,}\\s*$"));
    return pattern.match(node.label).hasMatch() ? node.label.trimmed() : QString();
}

// Passes the domain member to the shared lookup component, which does the whole run.
ComponentDomainVirusTotal::ComponentDomainVirusTotal(QWidget *parentWidget, Graph *graph,
                                                     const QStringList &nodeIds, QObject *parent)
    : VirusTotalLookupComponent(domainVirusTotalMember(), parentWidget, graph, nodeIds, parent)
{
}
