// SiteUrls: URL helpers that complete ClsUrl with the open web site.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/cls_url.h"

class ClsWebsite;

namespace SiteUrls {

// The trimmed text as a URL; a text without host is taken as a path on the open web site's home
// page (site; nullptr when none is open). nullopt for an empty text, or a path without a site.
[[nodiscard]] std::optional<ClsUrl> UrlRelativeToWebsite(std::string_view text,
                                                         const ClsWebsite* site);
// A dropped or typed value as a URL: a local path with a drive letter ("C:\a\b") becomes the
// path "/a/b" on the site; then UrlRelativeToWebsite. The drop kind is not used.
[[nodiscard]] std::optional<ClsUrl> PatternToUrl(int drop_kind, std::string_view text,
                                                 const ClsWebsite* site);

}  // namespace SiteUrls
