// The history of a combo box: texts with the time each was added, newest first (ties by text,
// ascending), at most 30 held, stored as one binary value of records (the library's binary
// forms of a string and a time, one record after another).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

struct HistItem {
    std::u16string text;
    std::int64_t time = 0;  // seconds since 1970
};

class HistList {
public:
    static constexpr std::size_t kMaxEntries = 30;
    // A stored value larger than this is not read (the history then starts empty).
    static constexpr std::size_t kMaxStoredBytes = 8192;

    // Empties the list, adds an empty entry at `now` (so an empty choice always comes first),
    // then the stored records in order, skipping texts already held, until a record cannot be
    // read; then drops the oldest entries beyond kMaxEntries. nullopt (no value, or a value of
    // another type) and a value over kMaxStoredBytes read as no records.
    void Load(const std::optional<std::string>& stored, std::int64_t now);
    // False (nothing changes, the time is not renewed) when the text is held; else inserts it at
    // `now` in order and returns true.
    bool Add(std::u16string_view text, std::int64_t now);
    // All entries in order as records; nullopt when one could not be written.
    [[nodiscard]] std::optional<std::string> Save() const;

    [[nodiscard]] const std::vector<HistItem>& items() const { return items_; }

private:
    void Insert(HistItem item);
    std::vector<HistItem> items_;
};

}  // namespace tarvex
