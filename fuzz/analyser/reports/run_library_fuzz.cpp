// Reads arbitrary bytes as ReportSets.xml and checks what the library promises about any file:
// the runs it keeps are in order, and writing the library and reading it back keeps every run
// with its fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/cls_run_library.h"

namespace {

void CheckOrder(const ClsRunLibrary& library) {
    for (std::int32_t i = 1; i < library.Count(); ++i)
        if (library.Item(i)->CompareTo(library.Item(i + 1)) == 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(bytes);
    if (!doc) return 0;
    ClsRunLibrary library;
    (void)library.XmlToObject(xmlDocGetRootElement(doc.get()));
    CheckOrder(library);

    XMLUtils::XmlDocPtr written = XMLUtils::NewDocument();
    xmlDocSetRootElement(written.get(), library.ObjectToXml(written.get()));
    XMLUtils::XmlDocPtr reparsed = XMLUtils::ParseXml(XMLUtils::SerializeXml(written.get()));
    if (!reparsed) std::abort();
    ClsRunLibrary again;
    (void)again.XmlToObject(xmlDocGetRootElement(reparsed.get()));
    if (again.Count() != library.Count()) std::abort();
    for (std::int32_t i = 1; i <= library.Count(); ++i) {
        const ClsRunSettings& a = *library.Item(i);
        const ClsRunSettings& b = *again.Item(i);
        if (a.CompareTo(&b) != 1 ||
            a.Path_RunRootFolderWithSlash() != b.Path_RunRootFolderWithSlash() ||
            a.RootFolderBaseExt() != b.RootFolderBaseExt() ||
            a.ReportFormats().SelectionsText() != b.ReportFormats().SelectionsText() ||
            !(a.RunOptions() == b.RunOptions()))
            std::abort();
    }
    return 0;
}
