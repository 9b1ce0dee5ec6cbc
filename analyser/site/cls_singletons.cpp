/*
 * Creates the program-wide settings and the reverse-DNS manager, and routes the manager's answers
 * into an engine's cache. Init hands the settings to Globals, where OpenWebsiteBySubfolderBaseExt
 * later finds them, and then registers two callbacks. These pass a found or abandoned lookup to a
 * static handler, which first clears the pending entry and then caches a result.
 */
#include "analyser/site/cls_singletons.h"

#include "analyser/common/i_engine.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

ClsSingletons::ClsSingletons() {
    Init();
}

ClsSingletons::~ClsSingletons() {
    // Reset by hand so that the DNS manager is gone before UninitSpam runs; left to the member's
    // own destruction, it would end only after this body.
    dns_mgr_.reset();
    SpamMgr::UninitSpam();
}

void ClsSingletons::Init() {
    if (initialised_) return;
    Globals::AdoptSettings(std::make_unique<ClsSettings>());
    dns_mgr_ = std::make_unique<ClsDnsMgr>();
    // Each answer goes to the engine its pass of lookups was started for (a run's).
    const ClsDnsMgr* dns = dns_mgr_.get();
    // The engine is asked for at each answer, not once here, because it can differ between passes
    // of lookups.
    dns_mgr_->OnReverseLookupFound([dns](const std::string& address, const std::string& host) {
        DnsMgr_ReverseLookupFound(dns->LookupsEngine(), address, host);
    });
    dns_mgr_->OnReverseLookupAbandoned([dns](const std::string& address) {
        DnsMgr_ReverseLookupAbandoned(dns->LookupsEngine(), address);
    });
    initialised_ = true;
}

ClsSettings* ClsSingletons::Settings() const {
    return Globals::Settings();
}

std::unique_ptr<ClsWebsite> ClsSingletons::OpenWebsiteBySubfolderBaseExt(
    std::string_view subfolder) const {
    if (subfolder.empty()) return nullptr;
    auto website = std::make_unique<ClsWebsite>(Globals::Settings());
    if (website->OpenViaSubfolder(subfolder, true)) return website;
    website->CloseWebsiteDoesNothing();
    return nullptr;
}

void ClsSingletons::DnsMgr_ReverseLookupFound(IEngine& engine, const std::string& address,
                                              const std::string& host) {
    (void)engine.Dns2_RemovePendingLookup(address);
    (void)engine.Dns2_AddToCache(address, host, 1, kDnsEntrySaved);
}

void ClsSingletons::DnsMgr_ReverseLookupAbandoned(IEngine& engine, const std::string& address) {
    (void)engine.Dns2_RemovePendingLookup(address);
    (void)engine.Dns2_AddToCache(address, "-", 1, kDnsEntryThisRunOnly);
}
