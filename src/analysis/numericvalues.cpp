/*
 * Reads numbers out of the text values of node and relation attributes for the numeric chart
 * dialogs. attributeNumber is the single test of what counts as a number; key listing, value
 * collection and entry collection all go through it, and each reads only the first attribute of a
 * key on an element. collectNumericEntries filters nodes by trimmed type and optional id set,
 * labels each value, then can merge equal labels into sums. Type and key lists come back sorted
 * ignoring case through sortedIgnoringCase.
 */
#include "numericvalues.h"

#include "textsort.h"

#include <QCoreApplication>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Returns a pointer into `attrs`, usable only while that list is unchanged; the first match wins,
// so a repeated key hides its later values.
const Attribute *firstAttribute(const QList<Attribute> &attrs, const QString &key)
{
    for (const Attribute &a : attrs) {
        if (a.key == key)
            return &a;
    }
    return nullptr;
}

void addNumericKeys(const QList<Attribute> &attrs, QSet<QString> &keys)
{
    for (const Attribute &a : attrs) {
        // The set is checked first so a key already found skips the parse.
        if (!keys.contains(a.key) && attributeNumber(a.value))
            keys.insert(a.key);
    }
}

} // namespace

std::optional<double> attributeNumber(const QString &text)
{
    bool ok = false;
    // QString::toDouble reads the C locale and takes "inf" and "nan" as numbers.
    const double v = text.trimmed().toDouble(&ok);
    // ok is false for empty or unparsable text; the finite test drops what parses as infinity or
    // NaN.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void meanAndStdDev(const QList<double> &values, double &mean, double &sd)
{
    if (values.isEmpty()) {
        mean = sd = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double n = double(values.size());
    double sum = 0;
    for (double v : values)
        sum += v;
    mean = sum / n;
    // The deviations are taken from the mean computed in the first pass. Example: values 1 and 2
    // give mean 1.5, squares 0.25 + 0.25 = 0.5, and sd = sqrt(0.5 / 2) = 0.5.
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    sd = std::sqrt(squares / n);
}

QString statisticsLine(const QList<double> &values)
{
    if (values.isEmpty())
        return QCoreApplication::translate("NumericCharts", "Moyenne : n/a — Écart-type : n/a — N = 0");
    double mean = 0;
    double sd = 0;
    meanAndStdDev(values, mean, sd);
    return QCoreApplication::translate("NumericCharts", "Moyenne : %1 — Écart-type : %2 — N = %3")
        .arg(QString::number(mean, 'f', 3), QString::number(sd, 'f', 3), QString::number(values.size()));
}

QList<NumericEntry> collectNumericEntries(const Graph &graph, const NumericEntryQuery &query)
{
    QList<NumericEntry> entries;
    if (query.attribute.isEmpty())
        return entries;
    for (const Node &n : graph.nodes) {
        // The node type is trimmed but query.type is compared as given, so a query type with
        // surrounding blanks matches no node.
        if (n.type.trimmed() != query.type)
            continue;
        if (!query.onlyIds.isEmpty() && !query.onlyIds.contains(n.id))
            continue;
        // Only the first attribute of the key counts, even when it holds no number.
        const Attribute *valueAttr = firstAttribute(n.attrs, query.attribute);
        if (!valueAttr)
            continue;
        const std::optional<double> value = attributeNumber(valueAttr->value);
        if (!value)
            continue;
        // The label falls back to the id when the node's label is blank, e.g. label "  " and id
        // "n7" give "n7". A labelKey attribute with non-blank trimmed text overrides that; a blank
        // one keeps the fallback.
        QString label = n.label.trimmed().isEmpty() ? n.id : n.label;
        if (!query.labelKey.isEmpty()) {
            if (const Attribute *labelAttr = firstAttribute(n.attrs, query.labelKey)) {
                const QString text = labelAttr->value.trimmed();
                if (!text.isEmpty())
                    label = text;
            }
        }
        entries.append({label, *value});
    }
    if (!query.merge)
        return entries;

    // QMap keeps labels in code-unit order, which sets the merged order: entries ("B", 2), ("A",
    // 1), ("B", 3) become ("A", 1), ("B", 5).
    QMap<QString, double> sums;
    for (const NumericEntry &e : std::as_const(entries))
        sums[e.label] += e.value;
    QList<NumericEntry> merged;
    merged.reserve(sums.size());
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        merged.append({it.key(), it.value()});
    return merged;
}

QStringList nodeTypesSorted(const Graph &graph)
{
    QSet<QString> types;
    for (const Node &n : graph.nodes)
        types.insert(n.type.trimmed());
    return sortedIgnoringCase(types);
}

QStringList attributeKeysOfType(const Graph &graph, const QString &type, bool numericOnly)
{
    QSet<QString> keys;
    for (const Node &n : graph.nodes) {
        if (n.type.trimmed() != type)
            continue;
        if (numericOnly) {
            addNumericKeys(n.attrs, keys);
        } else {
            for (const Attribute &a : n.attrs)
                keys.insert(a.key);
        }
    }
    return sortedIgnoringCase(keys);
}

QStringList numericAttributeKeys(const Graph &graph)
{
    QSet<QString> keys;
    for (const Node &n : graph.nodes)
        addNumericKeys(n.attrs, keys);
    // Relation attributes are scanned too, so a key may be listed that holds a number on no node.
    for (const Edge &e : graph.edges)
        addNumericKeys(e.attrs, keys);
    return sortedIgnoringCase(keys);
}

QList<double> collectAttributeNumbers(const Graph &graph, const QString &key, bool relations,
                                      const QSet<QString> &onlyIds)
{
    QList<double> values;
    if (key.isEmpty())
        return values;
    auto take = [&](const QList<Attribute> &attrs) {
        if (const Attribute *a = firstAttribute(attrs, key)) {
            if (const std::optional<double> v = attributeNumber(a->value))
                values.append(*v);
        }
    };
    // onlyIds filters nodes only; every relation is read.
    if (relations) {
        for (const Edge &e : graph.edges)
            take(e.attrs);
    } else {
        for (const Node &n : graph.nodes) {
            if (onlyIds.isEmpty() || onlyIds.contains(n.id))
                take(n.attrs);
        }
    }
    return values;
}
