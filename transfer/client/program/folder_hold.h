// The running client's hold on its user data folder and journal folder: the locks tvx-run takes
// on the same folders (KT_FolderLocks), so that the client and a tvx-run never share them. A
// start that finds them held by another program waits for it: after a short quiet wait (a Tarvex
// that has just ended may still be letting them go) an interactive start says so in a window
// that closes itself once the folders are free, and whose Cancel stops the start; a start
// without a user (a dispatch instance) says it once on the standard error and the program log
// and waits up to its limit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/kt_folder_locks.h"

namespace tarvex {

struct FolderHoldPolicy {
    // Waited without a word before the user is told.
    std::chrono::milliseconds quiet{std::chrono::seconds(5)};
    // How long a start without a user waits in all.
    std::chrono::milliseconds unattended{std::chrono::minutes(10)};
    // How often the locks are tried again.
    std::chrono::milliseconds poll{std::chrono::milliseconds(200)};
};

// The window's title; what it and the log say of the folders, the window adding the Cancel
// sentence.
inline constexpr const char* kFoldersBusyTitle = "Tarvex";
inline constexpr const char* kFoldersBusyCancel = "Cancel stops this start.";
std::string FoldersBusyText(const std::vector<std::string>& folders);

// Takes the folders' locks into `locks`, waiting while another program holds them. False when
// the start is to stop: `why` says why, or is empty when the user cancelled the wait.
bool HoldClientFolders(KT_FolderLocks& locks, const std::vector<std::string>& folders,
                       bool interactive, const FolderHoldPolicy& policy, std::string& why);

}  // namespace tarvex
