#include "projectsummaries.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString textOf(const QSqlQuery &query, int column)
{
    return query.value(column).toString();
}

} // namespace

bool loadGraphSummary(const QSqlDatabase &db, SummaryParts parts, GraphSummary &summary, QString *error)
{
    summary = GraphSummary();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    auto run = [&](const char *statement) {
        if (query.exec(QString::fromLatin1(statement)))
            return true;
        if (error)
            *error = query.lastError().text();
        return false;
    };

    // Types alone: one per record as the whole load keeps it (the last row of an id; a NULL id
    // reads as the empty one), without reading the ids.
    if (parts & SummaryPart::NodeTypes) {
        if (!run("SELECT type FROM nodes WHERE rowid IN (SELECT MAX(rowid) FROM nodes GROUP BY COALESCE(id,''))"))
            return false;
        while (query.next())
            summary.nodeTypes.append(textOf(query, 0));
    }
    if (parts & SummaryPart::EdgeTypes) {
        if (!run("SELECT type FROM edges WHERE rowid IN (SELECT MAX(rowid) FROM edges GROUP BY COALESCE(id,''))"))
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
