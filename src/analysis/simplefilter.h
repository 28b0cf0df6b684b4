#pragma once

#include "model/graph.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the simple filters keep: a test applies only while its flag is on.
struct FilterCriteria
{
    QSet<QString> nodeTypes;
    bool nodeTypesOn = false;
    bool textOn = false;
    // As typed; matching lower-cases and trims it.
    QString query;
    QSet<QString> relationTypes;
    bool relationTypesOn = false;
    bool periodOn = false;
    std::optional<QDateTime> periodStart;
    std::optional<QDateTime> periodEnd;
    // Elements without any validity date pass the period test.
    bool includeUndetermined = true;
    // Non-matching items are dimmed to `opacity` rather than hidden.
    bool greyOut = true;
    double opacity = 0.2;
};

// The ids of the matching nodes and relations.
struct FilterMatch
{
    QSet<QString> nodeIds;
    QSet<QString> edgeIds;
};

// The nodes passing the type, text and period tests that are on, and the relations passing
// their own type and period tests whose two ends match. A null graph gives an empty match.
FilterMatch computeFilterMatch(const Graph *graph, const FilterCriteria &criteria);

// Whether the lower-cased, trimmed query occurs as an exact substring in the lower-cased id,
// label, description or an attribute's key or value (fields not trimmed). An empty query passes.
bool matchesText(const Node &node, const QString &query);

// Whether a validity meets the closed period. Without both bounds set and valid everything
// passes, except that an element without any date passes exactly when `includeUndetermined`
// (as soon as one bound is set). A reversed period is not swapped.
bool matchesPeriod(const ValidityRange &validity, const std::optional<QDateTime> &periodStart,
                   const std::optional<QDateTime> &periodEnd, bool includeUndetermined);

// The distinct types of the nodes (relations), the empty type included when an element has
// none, sorted ignoring case. A null graph gives none.
QStringList distinctNodeTypes(const Graph *graph);
QStringList distinctRelationTypes(const Graph *graph);
