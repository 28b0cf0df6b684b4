#pragma once

#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

struct Graph;

// Nodes and relations as two CSV files (UTF-8, one header row, columns found by name).
// The readers add rows to the graph and never update existing records; every function
// returns false with a French text in `error` (when given) on failure.
bool importNodesCsv(const QString &path, Graph *graph, QString *error = nullptr);
bool importEdgesCsv(const QString &path, Graph *graph, QString *error = nullptr);
bool exportNodesCsv(const QString &path, const Graph &graph, QString *error = nullptr);
bool exportEdgesCsv(const QString &path, const Graph &graph, QString *error = nullptr);

// Column map of a header row: name (trimmed) to index, the later of two equal names winning.
using CsvColumns = QMap<QString, int>;

QString quoteCsvField(const QString &text, QChar separator);
QStringList splitCsvLine(const QString &line, QChar separator);
// ';' when the line holds a semicolon outside quoted text, else ','.
QChar detectCsvSeparator(const QString &headerLine);
QStringList splitCsvLineTrimmed(const QString &line);
// Records of a CSV text: a line break ends a record only outside quoted text. A quote
// left open at the end of the text ends at its own line break instead.
QStringList splitCsvRecords(const QString &text);
QString csvField(const QStringList &fields, int index);
int nodeColumnIndex(const CsvColumns &columns, const QString &name);
int edgeColumnIndex(const CsvColumns &columns, const QString &name);
QDateTime parseCsvDate(const QString &text);
QColor parseCsvColor(const QString &text);
