/*
 * Turns a shortcut file and a list of query parameters into one address, and tells web links from
 * other link texts. AddParam keeps the pairs in call order and GetUrl reads the file anew on each
 * call, so parameters count only when added before it.
 */
#include "transfer/client/shell/url_shortcut.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace tarvex {
namespace {

// The address reader holds at most this many characters, as the shortcut files of the
// installation do.
constexpr std::size_t kMaxAddress = 4095;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char above 0x7F can have.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

void UrlShortcut::AddParam(std::string name, std::string value) {
    params_.emplace_back(std::move(name), std::move(value));
}

void UrlShortcut::AddParam(std::string name, int value) {
    AddParam(std::move(name), std::to_string(value));
}

std::string UrlShortcut::GetUrl() const {
    std::ifstream in(path_);
    if (!in) return {};
    std::string address;
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the '\r' of a CRLF file; with it a blank line would not end the search.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        if (line.rfind("URL=", 0) != 0) continue;
        const std::string_view rest = std::string_view(line).substr(4);
        // Without a blank, npos is cut to kMaxAddress. "URL= x" gives an empty address, so the
        // search goes on.
        address = std::string(rest.substr(0, std::min(rest.find_first_of(" \t"), kMaxAddress)));
        if (!address.empty()) break;
    }
    if (address.empty()) return path_.string();
    char separator = '?';
    for (const auto& [name, value] : params_) {
        address += separator;
        address += name + "=" + value;
        separator = '&';
    }
    return address;
}

bool IsWebLink(std::string_view link) {
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (!StartsWithNoCase(link, scheme)) continue;
        const std::string_view rest = link.substr(scheme.size());
        const std::size_t host_end = rest.find_first_of("/?#");
        const std::string_view host = rest.substr(0, host_end);
        return !host.empty() && host.find_first_of(" \t\r\n") == std::string_view::npos;
    }
    return false;
}

}  // namespace tarvex
