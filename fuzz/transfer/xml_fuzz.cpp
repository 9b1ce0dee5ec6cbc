// Parses arbitrary bytes as an XML document (WebDAV replies come from servers), as a tree and as
// a stream, and writes back whatever parsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/kt_init.h"
#include "core/kt_xml.h"

namespace {

const KT_XmlModule* g_xml = nullptr;

class Ignore : public KT_XmlSaxSink {
public:
    void start(const char16_t*, const char16_t*) override {}
    void end() override {}
    void chars(const char16_t*, std::size_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kt_init(u"C.UTF-8");
    std::string error;
    g_xml = kt_xml_module(error);
    if (!g_xml) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Ignore sink;
    (void)g_xml->stream(data, size, nullptr, u"fuzz", sink);
    KT_XmlTree doc;
    if (!g_xml->parse(data, size, nullptr, doc) || !doc.has_root) return 0;
    std::string out;
    (void)g_xml->write(doc.root, doc.root.uri.c_str(), u"LS", true, out);
    (void)xml_is_elem(&doc.root, u"DAV:", u"multistatus");
    return 0;
}
