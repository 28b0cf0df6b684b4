#pragma once

#include "model/graph.h"

// The synthetic project of the store and API benches: `nodeCount` nodes of five types and
// twice as many relations between random nodes, each record with three attributes; the same
// kind of graph for the same count (the ids are new each time).
Graph syntheticGraph(int nodeCount);

// The sqlite3 program reading every row of every table of the database, its output thrown
// away: the pace of the disk and of SQLite itself, in milliseconds. Negative when the program
// is missing.
double sqliteProgramReadMs(const QString &dbPath);
