// ClsSingletons: the object behind Globals::Singletons. Creating it creates the program settings
// (into Globals::Settings) and the program's reverse-DNS manager; it opens web sites from their
// folders and forwards every answer of the DNS manager into the engine's reverse-DNS cache.
// Ending it ends the DNS manager and releases the engine's referrer-spam cache.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/logs/cls_dns_mgr.h"

class ClsSettings;
class ClsWebsite;
class IEngine;

class ClsSingletons {
public:
    ClsSingletons();  // runs Init
    ~ClsSingletons();
    ClsSingletons(const ClsSingletons&) = delete;
    ClsSingletons& operator=(const ClsSingletons&) = delete;

    // Once per object: new settings into Globals::Settings, then the DNS manager. Later calls do
    // nothing.
    void Init();
    [[nodiscard]] ClsSettings* Settings() const;
    [[nodiscard]] ClsDnsMgr* DnsMgr() const { return dns_mgr_.get(); }

    // The web site stored in websites folder + name, with all its files loaded; nullptr for an
    // empty name or a folder without Settings.xml (or whose Settings.xml cannot be read).
    [[nodiscard]] std::unique_ptr<ClsWebsite> OpenWebsiteBySubfolderBaseExt(
        std::string_view subfolder) const;

    // Every answer of the DNS manager ("-" for no name) goes to the engine of its pass of lookups
    // (ClsDnsMgr::LookupsEngine: the run's): the address is no longer pending, and it is cached
    // with the name for the cache lifetime, saved with the cache. The engine's answers are not
    // used.
    static void DnsMgr_ReverseLookupFound(IEngine& engine, const std::string& address,
                                          const std::string& host);
    // A lookup that got no answer is no longer pending and counts as "-" for this run only: it is
    // never saved, so the next run asks again.
    static void DnsMgr_ReverseLookupAbandoned(IEngine& engine, const std::string& address);

private:
    bool initialised_ = false;
    std::unique_ptr<ClsDnsMgr> dns_mgr_;
};
