// Stand-in for a web site's internal referrer until the configuration subsystem is built: what
// counts as a referrer from the site itself (a host name and an initial path), derived from the
// home page while AutoCalc is on, and its element "InternalReferrer".
#pragma once

#include <string>
#include <string_view>

#include "analyser/common/cls_url.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/xml_persist.h"

class ClsInternalReferrer : public IXmlObject {
public:
    bool AutoCalc = true;

    [[nodiscard]] const std::string& HostName() const { return host_; }
    void SetHostName(std::string_view host) { host_ = host; }
    [[nodiscard]] const std::string& Uri() const { return uri_; }
    void SetUri(std::string_view uri) { uri_ = uri; }

    void Clear() {
        AutoCalc = true;
        host_.clear();
        uri_.clear();
    }
    void Absorb(const ClsInternalReferrer& other) {
        AutoCalc = other.AutoCalc;
        host_ = other.host_;
        uri_ = other.uri_;
    }

    // While AutoCalc is on: the home page's host without "www." and its folder path ("" for the
    // root).
    void ExtractHostAndUri(std::string_view url_text) {
        if (!AutoCalc) return;
        host_.clear();
        uri_.clear();
        const ClsUrl url(url_text);
        host_ = url.Host();
        if (host_.empty()) return;
        if (TextCodec::AsciiLower(host_.substr(0, 4)) == "www.") host_.erase(0, 4);
        const std::string& p = url.Uri();
        if (p.empty() || p == "/" || p == "\\") return;
        uri_ = p;
        if (p.back() != '/') {
            const auto dot = p.rfind('.');
            const auto slash = p.rfind('/');
            if (dot != std::string::npos && slash != std::string::npos && dot > slash)
                uri_ = p.substr(0, slash + 1);
        }
        if (uri_.back() != '/') uri_.push_back('/');
        if (uri_ == "/") uri_.clear();
    }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override {
        xmlNode* element = XMLUtils::NewElement(doc, "InternalReferrer");
        XMLUtils::SetAttribute(element, "AutoCalc", AutoCalc ? "True" : "False");
        XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "HostName", host_));
        XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, uri_, "Uri"));
        return element;
    }

    bool XmlToObject(xmlNode* element) override {
        Clear();
        if (element == nullptr) return false;
        AutoCalc = XMLUtils::GetAttributeBool(element, "AutoCalc", AutoCalc);
        host_ = XMLUtils::GetNodeText(element, "HostName");
        uri_ = XMLUtils::GetNodeText(element, "Uri");
        return true;
    }

private:
    std::string host_;
    std::string uri_;
};
