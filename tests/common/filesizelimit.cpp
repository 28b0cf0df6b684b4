/*
 * On Unix, caps the size of files the process writes through RLIMIT_FSIZE: the constructor lowers
 * the soft limit and ignores SIGXFSZ, and the destructor restores both. Elsewhere nothing changes
 * and active() stays false.
 */
#include "filesizelimit.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
#ifdef Q_OS_UNIX
    rlimit previous{};
    if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
        return;
    // Past the limit the kernel raises SIGXFSZ; ignored, the write fails with EFBIG instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit changes. If setrlimit refuses the value, the old handler is put back and
    // the guard stays inactive.
    limited.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, previousHandler_);
        return;
    }
    previousSoft_ = qint64(previous.rlim_cur);
    previousHard_ = qint64(previous.rlim_max);
    active_ = true;
#else
    Q_UNUSED(bytes);
#endif
}

FileSizeLimit::~FileSizeLimit()
{
#ifdef Q_OS_UNIX
    // Only a constructor that succeeded saved limits to restore.
    if (!active_)
        return;
    rlimit previous{};
    previous.rlim_cur = rlim_t(previousSoft_);
    previous.rlim_max = rlim_t(previousHard_);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler_);
#endif
}
