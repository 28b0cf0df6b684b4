#pragma once

#include "edge.h"
#include "graph.h"
#include "media.h"
#include "node.h"

#include <QList>

#include <optional>

// Writing an editor's result back into a record that another hand (the REST API, the assistant,
// a script's reload) may have changed while the editor was open. Each takes `target`, the record as
// it stands once the editor closed; `before`, the record the editor opened on; `unchanged`, what
// the editor gives back when nothing is changed (its defaults: trimmed texts, ...); `edited`, what
// it gave back. A field takes its edited value when the analyst changed it (edited differs from
// unchanged), or when the record still holds it as the editor found it; a field changed
// meanwhile by another hand and left alone by the analyst keeps that change. Merging the same
// edit twice gives what merging it once gave, so an edit can be made again after changes that
// were held back behind it.
//
// Lists are merged row by row, a row known by its identity alone (Attribute::id, Media::id): the
// editors carry the identity of every row they show through renames, moves and value changes,
// and name each row they add. The rows of the record before, of the editor and of the record now
// are paired by identity, never by text, key or place, in one pass over each list. The rows the
// analyst removed, changed and added are applied to the record as it is now, in place: a changed
// row where it stands, field by field (the analyst's change of a field wins, another hand's stays
// on the fields the analyst left alone), an added one before the row it came before in the editor
// (last when it came last); every other row of the record stays as it is, where it is. A row the
// analyst removed goes, whatever another hand changed in it meanwhile; a row another hand removed
// meanwhile is not brought back, but an attribute the analyst changed, which comes back as an
// added row (the analyst's edit is never dropped). A row the editor left out (an attribute without
// a key) stays, and takes what the analyst gives it.

// Attributes as rows (key and value); repeated keys are distinct rows. A record whose attributes
// are still those the editor opened on (identities included) takes the edited list as it is.
void mergeAttributeEdit(QList<Attribute> &target, const QList<Attribute> &before, const QList<Attribute> &unchanged,
                        const QList<Attribute> &edited);

// Medias as rows; within a media, field by field. No media is dropped for another: a media the
// analyst renamed or added whose name another media of the record holds meanwhile gets a free one
// ("doc (2)", freeMediaName). A record whose medias are still those the editor opened on takes the
// edited list as it is.
void mergeMediaEdit(QList<Media> &target, const QList<Media> &before, const QList<Media> &unchanged,
                    const QList<Media> &edited);

// The node editor's fields (texts, type, look, flags, validity, attributes, medias, investigation
// link, coordinates).
void applyNodeEdit(Node &target, const Node &before, const Node &unchanged, const Node &edited);

// The relation editor's fields (ends, texts, type, direction, look, flags, validity, attribute
// list and map). The map is kept in step with the list afterwards, as the store reads it back:
// every listed key with the value of its first row, nothing else.
void applyEdgeEdit(Edge &target, const Edge &before, const Edge &unchanged, const Edge &edited);

// The map of a relation with an attribute list as the store reads it back: every listed key with
// the value of its first row (a value of the map that reads as that text stays as it is), nothing
// else. A relation without a list keeps its map.
void keepAttributeMapInStep(Edge &edge);

// The end of `merged` that `graph` holds no node for and `stored` did not name: an end the
// analyst chose that was deleted meanwhile (or an empty end). None when there is none.
std::optional<QString> missingChosenEnd(const Graph &graph, const Edge &stored, const Edge &merged);

// What writeEdgeEdit did.
enum class EdgeEditWrite {
    Written,
    // The relation is no longer in the graph.
    RelationGone,
    // The edit would end the relation on a node the graph does not hold (missingChosenEnd).
    EndGone,
};

// The relation editor's result written into the graph's relation `before.id` (applyEdgeEdit).
// Nothing is written when the relation is gone or an end it would take is gone; `missingEnd`
// (may be null) then names that end.
EdgeEditWrite writeEdgeEdit(Graph &graph, const Edge &before, const Edge &unchanged, const Edge &edited,
                            QString *missingEnd = nullptr);
