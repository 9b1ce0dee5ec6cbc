#include "analyser/config/tech_defaults.h"

#include <utility>

#include "analyser/common/lv_utils_content_types.h"
#include "analyser/config/cls_file_types.h"
#include "platform/atomic_file.h"

namespace {

std::string TechnologyLabel(xmlNode* technology) {
    return "Technology " + ConfigXml::Quoted(XMLUtils::GetAttribute(technology, "Name", true));
}

}  // namespace

bool TechDefaults::Load(const std::string& path, std::string* error) {
    doc_.reset();
    const auto bytes = platform::read_file(path);
    if (!bytes) {
        if (error != nullptr) *error = "the file is missing or cannot be read";
        return false;
    }
    return LoadBytes(*bytes, error);
}

bool TechDefaults::LoadBytes(std::string_view bytes, std::string* error) {
    doc_ = XMLUtils::ParseXml(bytes, error);
    return doc_ != nullptr;
}

std::vector<xmlNode*> TechDefaults::Technologies(ConfigReadProblems& problems) const {
    std::vector<xmlNode*> found;
    xmlNode* root = doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
    if (!ConfigXml::IsNamed(root, "TechDefaults")) return found;
    for (xmlNode* list : ConfigXml::ChildElements(root)) {
        if (!ConfigXml::IsNamed(list, "Technologies")) continue;
        for (xmlNode* child : ConfigXml::ChildElements(list)) {
            if (ConfigXml::IsNamed(child, "Technology"))
                found.push_back(child);
            else
                problems.Add(child, ConfigXml::UnexpectedElement(child, "Technologies"));
        }
    }
    return found;
}

xmlNode* TechDefaults::TechnologyByIndex(std::string_view index) const {
    ConfigReadProblems ignored;
    for (xmlNode* technology : Technologies(ignored))
        if (XMLUtils::GetAttribute(technology, "Index", false) == index) return technology;
    return nullptr;
}

std::vector<std::shared_ptr<ClsFileType>> TechDefaults::FileTypesOf(xmlNode* technology,
                                                                    ConfigReadProblems& problems) {
    std::vector<std::shared_ptr<ClsFileType>> rules;
    for (xmlNode* list : ConfigXml::ChildElements(technology)) {
        if (!ConfigXml::IsNamed(list, "FileTypes")) continue;
        for (xmlNode* entry : ConfigXml::ChildElements(list)) {
            if (!ConfigXml::IsNamed(entry, "FileType")) {
                problems.Add(entry, TechnologyLabel(technology) + ": " +
                                        ConfigXml::UnexpectedElement(entry, "FileTypes"));
                continue;
            }
            const std::string flag_text = XMLUtils::GetAttribute(entry, "CanBeScript", true);
            if (!ConfigXml::BooleanText(flag_text)) {
                problems.Add(entry, TechnologyLabel(technology) + ": CanBeScript " +
                                        ConfigXml::Quoted(flag_text) +
                                        " is not True, False or a number; the technology's "
                                        "later file types were not read");
                return rules;
            }
            auto rule = std::make_shared<ClsFileType>();
            if (auto problem = rule->ReadElement(entry)) {
                problems.Add(entry, TechnologyLabel(technology) + ": " + *problem);
                continue;
            }
            rules.push_back(std::move(rule));
        }
    }
    return rules;
}
