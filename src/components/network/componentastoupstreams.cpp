/*
 * Describes the upstream lookup as data for the generic AsNeighbour classes. An AsNeighbourKind
 * holds the request path, answer keys, "upstream" attribute key, relation style, texts and two
 * dialog factories. asUpstreamsKind builds it once and passes the same object to the component,
 * its options dialog and its confirmation dialog.
 */
#include "componentastoupstreams.h"

#include "componentastoupstreamsconfirmdialog.h"
#include "componentastoupstreamsdialog.h"

#include <QCoreApplication>

namespace {

QString componentAsToUpstreamsTr(const char *text)
{
    return QCoreApplication::translate("ComponentAsToUpstreams", text);
}

AsNeighbourKind makeUpstreamsKind()
{
    AsNeighbourKind k;
    k.path = QStringLiteral("/data/asn-neighbours/data.json?resource=AS%1");
    // "left" is the value that sets this kind apart from downstreams ("right") and peers
    // ("uncertain"), which use the same path.
    k.ripeType = QStringLiteral("left");
    k.ipv4Key = QStringLiteral("ipv4_upstreams");
    k.ipv6Key = QStringLiteral("ipv6_upstreams");
    k.formBKey = QStringLiteral("upstreams");
    k.progressTitle = componentAsToUpstreamsTr("Récupération des upstreams depuis l'AS…");
    k.phase = componentAsToUpstreamsTr("Interrogation Upstreams");
    k.emptyLine = componentAsToUpstreamsTr("[INFO] %1 — aucun upstream trouvé");
    k.okLine = componentAsToUpstreamsTr("[OK] %1 → %2 upstream(s) (appliqués selon votre choix)");
    k.attributeKey = QStringLiteral("upstream");
    // As for downstreams, values are trimmed, relations are directed and the node type is fixed;
    // peers set all three the other way.
    k.trimCollected = true;
    k.undirected = false;
    k.nodeTypeEditable = false;
    k.defaultEdgeLabel = componentAsToUpstreamsTr("reçoit du trafic de");
    k.windowTitle = componentAsToUpstreamsTr("Upstreams (fournisseurs en amont) depuis un AS");
    k.helpText = componentAsToUpstreamsTr("Les nœuds traités doivent avoir le type \"AS\" et contenir un attribut \"asn\" (ex. AS13335).\nLes upstreams trouvés seront ajoutés comme attributs 'upstream' au nœud AS au format \"<nom> -- AS<id>\".\nOptionnellement, des nœuds AS seront créés et reliés par une arête « reçoit du trafic de » (DirectedInverse).");
    k.createCheckText = componentAsToUpstreamsTr("Créer des nœuds AS upstream et les relier");
    k.colorButtonText = componentAsToUpstreamsTr("Couleur du nœud créé");
    k.confirmMessage = componentAsToUpstreamsTr("Upstreams trouvés pour ce nœud AS : <b>%1</b>.<br>Souhaitez-vous appliquer les résultats pour ce nœud ?");
    k.addAttributesText = componentAsToUpstreamsTr("Ajouter les attributs 'upstream' (format: \"<nom> -- AS<id>\") au nœud AS");
    k.createNodesText = componentAsToUpstreamsTr("Créer les nœuds AS et les relier avec le label saisi");
    // The lambdas capture nothing and run only later; calling one now would reach asUpstreamsKind
    // again through the dialog constructors before its static is ready.
    k.makeOptionsDialog = [](QWidget *parent) -> std::unique_ptr<AsNeighbourDialog> {
        return std::make_unique<ComponentAsToUpstreamsDialog>(parent);
    };
    k.makeConfirmDialog = [](const QString &label, int count, bool allowCreate,
                             QWidget *parent) -> std::unique_ptr<AsNeighbourConfirmDialog> {
        return std::make_unique<ComponentAsToUpstreamsConfirmDialog>(label, count, allowCreate, parent);
    };
    return k;
}

} // namespace

const AsNeighbourKind &asUpstreamsKind()
{
    // A function-local static: built on first call, then shared for the program's lifetime.
    static const AsNeighbourKind kind = makeUpstreamsKind();
    return kind;
}

ComponentAsToUpstreams::ComponentAsToUpstreams(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent)
    : AsNeighbourComponent(asUpstreamsKind(), parentWidget, graph, nodeIds, parent)
{
}
