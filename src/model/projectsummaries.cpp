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

bool loadGraphSummary(const QSqlDatabase &db, SummaryParts parts, Graph &graph, QString *error)
{
    graph.nodes.clear();
    graph.edges.clear();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    auto run = [&](const char *statement) {
        if (query.exec(QString::fromLatin1(statement)))
            return true;
        if (error)
            *error = query.lastError().text();
        return false;
    };

    if (parts & SummaryPart::Nodes) {
        if (!run("SELECT id,label,type FROM nodes"))
            return false;
        while (query.next()) {
            Node node;
            node.id = textOf(query, 0);
            node.label = textOf(query, 1);
            node.type = textOf(query, 2);
            const QString id = node.id;
            graph.nodes.insert(id, std::move(node));
        }
        if (parts & SummaryPart::NodeAttributes) {
            if (!run("SELECT id,node_id,k,v FROM node_attrs"))
                return false;
            while (query.next()) {
                auto node = graph.nodes.find(textOf(query, 1));
                if (node != graph.nodes.end())
                    node->attrs.append(Attribute{textOf(query, 0), textOf(query, 2), textOf(query, 3)});
            }
        }
        if (parts & SummaryPart::NodeMedias) {
            if (!run("SELECT node_id,name,file,sha256 FROM node_medias"))
                return false;
            while (query.next()) {
                auto node = graph.nodes.find(textOf(query, 0));
                if (node == graph.nodes.end())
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
            Edge edge;
            edge.id = textOf(query, 0);
            edge.src = textOf(query, 1);
            edge.dst = textOf(query, 2);
            edge.label = textOf(query, 3);
            edge.type = textOf(query, 4);
            edge.direction = directionFromName(textOf(query, 5));
            const QString id = edge.id;
            graph.edges.insert(id, std::move(edge));
        }
        if (parts & SummaryPart::EdgeAttributes) {
            if (!run("SELECT id,edge_id,k,v FROM edge_attrs"))
                return false;
            while (query.next()) {
                auto edge = graph.edges.find(textOf(query, 1));
                if (edge == graph.edges.end())
                    continue;
                const QString key = textOf(query, 2);
                const QString value = textOf(query, 3);
                edge->attrs.append(Attribute{textOf(query, 0), key, value});
                if (!edge->attrMap.contains(key))
                    edge->attrMap.insert(key, value);
            }
        }
    }
    return true;
}
