// The display names of the numbers that the set test kinds hold: content types (kind 13),
// user-agent categories (kind 19) and browser brands (kind 21). The numbers are the engine's.
#pragma once

#include <string>
#include <string_view>

namespace UserAgentCategories {

// The plural name for 1 to 18 ("Browsers", "Proxies"); "Unknown" for every other number.
[[nodiscard]] std::string_view CategoryName(int category);
// The singular name the engine reports for 0 to 18; "Unknown" for every other number.
[[nodiscard]] std::string_view SingularName(int category);

}  // namespace UserAgentCategories

namespace BrowserBrands {

// 1 "Other" to 7 "Opera"; "Unknown" for every other number.
[[nodiscard]] std::string_view BrandName(int brand);

}  // namespace BrowserBrands
