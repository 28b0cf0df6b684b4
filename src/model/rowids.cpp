#include "rowids.h"

#include "recordids.h"
#include "storerows.h"

namespace {

// Most records hold a few rows: comparing each with those before it costs less than a set.
constexpr qsizetype kFewRows = 16;

template<typename Row>
bool idTakenBefore(const QList<Row> &rows, qsizetype at, const QString &id)
{
    for (qsizetype i = 0; i < at; ++i) {
        if (rows.at(i).id == id)
            return true;
    }
    return false;
}

} // namespace

bool giveDistinctRowIds(QList<Attribute> &attrs, const QString &ownerId)
{
    bool changed = false;
    QSet<QString> seen;
    const bool few = attrs.size() <= kFewRows;
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        const Attribute &attr = attrs.at(i);
        const auto taken = [&](const QString &id) { return few ? idTakenBefore(attrs, i, id) : seen.contains(id); };
        if (isBlankText(attr.id) || taken(attr.id)) {
            QString id = storedAttributeId(ownerId, Attribute{QString(), attr.key, attr.value});
            while (taken(id))
                id = newRecordId();
            attrs[i].id = id;
            changed = true;
        }
        if (!few)
            seen.insert(attrs.at(i).id);
    }
    return changed;
}

bool giveDistinctMediaIds(QList<Media> &medias)
{
    bool changed = false;
    QSet<QString> seen;
    const bool few = medias.size() <= kFewRows;
    for (qsizetype i = 0; i < medias.size(); ++i) {
        const QString &id = medias.at(i).id;
        if (id.isEmpty() || (few ? idTakenBefore(medias, i, id) : seen.contains(id))) {
            medias[i].id = newRecordId();
            changed = true;
        }
        if (!few)
            seen.insert(medias.at(i).id);
    }
    return changed;
}

bool giveRowIdentities(Node &node)
{
    const bool attrs = giveDistinctRowIds(node.attrs, node.id);
    return giveDistinctMediaIds(node.medias) || attrs;
}

bool giveRowIdentities(Edge &edge)
{
    // A relation whose attributes are in its map alone: its rows' ids are those of the save.
    return giveDistinctRowIds(edge.attrs, edge.id);
}

namespace {

// Renews in `records` the ids of attribute rows that are blank or that `used` holds, adding every
// id to `used`; the records changed go to `changed`. Read through first: a record is touched (and
// its graph's table copied, were it shared) only when one of its rows needs it.
template<typename Records>
void renewRowIdsOf(Records &records, QSet<QString> &used, QSet<QString> *changed)
{
    qsizetype rows = 0;
    for (const auto &record : std::as_const(records))
        rows += record.attrs.size();
    used.reserve(rows);
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const QList<Attribute> &attrs = it->attrs;
        qsizetype from = 0;
        while (from < attrs.size() && !isBlankText(attrs.at(from).id) && !used.contains(attrs.at(from).id))
            used.insert(attrs.at(from++).id);
        if (from == attrs.size())
            continue;
        QList<Attribute> &renewed = records[it.key()].attrs;
        for (qsizetype i = from; i < renewed.size(); ++i) {
            if (isBlankText(renewed.at(i).id)) {
                const QString id = storedAttributeId(it.key(), renewed.at(i));
                renewed[i].id = id;
            }
            while (used.contains(renewed.at(i).id))
                renewed[i].id = newRecordId();
            used.insert(renewed.at(i).id);
        }
        if (changed)
            changed->insert(it.key());
    }
}

} // namespace

void renewRepeatedRowIds(Graph &graph, QSet<QString> *nodes, QSet<QString> *edges)
{
    // One set for all the rows of a table (a large project holds a million rows).
    QSet<QString> used;
    renewRowIdsOf(graph.nodes, used, nodes);
    // A relation whose attributes are in its map alone holds no rows (edgeAttributeRows).
    QSet<QString> usedByEdges;
    renewRowIdsOf(graph.edges, usedByEdges, edges);
}
