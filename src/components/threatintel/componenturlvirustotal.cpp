/*
 * Supplies the URL flavour of the shared VirusTotal lookup. It is a member record that names the
 * API path and the node type, says how a URL is picked from a node and turned into its identifier,
 * and gives two hooks. readVirusTotalAnswer calls readOwnFieldsUrl with the answer's attributes,
 * and applyVtAttributes calls appendOwnAttributesUrl after the shared counts. The record is built
 * once and shared by the component and its dialog.
 */
#include "componenturlvirustotal.h"

#include "componenturlvirustotaldialog.h"
#include "components/nodeattributes.h"
#include "model/node.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString componentUrlVirusTotalTr(const char *text)
{
    return QCoreApplication::translate("ComponentUrlVirusTotal", text);
}

void readOwnFieldsUrl(const QJsonObject &attributes, VirusTotalReport *report)
{
    // A missing field stays empty, and a missing status reads 0, which appendOwnAttributesUrl then
    // leaves out. The content length is set only when its key exists.
    report->url = attributes.value(QLatin1String("url")).toString().trimmed();
    report->lastFinalUrl = attributes.value(QLatin1String("last_final_url")).toString().trimmed();
    report->httpStatus = attributes.value(QLatin1String("last_http_response_code")).toInt(0);
    if (attributes.contains(QLatin1String("last_http_response_content_length")))
        report->httpContentLength = wholeNumber(attributes.value(QLatin1String("last_http_response_content_length")));
    const QJsonValue classification = attributes.value(QLatin1String("popular_threat_classification"));
    // Label, categories and names are read only when the classification is an object; otherwise
    // they stay as the report had them.
    if (classification.isObject()) {
        const QJsonObject c = classification.toObject();
        report->threatLabel = c.value(QLatin1String("suggested_threat_label")).toString().trimmed();
        report->threatCategories = jsonTexts(c.value(QLatin1String("popular_threat_category")));
        report->threatNames = jsonTexts(c.value(QLatin1String("popular_threat_name")));
    }
}

void appendOwnAttributesUrl(Node &node, const VirusTotalReport &report)
{
    // Tags, categories and families are appended once per value, so repeated lookups do not
    // duplicate them.
    for (const QString &tag : report.tags)
        appendAttributeOnce(node, QStringLiteral("vt_tag"), tag);
    // One value each, written on every lookup.
    if (!report.url.isEmpty())
        appendAttribute(node, QStringLiteral("vt_url"), report.url);
    if (!report.lastFinalUrl.isEmpty())
        appendAttribute(node, QStringLiteral("vt_last_final_url"), report.lastFinalUrl);
    if (report.httpStatus != 0)
        appendAttribute(node, QStringLiteral("vt_http_status"), QString::number(report.httpStatus));
    // A length of 0 is written; only a negative length is left out.
    if (report.httpContentLength >= 0)
        appendAttribute(node, QStringLiteral("vt_http_content_length"), QString::number(report.httpContentLength));
    if (!report.threatLabel.isEmpty())
        appendAttribute(node, QStringLiteral("vt_threat_label"), report.threatLabel);
    for (const QString &category : report.threatCategories)
        appendAttributeOnce(node, QStringLiteral("vt_threat_category"), category);
    for (const QString &name : report.threatNames)
        appendAttributeOnce(node, QStringLiteral("vt_family"), name);
}

QString skipLineUrl(const QString &id, const Node &node)
{
    return componentUrlVirusTotalTr("[SKIP] %1 — pas d'URL exploitable (type:%2, label:%3)").arg(id, node.type, node.label);
}

VirusTotalMember makeMemberUrl()
{
    // pickKey and requestKey fill path: urlFromNode picks the node's URL, and vtUrlId turns it
    // into the identifier that replaces "%1".
    VirusTotalMember m;
    m.path = QStringLiteral("/api/v3/urls/%1");
    m.nodeTypes = {QStringLiteral("URL")};
    m.pickKey = urlFromNode;
    m.requestKey = vtUrlId;
    m.readOwnFields = readOwnFieldsUrl;
    m.appendOwnAttributes = appendOwnAttributesUrl;
    m.paceMs = 20000;
    m.paceAfterLast = true;
    m.progressTitle = componentUrlVirusTotalTr("URL → VirusTotal");
    m.skipLine = skipLineUrl;
    m.skipPauseMs = 0;
    m.eventsMs = 50;
    m.windowTitle = componentUrlVirusTotalTr("VirusTotal — URL");
    m.helpText = componentUrlVirusTotalTr("Les nœuds traités doivent avoir le type \"URL\" (casse ignorée).\n"
                    "L'URL est lue depuis l'attribut 'url' s'il existe, sinon depuis le label.\n"
                    "L'API VT utilisée est /urls/{id} avec encodage Base64 URL-safe (sans '='). Seuls des "
                    "attributs sont ajoutés au nœud (aucune création de nœud/edge).");
    // makeDialog lets the shared component open the URL dialog through the VirusTotalLookupDialog
    // base type.
    m.makeDialog = [](QWidget *parent) -> std::unique_ptr<VirusTotalLookupDialog> {
        return std::make_unique<ComponentUrlVirusTotalDialog>(parent);
    };
    return m;
}

} // namespace

const VirusTotalMember &urlVirusTotalMember()
{
    // Built on first use and kept for the program's life; every caller gets the same instance.
    static const VirusTotalMember member = makeMemberUrl();
    return member;
}

bool isHttpUrl(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*https?://\\S+\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString urlFromNode(const Node &node)
{
    // The attribute wins over the label and is not checked with isHttpUrl; only the label has to
    // look like an http(s) URL.
    const QString fromAttribute = firstFilledAttribute(node, QStringLiteral("url"));
    if (!fromAttribute.isEmpty())
        return fromAttribute;
    return isHttpUrl(node.label) ? node.label.trimmed() : QString();
}

QString vtUrlId(const QString &url)
{
    // Base64 output is ASCII, so reading it as Latin-1 gives the same characters.
    return QString::fromLatin1(url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

ComponentUrlVirusTotal::ComponentUrlVirusTotal(QWidget *parentWidget, Graph *graph, const QStringList &nodeIds,
                                               QObject *parent)
    : VirusTotalLookupComponent(urlVirusTotalMember(), parentWidget, graph, nodeIds, parent)
{
}
