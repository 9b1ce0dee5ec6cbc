/*
 * Turns crawled paths into URLs and writes them as sitemap XML or plain lines. export_map checks
 * the format, has urls_of build the whole list in memory, then passes it to one of two writers;
 * both append to the caller's stream without clearing it.
 */
#include "http/kt_sitemap.h"

#include <string>

#include "core/kt_log.h"
#include "core/kt_stat.h"
#include "core/kt_uri.h"
#include "core/kt_xml.h"
#include "net/kt_http_hdr.h"

namespace {

constexpr const char16_t* kSiteMapNs = u"http://www.google.com/schemas/sitemap/0.84";

std::vector<KT_String> urls_of(const KT_String& server, const std::vector<KT_String>& paths,
                               bool web_only) {
    std::vector<KT_String> urls;
    for (const KT_String& p : paths) {
        // Trimming comes before both tests, so "*" ends up empty and is skipped, and "/a.html*" is
        // judged as "/a.html".
        const KT_String path = p.trim(2, u"*.");
        if (path.empty()) continue;
        if (web_only && !KT_UriMan::is_html(path)) continue;
        const std::string encoded = kt_http_encode_path(path, true);
        urls.push_back(server.empty() ? kt_http_text(encoded)
                                      : kt_http_text("http://" + kt_http_utf8(server) + encoded));
    }
    return urls;
}

bool write_xml(const std::vector<KT_String>& urls, KT_Stream& out) {
    std::string error;
    const KT_XmlModule* xml = kt_xml_module(error);
    KT_Stat st(xml != nullptr, KT_STAT_AT);
    if (!st) {
        KT_LogMan::singleton().log_format(KT_LOG_ERROR, u"%s", kt_http_text(error).data());
        return false;
    }
    KT_XmlElem root;
    root.name = u"urlset";
    root.children.reserve(urls.size());
    for (const KT_String& u : urls) {
        KT_XmlElem& url = root.children.emplace_back();
        url.name = u"url";
        KT_XmlElem& loc = url.children.emplace_back();
        loc.name = u"loc";
        loc.text = u.view();
        loc.has_text = true;
    }
    std::string text;
    st = xml->write(root, kSiteMapNs, u"LS", true, text);
    // The append stands first so that the text produced reaches the stream even when the XML
    // writer reported failure; `st` still makes the result false.
    return out.append(text.data(), text.size()) && st;
}

bool write_txt(const std::vector<KT_String>& urls, KT_Stream& out) {
    for (const KT_String& u : urls) {
        const std::string line = kt_http_utf8(u) + "\r\n";
        if (!out.append(line.data(), line.size())) return false;
    }
    return true;
}

}  // namespace

bool KT_SiteMapExpMan::export_map(const KT_String& server, const std::vector<KT_String>& paths,
                                  bool web_only, KT_Stream& out, std::uint8_t format) {
    // Tested before any output, so an unknown format leaves the stream untouched.
    if (format != KT_SITEMAP_XML && format != KT_SITEMAP_TXT) return false;
    const std::vector<KT_String> urls = urls_of(server, paths, web_only);
    return format == KT_SITEMAP_XML ? write_xml(urls, out) : write_txt(urls, out);
}
