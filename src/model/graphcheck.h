#pragma once

#include "graph.h"

#include <QStringList>

// Every broken rule of `graph`, one line each (for tests and debug logs), in a stable order;
// empty when the graph keeps them all:
// - each key of `nodes` and `edges` equals its record's id;
// - both ends of each relation name nodes of the graph;
// - a node's parent group is a group node whose member list names it, and every id a member
//   list names is a node whose parent group is that group;
// - a relation's attribute map holds each named key of its attribute list, with the value
//   of one of the list's rows of that key, and, when the list is not empty, no key the list
//   lacks (the store saves the list alone then);
// - each id a group's "bridge_edges" attribute records names a relation of the graph;
// - no group contains itself, directly or through other groups;
// - no node or relation holds the same (key, value) attribute twice.
QStringList checkGraph(const Graph &graph);
