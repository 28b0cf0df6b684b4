#pragma once

#include "attribute.h"
#include "graph.h"
#include "media.h"

#include <QList>
#include <QSet>
#include <QString>

// The identities of attribute rows and medias within their records (attribute.h, media.h).

// Gives every attribute of the record `ownerId` an id no other of its attributes holds: a blank
// one the id a save stores for it (storedAttributeId), a repeated one a new one. True when an id
// changed.
bool giveDistinctRowIds(QList<Attribute> &attrs, const QString &ownerId);

// Gives every media without an id, or with one an earlier media of the list holds, a new one.
bool giveDistinctMediaIds(QList<Media> &medias);

// The rows of a record an editor opens on, each given an identity where it lacks one (a record
// written without them); the ids given to blank attribute rows are those a save stores. True when
// an identity was given.
bool giveRowIdentities(Node &node);
bool giveRowIdentities(Edge &edge);

// The project keeps one attribute row per id in each table: a row whose id a row of another
// record holds (a relation made from another's copy, ...) gets a new one, and a blank one the id
// a save gives it, so that the graph holds the ids its file will. The records changed are added
// to `nodes` and `edges` (either may be null).
void renewRepeatedRowIds(Graph &graph, QSet<QString> *nodes = nullptr, QSet<QString> *edges = nullptr);
