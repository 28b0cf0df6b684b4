#pragma once

#include "apirequest.h"

// The list routes of the REST API, on the summary of the project their frame read: paged lists
// of nodes, relations and medias; the distinct node and relation types and attribute names;
// the nodes and relations of a type, of an attribute (and value), of a label. Every list is
// sorted with QString::localeAwareCompare and paged with "limit" and "offset".
ApiReply apiListNodes(ApiRequest &request);
ApiReply apiListEdges(ApiRequest &request);
ApiReply apiListMedias(ApiRequest &request);

ApiReply apiNodeTypes(ApiRequest &request);
ApiReply apiEdgeTypes(ApiRequest &request);
ApiReply apiNodeAttributeNames(ApiRequest &request);
ApiReply apiEdgeAttributeNames(ApiRequest &request);

// "type" ignoring case.
ApiReply apiNodesByType(ApiRequest &request);
ApiReply apiEdgesByType(ApiRequest &request);
// "attr" exactly and, when "value" is not empty, that value exactly.
ApiReply apiNodesByAttribute(ApiRequest &request);
ApiReply apiEdgesByAttribute(ApiRequest &request);
// "label" ignoring case; the ids alone.
ApiReply apiNodesByLabel(ApiRequest &request);
ApiReply apiEdgesByLabel(ApiRequest &request);
