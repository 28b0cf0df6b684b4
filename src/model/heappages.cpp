#include "heappages.h"

#include <cstdlib>

#if defined(__linux__)
#include <unistd.h>
#endif

std::string runningProgramPath()
{
#if defined(__linux__)
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return std::string();
    std::string path(buffer, size_t(length));
    // The kernel marks a file removed or replaced since the start: that name starts something else.
    const std::string removed = " (deleted)";
    if (path.size() > removed.size() && path.compare(path.size() - removed.size(), removed.size(), removed) == 0)
        return std::string();
    return path;
#else
    return std::string();
#endif
}

void restartWithLargeHeapPages(char *argv[])
{
#if defined(__linux__) && defined(__GLIBC__)
    if (!argv || !argv[0] || std::getenv("GLIBC_TUNABLES"))
        return;
    // Started from the file itself: started through /proc/self/exe, the process would be named
    // "exe" in process lists.
    const std::string program = runningProgramPath();
    if (program.empty())
        return;
    // Set before the restart, so that a failed one is never tried again by a child.
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 0) != 0)
        return;
    execv(program.c_str(), argv);
#else
    (void)argv;
#endif
}
