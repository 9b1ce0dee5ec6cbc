// KT_FolderLocks: one process's hold on the folders it keeps its state in (the user data folder
// and the journal folder of the requests): an exclusive lock (flock) on each folder itself, so
// that nothing is left in the folders, released when the object goes or the process ends,
// however it ends. The transfer client and tvx-run take the same locks: two programs on one
// journal folder would each restore the other's running requests as interrupted ones and copy
// them again, and a start clears temporary files and data sources the other still uses.
#pragma once

#include <string>
#include <vector>

#include "core/kt_export.h"

class KT_API KT_FolderLocks {
public:
    KT_FolderLocks() = default;
    KT_FolderLocks(const KT_FolderLocks&) = delete;
    KT_FolderLocks& operator=(const KT_FolderLocks&) = delete;
    ~KT_FolderLocks() { release(); }

    enum class Outcome { kHeld, kBusy, kFailed };

    // Takes every folder's lock or none, without waiting. kBusy: another process holds one;
    // kFailed: a folder could not be opened or locked (`why` says which and why). One folder
    // named twice (the journal folder inside the data folder's place) is locked once.
    Outcome take(const std::vector<std::string>& folders, std::string& why);
    void release();
    [[nodiscard]] bool held() const { return !fds_.empty(); }

private:
    std::vector<int> fds_;
};
