#pragma once

#include <QtGlobal>

// Descriptors the process may still open before its limit, and that limit; -1 for both where
// the system sets no such limit to the process or the count cannot be read.
struct ApiDescriptorRoom
{
    qint64 free = -1;
    qint64 limit = -1;
};
ApiDescriptorRoom apiDescriptorRoom();
