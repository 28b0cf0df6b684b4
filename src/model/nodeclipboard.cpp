/*
 * Carries one node through the system clipboard as compact JSON under the node mime type, with its
 * label as plain text. copyNodeToClipboardData serialises the node with nodeToJson and keeps the
 * exact bytes it placed in ownCopyBytes. readClipboardNode parses the clipboard data, refuses it
 * when jsonTextRefusal names a text, rebuilds the node with nodeFromJson, and reports whether the
 * bytes equal that kept copy. readNodeForPaste uses that flag to send only foreign copies through
 * holdOutsidePaths. prepareNodeForPaste then gives the node fresh ids and its paste position.
 */
#include "nodeclipboard.h"

#include "graph.h"
#include "recordids.h"
#include "sqlvalues.h"
#include "storabletext.h"
#include "validityrange.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

#include <cmath>
#include <limits>

namespace {

QString mimeType()
{
    return QLatin1String(kNodeMimeType);
}

// Strings as they are, numbers and booleans as their usual text, anything else empty.
QString memberText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant().toString();
    default:
        return QString();
    }
}

double numberOrNan(const QJsonValue &value)
{
    // A missing or non-number coordinate becomes NaN, so the isfinite test in nodeFromJson keeps
    // the default position: "x":"12" (a string) leaves pos unchanged.
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

// In UTC with "Z": the instant whatever the zone of the process that pastes it, also in the hour
// a clock repeats in autumn, which a local time without offset would leave ambiguous.
QString boundText(const std::optional<QDateTime> &bound)
{
    // Precondition: the bound holds a value; nodeToJson calls this only after testing it.
    return dateToIsoText(bound->toUTC());
}

std::optional<QDateTime> boundFromText(const QJsonValue &value)
{
    const QString text = value.toString();
    // A missing or non-string member reads as empty text here, so it means no bound.
    if (text.isEmpty())
        return std::nullopt;
    return readIsoInstant(text); // may be invalid, and is kept so
}

// The bytes this process put on the clipboard last: the clipboard holds its own copy exactly
// when it holds these bytes, whichever program put them back there.
QByteArray &ownCopyBytes()
{
    // Function-local static shared by copy and read; it stays empty until this process first
    // copies a node.
    static QByteArray bytes;
    return bytes;
}

// Reads the clipboard's node once; `own` tells whether it is this process's copy.
bool readClipboardNode(Node *out, QString *refusal, bool *own)
{
    if (!out)
        return false;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasFormat(mimeType()))
        return false;
    const QByteArray bytes = mime->data(mimeType());
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isObject())
        return false;
    // Checked before nodeFromJson runs, so *out is left untouched when the data is refused.
    const QString unstorable = jsonTextRefusal(doc.object());
    if (!unstorable.isEmpty()) {
        if (refusal)
            *refusal = unstorable;
        return false;
    }
    *out = nodeFromJson(doc.object());
    *own = !ownCopyBytes().isEmpty() && bytes == ownCopyBytes();
    return true;
}

} // namespace

bool clipboardHasNode()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Only the format is tested, not the JSON, so a true result does not promise that a read will
    // succeed.
    return mime && mime->hasFormat(mimeType());
}

QJsonObject nodeToJson(const Node &node)
{
    QJsonObject obj;
    obj.insert(QLatin1String("id"), node.id);
    obj.insert(QLatin1String("label"), node.label);
    obj.insert(QLatin1String("type"), node.type);
    obj.insert(QLatin1String("shape"), shapeName(node.shape));
    obj.insert(QLatin1String("color"), colorToHexRgb(node.color));
    obj.insert(QLatin1String("size"), node.size);
    obj.insert(QLatin1String("description"), node.description);
    obj.insert(QLatin1String("showLabel"), node.showLabel);
    obj.insert(QLatin1String("anchored"), node.anchored);
    obj.insert(QLatin1String("mediaPath"), node.mediaPath);
    // Bounds are written only when set; an absent key reads back as no bound through
    // boundFromText.
    if (node.validity.start)
        obj.insert(QLatin1String("validStart"), boundText(node.validity.start));
    if (node.validity.end)
        obj.insert(QLatin1String("validEnd"), boundText(node.validity.end));
    QJsonArray attrs;
    for (const Attribute &attr : node.attrs) {
        attrs.append(QJsonObject{{QLatin1String("id"), attr.id},
                                 {QLatin1String("key"), attr.key},
                                 {QLatin1String("value"), attr.value}});
    }
    obj.insert(QLatin1String("attrs"), attrs);
    QJsonArray medias;
    for (const Media &media : node.medias)
        medias.append(QJsonObject{{QLatin1String("name"), media.name}, {QLatin1String("file"), media.file}});
    obj.insert(QLatin1String("medias"), medias);
    obj.insert(QLatin1String("x"), node.pos.x());
    obj.insert(QLatin1String("y"), node.pos.y());
    return obj;
}

