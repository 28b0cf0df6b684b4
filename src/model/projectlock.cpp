/*
 * Each database key maps to one shared State in a process-wide registry. The State holds a mutex,
 * a wait condition, the writer flag, the reader count and the count of waiting holders. tryLock
 * and tryLockForReading each wait on the condition until their own rule holds. unlock,
 * letReadersIn and a holder that gives up wake every waiter, and each one checks its rule again.
 * held_ is kept per object, so one ProjectLock knows whether it is writing, reading or holding
 * nothing.
 */
#include "projectlock.h"

#include "projectpaths.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>

struct ProjectLock::State
{
    QMutex guard;
    QWaitCondition released;
    bool written = false;
    bool readersLetIn = false;
    int readers = 0;
    // Holders waiting with a timeout: readers that come meanwhile wait behind them, so that a
    // stream of reads never keeps a save out.
    int holdersWaiting = 0;
};

namespace {

// The state of each database some lock holds or waits for.
std::shared_ptr<ProjectLock::State> sharedStateFor(const QString &key)
{
    static QMutex registryGuard;
    static QHash<QString, std::weak_ptr<ProjectLock::State>> registry;
    QMutexLocker locker(&registryGuard);
    // The registry keeps weak pointers, so a State lives only while some ProjectLock points to it.
    // A later lock for a key whose locks are all gone gets a fresh State.
    std::shared_ptr<ProjectLock::State> state = registry.value(key).lock();
    if (!state) {
        state = std::make_shared<ProjectLock::State>();
        registry.insert(key, state);
        // Forget the databases nobody locks any more.
        for (auto it = registry.begin(); it != registry.end();)
            it = it->expired() ? registry.erase(it) : std::next(it);
    }
    return state;
}

// Waits on `state` until `free` holds, up to `timeoutMs` (negative: forever); `guard` is held.
template<class Free>
bool waitUntil(ProjectLock::State &state, int timeoutMs, Free free)
{
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
    while (!free()) {
        // With a timeout of 0 the rule is checked once and nothing waits. When the deadline
        // passes, the rule is checked one last time, since a release may have come just then.
        if (timeoutMs == 0 || !state.released.wait(&state.guard, deadline))
            return free();
    }
    return true;
}

} // namespace

ProjectLock::ProjectLock(const QString &dbPath) : state_(sharedStateFor(projectFileKey(dbPath)))
{
}

ProjectLock::~ProjectLock()
{
    unlock();
}

bool ProjectLock::tryLock(int timeoutMs)
{
    // A lock that already writes succeeds at once. A reading lock cannot become a writer and
    // fails.
    if (held_ == Held::Writing)
        return true;
    if (held_ == Held::Reading)
        return false;
    State &state = *state_;
    QMutexLocker locker(&state.guard);
    // While this count is above zero, new readers stay out, so the holder is not starved.
    ++state.holdersWaiting;
    const bool free = waitUntil(state, timeoutMs, [&state] { return !state.written && state.readers == 0; });
    --state.holdersWaiting;
    if (!free) {
        // Readers kept out only by this holder's waiting may now come in.
        state.released.wakeAll();
        return false;
    }
    state.written = true;
    // A new holder starts closed to readers until it calls letReadersIn itself.
    state.readersLetIn = false;
    held_ = Held::Writing;
    return true;
}

bool ProjectLock::tryLockForReading(int timeoutMs)
{
    if (held_ != Held::No)
        return true;
    State &state = *state_;
    QMutexLocker locker(&state.guard);
    // A reader enters while the holder has let readers in, or when nothing writes and no holder
    // waits.
    if (!waitUntil(state, timeoutMs,
                   [&state] { return state.readersLetIn || (!state.written && state.holdersWaiting == 0); }))
        return false;
    ++state.readers;
    held_ = Held::Reading;
    return true;
}

void ProjectLock::letReadersIn()
{
    if (held_ != Held::Writing)
        return;
    State &state = *state_;
    QMutexLocker locker(&state.guard);
    state.readersLetIn = true;
    state.released.wakeAll();
}

void ProjectLock::unlock()
{
    if (held_ == Held::No)
        return;
    State &state = *state_;
    QMutexLocker locker(&state.guard);
    if (held_ == Held::Writing) {
        state.written = false;
        state.readersLetIn = false;
    } else {
        // A reader leaving may be the last one a waiting holder needs gone.
        --state.readers;
    }
    held_ = Held::No;
    state.released.wakeAll();
}
