#pragma once

#include "apirequest.h"

#include <QString>

// The upload of a file as a new media of a node (POST "/api/node/media"): the raw body is
// staged in the project's ".staging" folder before the project is opened, the node gets the
// media, and the save copies the file into the node's "medias" folder; the staged copy stays
// (a later upload of that file name replaces it). A media of the same name, in any case, is
// replaced (its file stays where it is); a name made of the upload's time gets a number when
// the node has it already.

// The name the bytes are stored under: the last path component of the "filename" item (after
// the last "/" or "\\"), as it is; "upload.bin" when it is empty, and for "." and "..", which
// name a folder. `fallback` tells which.
QString apiUploadFileName(const QString &filename, bool *fallback = nullptr);

// Before the project is opened: an empty body 400, and so a "name", "filename", "desc", "tags"
// or "author" whose text cannot be kept (storabletext.h); the staging 500 when it fails.
int apiStageUpload(ApiRequest &request);
ApiReply apiAddUploadedMedia(ApiRequest &request);
