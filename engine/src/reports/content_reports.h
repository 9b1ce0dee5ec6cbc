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

class ContentFamily final : public ReportFamily {
public:
    explicit ContentFamily(const ReportSlots& slots) : slots_(slots) {}
    void init_all() override;
    void uninit_all() override;
    void count_visit(const Visitor& visitor) override;

    // Top content results of index 4 to 15 (not 9).
    bool init_results(std::int32_t index);
    const ContentEntry* next(std::int32_t index);
    RunningTotals<3>& totals(std::int32_t index) { return totals_[index]; }

    bool scripts_init_results();
    const ScriptEntry* scripts_next();
    RunningTotals<4>& scripts_totals() { return script_totals_; }

    bool bandwidth_init_results();
    const ContentEntry* bandwidth_next();
    RunningTotals<3>& bandwidth_totals() { return bandwidth_totals_; }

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

    const ReportSlots& slots_;
    std::deque<UrlSlots> url_slots_;
    std::uint32_t url_generation_ = 0;  // of the URL slots above (UrlEntry::content_generation)
    Generations url_generations_;

    std::array<Table, 16> tables_;  // by slot; 0 to 3 and 9 stay empty
    std::array<SortedResults<ContentEntry>, 16> results_;
    std::array<RunningTotals<3>, 16> totals_;
    CountedTable<const UrlEntry*, ScriptEntry> scripts_;
    SortedResults<ScriptEntry> script_results_;
    RunningTotals<4> script_totals_;
    SortedResults<ContentEntry> bandwidth_results_;
    RunningTotals<3> bandwidth_totals_;
    // Top Directories' keys: one interned text and URL entry per distinct directory.
    StringPool directory_texts_;
    absl::flat_hash_map<std::string_view, const UrlEntry*, TextHash, std::equal_to<>>
        directory_index_;
    std::deque<UrlEntry> directory_urls_;
};

}  // namespace lv2::reports
