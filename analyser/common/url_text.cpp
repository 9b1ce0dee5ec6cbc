#include "analyser/common/url_text.h"

namespace UrlText {

std::string StripWww(std::string_view host) {
    if (host.substr(0, 4) == "www.") host.remove_prefix(4);
    return std::string(host);
}

std::string UrlWithoutSlash(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace UrlText
