#include "projectsummaries.h"

#include "sqlvalues.h"
#include "storerows.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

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
    QSqlQuery query(db);
    query.setForwardOnly(true);
    auto run = [&](const QString &statement) {
        if (query.exec(statement))
            return true;
        if (error)
            *error = query.lastError().text();
        return false;
    };

    // Types alone, each stored text once, of the records the whole load keeps.
    if (parts & SummaryPart::NodeTypes) {
        if (!run(typesStatement(db, QStringLiteral("nodes"))))
            return false;
        while (query.next())
            summary.nodeTypes.append(textOf(query, 0));
    }
    if (parts & SummaryPart::EdgeTypes) {
        if (!run(typesStatement(db, QStringLiteral("edges"))))
            return false;
        while (query.next())
            summary.edgeTypes.append(textOf(query, 0));
    }
    if (parts & SummaryPart::NodeLabels) {
        if (!run("SELECT id,label FROM nodes"))
            return false;
        while (query.next()) {
            NodeSummary node{textOf(query, 0), textOf(query, 1), {}, {}, {}};
            const QString id = node.id;
            summary.nodes.insert(id, std::move(node));
        }
    }
    if (parts & SummaryPart::EdgeLabels) {
        if (!run("SELECT id,label FROM edges"))
            return false;
        while (query.next()) {
            EdgeSummary edge{textOf(query, 0), {}, {}, textOf(query, 1), {}, EdgeDirection::Directed, {}};
            const QString id = edge.id;
            summary.edges.insert(id, std::move(edge));
        }
    }

    if (parts & SummaryPart::Nodes) {
        if (!run("SELECT id,label,type FROM nodes"))
            return false;
        while (query.next()) {
            NodeSummary node{textOf(query, 0), textOf(query, 1), textOf(query, 2), {}, {}};
            const QString id = node.id;
            summary.nodes.insert(id, std::move(node));
        }
        if (parts & SummaryPart::NodeAttributes) {
            if (!run("SELECT id,node_id,k,v FROM node_attrs"))
                return false;
            while (query.next()) {
                auto node = summary.nodes.find(textOf(query, 1));
                if (node != summary.nodes.end())
                    node->attrs.append(Attribute{textOf(query, 0), textOf(query, 2), textOf(query, 3)});
            }
        }
        if (parts & SummaryPart::NodeMedias) {
            if (!run("SELECT node_id,name,file,sha256 FROM node_medias"))
                return false;
            while (query.next()) {
                auto node = summary.nodes.find(textOf(query, 0));
                if (node == summary.nodes.end())
                    continue;
                Media media;
                media.name = textOf(query, 1);
                media.file = textOf(query, 2);
                media.sha256 = textOf(query, 3);
                node->medias.append(media);
            }
        }
    }

    if (parts & SummaryPart::Edges) {
        if (!run("SELECT id,src,dst,label,type,direction FROM edges"))
            return false;
        while (query.next()) {
            EdgeSummary edge{textOf(query, 0), textOf(query, 1), textOf(query, 2), textOf(query, 3),
                             textOf(query, 4), directionFromName(textOf(query, 5)), {}};
            const QString id = edge.id;
            summary.edges.insert(id, std::move(edge));
        }
        if (parts & SummaryPart::EdgeAttributes) {
            if (!run("SELECT edge_id,k,v FROM edge_attrs"))
                return false;
            while (query.next()) {
                auto edge = summary.edges.find(textOf(query, 0));
                if (edge == summary.edges.end())
                    continue;
                const QString key = textOf(query, 1);
                if (!edge->attrMap.contains(key))
                    edge->attrMap.insert(key, textOf(query, 2));
            }
        }
    }
    return true;
}

namespace {

// The characters QString::trimmed() removes, for SQLite's trim(): the same keys come out equal.
const QString &trimmedCharacters()
{
    static const QString characters = [] {
        QString all;
        for (char32_t c = 0; c <= 0xffff; ++c) {
            if (QChar::isSpace(c))
                all += QChar(char16_t(c));
        }
        return all;
    }();
    return characters;
}

} // namespace

QString attributeMatchSql(bool relations)
{
    // Exact texts: SQLite's own comparison of texts is the one of QString. A relation's keys are
    // its map's, as stored; a node's attributes are read by their trimmed keys, the first of a
    // key (in row order) being the one read and set, so it is the one whose value counts.
    return relations
        ? QStringLiteral("SELECT id,src,dst,label,type,direction FROM edges WHERE id IN (SELECT a.edge_id FROM "
                         "edge_attrs a WHERE a.k = ? AND (? = '' OR a.v = ?) AND NOT EXISTS (SELECT 1 FROM "
                         "edge_attrs b WHERE b.edge_id = a.edge_id AND b.k = a.k AND b.rowid < a.rowid)) ORDER BY rowid")
        : QStringLiteral("SELECT id,label,type FROM nodes WHERE id IN (SELECT a.node_id FROM node_attrs a WHERE "
                         "instr(a.k, ?) > 0 AND trim(a.k, ?) = ? AND (? = '' OR a.v = ?) AND NOT EXISTS (SELECT 1 "
                         "FROM node_attrs b WHERE b.node_id = a.node_id AND b.rowid < a.rowid AND instr(b.k, ?) > 0 "
                         "AND trim(b.k, ?) = ?)) ORDER BY rowid");
}

QVariantList attributeMatchValues(bool relations, const QString &key, const QString &value)
{
    const QString v = value.isNull() ? QStringLiteral("") : value;
    if (relations)
        return {key, v, v};
    const QString &spaces = trimmedCharacters();
    return {key, spaces, key, v, v, key, spaces, key};
}

bool loadAttributeMatches(const QSqlDatabase &db, bool relations, const QString &key, const QString &value,
                          GraphSummary &summary, QString *error)
{
    summary = GraphSummary();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!execStoreSql(query, attributeMatchSql(relations), attributeMatchValues(relations, key, value), error))
        return false;
    while (query.next()) {
        if (relations) {
            EdgeSummary edge{textOf(query, 0), textOf(query, 1), textOf(query, 2), textOf(query, 3),
                             textOf(query, 4), directionFromName(textOf(query, 5)), {}};
            const QString id = edge.id;
            summary.edges.insert(id, std::move(edge));
        } else {
            NodeSummary node{textOf(query, 0), textOf(query, 1), textOf(query, 2), {}, {}};
            const QString id = node.id;
            summary.nodes.insert(id, std::move(node));
        }
    }
    return true;
}

