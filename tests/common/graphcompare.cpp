/*
 * Compares expected and actual graph records field by field and reports only the first mismatch,
 * as text such as `node A.label: expected "x", got "y"`. Each public function builds a Differ
 * named after its record and feeds it fields in a fixed order. Nested records (attribute rows,
 * medias, whole nodes and edges) get their own Differ, and its message is kept only if nothing was
 * found yet. The show overloads turn each field type into message text, and same decides equality.
 * An empty result means every compared field matched.
 */
#include "graphcompare.h"

#include <QStringList>

namespace kalviotest {
namespace {

// A null text reads <null> while an empty one reads "" in quotes, so messages tell the two apart.
// Doubles print with 17 significant digits, so values that differ only in their last bits still
// print differently.
QString show(const QString &v) { return v.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + v + QLatin1Char('"'); }
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString show(double v) { return QString::number(v, 'g', 17); }
QString show(const QPointF &v) { return QStringLiteral("(%1, %2)").arg(show(v.x()), show(v.y())); }
QString show(const QColor &v) { return v.isValid() ? v.name(QColor::HexArgb) : QStringLiteral("<invalid>"); }
QString show(const QStringList &v) { return QLatin1Char('[') + v.join(QLatin1Char(',')) + QLatin1Char(']'); }
QString show(const std::optional<double> &v) { return v ? show(*v) : QStringLiteral("<unset>"); }
QString show(const std::optional<QDateTime> &v)
{
    return v ? v->toString(Qt::ISODateWithMs) : QStringLiteral("<unset>");
}

// Default equality is the type's operator==. Optional dates take the overload below, which
// compares their printed text: two unset values both read <unset> and match, and a set value never
// matches an unset one.
template<typename T>
bool same(const T &expected, const T &actual) { return expected == actual; }
// Dates must agree in their zone or offset as well, not only name the same moment.
bool same(const std::optional<QDateTime> &expected, const std::optional<QDateTime> &actual)
{
    return show(expected) == show(actual);
}

// Text equality that, like QString's operator==, takes null and empty as equal.
class Differ
{
public:
    explicit Differ(QString where) : where_(std::move(where)) {}

