// UrlText: host and address texts as the web-site model and the reports compare and show them.
#pragma once

#include <string>
#include <string_view>

namespace UrlText {

// The host without a leading "www." (exact case).
[[nodiscard]] std::string StripWww(std::string_view host);
// The text without all its trailing "/".
[[nodiscard]] std::string UrlWithoutSlash(std::string_view text);

}  // namespace UrlText
