/*
 * Builds a run's mark of the web and hands out references to the standing summary totals and to a
 * per-thread list of files.
 */
#include "analyser/reports/run_state.h"

#include <fmt/format.h>

#include "analyser/common/text_codec.h"

namespace RunState {

std::string MarkOfTheWebFor(std::string_view full_url) {
    const std::size_t length = TextCodec::ToCodePoints(full_url).size();
    // The width is a minimum: 23 code points give "(0023)", 12345 give "(12345)".
    return fmt::format("({:04}){} ", length, full_url);
}

std::string SiteMarkOfTheWeb(std::string_view home_page_url) {
    return home_page_url.empty() ? std::string() : MarkOfTheWebFor(home_page_url);
}

SummaryTotals& Summary() {
    return SummaryHandOver::Standing().totals;
}

std::vector<std::string>& UnwrittenFiles() {
    thread_local std::vector<std::string> files;
    return files;
}

}  // namespace RunState
