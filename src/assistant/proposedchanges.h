#pragma once

#include "model/graph.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

// The graph changes the assistant proposes ("add_node", "add_edge"/"add_relation",
// "update_node", "update_edge", "delete_node", "delete_edge"/"delete_relation"), applied in
// order, each seeing the effect of the earlier ones. Applying them to a copy of a tab's graph
// gives the summary the analyst accepts; applying them to the tab's graph after acceptance
// makes exactly the changes summed up.

struct ProposedChangesOutcome
{
    // One description per change made, in order (French, may span lines).
    QStringList lines;
    // Changes that changed nothing or could not be made (unknown kind, missing id, unknown
    // target, a text the project could not keep, ...).
    int skipped = 0;
    // Why each change holding a text the project could not keep was left out (French, naming the
    // change and the text; storabletext.h).
    QStringList refusals;
    // The tab's items are to be rebuilt: a change was made, or an update named an existing
    // record or a deletion named an id, even when nothing came of it.
    bool changed = false;
};

// Applies `changes` to `graph`. A relation is stored whether or not its source and target are
// nodes; a removed or replaced group lets its members go as the window's deletion does; a
// relation's attribute list and map stay in step. The nodes "add_node" makes stand at the
// origin.
ProposedChangesOutcome applyProposedChanges(Graph &graph, const QJsonArray &changes);

// The dialog's text: the lines, then "%1 changement(s) ignoré(s)" when some were skipped, and
// the refusals.
QString proposedChangesSummary(const ProposedChangesOutcome &outcome);

// The text an attribute value of a change is stored as ("42", "0.5", "1700000000" and never
// an exponent form, a JSON integer with all its digits, "true", "" for arrays, objects and
// null).
QString attributeText(const QJsonValue &value);
