/*
 * Turns typed or dropped text into a full URL. PatternToUrl rewrites a drive path and passes the
 * result to UrlRelativeToWebsite, which keeps text that has a host and completes the rest from the
 * site.
 */
#include "analyser/site/site_urls.h"

#include "analyser/common/text_codec.h"
#include "analyser/site/cls_website.h"

namespace SiteUrls {

std::optional<ClsUrl> UrlRelativeToWebsite(std::string_view text, const ClsWebsite* site) {
    const std::string_view t = TextCodec::TrimBlanks(text);
    if (t.empty()) return std::nullopt;
    ClsUrl url(t);
    if (!url.Host().empty()) return url;
    if (site == nullptr || site->HomePageUrl.FullUrl().empty()) return std::nullopt;
    // Only protocol and host are used, not the home page's folder: "a/b.htm" becomes the host
    // followed by "/a/b.htm".
    std::string full = site->HomePageUrl.ProtocolHost();
    if (t.front() != '/') full += "/";
    full += t;
    url.SetFullUrl(full);
    return url;
}

std::optional<ClsUrl> PatternToUrl(int /*drop_kind*/, std::string_view text,
                                   const ClsWebsite* site) {
    std::string t(TextCodec::TrimBlanks(text));
    if (t.empty()) return std::nullopt;
    if (t.size() >= 3 && t[1] == ':' && t[2] == '\\') {
        t.erase(0, 2);
        for (char& c : t)
            if (c == '\\') c = '/';
    }
    return UrlRelativeToWebsite(t, site);
}

}  // namespace SiteUrls
