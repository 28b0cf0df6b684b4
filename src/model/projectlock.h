#pragma once

#include <QString>

#include <memory>

// The write lock of one project database within the process. The window's saves (GUI thread)
// and the REST API's requests (its worker thread) take it, so that they never write the same
// database at once: one waits for the other. Databases are told apart by their canonical path.
// A lock is not recursive; it is released by unlock() or by the destructor.
//
// A reader (the API's reads) shares the database with other readers, and with a holder that
// has let readers in (letReadersIn: it writes nothing into the database until it unlocks); a
// holder waits for the readers inside to leave, and no reader comes in while one waits.
class ProjectLock
{
public:
    explicit ProjectLock(const QString &dbPath);
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    // Waits up to `timeoutMs` (0: not at all; negative: as long as it takes) until no other
    // lock holds the database and no reader is in it.
    bool tryLock(int timeoutMs = 0);
    // The same, as a reader: until no lock holds the database, or its holder lets readers in.
    bool tryLockForReading(int timeoutMs = 0);
    // The holder writes nothing into the database until it unlocks: readers may come in.
    void letReadersIn();
    void unlock();

    struct State;

private:
    std::shared_ptr<State> state_;
    enum class Held { No, Writing, Reading };
    Held held_ = Held::No;
};
