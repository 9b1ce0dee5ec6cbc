// Reads arbitrary bytes as TechDefaults.XML and adds the file types of every technology, of each
// technology by its Index and of a few index lists to a site's list, then checks what the list
// promises: rules sorted by content type and extension, one rule per extension, none without an
// extension, no control character in a value, content types 0 to 11; and that the list written
// as FileTypes.xml reads back the same with nothing left out. It also reads every technology's
// trackers and default page names and what the technology pickers offer and list, which hold no
// control character, no empty name, no tracker type but 1 and 2, and no name twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/config/cls_file_types.h"
#include "analyser/config/tech_default_picks.h"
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

// No name empty, none holding a control character, none twice (case ignored).
void CheckNames(const std::vector<std::string>& names) {
    std::vector<std::string> seen;
    for (const std::string& name : names) {
        Require(!name.empty() && !ConfigXml::HoldsControlCharacter(name));
        const std::string key = TextCodec::AsciiLower(name);
        for (const std::string& before : seen) Require(before != key);
        seen.push_back(key);
    }
}

void CheckPicks(const TechDefaults& defaults, ConfigReadProblems& problems) {
    for (xmlNode* technology : defaults.Technologies(problems)) {
        for (const auto& tracker : TechDefaults::TrackersOf(technology, problems)) {
            Require(tracker.Type == 1 || tracker.Type == 2);
            Require(!tracker.Name.empty() && !ConfigXml::HoldsControlCharacter(tracker.Name));
        }
        for (const std::string& name : TechDefaults::DefaultPageNamesOf(technology, problems))
            Require(!name.empty() && !ConfigXml::HoldsControlCharacter(name) &&
                    TextCodec::TrimSpace(name) == name);
    }
    using TechDefaultPicks::Kind;
    for (const Kind kind : {Kind::FileTypes, Kind::Trackers}) {
        std::vector<std::int32_t> ticked;
        for (const auto& technology : TechDefaultPicks::Offered(defaults, kind, problems)) {
            Require(!ConfigXml::HoldsControlCharacter(technology.Name));
            ticked.push_back(technology.Index);
        }
        std::vector<std::string> names;
        if (kind == Kind::FileTypes) {
            for (const auto& row : TechDefaultPicks::Extensions(defaults, ticked, problems)) {
                Require(!ConfigXml::HoldsControlCharacter(row.Description));
                names.push_back(row.Ext);
            }
        } else {
            for (const auto& row : TechDefaultPicks::Trackers(defaults, ticked, problems)) {
                Require(row.Type == 1 || row.Type == 2);
                names.push_back(row.Name);
            }
        }
        CheckNames(names);
    }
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
    CheckPicks(defaults, problems);
    return 0;
}
