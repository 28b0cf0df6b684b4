/*
 * Builds the options dialog of the IP geolocation component on the shared options form: a provider
 * URL template for the IP-information service, a time-out, a delay spin box and two check boxes,
 * with no creation group. The accessors read the widgets directly, so they give the analyst's
 * choices only while the dialog exists.
 */
#include "componentipgeolocalisationdialog.h"

#include "components/serviceurls.h"
#include "pacedrequests.h"

#include <QCheckBox>
#include <QSpinBox>

namespace {

// Form handed to the base constructor: the title, a help text naming the "IP" type filter and the
// geoLat/geoLon fields, and a fixed 520×320 size.
ComponentOptionsForm geolocalisationForm()
{
    ComponentOptionsForm f;
    f.windowTitle = ComponentIpGeolocalisationDialog::tr("Géolocalisation IP");
    f.helpText = ComponentIpGeolocalisationDialog::tr(
        "Ce composant cible les nœuds dont le type est \"IP\" (casse ignorée).\n"
        "Les coordonnées (latitude/longitude) seront écrites dans le nœud (champs geoLat/geoLon).\n"
        "En option, des attributs (pays, ville, ASN, organisation) peuvent être ajoutés.");
    f.size = QSize(520, 320);
    return f;
}

} // namespace

ComponentIpGeolocalisationDialog::ComponentIpGeolocalisationDialog(QWidget *parent)
    : ComponentOptionsDialog(geolocalisationForm(), parent)
{
    // The default template lists the fields the answer is read from; its "%1" receives each
    // address.
    addProviderRow(tr("Provider URL"), tr("URL modèle du provider (utiliser %1 pour l’IP)"),
                   serviceUrl(Service::IpInfo,
                              QStringLiteral("/json/%1?fields=status,message,lat,lon,country,city,org,as,query")));
    addTimeoutRow(200, 30000, 4000);
    // The free service allows 45 requests a minute; lower it only for a service that allows more.
    delaySpin_ = addSpinRow(tr("Délai entre requêtes (ms)"), QStringLiteral("delaySpin"), 0, 5000, 50,
                            ipApiIntervalMs());
    // Checked by default, like IpGeolocalisationOptions::createAttributes.
    attributesCheck_ =
        addCheckRow(tr("Créer des attributs (pays, ville, ASN, org)"), QStringLiteral("attributesCheck"), true);
    // Unchecked by default: coordinates a node already holds are kept unless the analyst asks to
    // replace them.
    overwriteCheck_ = addCheckRow(tr("Écraser lat/lon existants"), QStringLiteral("overwriteCheck"), false);
}

ComponentIpGeolocalisationDialog::~ComponentIpGeolocalisationDialog() = default;

// Milliseconds, 0 to 5000 in steps of 50.
int ComponentIpGeolocalisationDialog::delayMs() const
{
    return delaySpin_->value();
}

bool ComponentIpGeolocalisationDialog::createAttributes() const
{
    return attributesCheck_->isChecked();
}

bool ComponentIpGeolocalisationDialog::overwrite() const
{
    return overwriteCheck_->isChecked();
}
