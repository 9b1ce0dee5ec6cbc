/*
 * Keeps a transform's parameters as pairs in the order they were added, and builds the
 * mark-of-the-web text from a URL and its length in code points.
 */
#include "analyser/reports/run_interfaces.h"

#include <fmt/format.h>

#include "analyser/common/text_codec.h"

void XslParameters::AddParameter(std::string_view name, std::string_view value) {
    for (auto& item : items_) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    // Reached only when no item has this name, so names stay unique and Find has at most one
    // match.
    items_.emplace_back(std::string(name), std::string(value));
}

const std::string* XslParameters::Find(std::string_view name) const {
    for (const auto& item : items_)
        if (item.first == name) return &item.second;
    return nullptr;
}

namespace RunState {

std::string RunMarkOfTheWeb;

std::string MarkOfTheWebFor(std::string_view full_url) {
    const std::size_t length = TextCodec::ToCodePoints(full_url).size();
    return fmt::format("({:04}){} ", (length + 10000) % 10000, full_url);
}

}  // namespace RunState
