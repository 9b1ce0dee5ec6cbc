// A web site's file types: the rules that give a requested file its content type by its
// extension. ClsFileType is one rule (extension, content type 1-11, whether such a file can also
// run as a script, a description), ClsFileTypes the site's list, stored as FileTypes.xml in the
// site's folder, filled from the defaults of chosen server technologies (TechDefaults.XML) and
// handed to the engine in list order at the start of every run (the first rule whose extension
// matches decides, after the special paths).
//
// The list keeps three invariants, all maintained by Add: no rule without an extension, no two
// rules for one extension, and the rules sorted by content type, then by extension (byte order
// of the lower-case texts, so digits before letters).
//
// FileTypes.xml: the comment of every file we write, then the root "FileTypes" with one
// "FileType" per rule in list order, attributes Ext (without the dot), ContentType (the XML name,
// "Unknown" for 0), CanBeScript ("True"/"False") and Description (empty when the default applies),
// in this order. No XML declaration.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/xml_persist.h"
#include "analyser/config/site_rule_list.h"

class ClsFileType : public IXmlObject {
public:
    // The extension without its dot, trimmed and in lower case; "" means no rule.
    [[nodiscard]] const std::string& Ext() const { return ext_; }
    // Trims and lower-cases the text and takes one leading "." off ("..x" gives ".x"); an empty
    // result clears the whole record.
    void SetExt(std::string_view text);
    // "." and the extension: the form the engine receives.
    [[nodiscard]] const std::string& DotExt() const { return dot_ext_; }
    // 1 to 11; 0 when none was set or the value set was out of range.
    [[nodiscard]] std::int32_t ContentType() const { return content_type_; }
    // Values outside 1-11 store 0. Setting 5 (Script) also sets CanBeScript; a later
    // SetCanBeScript can clear it again.
    void SetContentType(std::int32_t type);
    [[nodiscard]] bool CanBeScript() const { return can_be_script_; }
    void SetCanBeScript(bool on) { can_be_script_ = on; }
    // The stored description: "" when the default applies.
    [[nodiscard]] const std::string& Description() const { return description_; }
    // Trimmed; the default description of the current extension ("HTM file" for htm, compared
    // exactly) is stored as "".
    void SetDescription(std::string_view text);
    // What to show: the stored description, or the default one when it is empty (only the stored
    // one while the record has no extension).
    [[nodiscard]] std::string BestDescription() const;

    // No extension, content type 0, not a script, no description.
    void Clear();
    // Copies extension, content type, script flag and description through the setters.
    void Absorb(const ClsFileType& other);
    [[nodiscard]] std::shared_ptr<ClsFileType> Clone() const {
        return ConfigXml::SharedClone(*this);
    }

    // A "FileType" element with the four attributes.
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then the attributes: an empty Ext leaves the record cleared (the list drops it); a
    // ContentType that is neither a name nor a number gives 0; a CanBeScript that is neither
    // "True"/"False" nor a number leaves the flag the content type gave; an empty Description
    // stores the default. A record whose values hold a control character is left cleared. False
    // only without an element.
    bool XmlToObject(xmlNode* element) override { return ConfigXml::ReadInto(*this, element); }
    // As XmlToObject, saying why an element was refused: nullopt when it was read (or there is no
    // element), otherwise the reason (the record is then cleared).
    [[nodiscard]] std::optional<std::string> ReadElement(xmlNode* element);

private:
    std::string ext_;
    std::string dot_ext_;
    std::int32_t content_type_ = 0;
    bool can_be_script_ = false;
    std::string description_;
};

class TechDefaults;

class ClsFileTypes : public SiteRuleList<ClsFileTypes, ClsFileType> {
public:
    static constexpr const char* kRootName = "FileTypes";
    static constexpr const char* kItemName = "FileType";
    static constexpr const char* kOtherRulesLoaded =
        "The other file types were loaded; the file changes when the web site is saved next.";

    // Inserts the rule itself (not a copy) at its sorted place, replacing the rule for the same
    // extension wherever it stands; a rule without extension (or nullptr) is ignored.
    void Add(std::shared_ptr<ClsFileType> file_type);

    // Adds the file types of the technologies of TechDefaults.XML (at tech_defaults_path) named
    // by default_indices: "*" for all, else Index values separated by blanks, each taken in order
    // (an Index given twice is read twice; a later technology's rule replaces an earlier one for
    // the same extension, also one already in the list). With delete_existing the list is
    // emptied first. A technology's rules are read up to an entry whose CanBeScript is neither a
    // Boolean nor a number. When the file cannot be read the list is left as it was and false
    // comes back; entries left out are shown to the user once.
    bool RestoreDefaults(bool delete_existing, std::string_view default_indices,
                         const std::string& tech_defaults_path);
    // The adding step of RestoreDefaults on a loaded file; entries left out are noted.
    void AddDefaults(const TechDefaults& defaults, std::string_view default_indices,
                     ConfigReadProblems& problems);
};
