/*
 * Describes the downstream lookup entirely as data. An AsNeighbourKind holds the request path,
 * answer keys, attribute key, relation style and all texts, plus factories for its two dialogs.
 * asDownstreamsKind builds it once and hands the same object to the component, its options dialog
 * and its confirmation dialog, so the generic AsNeighbour classes do the work and this file only
 * chooses values.
 */
#include "componentastodownstreams.h"

#include "componentastodownstreamsconfirmdialog.h"
#include "componentastodownstreamsdialog.h"

#include <QCoreApplication>

namespace {

QString componentAsToDownstreamsTr(const char *text)
{
    return QCoreApplication::translate("ComponentAsToDownstreams", text);
}

AsNeighbourKind makeDownstreamsKind()
{
    AsNeighbourKind k;
    // Same path as the upstream and peer kinds; the kinds differ in ripeType ("right" here) and in
    // the answer keys that follow.
    k.path = QStringLiteral("/data/asn-neighbours/data.json?resource=AS%1");
    k.ripeType = QStringLiteral("right");
    k.ipv4Key = QStringLiteral("ipv4_downstreams");
    k.ipv6Key = QStringLiteral("ipv6_downstreams");
    k.formBKey = QStringLiteral("downstreams");
    k.progressTitle = componentAsToDownstreamsTr("Récupération des downstreams depuis l'AS…");
    k.phase = componentAsToDownstreamsTr("Interrogation Downstreams");
    k.emptyLine = componentAsToDownstreamsTr("[INFO] %1 — aucun downstream trouvé");
    k.okLine = componentAsToDownstreamsTr("[OK] %1 → %2 downstream(s) (appliqués selon votre choix)");
    // Compared with peers, collected values are trimmed, relations are directed and the node type
    // cannot be edited.
    k.attributeKey = QStringLiteral("downstream");
    k.trimCollected = true;
    k.undirected = false;
    k.nodeTypeEditable = false;
    k.defaultEdgeLabel = componentAsToDownstreamsTr("fournit du trafic à");
    k.windowTitle = componentAsToDownstreamsTr("Downstreams (fournisseurs en aval) depuis un AS");
    k.helpText = componentAsToDownstreamsTr("Les nœuds traités doivent avoir le type \"AS\" et contenir un attribut \"asn\" (ex. AS13335).\nLes downstreams trouvés seront ajoutés comme attributs 'downstream' au nœud AS au format \"<nom> -- AS<id>\".\nOptionnellement, des nœuds AS seront créés et reliés par une arête « fournit du trafic à ».");
    k.createCheckText = componentAsToDownstreamsTr("Créer des nœuds AS downstream et les relier");
    k.colorButtonText = componentAsToDownstreamsTr("Couleur du nœud créé");
    k.confirmMessage = componentAsToDownstreamsTr("Downstreams trouvés pour ce nœud AS : <b>%1</b>.<br>Souhaitez-vous appliquer les résultats pour ce nœud ?");
    k.addAttributesText = componentAsToDownstreamsTr("Ajouter les attributs 'downstream' (format: \"<nom> -- AS<id>\") au nœud AS");
    k.createNodesText = componentAsToDownstreamsTr("Créer les nœuds AS et les relier avec le label saisi");
    // Only stored here: both dialogs' constructors call asDownstreamsKind, so calling a factory
    // while the kind is being built would re-enter its static initialisation.
    k.makeOptionsDialog = [](QWidget *parent) -> std::unique_ptr<AsNeighbourDialog> {
        return std::make_unique<ComponentAsToDownstreamsDialog>(parent);
    };
    k.makeConfirmDialog = [](const QString &label, int count, bool allowCreate,
                             QWidget *parent) -> std::unique_ptr<AsNeighbourConfirmDialog> {
        return std::make_unique<ComponentAsToDownstreamsConfirmDialog>(label, count, allowCreate, parent);
    };
    return k;
}

} // namespace

const AsNeighbourKind &asDownstreamsKind()
{
    // Built on first call; the reference stays valid for the rest of the program.
    static const AsNeighbourKind kind = makeDownstreamsKind();
    return kind;
}

ComponentAsToDownstreams::ComponentAsToDownstreams(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent)
    : AsNeighbourComponent(asDownstreamsKind(), parentWidget, graph, nodeIds, parent)
{
}
