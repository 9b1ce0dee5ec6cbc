// Reads a site's FileTypes.xml and PathTypes.xml into the rules handed to the engine, the way the
// analyser's site model loads them (file types kept sorted by content type, then extension, one
// rule per extension; special paths in file order).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv2drive {

struct FileTypeItem {
    std::string dot_ext;  // ".htm", lower case
    std::int32_t content_type = 0;
    bool can_be_script = false;
};

struct PathTypeItem {
    std::string path;
    std::int32_t content_type = 0;
};

// "Page", "image" ... (1 to 11), else the number in the text, else 0.
[[nodiscard]] std::int32_t content_type_from_name(std::string_view name);

// False (with a message naming the file) when the file cannot be read or is not well formed.
[[nodiscard]] bool load_file_types(const std::string& path, std::vector<FileTypeItem>& out,
                                   std::string& error);
[[nodiscard]] bool load_path_types(const std::string& path, std::vector<PathTypeItem>& out,
                                   std::string& error);

}  // namespace lv2drive
