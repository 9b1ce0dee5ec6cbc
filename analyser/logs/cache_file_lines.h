// Reads one of the cache files the engine writes (DnsCache.CSV, SpamCache.CSV) line by line, a
// line ending at CR, LF or CR LF, and tells the caller each time the share read grows by a whole
// percent, so a large file can let the program handle its events while it loads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace CacheFileLines {

// False when the file cannot be opened (nothing is called). on_percent gets 0 to 100.
bool Read(const std::string& path, const std::function<void(std::string_view line)>& on_line,
          const std::function<void(int percent)>& on_percent);

}  // namespace CacheFileLines
