// Reads arbitrary bytes as a chart template. A template that parses must be written back to a
// text that parses to the same template, and writing that again must give the same text; a
// template that does not parse must say why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "templates/chart_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const lv2res::ChartTemplateParse parsed = lv2res::parse_chart_template(text);
    if (!parsed.chart) {
        if (parsed.error.empty()) std::abort();
        return 0;
    }
    const std::string written = lv2res::format_chart_template(*parsed.chart);
    const lv2res::ChartTemplateParse again = lv2res::parse_chart_template(written);
    if (!again.chart || !(*again.chart == *parsed.chart)) std::abort();
    if (lv2res::format_chart_template(*again.chart) != written) std::abort();
    return 0;
}
