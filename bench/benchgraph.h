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

// SQLite alone writing the graph rows of the project `srcDb` into a new database `dstDb` of the
// same schema, as a save of a new project does (foreign keys off, a 256 MB page cache, one
// transaction, the journal and synchronous pragmas of the store), with the sqlite3 program: an
// INSERT ... SELECT per table, no value passing through a program. The pace of SQLite's own
// inserts and of the disk, in milliseconds; negative when the program is missing or fails.
double sqliteBareCopyMs(const QString &srcDb, const QString &dstDb);
