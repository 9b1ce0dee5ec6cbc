// Reads arbitrary bytes as FilterLibrary.xml and checks what the model promises about any file:
// no pattern holds a control character, every filter's engine text has exactly one block per used
// test, and writing the library and reading it back keeps every filter and its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/filters/cls_filters.h"
#include "filter_text_format.h"

namespace {

std::vector<std::string> Texts(const ClsFilters& filters) {
    std::vector<std::string> texts;
    for (const auto& filter : filters) texts.push_back(filter->GetFilter3String());
    return texts;
}

void CheckFilter(const ClsFilter& filter) {
    int used = 0;
    for (const auto& test : filter.Tests()) {
        for (const std::string& pattern : test->TestPatterns())
            if (FilterTextFormat::HoldsForbiddenByte(pattern)) std::abort();
        if (!test->AsSingleLine().empty()) ++used;
    }
    const std::string text = filter.GetFilter3String();
    std::size_t record_separators = 0;
    for (char c : text) record_separators += c == FilterTextFormat::kTestSeparator;
    if (record_separators != static_cast<std::size_t>(2 * used)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(bytes);
    if (!doc) return 0;
    ClsFilters filters;
    (void)filters.XmlToObject(xmlDocGetRootElement(doc.get()));
    for (const auto& filter : filters) CheckFilter(*filter);

    XMLUtils::XmlDocPtr written = XMLUtils::NewDocument();
    xmlDocSetRootElement(written.get(), filters.ObjectToXml(written.get()));
    XMLUtils::XmlDocPtr reparsed = XMLUtils::ParseXml(XMLUtils::SerializeXml(written.get()));
    if (!reparsed) std::abort();
    ClsFilters again;
    (void)again.XmlToObject(xmlDocGetRootElement(reparsed.get()));
    if (again.Count() != filters.Count() || Texts(again) != Texts(filters)) std::abort();
    return 0;
}
