/*
 * Describes the peer lookup as an AsNeighbourKind handed to the generic AsNeighbour component and
 * dialogs. The kind holds the request path, answer keys, "peer" attribute key, relation style,
 * texts and the factories of its dialogs. asPeersKind builds it once and shares it with
 * ComponentAsToPeers and both its dialogs.
 */
#include "componentastopeers.h"

#include "componentastopeersconfirmdialog.h"
#include "componentastopeersdialog.h"

#include <QCoreApplication>

namespace {

QString componentAsToPeersTr(const char *text)
{
    return QCoreApplication::translate("ComponentAsToPeers", text);
}

AsNeighbourKind makePeersKind()
{
    AsNeighbourKind k;
    k.path = QStringLiteral("/data/asn-neighbours/data.json?resource=AS%1");
    // Same request path as upstreams and downstreams; this kind differs from them in this value
    // and in the keys below.
    k.ripeType = QStringLiteral("uncertain");
    k.ipv4Key = QStringLiteral("ipv4_peers");
    k.ipv6Key = QStringLiteral("ipv6_peers");
    k.formBKey = QStringLiteral("peers");
    // RIPEstat's "uncertain" neighbours: seen beside the AS, on neither side of its paths.
    k.progressTitle = componentAsToPeersTr("Récupération des pairs depuis l'AS…");
    k.phase = componentAsToPeersTr("Interrogation Pairs");
    k.emptyLine = componentAsToPeersTr("[INFO] %1 — aucun pair trouvé");
    k.okLine = componentAsToPeersTr("[OK] %1 → %2 pairs (appliqués selon votre choix)");
    k.attributeKey = QStringLiteral("peer");
    // Unlike the upstream and downstream kinds, collected values are not trimmed, relations are
    // undirected and the user may change the node type.
    k.trimCollected = false;
    k.undirected = true;
    k.nodeTypeEditable = true;
    k.defaultEdgeLabel = componentAsToPeersTr("est voisin de");
    k.windowTitle = componentAsToPeersTr("Pairs (peers) depuis un AS");
    k.helpText = componentAsToPeersTr("Les nœuds traités doivent avoir le type \"AS\" (casse ignorée) et contenir un attribut \"asn\" (ex. AS13335).\nLes pairs trouvés seront ajoutés comme attributs 'peer' au nœud AS (format: \"<nom> -- AS<id>\").\nOptionnellement, des nœuds et des relations bidirectionnelles pourront être créés.");
    k.createCheckText = componentAsToPeersTr("Créer des nœuds et les relier (bidirectionnel)");
    k.colorButtonText = componentAsToPeersTr("Couleur du nœud AS");
    k.confirmMessage = componentAsToPeersTr("Pairs (peers) trouvés pour ce nœud AS : <b>%1</b>.<br>Souhaitez-vous poursuivre pour ce nœud ?");
    k.addAttributesText = componentAsToPeersTr("Ajouter les attributs 'peer' au nœud AS");
    k.createNodesText = componentAsToPeersTr("Créer les nœuds PEER/VOISIN et les relier (bidirectionnel)");
    // Factories are stored, not called: the dialogs' constructors call asPeersKind, which is still
    // initialising here.
    k.makeOptionsDialog = [](QWidget *parent) -> std::unique_ptr<AsNeighbourDialog> {
        return std::make_unique<ComponentAsToPeersDialog>(parent);
    };
    k.makeConfirmDialog = [](const QString &label, int count, bool allowCreate,
                             QWidget *parent) -> std::unique_ptr<AsNeighbourConfirmDialog> {
        return std::make_unique<ComponentAsToPeersConfirmDialog>(label, count, allowCreate, parent);
    };
    return k;
}

} // namespace

const AsNeighbourKind &asPeersKind()
{
    // Initialised once, on first use; every caller gets the same object.
    static const AsNeighbourKind kind = makePeersKind();
    return kind;
}

ComponentAsToPeers::ComponentAsToPeers(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds, QObject *parent)
    : AsNeighbourComponent(asPeersKind(), parentWidget, graph, nodeIds, parent)
{
}
