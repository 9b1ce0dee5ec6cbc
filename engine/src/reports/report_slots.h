// The 61 report slots of a run and the three report options. Every family reads its slots at
// each visit; the analyser enables slots through Reports_InitReport before the first line is
// read.
#pragma once

#include <array>
#include <cstdint>

#include "lv2dll.h"

namespace lv2::reports {

// The report identifiers, by index (file names and template names of the analyser).
[[nodiscard]] const char* report_identifier(std::int32_t index);

struct ReportOptions {
    std::int32_t directory_depth = 1;  // a directory key ends at the (depth + 1)-th "/"
    std::int32_t path_pages = 20;      // pages kept per visit path
    std::int32_t clr_all_brands = 0;   // 1: .NET CLR versions of every brand, not IE only
};

struct ReportSlot {
    std::int32_t index = 0;
    std::int32_t enabled = 0;
    std::int32_t number = 0;  // the analyser's number, recorded and never read
};

class ReportSlots {
public:
    ReportSlots() { clear(); }
    void clear() {
        for (std::int32_t i = 0; i < LV2_REPORT_COUNT; ++i) slot(i) = {i, 0, 0};
        options_ = ReportOptions{};
    }
    [[nodiscard]] bool enabled(std::int32_t index) const {
        return index >= 0 && index < LV2_REPORT_COUNT && slot(index).enabled != 0;
    }
    [[nodiscard]] bool any_enabled(std::int32_t first, std::int32_t last) const {
        for (std::int32_t i = first; i <= last; ++i)
            if (enabled(i)) return true;
        return false;
    }
    // index: a report index (LV2_REPORT_*).
    [[nodiscard]] const ReportSlot& slot(std::int32_t index) const {
        return slots_[static_cast<std::size_t>(index)];
    }
    ReportSlot& slot(std::int32_t index) { return slots_[static_cast<std::size_t>(index)]; }
    [[nodiscard]] const ReportOptions& options() const { return options_; }
    ReportOptions& options() { return options_; }

private:
    std::array<ReportSlot, LV2_REPORT_COUNT> slots_{};
    ReportOptions options_;
};

}  // namespace lv2::reports
