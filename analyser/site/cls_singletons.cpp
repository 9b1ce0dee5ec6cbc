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
    dns_mgr_.reset();
    SpamMgr::UninitSpam();
}

void ClsSingletons::Init() {
    if (initialised_) return;
    Globals::AdoptSettings(std::make_unique<ClsSettings>());
    dns_mgr_ = std::make_unique<ClsDnsMgr>();
    dns_mgr_->OnReverseLookupFound(&ClsSingletons::DnsMgr_ReverseLookupFound);
    dns_mgr_->OnReverseLookupAbandoned(&ClsSingletons::DnsMgr_ReverseLookupAbandoned);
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

void ClsSingletons::DnsMgr_ReverseLookupFound(const std::string& address, const std::string& host) {
    IEngine& engine = Engine::Current();
    (void)engine.Dns2_RemovePendingLookup(address);
    (void)engine.Dns2_AddToCache(address, host, 1, kDnsEntrySaved);
}

void ClsSingletons::DnsMgr_ReverseLookupAbandoned(const std::string& address) {
    IEngine& engine = Engine::Current();
    (void)engine.Dns2_RemovePendingLookup(address);
    (void)engine.Dns2_AddToCache(address, "-", 1, kDnsEntryThisRunOnly);
}
