// Parses arbitrary bytes as an XML document (WebDAV replies come from servers) and writes back
// whatever parsed.
#include <cstddef>
#include <cstdint>

#include "core/kt_init.h"
#include "core/kt_xml.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kt_init(u"C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KT_XmlDoc doc = xml_parse(data, size, KT_String());
    if (!doc) return 0;
    KT_Stream out;
    (void)xml_serialize(doc.get(), out, true);
    if (auto* root = doc->getDocumentElement()) (void)xml_is_elem(root, u"DAV:", u"multistatus");
    return 0;
}
