// Top content (slots 4 to 15 but 9), Top Scripts (9) and Bandwidth By File (39, a re-sort of
// the TopUrls accumulator). Top Directories keys on directory prefixes that it interns once, so
// its memory grows with distinct directories, not with hits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

#include "reports/dispatcher.h"
#include "reports/results.h"
#include "reports/text_ranks.h"
#include "string_pool.h"

namespace lv2::reports {

// Whether the 206 rule treats the category as an interactive client.
[[nodiscard]] bool is_interactive_category(std::int32_t category);

// The directory key of a URL at the given depth: the text up to and including its
// (depth + 1)-th "/"; empty when it has fewer slashes.
[[nodiscard]] std::string_view directory_key(std::string_view url, std::int32_t depth);

struct ContentEntry {
    const UrlEntry* url = nullptr;
    std::int64_t hits = 0;
    std::int64_t visits = 0;
    std::int64_t bytes = 0;
    std::int32_t last_visit = -1;
};

struct ScriptEntry {
    const UrlEntry* url = nullptr;
    std::int64_t hits = 0;
    std::int64_t good = 0;
    std::int64_t bad = 0;
    std::int64_t bytes = 0;
};

// The figures of a row that add up into its report's totals.
[[nodiscard]] inline std::array<std::int64_t, 3> content_counts(const ContentEntry& e) {
    return {e.hits, e.visits, e.bytes};
}
[[nodiscard]] inline std::array<std::int64_t, 4> script_counts(const ScriptEntry& e) {
    return {e.hits, e.good, e.bad, e.bytes};
}
using ContentList = ResultList<ContentEntry, content_counts>;
using ScriptList = ResultList<ScriptEntry, script_counts>;

class ContentFamily final : public ReportFamily {
public:
    explicit ContentFamily(const ReportSlots& slots) : slots_(slots) {}
    void init_all() override;
    void uninit_all() override;
    void count_visit(const Visitor& visitor) override;

    // Whether the index is one of the top-content reports (Top URLs to Top Directories but Top
    // Scripts, which has rows of its own).
    [[nodiscard]] static bool is_top_content(std::int32_t index);
    // The result list of a top-content report; false when the index is none or the report
    // counted nothing.
    bool init_results(std::int32_t index);
    ContentList& list(std::int32_t index) { return lists_[static_cast<std::size_t>(index)]; }

    bool scripts_init_results();
    ScriptList scripts_list;

    // Bandwidth By File: the Top URLs entries by bytes.
    bool bandwidth_init_results();
    ContentList bandwidth_list;

    [[nodiscard]] std::size_t directory_key_count() const { return directory_urls_.size(); }

private:
    using Table = CountedTable<const UrlEntry*, ContentEntry>;
    // Per requested URL, its entries in the TopUrls, content-type and directory tables, found
    // once: a hit then costs one lookup, and its directory key is built once per URL.
    struct UrlSlots {
        ContentEntry* top = nullptr;
        ContentEntry* type = nullptr;
        ContentEntry* directory = nullptr;
        std::int32_t depth = -1;  // the depth the directory entry was found with
        bool no_directory = false;
    };
    ContentEntry& entry(std::int32_t slot, const UrlEntry* key);
    ContentEntry* directory_entry(const UrlEntry* url, std::int32_t depth);
    static void count_hit(ContentEntry& e, std::int32_t slot, const Hit& hit, bool skip_206,
                          std::int32_t visit_number);
    // The lists sort by their counts, then by URL text (see TextRanks).
    template <class Entries>
    void place_texts(const Entries& entries);

    const ReportSlots& slots_;
    std::deque<UrlSlots> url_slots_;
    std::uint32_t url_generation_ = 0;  // of the URL slots above (UrlEntry::content_generation)
    Generations url_generations_;
    TextRanks text_ranks_{&UrlEntry::content_text_rank};

    std::array<Table, LV2_REPORT_TOP_DIRECTORIES + 1> tables_;  // by index; the others stay empty
    std::array<ContentList, LV2_REPORT_TOP_DIRECTORIES + 1> lists_;
    CountedTable<const UrlEntry*, ScriptEntry> scripts_;
    // Top Directories' keys: one interned text and URL entry per distinct directory.
    StringPool directory_texts_;
    absl::flat_hash_map<std::string_view, const UrlEntry*, TextHash, std::equal_to<>>
        directory_index_;
    std::deque<UrlEntry> directory_urls_;
};

}  // namespace lv2::reports
