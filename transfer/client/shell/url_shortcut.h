// Internet shortcuts (a text file with a "URL=" line) with query parameters appended, and the
// rule for links shown in rich texts: only web addresses are opened.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex {

class UrlShortcut {
public:
    explicit UrlShortcut(std::filesystem::path path) : path_(std::move(path)) {}

    void AddParam(std::string name, std::string value);
    void AddParam(std::string name, int value);

    // The address of the first "URL=" line (up to the first blank) with the parameters appended
    // as "?a=1&b=x" (not encoded). Reading stops at the first empty line. A file that cannot be
    // opened gives ""; a file without an address before the first empty line gives its own path,
    // so the caller opens the file as it is.
    [[nodiscard]] std::string GetUrl() const;

private:
    std::filesystem::path path_;
    std::vector<std::pair<std::string, std::string>> params_;
};

// True for an absolute http or https address with a host (scheme compared without case); every
// other link text (file:, javascript:, mailto:, relative) is refused.
[[nodiscard]] bool IsWebLink(std::string_view link);

}  // namespace tarvex
