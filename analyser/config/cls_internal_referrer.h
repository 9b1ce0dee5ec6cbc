// ClsInternalReferrer: what counts as a referrer from the web site itself: a host name and an
// initial path. While AutoCalc is on both follow the site's home page (ExtractHostAndUri on every
// change of it); otherwise the user enters them in the Internal Referrer Settings dialog. Every
// run hands them to the engine (SetLv2Options), which counts a referrer as internal when its host
// is the host name or ends with "." and the host name, and, with a path set, its path begins with
// that path (case ignored). With an empty host name no referrer is internal.
//
// Element "InternalReferrer": attribute AutoCalc ("True"/"False"), children HostName (text) and
// Uri (one CDATA section). Part of the web site's Settings.xml.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/xml_persist.h"

class IEngine;

class ClsInternalReferrer : public IXmlObject {
public:
    bool AutoCalc = true;

    // Stored and returned as given (the dialog trims them).
    [[nodiscard]] const std::string& HostName() const { return host_; }
    void SetHostName(std::string_view host) { host_ = host; }
    [[nodiscard]] const std::string& Uri() const { return uri_; }
    void SetUri(std::string_view uri) { uri_ = uri; }

    // AutoCalc on, both values empty.
    void Clear();
    void Absorb(const ClsInternalReferrer& other);
    [[nodiscard]] std::unique_ptr<ClsInternalReferrer> Clone() const;

    // While AutoCalc is on: the home page's host (lower case) without a leading "www." and its
    // folder: the path with a last segment that holds a "." cut off, ending in "/" ("" for the
    // root or a URL without path). The query is not removed. Nothing changes while AutoCalc is
    // off.
    void ExtractHostAndUri(std::string_view url_text);
    // Hands both values to the engine (the run's: StringOptionId::SiteHostName and
    // ::InternalPathPrefix): the host name in lower case, since the engine compares it with
    // lower-cased hosts; the path, or no text at all for "" and "/". The engine's answers are not
    // examined.
    void SetLv2Options(IEngine& engine) const;
    // The same to the program's engine (Engine::Current), for callers outside a run (tests).
    void SetLv2Options() const;

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then AutoCalc (a Boolean text; anything else keeps True), HostName and Uri, as they
    // stand. False only without an element.
    bool XmlToObject(xmlNode* element) override;

private:
    std::string host_;
    std::string uri_;
};
