#pragma once

#include "apirequest.h"

#include <QString>

// The upload of a file as a new media of a node (POST "/api/node/media"): the raw body is
// staged in the project's ".staging" folder before the project is opened, the node gets the
// media, the save copies the file into the node's "medias" folder, and the staged copy goes in
// every outcome. A media of the same name, in any case, is replaced (its file stays where it
// is); a name made of the upload's time gets a number when the node has it already.

// The name the bytes are stored under: the last path component of the "filename" item without
// control characters, the characters Windows forbids and trailing dots and blanks; "upload.bin"
// when nothing usable is left, for "." and "..", and for device names (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension). `fallback` tells which.
QString apiUploadFileName(const QString &filename, bool *fallback = nullptr);

// Before the project is opened: an empty body 400, and so a "name", "filename", "desc", "tags"
// or "author" whose text cannot be kept (storabletext.h, naming it); the staging 500 when it fails (with the
// French message of a full disk when that is why).
int apiStageUpload(ApiRequest &request);
ApiReply apiAddUploadedMedia(ApiRequest &request);

// Removes the ".staging" folder of a project and what a crash left in it.
void apiRemoveStaging(const QString &projectDir);
