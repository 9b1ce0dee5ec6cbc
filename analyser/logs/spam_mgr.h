// SpamMgr: the smallest form of the log-source subsystem's referrer-spam set-up that the drop
// action "add spam referrer" and the singletons need; it drives the engine's spam cache through
// Engine::Calls(). The log-source subsystem replaces it (same names).
#pragma once

#include <string>
#include <string_view>

namespace SpamMgr {

// Once per program run (again after UninitSpam): starts the engine's spam cache, sets the
// minimum black ratio to 0.2 and points the cache at the given file (the program's SpamCache.CSV
// in the roaming folder, ClsSettings::Path_SpamCacheFile), which the engine loads; an empty path
// leaves the engine's cache without a file.
void InitSpam(const std::string& cache_path);
// Adds the referrer's host (without a leading "www.") and path to the engine's cache as marked
// spam by the user (mode 1), keeping the counts already there (-1, -1). A text without a host is
// ignored.
void AddSpamUrl(std::string_view referrer);
// Releases the engine's cache (which saves it); the next InitSpam starts afresh.
void UninitSpam();

}  // namespace SpamMgr
