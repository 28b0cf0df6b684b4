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

void renewRepeatedRowIds(Graph &graph, QSet<QString> *nodes, QSet<QString> *edges)
{
    const auto renew = [](QList<Attribute> &attrs, const QString &ownerId, QSet<QString> &used) {
        bool changed = false;
        for (qsizetype i = 0; i < attrs.size(); ++i) {
            if (isBlankText(attrs.at(i).id)) {
                const QString id = storedAttributeId(ownerId, attrs.at(i));
                attrs[i].id = id;
                changed = true;
            }
            while (used.contains(attrs.at(i).id)) {
                attrs[i].id = newRecordId();
                changed = true;
            }
            used.insert(attrs.at(i).id);
        }
        return changed;
    };
    QSet<QString> used;
    for (auto it = graph.nodes.begin(); it != graph.nodes.end(); ++it) {
        if (renew(it->attrs, it.key(), used) && nodes)
            nodes->insert(it.key());
    }
    used.clear();
    for (auto it = graph.edges.begin(); it != graph.edges.end(); ++it) {
        // A relation whose attributes are in its map alone holds no rows (edgeAttributeRows).
        if (renew(it->attrs, it.key(), used) && edges)
            edges->insert(it.key());
    }
}
