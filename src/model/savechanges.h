#pragma once

#include "graph.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class ProjectFiles;
class QSqlDatabase;

// What a save of `graph` must write into a project that already holds rows, so that the graph
// tables then hold exactly what a whole rewrite would give: each record's rows are compared,
// as digests of their stored values, with the rows the database holds now (whoever wrote them:
// an earlier save, the REST API, a script).
struct SaveChanges
{
    // Rows the comparison cannot place (attributes or medias of no node, a NULL id): the whole
    // graph is written again.
    bool rewriteAll = false;
    QStringList deletedNodes;
    QStringList deletedEdges;
    // Rows to insert (new) or update (changed).
    QStringList newNodes;
    QStringList changedNodes;
    QStringList newEdges;
    QStringList changedEdges;
    // Records whose attribute or media rows are written again (the stored ones go first).
    QSet<QString> nodeAttributes;
    QSet<QString> nodeMedias;
    QSet<QString> edgeAttributes;
    // The group rows, or the investigation links, differ: that table is written again.
    bool groups = false;
    bool links = false;

    // Records to write: a rough measure of the work.
    qsizetype size() const;
};

// Fills `changes` (the main images and medias go through `files`, as a save stores them).
// `progress` is told of each phase; false with the driver's text when a read fails.
bool findSaveChanges(const QSqlDatabase &db, const Graph &graph, ProjectFiles &files, SaveChanges &changes,
                     const std::function<void(const QString &phase, qint64 done, qint64 total)> &progress,
                     QString *error);

// Whether any graph table holds a row.
bool hasGraphRows(const QSqlDatabase &db);