void copyNodeToClipboardData(const Node &node)
{
    auto *mime = new QMimeData;
    // The bytes are recorded before they go on the clipboard, so a later read compares against
    // exactly what was published.
    ownCopyBytes() = QJsonDocument(nodeToJson(node)).toJson(QJsonDocument::Compact);
    mime->setData(mimeType(), ownCopyBytes());
    mime->setText(node.label);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

Node nodeFromJson(const QJsonObject &obj)
{
    Node node;
    node.id = obj.value(QLatin1String("id")).toString();
    node.label = obj.value(QLatin1String("label")).toString();
    node.type = obj.value(QLatin1String("type")).toString(QStringLiteral(""));
    node.shape = shapeFromName(obj.value(QLatin1String("shape")).toString());
    // An invalid or missing colour leaves the Node's default colour.
    const QColor color = QColor::fromString(obj.value(QLatin1String("color")).toString());
    if (color.isValid())
        node.color = color;
    node.size = obj.value(QLatin1String("size")).toDouble(1.0);
    node.description = obj.value(QLatin1String("description")).toString();
    node.showLabel = obj.value(QLatin1String("showLabel")).toBool(false);
    node.anchored = obj.value(QLatin1String("anchored")).toBool(false);
    node.mediaPath = obj.value(QLatin1String("mediaPath")).toString();
    node.validity.start = boundFromText(obj.value(QLatin1String("validStart")));
    node.validity.end = boundFromText(obj.value(QLatin1String("validEnd")));

    const QJsonValue attrs = obj.value(QLatin1String("attrs"));
    if (attrs.isArray()) {
        const QJsonArray array = attrs.toArray();
        for (const QJsonValue &element : array) {
            const QJsonObject a = element.toObject();
            // Elements that are not objects become empty objects and are skipped.
            if (a.isEmpty())
                continue;
            Attribute attr{a.value(QLatin1String("id")).toString(), a.value(QLatin1String("key")).toString(),
                           a.value(QLatin1String("value")).toString()};
            // Rows with both key and value empty are dropped; a row without an id gets a new
            // record id.
            if (attr.key.isEmpty() && attr.value.isEmpty())
                continue;
            if (attr.id.isEmpty())
                attr.id = newRecordId();
            node.attrs.append(attr);
        }
    } else if (attrs.isObject()) {
        const QJsonObject map = attrs.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QString value = memberText(it.value());
            if (!value.trimmed().isEmpty())
                node.attrs.append(Attribute{newRecordId(), it.key(), value});
        }
    }

    const QJsonArray medias = obj.value(QLatin1String("medias")).toArray();
    for (const QJsonValue &element : medias) {
        const QJsonObject m = element.toObject();
        Media media;
        // Media always get new ids; entries without a file are discarded.
        media.id = newRecordId();
        media.name = m.value(QLatin1String("name")).toString();
        media.file = m.value(QLatin1String("file")).toString();
        if (!media.file.isEmpty())
            node.medias.append(media);
    }

    const double x = numberOrNan(obj.value(QLatin1String("x")));
    const double y = numberOrNan(obj.value(QLatin1String("y")));
    if (std::isfinite(x) && std::isfinite(y))
        node.pos = QPointF(x, y);
    return node;
}

bool readNodeFromClipboard(Node *out, QString *refusal)
{
    bool own = false;
    // The own flag is ignored here, so a plain read never holds back paths.
    return readClipboardNode(out, refusal, &own);
}

bool readNodeForPaste(Node *out, const QString &projectDir, OutsidePaths *outside, QStringList *neverRead,
                      QString *refusal)
{
    bool own = false;
    if (!readClipboardNode(out, refusal, &own))
        return false;
    // Only a copy that did not come from this process has its outside files held back; this
    // process's own copy keeps its paths.
    if (!own)
        holdOutsidePaths(*out, projectDir, outside, neverRead);
    return true;
}

void prepareNodeForPaste(Node *node, const Graph &graph, const QPointF &pos)
{
    if (!node)
        return;
    // freeNodeId gives an id that the graph does not hold, and each attribute gets a new row id,
    // so pasting the same node twice yields distinct records.
    node->id = freeNodeId(graph);
    for (Attribute &attr : node->attrs)
        attr.id = newRecordId();
    // Anchored nodes are skipped by freeNodeIds in placement, so clearing the flag lets layout
    // move the pasted node.
    node->anchored = false;
    node->pos = pos;
}
