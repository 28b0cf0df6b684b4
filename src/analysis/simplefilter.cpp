/*
 * Decides which nodes and relations pass the filter panel's criteria. computeFilterMatch tests
 * each node for type, text and period and keeps the ids that pass; a relation is then kept only
 * when its own type and period pass and both ends are among those kept ids, so the node pass must
 * run first. Type lists are built from the raw, untrimmed type strings that the type test
 * compares.
 */
#include "simplefilter.h"

#include "textsort.h"

namespace {

bool passesType(bool on, const QSet<QString> &types, const QString &type)
{
    // A switched-off criterion or an empty type set lets every element through.
    return !on || types.isEmpty() || types.contains(type);
}

// A plain substring of the lower-cased field: lower-casing is not case folding (a final
// sigma stays itself, a dotted capital I becomes "i" and a dot).
bool containsLower(const QString &field, const QString &q)
{
    return field.toLower().contains(q);
}

} // namespace

bool matchesText(const Node &node, const QString &query)
{
    if (query.isEmpty())
        return true;
    // Trimmed after lower-casing, so a query of blanks alone passes every node; inner spaces of
    // the query must appear as they are in a field.
    const QString q = query.toLower().trimmed();
    // Blanks alone occur everywhere.
    if (q.isEmpty())
        return true;
    if (containsLower(node.id, q) || containsLower(node.label, q)
        || containsLower(node.description, q))
        return true;
    for (const Attribute &a : node.attrs) {
        if (containsLower(a.key, q) || containsLower(a.value, q))
            return true;
    }
    return false;
}

bool matchesPeriod(const ValidityRange &validity, const std::optional<QDateTime> &periodStart,
                   const std::optional<QDateTime> &periodEnd, bool includeUndetermined)
{
    // No bound at all passes everything. With one bound missing or invalid, dated elements pass
    // and undated ones follow includeUndetermined.
    if (!periodStart && !periodEnd)
        return true;
    if (!validity.start && !validity.end)
        return includeUndetermined;
    if (!periodStart || !periodEnd || !periodStart->isValid() || !periodEnd->isValid())
        return true;
    // A missing end of the element reaches infinity on its side.
    const bool endsAfterStart = !validity.end || *validity.end >= *periodStart;
    // Inclusive overlap test: an element valid 2000–2005 matches a period 2005–2010, since its end
    // equals the period's start.
    const bool startsBeforeEnd = !validity.start || *periodEnd >= *validity.start;
    return endsAfterStart && startsBeforeEnd;
}

FilterMatch computeFilterMatch(const Graph *graph, const FilterCriteria &criteria)
{
    FilterMatch match;
    if (!graph)
        return match;
    match.nodeIds.reserve(graph->nodes.size());
    for (const Node &n : graph->nodes) {
        if (!passesType(criteria.nodeTypesOn, criteria.nodeTypes, n.type))
            continue;
        if (criteria.textOn && !matchesText(n, criteria.query))
            continue;
        if (criteria.periodOn
            && !matchesPeriod(n.validity, criteria.periodStart, criteria.periodEnd,
                              criteria.includeUndetermined))
            continue;
        match.nodeIds.insert(n.id);
    }
    match.edgeIds.reserve(graph->edges.size());
    for (const Edge &e : graph->edges) {
        if (!passesType(criteria.relationTypesOn, criteria.relationTypes, e.type))
            continue;
        if (criteria.periodOn
            && !matchesPeriod(e.validity, criteria.periodStart, criteria.periodEnd,
                              criteria.includeUndetermined))
            continue;
        // A relation whose end is no node, or a node filtered out, fails here because that id is
        // not in nodeIds.
        if (match.nodeIds.contains(e.src) && match.nodeIds.contains(e.dst))
            match.edgeIds.insert(e.id);
    }
    return match;
}

QStringList distinctNodeTypes(const Graph *graph)
{
    QSet<QString> types;
    if (graph) {
        for (const Node &n : graph->nodes)
            types.insert(n.type);
    }
    return sortedIgnoringCase(types);
}

QStringList distinctRelationTypes(const Graph *graph)
{
    QSet<QString> types;
    if (graph) {
        for (const Edge &e : graph->edges)
            types.insert(e.type);
    }
    return sortedIgnoringCase(types);
}
