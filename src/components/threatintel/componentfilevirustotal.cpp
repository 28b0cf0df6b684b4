/*
 * Builds the single VirusTotalMember that sets up VirusTotalLookupComponent for file hashes. It
 * holds the API path, the accepted node types and hashFromNode as the key picker. It also holds
 * callbacks that read the threat classification out of a report and write tags, threat categories
 * and family names onto a node. The member is built on the first call to fileVirusTotalMember, and
 * both ComponentFileVirusTotal and its dialog pass that same object to their base classes.
 */
#include "componentfilevirustotal.h"

#include "componentfilevirustotaldialog.h"
#include "components/nodeattributes.h"
#include "components/componentrun.h"
#include "model/node.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString componentFileVirusTotalTr(const char *text)
{
    return QCoreApplication::translate("ComponentFileVirusTotal", text);
}

void readOwnFieldsFile(const QJsonObject &attributes, VirusTotalReport *report)
{
    // A report without a classification object leaves the three threat fields of the report as
    // they were; nothing else is read here.
    const QJsonValue classification = attributes.value(QLatin1String("popular_threat_classification"));
    if (!classification.isObject())
        return;
    const QJsonObject c = classification.toObject();
    report->threatLabel = c.value(QLatin1String("suggested_threat_label")).toString().trimmed();
    report->threatCategories = jsonTexts(c.value(QLatin1String("popular_threat_category")));
    report->threatNames = jsonTexts(c.value(QLatin1String("popular_threat_name")));
}

void appendOwnAttributesFile(Node &node, const VirusTotalReport &report)
{
    // The suggested threat label is not written; only tags, categories and names become
    // attributes, each list under its own key.
    for (const QString &tag : report.tags)
        appendAttributeOnce(node, QStringLiteral("vt_tag"), tag);
    for (const QString &category : report.threatCategories)
        appendAttributeOnce(node, QStringLiteral("vt_threat_category"), category);
    for (const QString &name : report.threatNames)
        appendAttributeOnce(node, QStringLiteral("vt_family"), name);
}

// Only the id goes into the line; the node parameter is there to match the skipLine signature that
// the IP member also uses.
QString skipLineFile(const QString &id, const Node &)
{
    return componentFileVirusTotalTr("[SKIP] %1 — pas de hash (sha256/sha1/md5) trouvé").arg(id);
}

VirusTotalMember makeMemberFile()
{
    VirusTotalMember m;
    m.path = QStringLiteral("/api/v3/files/%1");
    m.nodeTypes = {QStringLiteral("FICHIER"), QStringLiteral("MALWARE")};
    m.pickKey = hashFromNode;
    m.readOwnFields = readOwnFieldsFile;
    m.appendOwnAttributes = appendOwnAttributesFile;
    m.progressTitle = componentFileVirusTotalTr("FICHIER/MALWARE → VirusTotal");
    m.skipLine = skipLineFile;
    m.windowTitle = componentFileVirusTotalTr("VirusTotal — Fichier (hash)");
    m.helpText = componentFileVirusTotalTr("Les nœuds traités doivent avoir le type \"FICHIER\" ou \"MALWARE\" (casse ignorée).\n"
                    "Le hash est lu depuis les attributs \"sha256\", \"sha1\" ou \"md5\" (priorité dans cet ordre).\n"
                    "À défaut, le label est testé s’il ressemble à un hash.\n"
                    "Les champs récupérés (last_analysis_stats, reputation, tags) seront ajoutés au nœud.");
    // The factory hands back the file dialog as its base type, so the shared lookup code can open
    // it without knowing this class.
    m.makeDialog = [](QWidget *parent) -> std::unique_ptr<VirusTotalLookupDialog> {
        return std::make_unique<ComponentFileVirusTotalDialog>(parent);
    };
    return m;
}

} // namespace

const VirusTotalMember &fileVirusTotalMember()
{
    // A function-local static is initialised once, on first call, and the language makes that
    // initialisation thread-safe; every caller gets the same object.
    static const VirusTotalMember member = makeMemberFile();
    return member;
}

bool isFileNode(const QString &type)
{
    // The download component uses this to decide whether an archive goes on the node itself or on
    // a new MALWARE node.
    return equalsTrimmed(type, QStringLiteral("FICHIER")) || equalsTrimmed(type, QStringLiteral("MALWARE"));
}

QString hashFromNode(const Node &node)
{
    // Keys are tried in this order, so a node with both sha256 and md5 is looked up by its
    // SHA-256. The first non-empty value wins even when it is not hexadecimal.
    for (const char *key : {"sha256", "sha1", "md5"}) {
        const QString value = attributeValue(node, QLatin1String(key));
        if (!value.isEmpty())
            return value;
    }
    // Spaces may surround the label, and any length from 32 to 64 hex digits passes, not only 32,
    // 40 or 64. A 50-digit label also matches and comes back trimmed, with its case kept.
    static const QRegularExpression pattern(QStringLiteral("^\\s*[0-9a-fA-F]{32,64}\\s*$"));
    return pattern.match(node.label).hasMatch() ? node.label.trimmed() : QString();
}

ComponentFileVirusTotal::ComponentFileVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                                 QObject *parent)
    : VirusTotalLookupComponent(fileVirusTotalMember(), parentWidget, graph, nodeIds, parent)
{
}
