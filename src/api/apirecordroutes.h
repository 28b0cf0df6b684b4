#pragma once

#include "apirequest.h"

// The single-record reads of the REST API, on the request's loaded graph: the node or the
// relation named by "id" (exact match), and the first media whose SHA-256 equals "sha"
// without regard to case, walking the nodes in their table's order. 404 when none.
ApiReply apiGetNode(ApiRequest &request);
ApiReply apiGetEdge(ApiRequest &request);
ApiReply apiGetMedia(ApiRequest &request);
