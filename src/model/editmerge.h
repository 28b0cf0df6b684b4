#pragma once

#include "edge.h"
#include "media.h"
#include "node.h"

#include <QList>

// Writing an editor's result back into a record that another hand (the REST API, the assistant,
// a script's reload) may have changed while the editor was open. Each takes `target`, the record as
// it stands once the editor closed; `before`, the record the editor opened on; `unchanged`, what
// the editor gives back when nothing is changed (its defaults: trimmed texts, ...); `edited`, what
// it gave back. A field takes its edited value when the analyst changed it (edited differs from
// unchanged), or when the record still holds it as the editor found it; a field changed
// meanwhile by another hand and left alone by the analyst keeps that change. Lists are merged
// item by item in the same way, so that an item added or removed by another hand and one added
// or removed by the analyst both stay. Merging the same edit twice gives what merging it once
// gave, so an edit can be made again after changes that were held back behind it.

// Attributes by key: a key takes the edited values when they are the analyst's, keeps the
// record's otherwise. Row ids of the edited values go with them. A record whose attributes are
// still those the editor opened on takes the edited list as it is (its order included).
void mergeAttributeEdit(QList<Attribute> &target, const QList<Attribute> &before, const QList<Attribute> &unchanged,
                        const QList<Attribute> &edited);

// Medias by their name, which is distinct within a node; within a media, field by field. A media
// that the analyst changed and another hand removed meanwhile is not brought back; one the analyst
// added is appended. A record whose medias are still those the editor opened on takes the edited
// list as it is.
void mergeMediaEdit(QList<Media> &target, const QList<Media> &before, const QList<Media> &unchanged,
                    const QList<Media> &edited);

// The node editor's fields (texts, type, look, flags, validity, attributes, medias, investigation
// link, coordinates). Attribute row ids aside.
void applyNodeEdit(Node &target, const Node &before, const Node &unchanged, const Node &edited);

// The relation editor's fields (ends, texts, type, direction, look, flags, validity, attribute
// list and map).
void applyEdgeEdit(Edge &target, const Edge &before, const Edge &unchanged, const Edge &edited);
