#pragma once

#include "apirequest.h"

// The creating routes of the REST API: a node or a relation from a JSON body (201 with the new
// id), and one named attribute set on a node or a relation. Each also returns the change for
// the open tabs of the project.
// Before the project is opened: "label" and "type" texts when present, a numeric "size" and a
// "pos" the canvas can show (a "size" of another type keeps 1), validity ends that are dates,
// empty texts or null (400 otherwise).
int apiCheckNewNode(ApiRequest &request);
ApiReply apiCreateNode(ApiRequest &request);
// Before the project is opened: "src" and "dst" strings, not blank (400 otherwise); "label"
// and "type" texts when present, a numeric "width" the canvas draws, validity ends as for a
// node (400 otherwise).
int apiCheckNewEdge(ApiRequest &request);
ApiReply apiCreateEdge(ApiRequest &request);
// Before the project is opened: a "name" string, not blank (400 otherwise).
int apiCheckAttribute(ApiRequest &request);
ApiReply apiSetNodeAttribute(ApiRequest &request);
ApiReply apiSetEdgeAttribute(ApiRequest &request);
