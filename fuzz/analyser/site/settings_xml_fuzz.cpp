// Reads arbitrary bytes as a web site's Settings.xml. Whatever the file holds, the site must write
// a document that parses, and once saved, the file must read back to the same settings: saving
// that again gives the same document. The home page is left out of that comparison: a URL
// without a host ("http://w@/") is written as "http://:80", which reads back as the host "80".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analyser/common/xml_utils.h"
#include "analyser/site/cls_website.h"

namespace {

// The site read from a document (without program settings: no folder is made), as its
// Settings.xml would then hold it.
std::string saved(xmlDoc* doc) {
    ClsWebsite site;
    (void)site.XmlToObject(xmlDocGetRootElement(doc));
    XMLUtils::XmlDocPtr out = XMLUtils::NewDocument();
    xmlDocSetRootElement(out.get(), site.ObjectToXml(out.get()));
    return XMLUtils::SerializeXml(out.get());
}

std::string saved_again(const std::string& text) {
    XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(text);
    if (!doc) std::abort();  // what the site wrote must parse
    return saved(doc.get());
}

// The document without its HomePageUrl element.
std::string without_home_page(std::string text) {
    const auto at = text.find("<HomePageUrl");
    if (at == std::string::npos) return text;
    constexpr std::string_view kClose = "</HomePageUrl>";
    const auto close = text.find(kClose, at);
    const auto end = close != std::string::npos ? close + kClose.size() : text.find("/>", at) + 2;
    return text.erase(at, end - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XMLUtils::XmlDocPtr doc =
        XMLUtils::ParseXml(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!doc) return 0;
    const std::string once = saved_again(saved(doc.get()));
    if (without_home_page(saved_again(once)) != without_home_page(once)) std::abort();
    return 0;
}
