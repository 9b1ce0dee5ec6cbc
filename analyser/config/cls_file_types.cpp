/*
 * Holds a web site's rules from file extension to content type, converts single rules to and from
 * XML and keeps the list sorted with one rule per extension. A rule's setters depend on each
 * other: the extension must be set before the description, whose default is built from it, and the
 * content type before the script flag, which type 5 turns on. RestoreDefaults loads the defaults
 * file, empties the list if asked, and passes the chosen technologies' rules through AddDefaults
 * to Add, which keeps the order.
 */
#include "analyser/config/cls_file_types.h"

#include <utility>

#include "analyser/common/content_types.h"
#include "analyser/common/display_text.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/config/tech_defaults.h"

namespace {

// The raw attribute texts, collected first so that all four can be checked before any of them
// changes the record.
struct FileTypeAttributes {
    std::string ext;
    std::string content_type;
    std::string can_be_script;
    std::string description;
};

FileTypeAttributes ReadAttributes(xmlNode* element) {
    return {.ext = XMLUtils::GetAttribute(element, "Ext", true),
            .content_type = XMLUtils::GetAttribute(element, "ContentType", true),
            .can_be_script = XMLUtils::GetAttribute(element, "CanBeScript", true),
            .description = XMLUtils::GetAttribute(element, "Description", true)};
}

// Names the first bad value in the order of the table below. The table points at the strings of a
// instead of copying them.
std::optional<std::string> ControlCharacterIn(const FileTypeAttributes& a) {
    const std::pair<const char*, const std::string*> values[] = {{"Ext", &a.ext},
                                                                 {"ContentType", &a.content_type},
                                                                 {"CanBeScript", &a.can_be_script},
                                                                 {"Description", &a.description}};
    for (const auto& [name, value] : values)
        if (ConfigXml::HoldsControlCharacter(*value))
            return std::string("FileType: ") + name + " " + ConfigXml::Quoted(*value) +
                   " holds a control character";
    return std::nullopt;
}

// Used both to recognise a default text and to supply it: "htm" gives "HTM file".
std::string DefaultDescription(const std::string& ext) {
    return TextCodec::AsciiUpper(ext) + " file";
}

}  // namespace

// ---- ClsFileType ------------------------------------------------------------------------------

void ClsFileType::SetExt(std::string_view text) {
    std::string_view trimmed = TextCodec::TrimBlanks(text);
    // One leading dot is the separator, not part of the extension; the blanks after it go as
    // well, as they would when the extension is written without it and read back.
    if (!trimmed.empty() && trimmed.front() == '.')
        trimmed = TextCodec::TrimBlanks(trimmed.substr(1));
    if (trimmed.empty()) {
        // A rule without an extension is no rule, so the other fields are emptied too; a text of
        // just "." ends here.
        Clear();
        return;
    }
    // Both forms are written together so that they cannot drift apart: " .HTM " gives "htm" and
    // ".htm".
    ext_ = TextCodec::AsciiLower(trimmed);
    dot_ext_ = "." + ext_;
}

void ClsFileType::SetContentType(std::int32_t type) {
    content_type_ = (type >= 1 && type <= 11) ? type : 0;
    // The flag is only ever switched on here. Changing a rule from type 5 to another type leaves
    // it set.
    if (content_type_ == 5) can_be_script_ = true;
}

void ClsFileType::SetDescription(std::string_view text) {
    const std::string trimmed(TextCodec::TrimBlanks(text));
    // Compared with the default of the extension held at this moment, so "HTM file" is stored as
    // empty for htm but kept as a text of its own for html.
    description_ = trimmed == DefaultDescription(ext_) ? std::string() : trimmed;
}

std::string ClsFileType::BestDescription() const {
    if (ext_.empty()) return description_;
    return DisplayText::FileTypeDescription(ext_, description_);
}

void ClsFileType::Clear() {
    ext_.clear();
    dot_ext_.clear();
    content_type_ = 0;
    can_be_script_ = false;
    description_.clear();
}

void ClsFileType::Absorb(const ClsFileType& other) {
    SetExt(other.Ext());
    SetContentType(other.ContentType());
    // Has to follow SetContentType: for a source of type 5 whose flag was cleared, the reverse
    // order would switch the flag on again.
    SetCanBeScript(other.CanBeScript());
    SetDescription(other.Description());
}

