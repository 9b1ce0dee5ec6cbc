/*
 * Splits "|"-separated filter strings and chooses a dialog's starting name by string work alone:
 * the caller says whether the path exists, so the disk is not touched.
 */
#include "transfer/client/shell/file_dlg_rules.h"

namespace tarvex {

std::string DefaultExtensionFromFilter(std::string_view filter) {
    const std::size_t first = filter.find('|');
    if (first == std::string_view::npos) return {};
    const std::size_t second = filter.find('|', first + 1);
    if (second == std::string_view::npos) return {};
    std::string_view pattern = filter.substr(first + 1, second - first - 1);
    // The cut is at the first dot, not the last: "*.tar.gz" gives "tar.gz", while a pattern
    // without a dot, such as "*", is returned whole.
    if (const std::size_t dot = pattern.find('.'); dot != std::string_view::npos)
        pattern.remove_prefix(dot + 1);
    return std::string(pattern);
}

std::vector<std::pair<std::string, std::string>> FilterPairs(std::string_view filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!filter.empty()) {
        const std::size_t bar = filter.find('|');
        // An empty description ends the list: after the pair of "A|*.a||" only "|" is left, so bar
        // is 0.
        if (bar == 0 || bar == std::string_view::npos) break;
        const std::string_view description = filter.substr(0, bar);
        filter.remove_prefix(bar + 1);
        const std::size_t end = filter.find('|');
        // Without a closing "|" end is npos, and substr takes the rest as the last pattern.
        pairs.emplace_back(std::string(description), std::string(filter.substr(0, end)));
        if (end == std::string_view::npos) break;
        filter.remove_prefix(end + 1);
    }
    return pairs;
}

std::string InitialFileName(std::string_view path, bool save, bool exists) {
    const bool folder = !path.empty() && (path.back() == '/' || path.back() == '\\');
    if (save) return std::string(path) + (folder ? "Unknown" : "");
    if (!exists) return {};
    return std::string(path) + (folder ? "*" : "");
}

}  // namespace tarvex
