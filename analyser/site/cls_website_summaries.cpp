/*
 * Builds the list of stored web sites by trying the entries of the web-sites folder as sites and
 * keeping those that open. The list owns its sites, so a pointer from Item stays good while others
 * are added, but not after Init or after that site's removal.
 */
#include "analyser/site/cls_website_summaries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "analyser/common/text_codec.h"
#include "analyser/site/cls_settings.h"

ClsWebsiteSummaries::ClsWebsiteSummaries(const ClsSettings* settings) : settings_(settings) {
    Init();
}

void ClsWebsiteSummaries::Init() {
    sites_.clear();
    Load();
}

void ClsWebsiteSummaries::Load() {
    if (settings_ == nullptr) return;
    std::error_code ec;
    // Directory iteration has no defined order, so positions may differ between runs; look a site
    // up by Id instead of keeping its position.
    std::filesystem::directory_iterator it(settings_->Path_WebsitesFolderWithSlash(), ec);
    if (ec) return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        auto site = std::make_unique<ClsWebsite>(settings_);
        if (site->OpenViaSubfolder(name, false)) AddWebsite(std::move(site));
    }
}

void ClsWebsiteSummaries::AddWebsite(std::unique_ptr<ClsWebsite> website) {
    if (website) sites_.push_back(std::move(website));
}

std::int32_t ClsWebsiteSummaries::GetIndexOfItem(std::string_view id) const {
    if (id.empty()) return 0;
    const std::string wanted = TextCodec::AsciiLower(id);
    for (std::size_t i = 0; i < sites_.size(); ++i)
        if (sites_[i]->IdLcase() == wanted) return static_cast<std::int32_t>(i + 1);
    return 0;
}

ClsWebsite* ClsWebsiteSummaries::Item(std::int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return sites_[static_cast<std::size_t>(position - 1)].get();
}

void ClsWebsiteSummaries::Remove(std::int32_t position) {
    if (position < 1 || position > Count()) return;
    // Later sites move down by one position.
    sites_.erase(sites_.begin() + (position - 1));
}
