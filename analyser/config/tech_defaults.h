// TechDefaults.XML: the program's table of well-known server technologies with their usual file
// types, default page names and trackers. Installed with the program into its roaming folder,
// replaceable by the configuration-file updater, only ever read here.
//
// Layout as read: root "TechDefaults" with "Version" (read by the updater) and "Technologies",
// which holds one "Technology" per technology (attributes Index, a whole decimal number that is
// matched as text, and Name) with "FileTypes/FileType" (the attributes of FileTypes.xml),
// "DefaultPageNames/DefaultPageName" and "Trackers/Tracker" (attributes Name and Type, 1 user,
// 2 session).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/config/config_xml.h"

class ClsFileType;

class TechDefaults {
public:
    // Reads and parses the file (any declared encoding). False, with the reason in error, when it
    // is missing, cannot be read or is not XML; nothing is kept then.
    [[nodiscard]] bool Load(const std::string& path, std::string* error);
    // The same for the file's bytes.
    [[nodiscard]] bool LoadBytes(std::string_view bytes, std::string* error);

    // Every "Technology" of every "Technologies" under the root "TechDefaults", in document
    // order; other elements there are left out and noted.
    [[nodiscard]] std::vector<xmlNode*> Technologies(ConfigReadProblems& problems) const;
    // The first technology whose Index attribute is exactly index; nullptr when none.
    [[nodiscard]] xmlNode* TechnologyByIndex(std::string_view index) const;

    // The numeric Index of a technology: the whole number its Index attribute begins with
    // (Utils::LeadingNumber), 0 when it begins with none. The pickers hand this number back, so
    // an Index written otherwise than as plain decimal digits (" 3", "03") selects nothing.
    [[nodiscard]] static std::int32_t IndexOf(xmlNode* technology);
    // The Name attribute, trimmed.
    [[nodiscard]] static std::string NameOf(xmlNode* technology);

    // The file types of a technology, in document order: each FileType's four attributes
    // trimmed, the content type by its name or number, CanBeScript as "True"/"False" in any case
    // or a number. A CanBeScript that is neither, or missing, ends the technology at that entry;
    // an entry whose values hold a control character is left out. Both are noted. Entries
    // without an extension come back cleared (ClsFileTypes::Add drops them).
    [[nodiscard]] static std::vector<std::shared_ptr<ClsFileType>> FileTypesOf(
        xmlNode* technology, ConfigReadProblems& problems);

    // A tracking cookie of a technology: its name and its kind, 1 a user tracker, 2 a session
    // tracker.
    struct Tracker {
        std::string Name;
        std::int32_t Type = 0;
    };
    // The trackers of a technology, in document order, Name trimmed and Type read as the number
    // it begins with. An entry without a name or of a type other than 1 or 2 is skipped; an entry
    // whose values hold a control character is left out and noted, as is an element of another
    // kind.
    [[nodiscard]] static std::vector<Tracker> TrackersOf(xmlNode* technology,
                                                         ConfigReadProblems& problems);
    // The default page names of a technology, in document order, each trimmed; empty ones are
    // skipped, one holding a control character is left out and noted.
    [[nodiscard]] static std::vector<std::string> DefaultPageNamesOf(xmlNode* technology,
                                                                     ConfigReadProblems& problems);

private:
    XMLUtils::XmlDocPtr doc_;
};
