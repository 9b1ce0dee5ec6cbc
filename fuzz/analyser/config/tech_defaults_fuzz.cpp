// Reads arbitrary bytes as TechDefaults.XML and adds the file types of every technology, of each
// technology by its Index and of a few index lists to a site's list, then checks what the list
// promises: rules sorted by content type and extension, one rule per extension, none without an
// extension, no control character in a value, content types 0 to 11; and that the list written
// as FileTypes.xml reads back the same with nothing left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/config/cls_file_types.h"
#include "analyser/config/tech_defaults.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

using Rule = std::tuple<int, std::string, bool, std::string>;

std::vector<Rule> Rules(const ClsFileTypes& list) {
    std::vector<Rule> rules;
    for (const auto& r : list)
        rules.emplace_back(r->ContentType(), r->Ext(), r->CanBeScript(), r->Description());
    return rules;
}

void CheckList(const ClsFileTypes& list) {
    const std::vector<Rule> rules = Rules(list);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto& [type, ext, script, description] = rules[i];
        Require(!ext.empty() && type >= 0 && type <= 11);
        Require(!ConfigXml::HoldsControlCharacter(ext));
        Require(!ConfigXml::HoldsControlCharacter(description));
        Require(list.Item(static_cast<int>(i) + 1)->DotExt() == "." + ext);
        if (i > 0) {
            const auto& [before_type, before_ext, s, d] = rules[i - 1];
            Require(before_type < type || (before_type == type && before_ext < ext));
        }
    }
    XMLUtils::XmlDocPtr written = XMLUtils::NewDocument();
    xmlDocSetRootElement(written.get(), list.ObjectToXml(written.get()));
    XMLUtils::XmlDocPtr reparsed =
        XMLUtils::ParseXml(XMLUtils::SerializeXml(written.get(), XMLUtils::Declaration::Omitted));
    Require(reparsed != nullptr);
    ClsFileTypes again;
    Require(again.XmlToObject(xmlDocGetRootElement(reparsed.get())));
    Require(again.LastReadProblems().Empty());
    Require(Rules(again) == rules);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TechDefaults defaults;
    if (!defaults.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size), nullptr))
        return 0;
    ConfigReadProblems problems;
    ClsFileTypes all;
    all.AddDefaults(defaults, "*", problems);
    CheckList(all);
    for (xmlNode* technology : defaults.Technologies(problems)) {
        const std::string index = XMLUtils::GetAttribute(technology, "Index", false);
        xmlNode* found = defaults.TechnologyByIndex(index);
        Require(found != nullptr && XMLUtils::GetAttribute(found, "Index", false) == index);
        ClsFileTypes one;
        one.AddDefaults(defaults, index, problems);
        CheckList(one);
    }
    for (const char* indices : {"1 2 3", "2 1 2", " 1  4 ", ""}) {
        ClsFileTypes chosen;
        chosen.AddDefaults(defaults, indices, problems);
        CheckList(chosen);
    }
    return 0;
}
