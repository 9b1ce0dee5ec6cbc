// Two properties of the analysis documents, over arbitrary bytes:
//  * a log text written into a document by the streaming writer (as a URL's Raw and Split and an
//    attribute) always gives a well-formed file that reads back as the text made XML-safe;
//  * an analysis file, however damaged, loads cut to its first rows exactly when it loads whole,
//    and the cut keeps no more rows than asked, each equal to the whole document's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_temp.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/report_writer.h"
#include "platform/atomic_file.h"

namespace {

std::string Folder() {
    static const std::string folder = fuzz_temp::folder("lv-analysis-fuzz").string() + "/";
    return folder;
}

std::string Dump(xmlNode* node) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, node->doc, node, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
    xmlBufferFree(buffer);
    return text;
}

void WriteAndReadBack(std::string_view bytes) {
    const std::string text = TextCodec::BytesToText(bytes);
    const std::string path = Folder() + "Written.xml";
    {
        ReportDocumentWriter document(path);
        XmlStreamWriter& rows = document.Results();
        rows.StartElement("Result");
        rows.Attribute("Text", text);
        rows.UrlElement("Uri2", text, text);
        rows.EndElement();
        document.Finish(ReportHead{.saved_from_comment = {}, .general_xml = "<General/>"},
                        {{"ResultsCount", "1"}});
    }
    std::string error;
    const XMLUtils::XmlDocPtr doc = ReportDocumentReader::Load(path, -1, error);
    if (!doc) std::abort();
    xmlNode* root = xmlDocGetRootElement(doc.get());
    const std::string safe = TextCodec::XmlSafeText(text);
    if (XMLUtils::GetNodeText(root, "/ReportInfo/Results/Result/Uri2/Raw") != safe) std::abort();
    if (XMLUtils::GetNodeText(root, "/ReportInfo/Results/Result/Uri2/Split") != safe) std::abort();
}

void LoadCutAndWhole(std::string_view bytes) {
    const std::string path = Folder() + "Damaged.xml";
    if (!platform::write_file_atomic(path, bytes)) std::abort();
    std::string error;
    const XMLUtils::XmlDocPtr whole = ReportDocumentReader::Load(path, -1, error);
    const XMLUtils::XmlDocPtr cut = ReportDocumentReader::Load(path, 2, error);
    if (!whole != !cut) std::abort();
    if (!whole) return;
    xmlNode* whole_results =
        XMLUtils::SelectSingleNode(xmlDocGetRootElement(whole.get()), "/*/Results");
    xmlNode* cut_results =
        XMLUtils::SelectSingleNode(xmlDocGetRootElement(cut.get()), "/*/Results");
    if (cut_results == nullptr) return;
    if (whole_results == nullptr || xmlChildElementCount(cut_results) > 2) std::abort();
    xmlNode* a = xmlFirstElementChild(whole_results);
    for (xmlNode* b = xmlFirstElementChild(cut_results); b != nullptr;
         b = xmlNextElementSibling(b), a = xmlNextElementSibling(a))
        if (a == nullptr || Dump(a) != Dump(b)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WriteAndReadBack(bytes.substr(0, 512));
    LoadCutAndWhole(bytes);
    return 0;
}
