#include "componentdomainvirustotal.h"

#include "componentdomainvirustotaldialog.h"
#include "components/nodeattributes.h"
#include "model/node.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString componentDomainVirusTotalTr(const char *text)
{
    return QCoreApplication::translate("ComponentDomainVirusTotal", text);
}

// The domain object has no AS, owner, country or "resolutions": its addresses are the A and
// AAAA records of "last_dns_records".
void readOwnFieldsDomain(const QJsonObject &attributes, VirusTotalReport *report)
{
    report->registrar = attributes.value(QLatin1String("registrar")).toString().trimmed();
    report->creationDate = wholeNumber(attributes.value(QLatin1String("creation_date")));
    report->categories = categoryNames(attributes.value(QLatin1String("categories")));
    report->resolutions = dnsRecordAddresses(attributes.value(QLatin1String("last_dns_records")));
}

void appendOwnAttributesDomain(Node &node, const VirusTotalReport &report)
{
    if (!report.registrar.isEmpty())
        appendAttributeOnce(node, QStringLiteral("vt_registrar"), report.registrar);
    const QString created = localDateText(report.creationDate);
    if (!created.isEmpty())
        appendAttributeOnce(node, QStringLiteral("vt_creation_date"), created);
    for (const QString &address : report.resolutions)
        appendAttributeOnce(node, QStringLiteral("vt_resolution"), address);
    for (const QString &category : report.categories)
        appendAttributeOnce(node, QStringLiteral("vt_category"), category);
    for (const QString &tag : report.tags)
        appendAttributeOnce(node, QStringLiteral("vt_tag"), tag);
}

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
    m.makeDialog = [](QWidget *parent) -> std::unique_ptr<VirusTotalLookupDialog> {
        return std::make_unique<ComponentDomainVirusTotalDialog>(parent);
    };
    return m;
}

} // namespace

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

ComponentDomainVirusTotal::ComponentDomainVirusTotal(QWidget *parentWidget, Graph *graph,
                                                     const QStringList &nodeIds, QObject *parent)
    : VirusTotalLookupComponent(domainVirusTotalMember(), parentWidget, graph, nodeIds, parent)
{
}