    template<typename T>
    void field(const char *name, const T &expected, const T &actual)
    {
        // Once a difference is held, later fields are neither compared nor printed, so the order
        // of field calls decides which mismatch a test reports, e.g. "edge e.src: expected "A",
        // got "B"".
        if (first_.isEmpty() && !same(expected, actual))
            first_ = QStringLiteral("%1.%2: expected %3, got %4")
                         .arg(where_, QLatin1String(name), show(expected), show(actual));
    }
    // Adopts a nested record's message only when nothing was found yet; an equal nested record
    // gives an empty message and changes nothing.
    void nested(const QString &difference)
    {
        if (first_.isEmpty())
            first_ = difference;
    }
    const QString &result() const { return first_; }

private:
    QString where_;
    QString first_;
};

// Row counts come first, so with 3 expected rows and 2 actual ones the report is "node
// A.attrs.size: expected 3, got 2" even if a shared row also differs. Rows are then paired by
// index over the shorter list, each under a prefix such as "node A.attrs[1]".
void compareAttributes(Differ &d, const QString &where, const QList<Attribute> &e, const QList<Attribute> &a)
{
    d.field("attrs.size", double(e.size()), double(a.size()));
    for (qsizetype i = 0; i < qMin(e.size(), a.size()); ++i) {
        Differ item(QStringLiteral("%1.attrs[%2]").arg(where).arg(i));
        item.field("id", e.at(i).id, a.at(i).id);
        item.field("key", e.at(i).key, a.at(i).key);
        item.field("value", e.at(i).value, a.at(i).value);
        d.nested(item.result());
    }
}

void compareValidity(Differ &d, const ValidityRange &e, const ValidityRange &a)
{
    d.field("validity.start", e.start, a.start);
    d.field("validity.end", e.end, a.end);
}

QString compareMedia(const QString &where, const Media &e, const Media &a)
{
    Differ m(where);
    m.field("name", e.name, a.name);
    m.field("file", e.file, a.file);
    m.field("description", e.description, a.description);
    m.field("tags", e.tags, a.tags);
    m.field("date", e.date, a.date);
    m.field("author", e.author, a.author);
    m.field("sha256", e.sha256, a.sha256);
    return m.result();
}

} // namespace

QString mediaDifference(const Media &expected, const Media &actual)
{
    // The prefix names the expected record, so a renamed media reads e.g. "media photo.name:
    // expected "photo", got "other"".
    return compareMedia(QStringLiteral("media %1").arg(expected.name), expected, actual);
}

QString nodeDifference(const Node &e, const Node &a)
{
    const QString where = QStringLiteral("node %1").arg(e.id);
    Differ d(where);
    d.field("id", e.id, a.id);
    d.field("label", e.label, a.label);
    compareAttributes(d, where, e.attrs, a.attrs);
    d.field("type", e.type, a.type);
    // Enums and counts are passed as double so that show prints them as plain numbers.
    d.field("shape", double(e.shape), double(a.shape));
    d.field("color", e.color, a.color);
    d.field("size", e.size, a.size);
    d.field("mediaPath", e.mediaPath, a.mediaPath);
    d.field("description", e.description, a.description);
    compareValidity(d, e.validity, a.validity);
    d.field("pos", e.pos, a.pos);
    d.field("showLabel", e.showLabel, a.showLabel);
    d.field("anchored", e.anchored, a.anchored);
    d.field("visible", e.visible, a.visible);
    d.field("medias.size", double(e.medias.size()), double(a.medias.size()));
    // Medias are paired by index like attribute rows, after their count, each reported under a
    // prefix like "node A.medias[0]".
    for (qsizetype i = 0; i < qMin(e.medias.size(), a.medias.size()); ++i)
        d.nested(compareMedia(QStringLiteral("%1.medias[%2]").arg(where).arg(i), e.medias.at(i), a.medias.at(i)));
    d.field("isGroup", e.isGroup, a.isGroup);
    d.field("groupMembers", e.groupMembers, a.groupMembers);
    d.field("parentGroup", e.parentGroup, a.parentGroup);
    d.field("groupOffset", e.groupOffset, a.groupOffset);
    d.field("expanded", e.expanded, a.expanded);
    d.field("hypothesis", e.hypothesis, a.hypothesis);
    d.field("isInvestigationLink", e.isInvestigationLink, a.isInvestigationLink);
    d.field("investigationPath", e.investigationPath, a.investigationPath);
    d.field("geoLat", e.geoLat, a.geoLat);
    d.field("geoLon", e.geoLon, a.geoLon);
    return d.result();
}

QString edgeDifference(const Edge &e, const Edge &a)
{
    const QString where = QStringLiteral("edge %1").arg(e.id);
    Differ d(where);
    d.field("id", e.id, a.id);
    d.field("src", e.src, a.src);
    d.field("dst", e.dst, a.dst);
    d.field("label", e.label, a.label);
    d.field("showLabel", e.showLabel, a.showLabel);
    d.field("type", e.type, a.type);
    d.field("direction", double(e.direction), double(a.direction));
    compareAttributes(d, where, e.attrs, a.attrs);
    // QMap keys come back in key order, so equal maps give equal key lists. A value mismatch is
    // reached only when the key lists already agree, and its message does not name the key.
    d.field("attrMap.keys", QStringList(e.attrMap.keys()), QStringList(a.attrMap.keys()));
    for (auto it = e.attrMap.cbegin(); it != e.attrMap.cend(); ++it)
        d.field("attrMap.value", it.value().toString(), a.attrMap.value(it.key()).toString());
    d.field("description", e.description, a.description);
    compareValidity(d, e.validity, a.validity);
    d.field("color", e.color, a.color);
    d.field("width", e.width, a.width);
    d.field("visible", e.visible, a.visible);
    d.field("hypothesis", e.hypothesis, a.hypothesis);
    return d.result();
}

QString graphDifference(const Graph &expected, const Graph &actual)
{
    Differ d(QStringLiteral("graph"));
    QStringList expectedNodes = expected.nodes.keys();
    QStringList actualNodes = actual.nodes.keys();
    expectedNodes.sort();
    actualNodes.sort();
    d.field("node ids", expectedNodes, actualNodes);
    QStringList expectedEdges = expected.edges.keys();
    QStringList actualEdges = actual.edges.keys();
    expectedEdges.sort();
    actualEdges.sort();
    d.field("edge ids", expectedEdges, actualEdges);
    // Ids are sorted so that the order the containers give them in does not matter. Only ids
    // present in both graphs are then compared record by record. A missing or extra id has already
    // been reported by the id lists, which come first. Nodes are checked before edges.
    for (const QString &id : expectedNodes) {
        if (actual.nodes.contains(id))
            d.nested(nodeDifference(expected.nodes.value(id), actual.nodes.value(id)));
    }
    for (const QString &id : expectedEdges) {
        if (actual.edges.contains(id))
            d.nested(edgeDifference(expected.edges.value(id), actual.edges.value(id)));
    }
    return d.result();
}

// Iterates in key order, so a map holding x=1 and k=v reads "k=v,x=1"; each value is its QVariant
// text.
QString attributeMapText(const QMap<QString, QVariant> &map)
{
    QStringList pairs;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value().toString();
    return pairs.join(QLatin1Char(','));
}

QStringList attributeRowTexts(const QList<Attribute> &rows)
{
    QStringList texts;
    for (const Attribute &a : rows)
        texts << a.key + QLatin1Char('=') + a.value;
    return texts;
}

QStringList attributeRowIds(const QList<Attribute> &rows)
{
    QStringList ids;
    for (const Attribute &a : rows)
        ids << a.id;
    return ids;
}

} // namespace kalviotest
