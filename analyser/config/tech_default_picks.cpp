/*
 * Turns the parsed technology table into the lists a picker shows and the merged rows for the
 * technologies that were ticked. Offered gives out Index numbers; the ticked ones come back to
 * Extensions or Trackers, which look each up again as decimal text. No state is kept between
 * calls: each of these walks the document anew and passes what it had to leave out to the caller's
 * problems. The joining functions at the end work on such results alone and never touch the
 * document.
 */
#include "analyser/config/tech_default_picks.h"

#include <algorithm>
#include <utility>

#include "analyser/common/display_text.h"
#include "analyser/common/text_codec.h"
#include "analyser/config/cls_file_types.h"

namespace TechDefaultPicks {
namespace {

xmlNode* ByIndex(const TechDefaults& defaults, std::int32_t index) {
    return defaults.TechnologyByIndex(std::to_string(index));
}

// Reads the entries in full just to learn whether one survives, so unusable entries are already
// noted while the offer is built, before anything is ticked. An index that finds no technology
// counts as having nothing.
bool HasAny(xmlNode* technology, Kind kind, ConfigReadProblems& problems) {
    if (technology == nullptr) return false;
    if (kind == Kind::FileTypes) return !TechDefaults::FileTypesOf(technology, problems).empty();
    return !TechDefaults::TrackersOf(technology, problems).empty();
}

// The field pointer lets one search serve both Extension::Ext and Tracker::Name. The result points
// into rows, so it holds only until the next push_back; the callers use it before adding anything.
template <class Row>
Row* FindByName(std::vector<Row>& rows, const std::string& name, std::string Row::*field) {
    const std::string key = TextCodec::AsciiLower(name);
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) {
        return TextCodec::AsciiLower(row.*field) == key;
    });
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace

std::vector<Technology> Offered(const TechDefaults& defaults, Kind kind,
                                ConfigReadProblems& problems) {
    std::vector<Technology> offered;
    for (xmlNode* technology : defaults.Technologies(problems)) {
        std::string name = TechDefaults::NameOf(technology);
        if (ConfigXml::HoldsControlCharacter(name)) {
            problems.Add(technology, "Technology " + ConfigXml::Quoted(name) +
                                         ": the name holds a control character");
            continue;
        }
        // The entries tested belong to the technology the lookup finds, which need not be this
        // element. With Index="03" the number is 3 and the text searched is "3", so the row
        // depends on a technology written exactly that way.
        const std::int32_t index = TechDefaults::IndexOf(technology);
        if (HasAny(ByIndex(defaults, index), kind, problems))
            offered.push_back({.Index = index, .Name = std::move(name)});
    }
    return offered;
}

std::vector<Extension> Extensions(const TechDefaults& defaults,
                                  const std::vector<std::int32_t>& ticked,
                                  ConfigReadProblems& problems) {
    std::vector<Extension> rows;
    for (const std::int32_t index : ticked) {
        xmlNode* technology = ByIndex(defaults, index);
        if (technology == nullptr) continue;
        for (const auto& rule : TechDefaults::FileTypesOf(technology, problems)) {
            // Entries without an extension would otherwise all merge into one row with a blank
            // name.
            if (rule->Ext().empty()) continue;
            const std::string description = rule->BestDescription();
            // The first spelling stays: "PHP" with "Script" followed by "php" with "Page" leaves
            // one row, "PHP" with "Script, Page".
            if (Extension* row = FindByName(rows, rule->Ext(), &Extension::Ext))
                row->Description = DisplayText::AppendCommaList(row->Description, description);
            else
                rows.push_back({.Ext = rule->Ext(), .Description = description});
        }
    }
    return rows;
}

std::vector<Tracker> Trackers(const TechDefaults& defaults, const std::vector<std::int32_t>& ticked,
                              ConfigReadProblems& problems) {
    std::vector<Tracker> rows;
    for (const std::int32_t index : ticked) {
        xmlNode* technology = ByIndex(defaults, index);
        if (technology == nullptr) continue;
        // A later duplicate is dropped whole, type included: "sid" of type 2 followed by "SID" of
        // type 1 stays a session tracker. Moving is fine because the vector belongs to this loop
        // alone.
        for (auto& tracker : TechDefaults::TrackersOf(technology, problems))
            if (FindByName(rows, tracker.Name, &Tracker::Name) == nullptr)
                rows.push_back(std::move(tracker));
    }
    return rows;
}

std::string TrackerTypeWord(std::int32_t type) {
    return type == 1 ? "User" : type == 2 ? "Session" : "";
}

std::string JoinedTrackers(const std::vector<Tracker>& trackers, std::int32_t type) {
    std::string joined;
    for (const Tracker& tracker : trackers) {
        if (tracker.Type != type) continue;
        // An empty joined marks the first name; this works because TrackersOf never returns a
        // tracker without a name.
        if (!joined.empty()) joined += ' ';
        joined += tracker.Name;
    }
    return joined;
}

std::string JoinedIndices(const std::vector<std::int32_t>& indices) {
    std::string joined;
    for (const std::int32_t index : indices) {
        if (!joined.empty()) joined += ' ';
        joined += std::to_string(index);
    }
    return joined;
}

}  // namespace TechDefaultPicks
