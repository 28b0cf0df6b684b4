#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A FIFO (named pipe) at `path` for the tests of special files: opening it for reading waits
// for a writer for ever. The guard watches it from a thread of its own and writes an end of file
// to any reader at once, so that code that opens it does not hang the test, and counts the
// readers it met: a test asserts that nothing opened the FIFO.
class FifoGuard
{
public:
    // Makes the FIFO (its folder must exist); isValid() tells whether it could.
    explicit FifoGuard(const QString &path);
    ~FifoGuard();
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    bool isValid() const { return valid_; }
    // How many times something had the FIFO open for reading.
    int readers() const { return readers_.load(); }

private:
    QString path_;
    bool valid_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> readers_{0};
    std::thread watcher_;
};
