#pragma once

#include "attribute.h"
#include "graph.h"
#include "media.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// The identities of attribute rows and medias within their records (attribute.h, media.h), and
// the rows as the project keeps them.

// The project keeps one row per exact (key, value) pair of a record: of rows that repeat a pair,
// the first stays, or the row `keep` names when it holds that pair (a change the file made to that
// row). True when a row went.
bool keepPairsOnce(QList<Attribute> &attrs, const QString &keep = QString());

// Gives every attribute of the record `ownerId` an id no other of its attributes holds: a blank
// one the id a save stores for it (storedAttributeId), a repeated one another id derived from the
// owner, key and value. Every reader of the same rows gives the same ids. True when an id changed.
bool giveDistinctRowIds(QList<Attribute> &attrs, const QString &ownerId);

// The rows of a record read from a project, as the project keeps them: each pair once
// (keepPairsOnce), each row known by one id (giveDistinctRowIds). True when a row changed.
bool keepRowsAsStored(QList<Attribute> &attrs, const QString &ownerId);

// Gives every media without an id, or with one an earlier media of the list holds, a new one.
bool giveDistinctMediaIds(QList<Media> &medias);

// The rows of a record an editor opens on, each given an identity where it lacks one (a record
// written without them); the ids given to blank attribute rows are those a save stores. True when
// an identity was given.
bool giveRowIdentities(Node &node);
bool giveRowIdentities(Edge &edge);

enum class AttributeTable { Nodes, Edges };
// The record (node or relation id) under which the project's file holds an attribute row id;
// empty when it holds none.
using StoredRowOwner = std::function<QString(AttributeTable table, const QString &rowId)>;

// The graph's attribute rows as a save stores them: each record holds each (key, value) pair once,
// and each table each row id once. A row whose id several records hold (a relation copied with its
// rows, ...) keeps it in the record under which the file holds it (`storedOwner`, when given), else
// in the first of those records by id; the others get new ids, as does a blank one (the id a save
// gives it). The records changed are added to `nodes` and `edges` (either may be null).
void keepGraphRowsAsStored(Graph &graph, QSet<QString> *nodes = nullptr, QSet<QString> *edges = nullptr,
                           const StoredRowOwner &storedOwner = {});
