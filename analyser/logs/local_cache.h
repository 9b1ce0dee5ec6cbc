// LocalCache: the unzipped-log cache, one flat folder shared by all web sites, where expanded
// archive entries stay between runs so that an entry is expanded once. A copy is named
//   <site Id>~LogSet<log-set Id>~<archive file name>~<entry's safe name>
// so that all copies of a site share the prefix "<site Id>~" (Website1~ never matches
// Website10~) and a copy is found again from its entry alone. A copy is complete when its length
// equals the entry's expanded size; nothing else records what the cache holds.
//
// Names never hold "/" (every part goes through FileUtils::SafeFileName), so nothing is ever
// written outside the cache folder. A name longer than a file name may be keeps its start and
// its end and gets a hash of the whole name in between, so it stays unique and the same on every
// call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace LocalCache {

// The longest file name the cache writes (bytes), below every common file system's limit.
inline constexpr std::size_t kMaxNameBytes = 255;

[[nodiscard]] std::string CacheFileName(std::string_view site_id, std::int32_t log_set_id,
                                        std::string_view archive_base_ext,
                                        std::string_view safe_entry_name);
// The cache folder (with "/") followed by name.
[[nodiscard]] std::string CachePath(std::string_view cache_folder_with_slash,
                                    std::string_view name);
// 0 for an empty name; else the length of the copy, 0 when it is missing or not a plain file.
[[nodiscard]] std::int64_t CachedFileSize(std::string_view cache_folder_with_slash,
                                          std::string_view name);
// True for an empty name; else removes the copy (failures ignored) and answers whether it is gone.
[[nodiscard]] bool DeleteCachedFile(std::string_view cache_folder_with_slash,
                                    std::string_view name);
// Whether a plain file of the cache begins with site_id + "~".
[[nodiscard]] bool SiteCacheExists(std::string_view cache_folder_with_slash,
                                   std::string_view site_id);
// Moves every plain file beginning with site_id + "~" to the trash; true when all went.
[[nodiscard]] bool DeleteSiteCache(std::string_view cache_folder_with_slash,
                                   std::string_view site_id);

}  // namespace LocalCache
