#pragma once

#include <string>

// Starts the program again, at once, with the C library's heap asking the system for large
// pages (glibc's "glibc.malloc.hugetlb" tunable, read only as a process starts). A graph of a
// hundred thousand nodes makes millions of small allocations: with 4 KiB pages the first touch
// of each page costs a fault, about a third of rebuilding its scene on a virtual machine; with
// 2 MiB pages it costs next to nothing. Done only on Linux with glibc and when GLIBC_TUNABLES is
// not set at all (set, even empty, it is the user's choice and is kept). The program is started
// again from its own file, so that process lists name it as before. Returns when nothing is
// done or the restart fails; the program then goes on as it is.
void restartWithLargeHeapPages(char *argv[]);

// The file the running program was started from; empty when it is not known or was removed or
// replaced since.
std::string runningProgramPath();
