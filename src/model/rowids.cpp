#include "rowids.h"

#include "recordids.h"
#include "storerows.h"

#include <QHash>
#include <QPair>

#include <algorithm>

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

// The first id derived from the row's owner, key and value that `taken` does not hold.
template<typename Taken>
QString freeDerivedId(const QString &ownerId, const Attribute &attr, const Taken &taken)
{
    const Attribute row{QString(), attr.key, attr.value};
    QString id = derivedAttributeId(ownerId, row, 1);
    for (int occurrence = 2; taken(id); ++occurrence)
        id = derivedAttributeId(ownerId, row, occurrence);
    return id;
}

} // namespace

bool keepPairsOnce(QList<Attribute> &attrs, const QString &keep)
{
    qsizetype kept = -1;
    if (!keep.isEmpty()) {
        const auto it = std::find_if(attrs.cbegin(), attrs.cend(), [&keep](const Attribute &a) { return a.id == keep; });
        if (it != attrs.cend())
            kept = it - attrs.cbegin();
    }
    if (kept < 0 && distinctAttributes(attrs).size() == attrs.size())
        return false;
    QSet<QPair<QString, QString>> seen;
    seen.reserve(attrs.size());
    if (kept >= 0)
        seen.insert({attrs.at(kept).key, attrs.at(kept).value});
    QList<Attribute> distinct;
    distinct.reserve(attrs.size());
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        const QPair<QString, QString> pair(attrs.at(i).key, attrs.at(i).value);
        if (i != kept) {
            if (seen.contains(pair))
                continue;
            seen.insert(pair);
        }
        distinct.append(attrs.at(i));
    }
    if (distinct.size() == attrs.size())
        return false;
    attrs = std::move(distinct);
    return true;
}

bool giveDistinctRowIds(QList<Attribute> &attrs, const QString &ownerId)
{
    bool changed = false;
    QSet<QString> seen;
    const bool few = attrs.size() <= kFewRows;
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        const auto taken = [&](const QString &id) { return few ? idTakenBefore(attrs, i, id) : seen.contains(id); };
        if (isBlankText(attrs.at(i).id) || taken(attrs.at(i).id)) {
            attrs[i].id = freeDerivedId(ownerId, attrs.at(i), taken);
            changed = true;
        }
        if (!few)
            seen.insert(attrs.at(i).id);
    }
    return changed;
}

bool keepRowsAsStored(QList<Attribute> &attrs, const QString &ownerId)
{
    const bool pairs = keepPairsOnce(attrs);
    return giveDistinctRowIds(attrs, ownerId) || pairs;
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

// keepGraphRowsAsStored for one table. Read through first: a record is touched (and its graph's
// table copied, were it shared) only when one of its rows needs it, and which record keeps a
// repeated id never hangs on the order of the hash.
template<typename Records>
void keepTableRowsAsStored(Records &records, AttributeTable table, const StoredRowOwner &storedOwner,
                           QSet<QString> *changed)
{
    qsizetype rows = 0;
    for (const auto &record : std::as_const(records))
        rows += record.attrs.size();
    QSet<QString> used;
    used.reserve(rows);
    QSet<QString> repeated;
    QSet<QString> touched;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const QList<Attribute> &attrs = it->attrs;
        const auto kept = distinctAttributes(attrs);
        if (kept.size() != attrs.size())
            touched.insert(it.key());
        for (qsizetype i : kept) {
            const QString &id = attrs.at(i).id;
            if (isBlankText(id))
                touched.insert(it.key());
            else if (used.contains(id))
                repeated.insert(id);
            else
                used.insert(id);
        }
    }
    if (touched.isEmpty() && repeated.isEmpty())
        return;

    // Who keeps each repeated id: the record the file holds it under, else the first by id.
    QHash<QString, QString> keeper;
    if (!repeated.isEmpty()) {
        QHash<QString, QStringList> holders;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            for (qsizetype i : distinctAttributes(it->attrs)) {
                const QString &id = it->attrs.at(i).id;
                if (repeated.contains(id)) {
                    holders[id].append(it.key());
                    touched.insert(it.key());
                }
            }
        }
        for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
            const QString stored = storedOwner ? storedOwner(table, it.key()) : QString();
            keeper.insert(it.key(), !stored.isEmpty() && it->contains(stored)
                                        ? stored
                                        : *std::min_element(it->cbegin(), it->cend()));
        }
    }

    for (const QString &key : std::as_const(touched)) {
        QList<Attribute> &attrs = records[key].attrs;
        bool renewed = keepPairsOnce(attrs);
        QSet<QString> kept;
        for (Attribute &row : attrs) {
            const bool blank = isBlankText(row.id);
            if (!blank && !repeated.contains(row.id))
                continue;
            if (!blank && keeper.value(row.id) == key && !kept.contains(row.id)) {
                kept.insert(row.id);
                continue;
            }
            row.id = freeDerivedId(key, row, [&used](const QString &id) { return used.contains(id); });
            used.insert(row.id);
            renewed = true;
        }
        if (changed && renewed)
            changed->insert(key);
    }
}

} // namespace

void keepGraphRowsAsStored(Graph &graph, QSet<QString> *nodes, QSet<QString> *edges,
                           const StoredRowOwner &storedOwner)
{
    // One set for all the rows of a table (a large project holds a million rows).
    keepTableRowsAsStored(graph.nodes, AttributeTable::Nodes, storedOwner, nodes);
    // A relation whose attributes are in its map alone holds no rows (edgeAttributeRows).
    keepTableRowsAsStored(graph.edges, AttributeTable::Edges, storedOwner, edges);
}
