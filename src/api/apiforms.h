#pragma once

#include "model/edge.h"
#include "model/media.h"
#include "model/node.h"
#include "model/projectsummaries.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrlQuery>

// The JSON forms of the REST API: full forms of a node, a relation and a media, the list-item
// forms, and the field selection of the "fields" query item. Keys reach the wire in ascending
// order because QJsonObject keeps them sorted.

// The "fields" item split at ",", empty parts dropped, nothing trimmed.
QSet<QString> apiFieldSet(const QUrlQuery &query);
// True when the set is empty (every field) or holds `key` exactly.
bool wantsField(const QSet<QString> &fields, const QString &key);

QJsonObject apiNodeObject(const Node &node, const QSet<QString> &fields = {});
QJsonObject apiEdgeObject(const Edge &edge, const QSet<QString> &fields = {});
// The stand-alone form carries "node_id"; a node's own "medias" use the form without it
// (empty `nodeId`) and without field selection.
QJsonObject apiMediaObject(const Media &media, const QString &nodeId = QString(),
                           const QSet<QString> &fields = {});

// List items: "id", "label", "type" of a node; "id", "src", "dst", "label", "type" and, when
// `withDirection`, "dir" of a relation; "node_id", "name", "sha256" of a media.
QJsonObject apiNodeItem(const NodeSummary &node, const QSet<QString> &fields);
QJsonObject apiEdgeItem(const EdgeSummary &edge, const QSet<QString> &fields, bool withDirection);
QJsonObject apiMediaItem(const Media &media, const QString &nodeId, const QSet<QString> &fields);
