/*
 * Holds the description of a log set's source and moves it between objects and XML. Loading resets
 * the fields through Clear first, and Clone copies through Absorb.
 */
#include "analyser/logs/cls_remote_log_set_info.h"

#include "analyser/common/reg_util.h"
#include "analyser/common/utils.h"
#include "analyser/common/xml_utils.h"

void ClsRemoteLogSetInfo::Clear() {
    Server.clear();
    UserName.clear();
    LogsDir.clear();
    Where = kWhereLocal;
}

// Clone relies on this list of fields: a new field left out here would be lost in copies.
void ClsRemoteLogSetInfo::Absorb(const ClsRemoteLogSetInfo& other) {
    Where = other.Where;
    Server = other.Server;
    UserName = other.UserName;
    LogsDir = other.LogsDir;
    Anonymous = other.Anonymous;
}

std::unique_ptr<ClsRemoteLogSetInfo> ClsRemoteLogSetInfo::Clone() const {
    auto copy = std::make_unique<ClsRemoteLogSetInfo>();
    copy->Absorb(*this);
    return copy;
}

xmlNode* ClsRemoteLogSetInfo::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "RemoteLogSetInfo");
    XMLUtils::SetAttribute(element, "Where", std::to_string(Where));
    XMLUtils::SetAttribute(element, "Anonymous", Utils::BoolToDigit(Anonymous));
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, Server, "Server"));
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, UserName, "UserName"));
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, LogsDir, "LogsDir"));
    return element;
}

bool ClsRemoteLogSetInfo::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    Clear();
    // A number outside 16 bits is ignored, so "40000" leaves Where at the 1 that Clear set.
    if (auto where = RegUtil::TextToLong(XMLUtils::GetAttribute(element, "Where", true));
        where && *where >= INT16_MIN && *where <= INT16_MAX)
        Where = *where;
    // Clear does not touch Anonymous, so the fallback handed in here is the value from before the
    // load.
    Anonymous = Utils::StrToBool(XMLUtils::GetAttribute(element, "Anonymous", true), Anonymous);
    Server = XMLUtils::GetNodeText(element, "Server");
    UserName = XMLUtils::GetNodeText(element, "UserName");
    LogsDir = XMLUtils::GetNodeText(element, "LogsDir");
    return true;
}
