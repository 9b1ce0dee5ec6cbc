#include "http/kt_sitemap.h"

#include <string>

#include "core/kt_uri.h"
#include "core/kt_xml.h"
#include "net/kt_http_hdr.h"

namespace {

constexpr const char16_t* kSiteMapNs = u"http://www.google.com/schemas/sitemap/0.84";

std::vector<KT_String> urls_of(const KT_String& server, const std::vector<KT_String>& paths,
                               bool web_only) {
    std::vector<KT_String> urls;
    for (const KT_String& p : paths) {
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
    KT_XmlDoc doc = xml_create_doc(nullptr, u"urlset", kSiteMapNs, u"LS");
    if (!doc) return false;
    bool ok = true;
    for (const KT_String& u : urls) {
        xercesc::DOMElement* url = xml_create_elem(doc.get(), u"url", nullptr);
        xercesc::DOMElement* loc = xml_create_elem(doc.get(), u"loc", nullptr);
        xercesc::DOMText* text = xml_create_text(u.data(), doc.get(), nullptr);
        if (!url || !loc || !text) {
            ok = false;
            break;
        }
        loc->appendChild(text);
        url->appendChild(loc);
        doc->getDocumentElement()->appendChild(url);
    }
    return xml_serialize(doc.get(), out, true) && ok;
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
    if (format != KT_SITEMAP_XML && format != KT_SITEMAP_TXT) return false;
    const std::vector<KT_String> urls = urls_of(server, paths, web_only);
    return format == KT_SITEMAP_XML ? write_xml(urls, out) : write_txt(urls, out);
}
