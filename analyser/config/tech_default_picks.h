// TechDefaultPicks: what the two technology pickers (Default File Types, Common User and Session
// Tracking Cookies) show and hand back, computed from TechDefaults.XML without windows.
//
// A technology is offered when it has at least one file type (or tracker) under its Index; it is
// always looked up by that Index written in decimal, so the pickers show exactly what
// ClsFileTypes::RestoreDefaults adds for the same Index. A technology whose name holds a control
// character is left out and noted, like any other such entry of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/config/config_xml.h"
#include "analyser/config/tech_defaults.h"

namespace TechDefaultPicks {

enum class Kind { FileTypes, Trackers };

struct Technology {
    std::int32_t Index = 0;
    std::string Name;
};

// The technologies of the file, in document order, that have something of the kind.
[[nodiscard]] std::vector<Technology> Offered(const TechDefaults& defaults, Kind kind,
                                              ConfigReadProblems& problems);

// One line of the file-extension list: an extension named by several ticked technologies is
// listed once, its descriptions joined with ", " in the order of the technologies (a description
// already contained in the text is not added again).
struct Extension {
    std::string Ext;
    std::string Description;
};
[[nodiscard]] std::vector<Extension> Extensions(const TechDefaults& defaults,
                                                const std::vector<std::int32_t>& ticked,
                                                ConfigReadProblems& problems);

// One line of the tracker list: a cookie named by several ticked technologies is listed once,
// with the type of the first (the extension and cookie names compare without regard to case).
using Tracker = TechDefaults::Tracker;
[[nodiscard]] std::vector<Tracker> Trackers(const TechDefaults& defaults,
                                            const std::vector<std::int32_t>& ticked,
                                            ConfigReadProblems& problems);
// "User" for 1, "Session" for 2.
[[nodiscard]] std::string TrackerTypeWord(std::int32_t type);
// The names of the listed trackers of one type, in list order, joined by single blanks.
[[nodiscard]] std::string JoinedTrackers(const std::vector<Tracker>& trackers, std::int32_t type);

// The Index values joined by single blanks: "4 2" when 4 stands above 2; "" for none.
[[nodiscard]] std::string JoinedIndices(const std::vector<std::int32_t>& indices);

}  // namespace TechDefaultPicks
