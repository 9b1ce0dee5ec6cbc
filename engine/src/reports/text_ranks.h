// Places of URL texts in text order, for the lists that sort by their counts and then by URL
// text. In a long list most counts tie (many URLs hit once or twice), and comparing their texts
// was most of the sorting: a family places every URL of its tables once, remembering each place
// on the URL record, and its lists compare places. Equal texts share a place; the empty text
// (and an entry without URL) is place 0. A list with an URL not placed yet (counted since)
// places every URL again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "reports/results.h"
#include "visits/records.h"

namespace lv2::reports {

// Sorts the URLs by text and writes each one's place into its `memo` field: equal texts share a
// place, the empty text is place 0, so places compare as the texts do.
inline void place_by_text(std::vector<const UrlEntry*>& urls, TableSlotMemo UrlEntry::*memo) {
    std::sort(urls.begin(), urls.end(),
              [](const UrlEntry* a, const UrlEntry* b) { return text_less(a->text, b->text); });
    std::uint32_t place = 0;
    std::string_view last;
    for (const UrlEntry* url : urls) {
        if (url->text != last) {
            ++place;
            last = url->text;
        }
        // The memo fields are mutable, which a pointer to a member cannot carry; the URL
        // records themselves are never const objects.
        (const_cast<UrlEntry*>(url)->*memo).index = place;
    }
}

class TextRanks {
public:
    // memo: the field of UrlEntry this family keeps its places in (each family its own, as
    // each places only the URLs of its tables).
    explicit TextRanks(TableSlotMemo UrlEntry::*memo) : memo_(memo) {}

    // Makes sure every URL of `entries` (whose url member is a const UrlEntry*, or nullptr) has
    // its place; if one has none, places every URL that for_each_url(add) hands to add.
    template <class Entries, class ForEachUrl>
    void place(const Entries& entries, ForEachUrl&& for_each_url) {
        if (generation_ != 0) {
            const bool placed = std::all_of(entries.begin(), entries.end(), [this](const auto& e) {
                return e.url == nullptr || memo(e.url).generation == generation_;
            });
            if (placed) return;
        }
        generation_ = generations_.next();
        std::vector<const UrlEntry*> urls;
        for_each_url([&](const UrlEntry* url) {
            if (url == nullptr || memo(url).generation == generation_) return;
            memo(url).generation = generation_;
            urls.push_back(url);
        });
        place_by_text(urls, memo_);
    }

    // The URL's place (valid after place() covered it).
    [[nodiscard]] std::uint32_t of(const UrlEntry* url) const {
        return url != nullptr ? memo(url).index : 0;
    }

    // The tables were emptied: every place made so far is stale.
    void clear() { generation_ = 0; }

private:
    // See place_by_text on the cast.
    TableSlotMemo& memo(const UrlEntry* url) const { return const_cast<UrlEntry*>(url)->*memo_; }

    TableSlotMemo UrlEntry::*memo_;
    std::uint32_t generation_ = 0;
    Generations generations_;
};

}  // namespace lv2::reports
