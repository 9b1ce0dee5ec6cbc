// ClsWebsiteSummaries: every web site stored for this user, each read from its Settings.xml alone
// (identity, title, home page, reports folder and settings; its other files are not loaded).
// Positions count from 1. The web-site list and the deletion window each make one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "analyser/site/cls_website.h"

class ClsSettings;

class ClsWebsiteSummaries {
public:
    using List = std::vector<std::unique_ptr<ClsWebsite>>;

    // Runs Init with the given settings (the program's: Globals::Settings()).
    explicit ClsWebsiteSummaries(const ClsSettings* settings);

    // Empties the list and runs Load.
    void Init();
    // Appends every entry of the web-sites folder (names beginning with "." skipped) that opens
    // as a site; files and folders without Settings.xml are left out. A missing folder adds none.
    void Load();
    void AddWebsite(std::unique_ptr<ClsWebsite> website);
    // The position of the first site whose Id equals id in any case; 0 for none or an empty id.
    [[nodiscard]] std::int32_t GetIndexOfItem(std::string_view id) const;
    // The site at position (from 1); nullptr outside 1..Count.
    [[nodiscard]] ClsWebsite* Item(std::int32_t position) const;
    [[nodiscard]] std::int32_t Count() const { return static_cast<std::int32_t>(sites_.size()); }
    // Takes the site out of the list (its folder is untouched); outside 1..Count does nothing.
    void Remove(std::int32_t position);

    [[nodiscard]] List::const_iterator begin() const { return sites_.begin(); }
    [[nodiscard]] List::const_iterator end() const { return sites_.end(); }

private:
    const ClsSettings* settings_;
    List sites_;
};
