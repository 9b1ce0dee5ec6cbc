// Pages of a web site: the crawl's page fetch (a GET into memory, at most kMaxPage bytes), the
// link targets of a page (read with HTML Tidy, quiet, its messages kept in a buffer), and the
// entries of a server's directory index page (the links that name direct members of the
// directory).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "http/kt_http_act.h"

// GET of one page into memory.
class KT_API KT_HttpActCrawl : public KT_HttpAct {
public:
    static constexpr std::size_t kMaxPage = 16u << 20;

    // `uri`: a path on the server (decoded) or an absolute URI.
    explicit KT_HttpActCrawl(const KT_String& uri);

    std::string method() const override { return "GET"; }
    std::string target() const override { return target_; }
    bool prepare() override;
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    bool consume(const unsigned char* bytes, std::size_t count) override;
    bool follows_redirects() const override { return true; }

    // The page's bytes.
    const std::string& page() const { return page_; }
    const std::string& content_type() const { return ctype_; }

private:
    std::string target_;
    std::string page_;
    std::string ctype_;
};

class KT_API KT_HtmlHelper {
public:
    // At most this many links are taken from one page.
    static constexpr std::size_t kMaxLinks = 100000;

    // Appends the targets of every href and src attribute of the page, in document order:
    // trimmed, fragment and query dropped, percent-escapes resolved, "mailto:" and "javascript:"
    // links left out, each text once (links already in the list count). False when Tidy could
    // not be used; a page that Tidy repairs only in part gives the links of what it read.
    static bool get_links(const std::string& page, std::vector<KT_String>& links);
};

struct KT_API KT_HttpIndexEntry {
    KT_String name;
    bool dir = false;
};

// The entries of a directory index page of `dir` (a decoded absolute path ending in "/"): the
// links that resolve to a direct member of the directory, each once, in page order. Links to
// the parent, to other servers and to deeper paths are left out.
KT_API bool kt_html_index(const std::string& page, const std::string& dir,
                          std::vector<KT_HttpIndexEntry>& out);
