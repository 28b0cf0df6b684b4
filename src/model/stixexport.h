#pragma once

#include <QDateTime>
#include <QString>

struct Graph;

// Writes the whole graph as one STIX 2.1 bundle (nodes, then "relationship" objects); the
// "stix:" attributes go back out as properties. The file is replaced only on success.
bool exportStix(const QString &path, const Graph &graph, QString *message = nullptr);

// UTC, ISO 8601 with milliseconds; empty for an invalid date-time.
QString toStixTimestamp(const QDateTime &dt);
