#include "projectsummaries.h"

#include "sqlvalues.h"
#include "storerows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {


// True when a unique index of `table` covers its "id" column alone (the primary key of the
// store's schema): then no two rows share an id, but for NULL ids.
bool idsAreUnique(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery indexes(db);
    if (!indexes.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table)))
        return false;
    QStringList candidates;
    const int nameColumn = indexes.record().indexOf(QStringLiteral("name"));
    const int uniqueColumn = indexes.record().indexOf(QStringLiteral("unique"));
    const int partialColumn = indexes.record().indexOf(QStringLiteral("partial"));
    while (indexes.next()) {
        if (indexes.value(uniqueColumn).toInt() == 1 && (partialColumn < 0 || indexes.value(partialColumn).toInt() == 0))
            candidates << indexes.value(nameColumn).toString();
    }
    for (const QString &index : std::as_const(candidates)) {
        QSqlQuery columns(db);
        if (!columns.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(index)))
            continue;
        QStringList names;
        while (columns.next())
            names << columns.value(2).toString();
        if (names == QStringList{QStringLiteral("id")})
            return true;
    }
    return false;
}

// The distinct types of the records of `table` as the whole load keeps them: the last row of an
// id, and NULL and empty ids read as one.
QString typesStatement(const QSqlDatabase &db, const QString &table)
{
    if (idsAreUnique(db, table)) {
        // No two rows share a non-empty id: only the rows without one need the last of them.
        return QStringLiteral("SELECT DISTINCT type FROM %1 WHERE id <> '' UNION SELECT type FROM "
                              "(SELECT type FROM %1 WHERE id IS NULL OR id = '' ORDER BY rowid DESC LIMIT 1)")
            .arg(table);
    }
    return QStringLiteral("SELECT DISTINCT type FROM %1 WHERE rowid IN (SELECT MAX(rowid) FROM %1 GROUP BY COALESCE(id,''))")
        .arg(table);
}

} // namespace

bool loadGraphSummary(const QSqlDatabase &db, SummaryParts parts, GraphSummary &summary, QString *error)
{
    summary = GraphSummary();
    // Each row of `statement` to `take`; texts as the database holds them.
    auto each = [&](const QString &statement, const auto &take) {
        StoreQuery query(db, statement.toUtf8());
        while (query.next())
            take(query);
        return !query.failedWith(error);
    };

    // Types alone, each stored text once, of the records the whole load keeps.
    if ((parts & SummaryPart::NodeTypes)
        && !each(typesStatement(db, QStringLiteral("nodes")), [&](const StoreQuery &row) { summary.nodeTypes.append(row.text(0)); }))
        return false;
    if ((parts & SummaryPart::EdgeTypes)
        && !each(typesStatement(db, QStringLiteral("edges")), [&](const StoreQuery &row) { summary.edgeTypes.append(row.text(0)); }))
        return false;
    if ((parts & SummaryPart::NodeLabels) && !each(QStringLiteral("SELECT id,label FROM nodes"), [&](const StoreQuery &row) {
            NodeSummary node{row.text(0), row.text(1), {}, {}, {}};
            const QString id = node.id;
            summary.nodes.insert(id, std::move(node));
        }))
        return false;
    if ((parts & SummaryPart::EdgeLabels) && !each(QStringLiteral("SELECT id,label FROM edges"), [&](const StoreQuery &row) {
            EdgeSummary edge{row.text(0), {}, {}, row.text(1), {}, EdgeDirection::Directed, {}};
            const QString id = edge.id;
            summary.edges.insert(id, std::move(edge));
        }))
        return false;

    if (parts & SummaryPart::Nodes) {
        if (!each(QStringLiteral("SELECT id,label,type FROM nodes"), [&](const StoreQuery &row) {
                NodeSummary node{row.text(0), row.text(1), row.text(2), {}, {}};
                const QString id = node.id;
                summary.nodes.insert(id, std::move(node));
            }))
            return false;
        if ((parts & SummaryPart::NodeAttributes)
            && !each(QStringLiteral("SELECT id,node_id,k,v FROM node_attrs"), [&](const StoreQuery &row) {
                   auto node = summary.nodes.find(row.text(1));
                   if (node != summary.nodes.end())
                       node->attrs.append(Attribute{row.text(0), row.text(2), row.text(3)});
               }))
            return false;
        if ((parts & SummaryPart::NodeMedias)
            && !each(QStringLiteral("SELECT node_id,name,file,sha256 FROM node_medias"), [&](const StoreQuery &row) {
                   auto node = summary.nodes.find(row.text(0));
                   if (node == summary.nodes.end())
                       return;
                   Media media;
                   media.name = row.text(1);
                   media.file = row.text(2);
                   media.sha256 = row.text(3);
                   node->medias.append(media);
               }))
            return false;
    }

    if (parts & SummaryPart::Edges) {
        if (!each(QStringLiteral("SELECT id,src,dst,label,type,direction FROM edges"), [&](const StoreQuery &row) {
                EdgeSummary edge{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                 directionFromName(row.text(5)), {}};
                const QString id = edge.id;
                summary.edges.insert(id, std::move(edge));
            }))
            return false;
        if ((parts & SummaryPart::EdgeAttributes)
            && !each(QStringLiteral("SELECT edge_id,k,v FROM edge_attrs"), [&](const StoreQuery &row) {
                   auto edge = summary.edges.find(row.text(0));
                   if (edge == summary.edges.end())
                       return;
                   const QString key = row.text(1);
                   if (!edge->attrMap.contains(key))
                       edge->attrMap.insert(key, row.text(2));
               }))
            return false;
    }
    return true;
}

QString attributeMatchSql(bool relations)
{
    // Exact texts: SQLite's own comparison of texts is the one of QString. A relation's keys are
    // its map's, as stored, and its value of a name the first one; a node matches when any of
    // its attributes has the key and, asked, the value.
    return relations
        ? QStringLiteral("SELECT id,src,dst,label,type,direction FROM edges WHERE id IN (SELECT a.edge_id FROM "
                         "edge_attrs a WHERE a.k = ? AND (? = '' OR a.v = ?) AND NOT EXISTS (SELECT 1 FROM "
                         "edge_attrs b WHERE b.edge_id = a.edge_id AND b.k = a.k AND b.rowid < a.rowid)) ORDER BY rowid")
        : QStringLiteral("SELECT id,label,type FROM nodes WHERE id IN (SELECT node_id FROM node_attrs WHERE k = ? "
                         "AND (? = '' OR v = ?)) ORDER BY rowid");
}

QVariantList attributeMatchValues(bool relations, const QString &key, const QString &value)
{
    Q_UNUSED(relations)
    const QString v = value.isNull() ? QStringLiteral("") : value;
    return {key, v, v};
}

bool loadAttributeMatches(const QSqlDatabase &db, bool relations, const QString &key, const QString &value,
                          GraphSummary &summary, QString *error)
{
    summary = GraphSummary();
    QStringList texts;
    for (const QVariant &v : attributeMatchValues(relations, key, value))
        texts.append(v.toString());
    StoreQuery query(db, attributeMatchSql(relations).toUtf8(), texts);
    while (query.next()) {
        if (relations) {
            EdgeSummary edge{query.text(0), query.text(1), query.text(2), query.text(3),
                             query.text(4), directionFromName(query.text(5)), {}};
            const QString id = edge.id;
            summary.edges.insert(id, std::move(edge));
        } else {
            NodeSummary node{query.text(0), query.text(1), query.text(2), {}, {}};
            const QString id = node.id;
            summary.nodes.insert(id, std::move(node));
        }
    }
    return !query.failedWith(error);
}
