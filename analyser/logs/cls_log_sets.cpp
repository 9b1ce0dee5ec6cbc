/*
 * Owns a site's log sets in order, scans them one after another and stores them as XML. The
 * collection shares one site object with the sets it creates or takes in, so new site values need
 * no pass over them. Both Update overloads run Scan, which joins the sets' events into one count,
 * and then raise the end mark.
 */
#include "analyser/logs/cls_log_sets.h"

#include <algorithm>

#include "analyser/common/i_engine.h"
#include "analyser/common/xml_utils.h"

ClsLogSets::ClsLogSets() : site_(std::make_shared<LogSourceSite>()) {}

// Assigns into the shared object instead of replacing the pointer; sets already in the list hold
// that object and would otherwise keep the old values.
void ClsLogSets::SetSite(const LogSourceSite& site) {
    *site_ = site;
}

// The set must not be null, and an Id it brings along is overwritten. Gaps are not filled: after
// Ids 1 and 4 comes 5.
ClsLogSet& ClsLogSets::Add(std::unique_ptr<ClsLogSet> set) {
    std::int32_t largest = 0;
    for (const auto& existing : sets_) largest = std::max(largest, existing->Id);
    set->Id = largest + 1;
    set->SetSite(site_);
    sets_.push_back(std::move(set));
    return *sets_.back();
}

ClsLogSet& ClsLogSets::AddFolder(std::string_view path) {
    auto set = std::make_unique<ClsLogSet>(site_);
    set->SetPath(path);
    return Add(std::move(set));
}

ClsLogSet* ClsLogSets::Item(int position) const {
    if (position < 1 || position > Count()) return nullptr;
    return sets_[static_cast<std::size_t>(position - 1)].get();
}

void ClsLogSets::Remove(int position) {
    if (position < 1 || position > Count()) return;
    sets_.erase(sets_.begin() + (position - 1));
}

void ClsLogSets::RemoveByItem(const ClsLogSet* set) {
    const auto it = std::find_if(sets_.begin(), sets_.end(),
                                 [&](const auto& existing) { return existing.get() == set; });
    if (it != sets_.end()) sets_.erase(it);
}

ClsLogSet* ClsLogSets::ItemById(std::int32_t id) const {
    for (const auto& set : sets_)
        if (set->Id == id) return set.get();
    return nullptr;
}

int ClsLogSets::LocalFsosCount() const {
    int count = 0;
    for (const auto& set : sets_) count += set->Count();
    return count;
}

bool ClsLogSets::HasDate(const LvDate::Date& day) const {
    return HasDate(Engine::Current(), day);
}

bool ClsLogSets::HasDate(IEngine& engine, const LvDate::Date& day) const {
    // Both ends are converted from local midnight rather than set 86400 seconds apart, so a day of
    // 23 or 25 hours at a clock change is covered whole.
    const auto start_of = [&](const LvDate::Date& d) {
        return engine.Lv2Date_LocalStringToUtc(LvDate::FormatIsoDate(d) + " 00:00:00");
    };
    const std::int64_t from = start_of(day);
    const std::int64_t to = start_of(LvDate::AddDays(day, 1));
    return std::any_of(sets_.begin(), sets_.end(),
                       [&](const auto& set) { return set->HasDate_t(from, to); });
}

bool ClsLogSets::Update(std::int32_t tag) {
    ScanNotices notices;
    const bool changed = Scan(Engine::Current(), notices, tag);
    ShowScanNotices(notices);
    LogSetsUpdateProgress.Raise(std::string(), kEndDone, kEndTotal, tag);
    return changed;
}

bool ClsLogSets::Update(IEngine& engine, std::int32_t tag, ScanNotices& notices) {
    const bool changed = Scan(engine, notices, tag);
    LogSetsUpdateProgress.Raise(std::string(), kEndDone, kEndTotal, tag);
    return changed;
}

bool ClsLogSets::Scan(IEngine& engine, ScanNotices& notices, std::int32_t tag) {
    // Sets not yet scanned count with their last scan's number, so the total is corrected on the
    // way: with 10 and 5 known, a first set now holding 12 moves it from 15 to 17.
    const auto sum_counts = [&] {
        std::int32_t total = 0;
        for (const auto& set : sets_) total += set->LookAheadCount();
        return total;
    };
    std::int32_t total = sum_counts();
    std::int32_t done = 0;
    bool changed = false;
    for (const auto& set : sets_) {
        const int counted =
            set->LookAheadCountKnown.Subscribe([&](std::int32_t) { total = sum_counts(); });
        const int progressed =
            set->LogSetUpdateProgress.Subscribe([&](std::int32_t, std::int32_t, std::int32_t) {
                ++done;
                LogSetsUpdateProgress.Raise(set->Path(), done, total, 0);
            });
        // Update stands left of the || so that the remaining sets are still scanned once one has
        // changed.
        changed = set->Update(engine, tag, notices) || changed;
        // The handlers refer to locals of this function and must be gone before it returns.
        set->LookAheadCountKnown.Unsubscribe(counted);
        set->LogSetUpdateProgress.Unsubscribe(progressed);
    }
    return changed;
}

xmlNode* ClsLogSets::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "LogSets");
    XMLUtils::SetAttribute(element, "Count", std::to_string(sets_.size()));
    for (const auto& set : sets_) XMLUtils::AppendChild(element, set->ObjectToXml(doc));
    return element;
}

bool ClsLogSets::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    if (element->name == nullptr ||
        std::string_view(reinterpret_cast<const char*>(element->name)) != "LogSets")
        return true;
    LogSetsXml::ForEachChild(element, "LogSet", [&](xmlNode* child) {
        // Pushed directly, not through Add, which would renumber the set. It stays in the list
        // even when its own loading reports false.
        auto set = std::make_unique<ClsLogSet>(site_);
        (void)set->XmlToObject(child);
        sets_.push_back(std::move(set));
    });
    return true;
}
