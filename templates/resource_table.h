// The named resources of the template library: stylesheets and chart templates stored one after
// another in one embedded blob, found by name without regard to letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lv2res {

// One stored resource: its name in capitals and where its bytes lie in the blob.
struct ResourceEntry {
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;
};

class ResourceTable {
public:
    // entries must be sorted by name (byte order) and every entry must lie inside the blob.
    ResourceTable(std::span<const ResourceEntry> entries, const unsigned char* blob, std::size_t blob_size)
        : entries_(entries), blob_(blob), blob_size_(blob_size) {}

    // The bytes of the named resource (its full size, NUL bytes included), or nullopt when the
    // name is empty or not stored. Letter case of the name does not matter.
    [[nodiscard]] std::optional<std::span<const unsigned char>> find(std::string_view name) const;

    [[nodiscard]] std::span<const ResourceEntry> entries() const { return entries_; }

private:
    std::span<const ResourceEntry> entries_;
    const unsigned char* blob_;
    std::size_t blob_size_;
};

// The text of a resource as the library hands it out: its bytes up to the first NUL byte or its
// end, whichever comes first.
[[nodiscard]] std::string_view resource_text(std::span<const unsigned char> bytes);

// The resources compiled into this library (generated at build time).
[[nodiscard]] ResourceTable builtin_resources();

}  // namespace lv2res
