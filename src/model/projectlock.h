#pragma once

#include <QString>

#include <memory>

class QMutex;

// The write lock of one project database within the process. The window's saves (GUI thread)
// and the REST API's writes (its worker thread) take it, so that they never write the same
// database at once: one waits for the other. Databases are told apart by their canonical path.
// A lock is not recursive; it is released by unlock() or by the destructor.
class ProjectLock
{
public:
    explicit ProjectLock(const QString &dbPath);
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    // Waits up to `timeoutMs` (0: not at all; negative: as long as it takes).
    bool tryLock(int timeoutMs = 0);
    void unlock();

private:
    std::shared_ptr<QMutex> mutex_;
    bool held_ = false;
};
