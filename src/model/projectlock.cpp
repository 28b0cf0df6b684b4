#include "projectlock.h"

#include "projectpaths.h"

#include <QHash>
#include <QMutex>

namespace {

// The mutex of each database some lock holds or waits for.
std::shared_ptr<QMutex> sharedMutexFor(const QString &key)
{
    static QMutex registryGuard;
    static QHash<QString, std::weak_ptr<QMutex>> registry;
    QMutexLocker locker(&registryGuard);
    std::shared_ptr<QMutex> mutex = registry.value(key).lock();
    if (!mutex) {
        mutex = std::make_shared<QMutex>();
        registry.insert(key, mutex);
        // Forget the databases nobody locks any more.
        for (auto it = registry.begin(); it != registry.end();)
            it = it->expired() ? registry.erase(it) : std::next(it);
    }
    return mutex;
}

} // namespace

ProjectLock::ProjectLock(const QString &dbPath) : mutex_(sharedMutexFor(projectFileKey(dbPath)))
{
}

ProjectLock::~ProjectLock()
{
    unlock();
}

bool ProjectLock::tryLock(int timeoutMs)
{
    if (held_)
        return true;
    held_ = timeoutMs < 0 ? (mutex_->lock(), true) : mutex_->tryLock(timeoutMs);
    return held_;
}

void ProjectLock::unlock()
{
    if (!held_)
        return;
    held_ = false;
    mutex_->unlock();
}
