// DomainNames: the descriptions of top-level domains from the program's domain names file
// "Domains.XML" (root Domains, holding an element Domains with one Domain per top-level domain:
// Key, the domain with its leading dot as the engine delivers it, and Desc). The file is read
// once, with the analyser's locked-down parser (no network, no DTD, no entities), into a map, so
// a visitor's domain text is only ever a key looked up, never part of a query.
#pragma once

#include <map>
#include <string>
#include <string_view>

class DomainNames {
public:
    // The text of a domain that has no entry, and of every domain when the file was not read.
    static constexpr std::string_view kUnknown = "Unknown";

    // Reads the file; a missing or broken file leaves the map empty and says why in Error().
    [[nodiscard]] static DomainNames Load(const std::string& path);

    [[nodiscard]] bool Loaded() const { return error_.empty(); }
    // Why the file could not be used ("" when it was read).
    [[nodiscard]] const std::string& Error() const { return error_; }
    // The description of a domain text, matched exactly (letter case counts): the first entry
    // of the key wins; its Desc without the blanks around it, "" for an entry without Desc;
    // kUnknown for a domain without an entry.
    [[nodiscard]] std::string Describe(std::string_view domain) const;

private:
    std::map<std::string, std::string, std::less<>> descriptions_;
    std::string error_;
};
