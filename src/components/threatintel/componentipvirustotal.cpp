/*
 * Builds the VirusTotalMember that sets up VirusTotalLookupComponent for IP addresses. It holds
 * the API path, IP as the only node type and ipFromNode as the key picker. Its callbacks read
 * resolved host names from a report and write them, with the tags, onto the node. Unlike the file
 * member, it also sets the dialog height, the placeholders, a time-out step and an events
 * interval. The member is built once and shared by ComponentIpVirusTotal and its dialog.
 */
#include "componentipvirustotal.h"

#include "componentipvirustotaldialog.h"
#include "components/nodeattributes.h"
#include "model/node.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString componentIpVirusTotalTr(const char *text)
{
    return QCoreApplication::translate("ComponentIpVirusTotal", text);
}

void readOwnFieldsIp(const QJsonObject &attributes, VirusTotalReport *report)
{
    // hostNames turns the report's resolutions value into the list that is appended below as
    // vt_resolution attributes.
    report->resolutions = hostNames(attributes.value(QLatin1String("resolutions")));
}

void appendOwnAttributesIp(Node &node, const VirusTotalReport &report)
{
    // Resolutions are appended before tags, each under its own key.
    for (const QString &host : report.resolutions)
        appendAttributeOnce(node, QStringLiteral("vt_resolution"), host);
    for (const QString &tag : report.tags)
        appendAttributeOnce(node, QStringLiteral("vt_tag"), tag);
}

QString skipLineIp(const QString &id, const Node &node)
{
    // Type and label go into the line so the log shows why no address was found.
    return componentIpVirusTotalTr("[SKIP] %1 — pas d'IP exploitable (type:%2, label:%3)").arg(id, node.type, node.label);
}

VirusTotalMember makeMemberIp()
{
    VirusTotalMember m;
    m.path = QStringLiteral("/api/v3/ip_addresses/%1");
    m.nodeTypes = {QStringLiteral("IP")};
    m.pickKey = ipFromNode;
    m.readOwnFields = readOwnFieldsIp;
    m.appendOwnAttributes = appendOwnAttributesIp;
    m.progressTitle = componentIpVirusTotalTr("IP → VirusTotal");
    m.skipLine = skipLineIp;
    m.eventsMs = 10;
    m.windowTitle = componentIpVirusTotalTr("VirusTotal — IP");
    m.helpText = componentIpVirusTotalTr("Les nœuds traités doivent avoir le type \"IP\" (casse ignorée).\n"
                    "L'IP est lue depuis l'attribut 'ip' s'il existe, sinon depuis le label.\n"
                    "Les champs récupérés (reputation, stats d'analyse, ASN, pays, résolutions, tags) seront "
                    "ajoutés comme attributs sur le nœud IP.");
    m.dialogHeight = 320;
    m.providerPlaceholder = componentIpVirusTotalTr("URL provider (utiliser %1 pour l'IP)");
    m.keyPlaceholder = componentIpVirusTotalTr("x-apikey (obligatoire)");
    m.timeoutStep = 100;
    m.makeDialog = [](QWidget *parent) -> std::unique_ptr<VirusTotalLookupDialog> {
        return std::make_unique<ComponentIpVirusTotalDialog>(parent);
    };
    return m;
}

} // namespace

const VirusTotalMember &ipVirusTotalMember()
{
    // Built on first use and shared by the component and its dialog.
    static const VirusTotalMember member = makeMemberIp();
    return member;
}

QString ipFromNode(const Node &node)
{
    // An ip attribute with a value wins even when it is not an address; the label is tested only
    // when there is none.
    const QString fromAttribute = firstFilledAttribute(node, QStringLiteral("ip"));
    if (!fromAttribute.isEmpty())
        return fromAttribute;
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([0-9]{1,3}(\\.[0-9]{1,3}){3}|[0-9a-fA-F:]+)\\s*$"));
    return pattern.match(node.label).hasMatch() ? node.label.trimmed() : QString();
}

ComponentIpVirusTotal::ComponentIpVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                             QObject *parent)
    : VirusTotalLookupComponent(ipVirusTotalMember(), parentWidget, graph, nodeIds, parent)
{
}
