/*
 * Holds the host and starting folder by which a visit counts as coming from the site itself.
 * ExtractHostAndUri derives both from a home page URL, or XmlToObject reads them from settings;
 * SetLv2Options then passes them to the engine. AutoCalc is the shared switch: it decides whether
 * the derivation may overwrite what is stored.
 */
#include "analyser/config/cls_internal_referrer.h"

#include <optional>

#include "analyser/common/cls_url.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"

void ClsInternalReferrer::Clear() {
    AutoCalc = true;
    host_.clear();
    uri_.clear();
}

void ClsInternalReferrer::Absorb(const ClsInternalReferrer& other) {
    AutoCalc = other.AutoCalc;
    host_ = other.host_;
    uri_ = other.uri_;
}

std::unique_ptr<ClsInternalReferrer> ClsInternalReferrer::Clone() const {
    auto copy = std::make_unique<ClsInternalReferrer>();
    copy->Absorb(*this);
    return copy;
}

void ClsInternalReferrer::ExtractHostAndUri(std::string_view url_text) {
    if (!AutoCalc) return;
    host_.clear();
    uri_.clear();
    const ClsUrl url(url_text);
    host_ = url.Host();
    if (host_.empty()) return;
    if (TextCodec::AsciiLower(host_.substr(0, 4)) == "www.") host_.erase(0, 4);
    const std::string& path = url.Uri();
    if (path.empty() || path == "/" || path == "\\") return;
    uri_ = path;
    if (path.back() != '/') {
        // A dot counts only after the last slash: "/shop/index.html" becomes "/shop/", while
        // "/v1.2/docs" keeps its last segment.
        const auto dot = path.rfind('.');
        const auto slash = path.rfind('/');
        if (dot != std::string::npos && slash != std::string::npos && dot > slash)
            uri_ = path.substr(0, slash + 1);
    }
    // The closing slash keeps the prefix "/shop/" from also matching "/shopping".
    if (uri_.back() != '/') uri_.push_back('/');
    // "/index.html" was cut to "/", which means no prefix.
    if (uri_ == "/") uri_.clear();
}

void ClsInternalReferrer::SetLv2Options() const {
    SetLv2Options(Engine::Current());
}

void ClsInternalReferrer::SetLv2Options(IEngine& engine) const {
    (void)engine.SetOption_String(static_cast<std::int32_t>(StringOptionId::SiteHostName),
                                  TextCodec::AsciiLower(host_));
    const bool no_prefix = uri_.empty() || uri_ == "/";
    (void)engine.SetOption_String(static_cast<std::int32_t>(StringOptionId::InternalPathPrefix),
                                  no_prefix ? std::nullopt : std::optional<std::string_view>(uri_));
}

xmlNode* ClsInternalReferrer::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "InternalReferrer");
    XMLUtils::SetAttribute(element, "AutoCalc", AutoCalc ? "True" : "False");
    XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "HostName", host_));
    // NewCDataElement takes the text before the element name, the reverse of NewTextElement.
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, uri_, "Uri"));
    return element;
}

bool ClsInternalReferrer::XmlToObject(xmlNode* element) {
    // Clearing first makes True the fallback that GetAttributeBool gets below.
    Clear();
    if (element == nullptr) return false;
    AutoCalc = XMLUtils::GetAttributeBool(element, "AutoCalc", AutoCalc);
    host_ = XMLUtils::GetNodeText(element, "HostName");
    uri_ = XMLUtils::GetNodeText(element, "Uri");
    return true;
}
