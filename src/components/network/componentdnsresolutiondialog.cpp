/*
 * Describes the options dialog of the DNS resolution component and adds a name server row, an AAAA
 * check box and a time-out row. It keeps pointers to the first two so that server() and
 * includeIpv6() can read them once the dialog has been accepted.
 */
#include "componentdnsresolutiondialog.h"

#include "components/serviceurls.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

ComponentOptionsForm dnsForm()
{
    ComponentOptionsForm f;
    f.windowTitle = ComponentDnsResolutionDialog::tr("Résolution DNS");
    f.helpText = ComponentDnsResolutionDialog::tr("Les nœuds traités doivent avoir le type \"FQDN\" (casse ignorée).\n"
                                                  "Les résultats de résolution seront ajoutés comme attributs du nœud.");
    f.size = QSize(420, 360);
    f.createCheckText = ComponentDnsResolutionDialog::tr("Créer des nœuds et relations");
    f.nodeType = QStringLiteral("IP");
    f.edgeLabel = ComponentDnsResolutionDialog::tr("résoud en");
    f.colorButtonText = ComponentDnsResolutionDialog::tr("Choisir la couleur des nœuds");
    f.nodeColor = QColor(Qt::white);
    return f;
}

} // namespace

ComponentDnsResolutionDialog::ComponentDnsResolutionDialog(QWidget *parent)
    : ComponentOptionsDialog(dnsForm(), parent)
{
    // The field starts with the configured resolver base, while its placeholder shows the default
    // base, so a cleared field still shows an example.
    const QString resolver = serviceBaseUrl(Service::DnsResolver);
    serverEdit_ = addLineRow(tr("Serveur DNS"), QStringLiteral("serverEdit"), resolver,
                             tr("Serveur DNS (optionnel, ex: %1)").arg(defaultServiceBaseUrl(Service::DnsResolver)));
    // Unticked by default, so only A lookups run unless the user asks for AAAA.
    ipv6Check_ = addCheckRow(tr("Inclure IPv6 (AAAA)"), QStringLiteral("ipv6Check"), false);
    addTimeoutRow(100, 15000, 3000);
}

ComponentDnsResolutionDialog::~ComponentDnsResolutionDialog() = default;

QString ComponentDnsResolutionDialog::server() const
{
    // Trimmed so that a blank field reads as empty, which run() takes as the system's resolver.
    return serverEdit_->text().trimmed();
}

bool ComponentDnsResolutionDialog::includeIpv6() const
{
    return ipv6Check_->isChecked();
}
