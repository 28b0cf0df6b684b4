#pragma once

#include "apirequest.h"

// The single-record reads of the REST API, reading only the rows of the record: the node or the
// relation named by "id" (exact match), and the first media whose SHA-256 equals "sha"
// without regard to case, the first of its rows. 404 when none.
ApiReply apiGetNode(ApiRequest &request);
ApiReply apiGetEdge(ApiRequest &request);
ApiReply apiGetMedia(ApiRequest &request);
