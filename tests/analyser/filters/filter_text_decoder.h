// A reader of the filter text that follows the engine's reading rules, built only on the shared
// table of filter_text_format.h. The tests give it the analyser's texts to show that the table
// is all the engine needs and that every kind arrives as it was meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter_text_format.h"

namespace filters_test {

struct DecodedTest {
    int kind = 0;  // as the engine keeps it (10 becomes 8)
    bool case_sensitive = false;
    bool wildcards = false;
    std::vector<std::string> patterns;  // pattern kinds
    std::vector<int> numbers;           // set kinds, in range
};

struct DecodedFilter {
    bool include = false;
    std::vector<DecodedTest> tests;
};

namespace detail {

using namespace FilterTextFormat;

// One block starting at its opening RS; nullopt when the engine drops it.
inline std::optional<DecodedTest> DecodeBlock(std::string_view text, std::size_t open) {
    if (open + 5 >= text.size()) return std::nullopt;
    const char d1 = text[open + 1];
    const char d2 = text[open + 2];
    if (d1 < '0' || d1 > '9' || d2 < '0' || d2 > '9') return std::nullopt;
    const TestKindFormat* row = FindTestKind((d1 - '0') * 10 + (d2 - '0'));
    if (row == nullptr) return std::nullopt;
    DecodedTest test;
    test.kind = row->stored_as;
    test.case_sensitive = text[open + 3] == kCaseSensitive;
    test.wildcards = text[open + 4] == kWildcards;
    std::size_t at = open + 5;
    if (text[at] != kPatternSeparator) return std::nullopt;
    while (at + 1 < text.size() && text[at + 1] != kTestSeparator) {
        const std::size_t next = text.find(kPatternSeparator, at + 1);
        if (next == std::string_view::npos) break;
        const std::string_view value = text.substr(at + 1, next - at - 1);
        if (row->values == ValueKind::Patterns) {
            test.patterns.emplace_back(value);
        } else {
            if (value.empty() || value[0] < '0' || value[0] > '9') break;
            int number = 0;
            for (char c : value) {
                if (c < '0' || c > '9') break;
                number = number * 10 + (c - '0');
                if (number > 100000) break;
            }
            if (number >= row->set_min && number <= row->set_max) test.numbers.push_back(number);
        }
        at = next;
    }
    return test;
}

}  // namespace detail

// nullopt when the engine refuses the text (empty, or not opened by GS).
inline std::optional<DecodedFilter> DecodeFilterText(std::string_view text) {
    using namespace FilterTextFormat;
    if (text.empty() || text[0] != kFilterSeparator) return std::nullopt;
    DecodedFilter filter;
    filter.include = text.size() > 1 && text[1] == kActionInclude;
    if (text.size() < 3 || text[2] != kFilterSeparator) return filter;
    std::size_t at = 2;
    while (at + 1 < text.size() && text[at] == kFilterSeparator &&
           text[at + 1] == kTestSeparator) {
        const std::size_t open = at + 1;
        if (auto test = detail::DecodeBlock(text, open)) filter.tests.push_back(std::move(*test));
        const std::size_t close = text.find(kTestSeparator, open + 3);
        if (close == std::string_view::npos) break;
        at = close + 1;
    }
    return filter;
}

}  // namespace filters_test
