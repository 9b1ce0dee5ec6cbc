/*
 * Converts the run options to and from their XML element, and keeps that element's text in the
 * registry. The tables below pair each child's name with the member it fills, and both ObjectToXml
 * and XmlToObject walk them, so an option in a table is written and read under one name. Writing
 * follows table order, while reading finds children by name. The registry methods go through
 * ToXmlText and FromXmlText.
 */
#include "analyser/reports/cls_run_options.h"

#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"
#include "analyser/common/xml_utils.h"

namespace {

struct BoolField {
    // Used both to write and to find the child, so a changed name would leave the option unread in
    // XML saved earlier.
    const char* name;
    bool ClsRunOptions::*field;
};
struct DepthField {
    const char* name;
    std::int32_t ClsRunOptions::*field;
};

// The children in field order: four Booleans, the two depths, one more Boolean.
constexpr BoolField kLeadingBools[] = {
    {.name = "CreateCharts", .field = &ClsRunOptions::CreateCharts},
    {.name = "DoDnsLookups", .field = &ClsRunOptions::DoDnsLookups},
    {.name = "ShowQueryStrings", .field = &ClsRunOptions::ShowQueryStrings},
    {.name = "WrapUrls", .field = &ClsRunOptions::WrapUrls},
};
constexpr DepthField kDepths[] = {
    {.name = "PathAnalysisDepth", .field = &ClsRunOptions::PathAnalysisDepth},
    {.name = "TopDirectoriesDepth", .field = &ClsRunOptions::TopDirectoriesDepth},
};
// Kept apart from the leading Booleans because it is written after the depths.
constexpr BoolField kNetClr = {.name = "NetClrAllBrands", .field = &ClsRunOptions::NetClrAllBrands};

}  // namespace

std::int32_t ClsRunOptions::DepthFromText(std::string_view text) {
    return Utils::LeadingNumber(text);
}

xmlNode* ClsRunOptions::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "RunOptions");
    if (element == nullptr) return nullptr;
    for (const BoolField& f : kLeadingBools)
        XMLUtils::AppendChild(element, XMLUtils::NewBoolElement(doc, f.name, this->*f.field));
    for (const DepthField& f : kDepths)
        XMLUtils::AppendChild(
            element, XMLUtils::NewTextElement(doc, f.name, std::to_string(this->*f.field)));
    XMLUtils::AppendChild(element,
                          XMLUtils::NewBoolElement(doc, kNetClr.name, this->*kNetClr.field));
    return element;
}

bool ClsRunOptions::XmlToObject(xmlNode* element) {
    // Starting from the defaults means a missing child yields its default and not a value left
    // from an earlier read. It also happens when element is null and the result is false.
    Clear();
    if (element == nullptr) return false;
    for (const BoolField& f : kLeadingBools)
        this->*f.field = XMLUtils::GetNodeBool(element, f.name, this->*f.field);
    this->*kNetClr.field = XMLUtils::GetNodeBool(element, kNetClr.name, this->*kNetClr.field);
    for (const DepthField& f : kDepths) {
        const std::string text = XMLUtils::GetNodeText(element, f.name);
        const std::int32_t depth = DepthFromText(text);
        // Text such as "0", "-3" or one without a number keeps the default set by Clear, 20 for
        // the path depth and 1 for the directories depth.
        if (depth > 0) this->*f.field = depth;
    }
    return true;
}

std::string ClsRunOptions::ToXmlText() const {
    XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlNode* element = ObjectToXml(doc.get());
    if (element == nullptr) return {};
    // From here the document owns the element and frees it along with itself.
    xmlDocSetRootElement(doc.get(), element);
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) return {};
    // Level 0 and format 0 add no indentation or line breaks.
    xmlNodeDump(buffer, doc.get(), element, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

bool ClsRunOptions::FromXmlText(std::string_view text) {
    const XMLUtils::XmlDocPtr doc = XMLUtils::ParseXml(text);
    if (!doc) return false;
    return XmlToObject(xmlDocGetRootElement(doc.get()));
}

bool ClsRunOptions::LoadFromRegistry(bool clear_first) {
    if (clear_first) Clear();
    const std::string value(TextCodec::TrimBlanks(
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kRegistryValue)));
    if (value.empty()) return false;
    // XmlToObject clears its target even when it then returns false, so the value is read into a
    // separate object and taken over only on success.
    ClsRunOptions read;
    if (!read.FromXmlText(value)) return false;
    Absorb(read);
    return true;
}

void ClsRunOptions::SaveToRegistry() const {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kRegistryValue,
                       ToXmlText());
}
