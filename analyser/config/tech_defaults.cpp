/*
 * Parses the technology table into a libxml2 tree and answers questions by walking that tree on
 * each call, with no index or cache beside it. doc_ owns the tree, so every node handed out points
 * into it and becomes invalid with the next Load or LoadBytes or when the object goes. A load has
 * to succeed before there is anything to find; the nodes from Technologies or TechnologyByIndex
 * are then passed to the static readers. Those share ListEntries for the walk and differ in how
 * they judge an entry: skip it silently, note it and go on, or stop.
 */
#include "analyser/config/tech_defaults.h"

#include <utility>

#include "analyser/common/content_types.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/config/cls_file_types.h"
#include "platform/atomic_file.h"

namespace {

std::string TechnologyLabel(xmlNode* technology) {
    return "Technology " + ConfigXml::Quoted(XMLUtils::GetAttribute(technology, "Name", true));
}

// The children named item of the technology's list element, in document order; children of
// another kind are noted.
std::vector<xmlNode*> ListEntries(xmlNode* technology, std::string_view list, std::string_view item,
                                  ConfigReadProblems& problems) {
    // Several list elements of the same name act as one, their entries following each other.
    // Children of the technology with another name are passed over without a note, since they may
    // be the lists that the other readers ask for.
    std::vector<xmlNode*> entries;
    for (xmlNode* element : ConfigXml::ChildElements(technology)) {
        if (!ConfigXml::IsNamed(element, list)) continue;
        for (xmlNode* entry : ConfigXml::ChildElements(element)) {
            if (ConfigXml::IsNamed(entry, item))
                entries.push_back(entry);
            else
                problems.Add(entry, TechnologyLabel(technology) + ": " +
                                        ConfigXml::UnexpectedElement(entry, list));
        }
    }
    return entries;
}

}  // namespace

bool TechDefaults::Load(const std::string& path, std::string* error) {
    // The old document goes first, so a file that cannot be read leaves nothing of an earlier load
    // behind. LoadBytes gets the same effect by assigning the parser's null result.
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
    // A root of another name gives an empty result and no note, so the caller cannot tell it from
    // a table without technologies.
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
    // Each lookup walks the whole table again, so noting the stray elements here would repeat, for
    // every index asked, what a direct call of Technologies reports.
    ConfigReadProblems ignored;
    for (xmlNode* technology : Technologies(ignored))
        if (XMLUtils::GetAttribute(technology, "Index", false) == index) return technology;
    return nullptr;
}

std::int32_t TechDefaults::IndexOf(xmlNode* technology) {
    return Utils::LeadingNumber(XMLUtils::GetAttribute(technology, "Index", false));
}

std::string TechDefaults::NameOf(xmlNode* technology) {
    return XMLUtils::GetAttribute(technology, "Name", true);
}

std::vector<TechDefaults::Tracker> TechDefaults::TrackersOf(xmlNode* technology,
                                                            ConfigReadProblems& problems) {
    std::vector<Tracker> trackers;
    for (xmlNode* entry : ListEntries(technology, "Trackers", "Tracker", problems)) {
        Tracker tracker{.Name = XMLUtils::GetAttribute(entry, "Name", true),
                        .Type = Utils::LeadingNumber(XMLUtils::GetAttribute(entry, "Type", true))};
        // This check comes before the silent skip below, so a name with a control character is
        // noted even when its type would have ruled the entry out anyway.
        if (ConfigXml::HoldsControlCharacter(tracker.Name)) {
            problems.Add(entry, TechnologyLabel(technology) + ": tracker " +
                                    ConfigXml::Quoted(tracker.Name) + " holds a control character");
            continue;
        }
        // A Type of "2x" reads as 2 and is kept; "3" is dropped, and so is "x", which reads as 0.
        if (tracker.Name.empty() || (tracker.Type != 1 && tracker.Type != 2)) continue;
        trackers.push_back(std::move(tracker));
    }
    return trackers;
}

std::vector<std::string> TechDefaults::DefaultPageNamesOf(xmlNode* technology,
                                                          ConfigReadProblems& problems) {
    std::vector<std::string> names;
    for (xmlNode* entry :
         ListEntries(technology, "DefaultPageNames", "DefaultPageName", problems)) {
        // The name is trimmed first, so both tests below see it without surrounding blanks, and an
        // element holding nothing else is skipped without a note.
        std::string name(TextCodec::TrimSpace(ConfigXml::Text(entry)));
        if (ConfigXml::HoldsControlCharacter(name)) {
            problems.Add(entry, TechnologyLabel(technology) + ": default page name " +
                                    ConfigXml::Quoted(name) + " holds a control character");
            continue;
        }
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::shared_ptr<ClsFileType>> TechDefaults::FileTypesOf(xmlNode* technology,
                                                                    ConfigReadProblems& problems) {
    std::vector<std::shared_ptr<ClsFileType>> rules;
    for (xmlNode* entry : ListEntries(technology, "FileTypes", "FileType", problems)) {
        const std::string flag_text = XMLUtils::GetAttribute(entry, "CanBeScript", true);
        // The flag is tested before a rule is made because it decides about the rest of the list
        // too. If the second of three entries is bad, the caller gets the first alone and the
        // third is never looked at. Stray elements after it are still noted, as ListEntries has
        // already finished its walk.
        if (!ConfigXml::BooleanText(flag_text)) {
            problems.Add(entry, TechnologyLabel(technology) + ": CanBeScript " +
                                    ConfigXml::Quoted(flag_text) +
                                    " is not True, False or a number; the technology's "
                                    "later file types were not read");
            return rules;
        }
        auto rule = std::make_shared<ClsFileType>();
        // ReadElement answers with a text when it fails. Unlike a bad flag, that costs this one
        // entry only.
        if (auto problem = rule->ReadElement(entry)) {
            problems.Add(entry, TechnologyLabel(technology) + ": " + *problem);
            continue;
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}
