#pragma once

#include "apirequest.h"

// The changing routes of the REST API: partial updates of a node or a relation, which answer
// under "updated" the keys applied (a flag or number of another JSON type keeps the field and is
// listed; a group key is listed whatever the project keeps of it), and the deletion of a relation, or
// of a node with its relations and its folder of files. Each also returns the change for the
// open tabs of the project.

// Before the project is opened: texts ("label", "type", "mediaPath", "description",
// "parentGroup", "investigationPath") when present, a numeric "size" and numeric coordinates
// ("pos", "groupOffset") the canvas can show, validity ends that are dates, empty texts or null (400
// otherwise); "mediaPath" must be empty, a built-in picture ("resources:", ":/", "qrc:/"), a web
// link or a file inside the project folder, existing or not (400 otherwise).
int apiCheckNodeUpdate(ApiRequest &request);
ApiReply apiUpdateNode(ApiRequest &request);
// Before the project is opened: texts ("label", "type", "description") when present, a numeric
// "width" the canvas draws, validity ends that are dates, empty texts or null (400 otherwise).
int apiCheckEdgeUpdate(ApiRequest &request);
ApiReply apiUpdateEdge(ApiRequest &request);
ApiReply apiDeleteEdge(ApiRequest &request);
ApiReply apiDeleteNode(ApiRequest &request);
