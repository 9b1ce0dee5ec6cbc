/*
 * Looks a resource up by binary search over the sorted entry table and hands out a view into the
 * blob, without copying any bytes. Only the caller's name is folded to capitals, so a stored name
 * with a small letter could not be found. The text form is then cut from such a view at its first
 * NUL.
 */
#include "templates/resource_table.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lv2res {
namespace {

unsigned char upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Byte-order comparison of a stored (capital) name with a name in any case.
int compare_upper(const char* stored, std::string_view name) {
    const std::size_t stored_len = std::strlen(stored);
    const std::size_t n = std::min(stored_len, name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = static_cast<unsigned char>(stored[i]);
        const unsigned char b = upper(static_cast<unsigned char>(name[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    // With an equal common part the shorter name sorts first, the order lower_bound relies on.
    if (stored_len == name.size()) return 0;
    return stored_len < name.size() ? -1 : 1;
}

}  // namespace

std::optional<std::span<const unsigned char>> ResourceTable::find(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const ResourceEntry& e, std::string_view n) { return compare_upper(e.name, n) < 0; });
    // lower_bound gives the first entry not below the name, which may be a different one, so
    // equality is tested apart.
    if (it == entries_.end() || compare_upper(it->name, name) != 0) return std::nullopt;
    if (static_cast<std::size_t>(it->offset) + it->size > blob_size_) return std::nullopt;
    return std::span<const unsigned char>(blob_ + it->offset, it->size);
}

std::string_view resource_text(std::span<const unsigned char> bytes) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    const void* nul = std::memchr(begin, '\0', bytes.size());
    const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : bytes.size();
    return {begin, len};
}

}  // namespace lv2res
