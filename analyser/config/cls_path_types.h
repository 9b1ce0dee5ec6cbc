// A web site's special paths: rules that give a content type to requests by their path rather
// than by their extension (a generated page counted as a Page, one script that ends in ".exe").
// ClsPathType is one rule (a path pattern and a content type), ClsPathTypes the site's list in
// the order the user arranged, duplicates and empty paths included, stored as PathTypes.xml in
// the site's folder and handed to the engine in list order before the file types (the first
// pattern that matches the whole URL, ignoring case, decides; "*" any run, "?" one character,
// "\" makes the next character literal).
//
// PathTypes.xml: the comment of every file we write, then the root "PathTypes" with one
// "PathType" per rule in list order, attributes Path and ContentType (the XML name, "Unknown"
// for a number outside 1-11). No XML declaration.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analyser/common/xml_persist.h"
#include "analyser/config/site_rule_list.h"

class ClsPathType : public IXmlObject {
public:
    std::string Path;              // the pattern, as set
    std::int32_t ContentType = 0;  // as set, without a range check

    void Clear();
    void Absorb(const ClsPathType& other);
    [[nodiscard]] std::shared_ptr<ClsPathType> Clone() const {
        return ConfigXml::SharedClone(*this);
    }

    // A "PathType" element with Path and ContentType.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then Path (trimmed; an empty path leaves the rule cleared) and ContentType (a name
    // or a number; 0 when it is neither or missing). A rule whose values hold a control
    // character is left cleared. False only without an element.
    bool XmlToObject(xmlNode* element) override { return ConfigXml::ReadInto(*this, element); }
    // As XmlToObject, saying why an element was refused (the rule is then cleared); nullopt
    // otherwise.
    [[nodiscard]] std::optional<std::string> ReadElement(xmlNode* element);
};

class ClsPathTypes : public SiteRuleList<ClsPathTypes, ClsPathType> {
public:
    static constexpr const char* kRootName = "PathTypes";
    static constexpr const char* kItemName = "PathType";
    static constexpr const char* kOtherRulesLoaded =
        "The other special paths were loaded; the file changes when the web site is saved next.";

    // Inserts the rule itself (not a copy) before position insert_before when it lies in
    // 1..Count, otherwise at the end (rules read with an empty path too). nullptr is ignored.
    void Add(std::shared_ptr<ClsPathType> path_type, int insert_before = -1);
};
