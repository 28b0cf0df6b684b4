#pragma once

#include "model/graph.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The numbers of attribute values, shared by the two numeric chart dialogs.

// The number an attribute value holds: its trimmed text in the C locale ("12.5", " -3 ",
// "1e3"), finite. Nothing for "12,5", "12 kg", "", "inf" or "nan".
std::optional<double> attributeNumber(const QString &text);

// Mean and population standard deviation (divisor n); both NaN for no value.
void meanAndStdDev(const QList<double> &values, double &mean, double &sd);

// "Moyenne : 1.500 — Écart-type : 0.500 — N = 2", or the n/a line for no value; a point as
// decimal separator whatever the locale.
QString statisticsLine(const QList<double> &values);

// One plotted value of the numeric attribute chart.
struct NumericEntry
{
    QString label;
    double value = 0;
};

// What the numeric attribute chart plots.
struct NumericEntryQuery
{
    // The trimmed node type to plot, compared exactly ("" for the untyped nodes).
    QString type;
    // The attribute whose first occurrence gives each node's value (exact key).
    QString attribute;
    // The attribute whose trimmed value labels a node; empty: the node's label (or id).
    QString labelKey;
    // Only these nodes when not empty.
    QSet<QString> onlyIds;
    // One entry per distinct label with the sum of its values, in label order.
    bool merge = false;
};

// The entries in node table order (or merged), nodes without a number left out.
QList<NumericEntry> collectNumericEntries(const Graph &graph, const NumericEntryQuery &query);

// The distinct trimmed node types, sorted ignoring case.
QStringList nodeTypesSorted(const Graph &graph);
// The keys of the attributes of the nodes of `type` (as collectNumericEntries compares
// it): those holding a number at least once when `numericOnly`, else all; sorted ignoring case.
QStringList attributeKeysOfType(const Graph &graph, const QString &type, bool numericOnly);
// The keys of every attribute holding a number, on nodes and in relation attribute lists.
QStringList numericAttributeKeys(const Graph &graph);

// The number of the first attribute `key` of each node (each relation) in table order;
// nodes outside `onlyIds`, when it is not empty, are skipped.
QList<double> collectAttributeNumbers(const Graph &graph, const QString &key, bool relations,
                                      const QSet<QString> &onlyIds);
