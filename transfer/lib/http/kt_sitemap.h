// Site maps of a crawled site: the XML form of the sitemap protocol 0.84 (a urlset of url/loc
// elements) or plain text with one URL per line (CR LF).
#pragma once

#include <cstdint>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

enum KT_SITEMAP_FORMAT : std::uint8_t {
    KT_SITEMAP_XML = 0,
    KT_SITEMAP_TXT = 1,
};

class KT_API KT_SiteMapExpMan {
public:
    // Writes the site map of the paths (in the given order) to `out`. Each path loses trailing
    // "*" and "." characters; an empty one is skipped, and with `web_only` one that is not a web
    // page (KT_UriMan::is_html). The URL is "http://" with the server and the percent-encoded
    // path, or the path alone without a server. False for an unknown format or when writing
    // failed (what was written stays in the stream).
    static bool export_map(const KT_String& server, const std::vector<KT_String>& paths,
                           bool web_only, KT_Stream& out, std::uint8_t format);
};
