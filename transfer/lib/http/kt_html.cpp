/*
 * Turns a web page into names a listing can use. The crawl action gathers the body of a GET in
 * memory, refusing more than a fixed size. get_links then parses such a page with Tidy and appends
 * its cleaned, distinct link targets, and kt_html_index resolves those against a directory and
 * keeps only its direct members. Parsing is serialised by one process-wide lock, while the rest
 * works on the caller's own data.
 */
#include "http/kt_html.h"

#include <tidy.h>
#include <tidybuffio.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "http/kt_http_chars.h"

namespace {

// One attribute value made a link; empty when it is none.
std::string link_of(std::string_view value) {
    while (!value.empty() &&
           std::string_view(" \t\r\n").find(value.front()) != std::string_view::npos)
        value.remove_prefix(1);
    while (!value.empty() &&
           std::string_view(" \t\r\n").find(value.back()) != std::string_view::npos)
        value.remove_suffix(1);
    value = value.substr(0, value.find('#'));
    value = value.substr(0, value.find('?'));
    // The prefix is tested after trimming but before decoding, and without regard to case.
    for (const char* ignored : {"mailto:", "javascript:"}) {
        const std::string_view p(ignored);
        if (value.size() >= p.size() && kt_http_ieq(value.substr(0, p.size()), p)) return {};
    }
    // Decoding comes last so that an escaped "#" or "?" stays part of the name: "
    // a%3Fb.txt?x=1#top" gives "a?b.txt".
    return kt_http_percent_decode(value);
}

// Resolves "." and ".." segments of an absolute path (RFC 3986 section 5.2.4).
std::string normalise(const std::string& path) {
    std::vector<std::string> parts;
    // Starts past the leading "/". A trailing slash leaves one last empty segment, which is kept,
    // so "/a/b/../c/" becomes "/a/c/".
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::string seg =
            path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (seg == "..") {
            // ".." at the root is dropped, so the result never climbs above "/".
            if (!parts.empty()) parts.pop_back();
        } else if (seg != ".") {
            parts.push_back(seg);
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    // A final "." or ".." names a directory but leaves no segment to show it: "/a/b/.." must
    // become "/a/", not "/a".
    const bool dir =
        !path.empty() && (path.back() == '/' || path.ends_with("/.") || path.ends_with("/.."));
    if (out.empty() || (dir && out.back() != '/')) out += "/";
    return out;
}

}  // namespace

KT_HttpActCrawl::KT_HttpActCrawl(const KT_String& uri) {
    const std::string u = kt_http_utf8(uri);
    target_ = u.find("://") != std::string::npos ? u : kt_http_encode_path(uri, false);
}

bool KT_HttpActCrawl::prepare() {
    KT_HttpAct::prepare();
    // An action can be run again; without this the new body would be appended to the old one.
    page_.clear();
    ctype_.clear();
    return true;
}

bool KT_HttpActCrawl::on_head(const KT_HttpRespHead& head, bool&) {
    if (const std::string* ct = head.field("Content-Type")) ctype_ = *ct;
    // The limit is cast to signed so that a negative length, meaning none was announced, passes
    // here; consume then enforces the limit on the bytes that arrive.
    if (head.content_length > static_cast<std::int64_t>(kMaxPage))
        return fail("The page is too large.");
    return true;
}

bool KT_HttpActCrawl::consume(const unsigned char* bytes, std::size_t count) {
    if (page_.size() + count > kMaxPage) return fail("The page is too large.");
    page_.append(reinterpret_cast<const char*>(bytes), count);
    return true;
}

namespace {

// HTML Tidy sets and reads the process's locale (setlocale), which is not safe on several
// threads at once: one page is read by Tidy at a time.
std::mutex g_tidy_lock;

}  // namespace

bool KT_HtmlHelper::get_links(const std::string& page, std::vector<KT_String>& links) {
    std::lock_guard<std::mutex> tidy(g_tidy_lock);
    TidyDoc doc = tidyCreate();
    if (!doc) return false;
    TidyBuffer errors;
    tidyBufInit(&errors);
    // Quiet: Tidy's messages go to the buffer, never to standard error.
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetBool(doc, TidyShowWarnings, no);
    tidyOptSetInt(doc, TidyShowErrors, 0);
    tidyOptSetBool(doc, TidyForceOutput, yes);
    tidySetErrorBuffer(doc, &errors);
    // Tidy reads up to the first NUL byte.
    (void)tidyParseString(doc, page.c_str());
    std::unordered_set<std::u16string> seen;
    // Duplicates are judged on the decoded text, so "a%20b" and "a b" count as one link.
    for (const KT_String& l : links) seen.insert(std::u16string(l.view()));
    // Depth first in document order, without recursion (pages may nest deeply).
    std::vector<TidyNode> stack;
    for (TidyNode n = tidyGetChild(tidyGetRoot(doc)); n; n = tidyGetNext(n)) stack.push_back(n);
    std::reverse(stack.begin(), stack.end());
    bool ok = true;
    while (!stack.empty() && ok) {
        TidyNode node = stack.back();
        stack.pop_back();
        for (TidyAttrId id : {TidyAttr_HREF, TidyAttr_SRC}) {
            const TidyAttr attr = tidyAttrGetById(node, id);
            const char* value = attr ? tidyAttrValue(attr) : nullptr;
            if (!value) continue;
            const std::string link = link_of(value);
            if (link.empty()) continue;
            const KT_String text = kt_http_text(link);
            if (!seen.insert(std::u16string(text.view())).second) continue;
            // The limit counts the whole list, including what the caller passed in. Reaching it
            // ends the walk, yet the call still returns true with the links gathered so far.
            if (links.size() >= kMaxLinks) {
                ok = false;
                break;
            }
            links.push_back(text);
        }
        const std::size_t mark = stack.size();
        for (TidyNode c = tidyGetChild(node); c; c = tidyGetNext(c)) stack.push_back(c);
        // Only the children just pushed are reversed, so the first is popped next: [s] with
        // children c1, c2 becomes [s, c2, c1].
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
    tidyBufFree(&errors);
    tidyRelease(doc);
    return true;
}

bool kt_html_index(const std::string& page, const std::string& dir,
                   std::vector<KT_HttpIndexEntry>& out) {
    std::vector<KT_String> links;
    if (!KT_HtmlHelper::get_links(page, links)) return false;
    // The closing slash makes the prefix test below stop at a segment boundary: "/pub" must not
    // match "/public/x".
    const std::string base = dir.empty() || dir.back() != '/' ? dir + "/" : dir;
    std::unordered_set<std::string> seen;
    for (const KT_String& l : links) {
        std::string link = kt_http_utf8(l);
        const std::size_t sep = link.find("://");
        if (sep != std::string::npos) continue;  // another server, or an absolute URI
        if (link.rfind("//", 0) == 0) continue;
        // A colon before any slash marks a scheme, so "a:b" is skipped while "./a:b" is kept.
        if (link.find(':') != std::string::npos && link.find(':') < link.find('/')) continue;
        const std::string path = normalise(link[0] == '/' ? link : base + link);
        // The length test drops the directory itself and ensures that rel has at least one
        // character for back().
        if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) continue;
        std::string rel = path.substr(base.size());
        const bool is_dir = rel.back() == '/';
        if (is_dir) rel.pop_back();
        if (rel.empty() || rel.find('/') != std::string::npos) continue;
        // The slash is already removed, so "sub" and "sub/" are one entry, and the first seen
        // decides whether it is a directory.
        if (!seen.insert(rel).second) continue;
        out.push_back({kt_http_text(rel), is_dir});
    }
    return true;
}
