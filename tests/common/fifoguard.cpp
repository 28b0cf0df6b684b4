#include "fifoguard.h"

#include <QFile>

#include <chrono>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

FifoGuard::FifoGuard(const QString &path)
    : path_(path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    valid_ = ::mkfifo(native.constData(), 0600) == 0;
    if (!valid_)
        return;
    watcher_ = std::thread([this, native] {
        while (!stop_.load()) {
            // Opening for writing without waiting succeeds only while a reader has it open: the
            // reader then reads an end of file as soon as this end is closed.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                readers_.fetch_add(1);
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
#endif
}

FifoGuard::~FifoGuard()
{
    stop_.store(true);
    if (watcher_.joinable())
        watcher_.join();
}
