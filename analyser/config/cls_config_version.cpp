#include "analyser/config/cls_config_version.h"

#include <limits>

#include "analyser/common/xml_utils.h"

void ClsConfigVersion::Clear() {
    *this = ClsConfigVersion();
}

void ClsConfigVersion::MarkCurrent() {
    const LvDate::Date today = LvDate::Today();
    if (LvDate::FormatIsoDate(VersionDate) != LvDate::FormatIsoDate(today)) {
        VersionDate = today;
        BuildPart = 1;
    } else if (BuildPart < std::numeric_limits<std::int32_t>::max()) {
        ++BuildPart;
    }
    if (Id.find('.') == std::string::npos)
        Id = LvDate::FormatIsoDate(VersionDate) + "-" + std::to_string(BuildPart);
}

xmlNode* ClsConfigVersion::ObjectToXml(xmlDoc* doc) const {
    using namespace XMLUtils;
    xmlNode* element = NewElement(doc, "Version");
    SetAttribute(element, "Id", Id);
    SetAttribute(element, "UserEdited", UserEdited ? "True" : "False");
    AppendChild(element, NewTextElement(doc, "Date", LvDate::FormatIsoDate(VersionDate)));
    AppendChild(element, NewTextElement(doc, "SubBuild", std::to_string(BuildPart)));
    AppendChild(element, NewCDataElement(doc, Comments, "Comments"));
    return element;
}

bool ClsConfigVersion::XmlToObject(xmlNode* element) {
    using namespace XMLUtils;
    Clear();
    if (element == nullptr) return false;
    Id = GetAttribute(element, "Id", true);
    UserEdited = GetAttributeBool(element, "UserEdited", false);
    BuildPart = GetNodeLong(element, "SubBuild", 0);
    if (const auto day = LvDate::ParseDateText(GetNodeText(element, "Date")))
        VersionDate = LvDate::DateOf(*day);
    Comments = GetNodeText(element, "Comments");
    return true;
}