xmlNode* ClsFileType::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "FileType");
    // Reading takes one leading dot off: an extension that begins with a dot itself ("..x" read
    // as ".x") is written with that dot before it, so it reads back the same.
    XMLUtils::SetAttribute(element, "Ext", !ext_.empty() && ext_.front() == '.' ? dot_ext_ : ext_);
    XMLUtils::SetAttribute(element, "ContentType", ContentTypes::ContentTypeXmlName(content_type_));
    XMLUtils::SetAttribute(element, "CanBeScript", can_be_script_ ? "True" : "False");
    XMLUtils::SetAttribute(element, "Description", description_);
    return element;
}

std::optional<std::string> ClsFileType::ReadElement(xmlNode* element) {
    Clear();
    if (element == nullptr) return std::nullopt;
    const FileTypeAttributes a = ReadAttributes(element);
    // Returns before any setter has run, so the record is still as Clear left it.
    if (auto problem = ControlCharacterIn(a)) return problem;
    if (a.ext.empty()) return std::nullopt;
    SetExt(a.ext);
    SetContentType(ContentTypes::ContentTypeFromName(a.content_type));
    // Applied after the content type so that an explicit value wins: type 5 with "False" ends with
    // the flag off. A text that is not Boolean leaves the flag as the type set it.
    if (const auto flag = ConfigXml::BooleanText(a.can_be_script)) SetCanBeScript(*flag);
    SetDescription(a.description.empty() ? DefaultDescription(ext_) : a.description);
    return std::nullopt;
}

// ---- ClsFileTypes -----------------------------------------------------------------------------

void ClsFileTypes::Add(std::shared_ptr<ClsFileType> file_type) {
    if (!file_type || file_type->Ext().empty()) return;
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        // The new rule may have another content type and so another place, which is why the old
        // one is removed and the insertion starts afresh. Erasing invalidates the iterator, so the
        // loop must not go on. file_type holds its own reference, so a rule already in the list
        // can be added again after a change.
        if ((*it)->Ext() == file_type->Ext()) {
            items_.erase(it);
            Add(std::move(file_type));
            return;
        }
    }
    auto place = items_.begin();
    // Stops at the first rule that sorts after the new one, which relies on the list being sorted
    // already. With htm of type 1 and css of type 2 in the list, js of type 1 passes htm and goes
    // in before css.
    for (; place != items_.end(); ++place) {
        const ClsFileType& here = **place;
        if (here.ContentType() > file_type->ContentType()) break;
        if (here.ContentType() == file_type->ContentType() && here.Ext() > file_type->Ext()) break;
    }
    items_.insert(place, std::move(file_type));
}

bool ClsFileTypes::RestoreDefaults(bool delete_existing, std::string_view default_indices,
                                   const std::string& tech_defaults_path) {
    TechDefaults defaults;
    std::string error;
    // Loading comes before Clear, so a file that cannot be read does not cost the site its
    // existing rules.
    if (!defaults.Load(tech_defaults_path, &error)) {
        UiHooks::MessageBox("The default file types could not be read from\n\n" +
                                tech_defaults_path + "\n\n(" + error +
                                "). The file types of the web site were left unchanged.",
                            MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    if (delete_existing) Clear();
    ConfigReadProblems problems;
    AddDefaults(defaults, default_indices, problems);
    problems.ShowToUser(tech_defaults_path,
                        "The file types of the other entries were added to the web site.");
    // True means that the file was loaded, even if some entries were left out and reported.
    return true;
}

void ClsFileTypes::AddDefaults(const TechDefaults& defaults, std::string_view default_indices,
                               ConfigReadProblems& problems) {
    std::vector<xmlNode*> chosen;
    if (default_indices == "*") {
        chosen = defaults.Technologies(problems);
    } else {
        std::size_t start = 0;
        // For "3 7" the words end at 1 and 3, and start then becomes 4, past the size, which ends
        // the loop. Two blanks in a row give an empty word, which is skipped, and an empty text
        // chooses nothing.
        while (start <= default_indices.size()) {
            std::size_t end = default_indices.find(' ', start);
            if (end == std::string_view::npos) end = default_indices.size();
            const std::string_view word = default_indices.substr(start, end - start);
            if (!word.empty())
                if (xmlNode* technology = defaults.TechnologyByIndex(word))
                    chosen.push_back(technology);
            start = end + 1;
        }
    }
    // The order of chosen matters: when two technologies have a rule for the same extension, Add
    // lets the later one replace the earlier.
    for (xmlNode* technology : chosen)
        for (auto& file_type : TechDefaults::FileTypesOf(technology, problems))
            Add(std::move(file_type));
}
