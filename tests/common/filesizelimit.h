#pragma once

#include <QtGlobal>

// While alive, files this process writes cannot grow beyond `bytes`: writes past the limit
// fail as on a full disk. For tests of interrupted writes; keep its scope to the write itself.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False where the platform offers no such limit (the test should skip).
    bool active() const { return active_; }

private:
    bool active_ = false;
    qint64 previousSoft_ = 0;
    qint64 previousHard_ = 0;
    void (*previousHandler_)(int) = nullptr;
};
