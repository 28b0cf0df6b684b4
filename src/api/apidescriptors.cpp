/*
 * Reads the process's open-file limit and counts its open descriptors by listing the per-process
 * descriptor folder, which gives how many more it may open. Off Unix, and when the limit is
 * unlimited or unreadable, both values stay -1.
 */
#include "apidescriptors.h"

#include <algorithm>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <errno.h>
#include <sys/resource.h>
#endif

ApiDescriptorRoom apiDescriptorRoom()
{
    ApiDescriptorRoom room;
#if defined(Q_OS_UNIX)
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return room;
    room.limit = qint64(limit.rlim_cur);
#if defined(Q_OS_LINUX)
    const char *folder = "/proc/self/fd";
#else
    const char *folder = "/dev/fd";
#endif
    DIR *dir = opendir(folder);
    if (!dir) {
        // Not even the listing could be opened: no room at all.
        if (errno == EMFILE || errno == ENFILE)
            room.free = 0;
        else
            room.limit = -1;
        return room;
    }
    qint64 open = 0;
    // Entries starting with a dot are the folder's own "." and "..".
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++open;
    }
    closedir(dir);
    // The listing's own descriptor was counted.
    room.free = std::max<qint64>(0, room.limit - (open - 1));
#endif
    return room;
}
