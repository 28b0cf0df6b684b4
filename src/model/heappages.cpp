#include "heappages.h"

#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

void restartWithLargeHeapPages(char *argv[])
{
#if defined(__linux__) && defined(__GLIBC__)
    if (!argv || !argv[0] || std::getenv("GLIBC_TUNABLES"))
        return;
    // Set before the restart, so that a failed one is never tried again by a child.
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 0) != 0)
        return;
    execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}
