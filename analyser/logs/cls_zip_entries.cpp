/*
 * Keeps the list of log files inside one archive, unpacks them into the site's cache folder and
 * derives the archive's date range from them. The list is filled either by ParseZipDirectory from
 * the archive or by XmlToObject from saved data; both append without emptying it first.
 * CalcDateRange then expands and dates what is listed. Limits, cache folder and zone are reached
 * through the parent file and its log set, with fallbacks when either is absent.
 */
#include "analyser/logs/cls_zip_entries.h"

#include <algorithm>

#include "analyser/common/file_utils.h"
#include "analyser/logs/cls_local_fso.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/logs/local_cache.h"
#include "analyser/logs/zip_utils.h"

// Runs before the members are destroyed, so the entries no longer point back at this collection
// when they go.
ClsZipEntries::~ClsZipEntries() {
    for (const auto& entry : entries_) entry->SetParentZipEntries(nullptr);
}

// The new entry knows this collection but is not in the list until it is passed to Add.
std::unique_ptr<ClsZipEntry> ClsZipEntries::NewZipEntry() {
    return std::make_unique<ClsZipEntry>(this);
}

void ClsZipEntries::Add(std::unique_ptr<ClsZipEntry> entry) {
    if (!entry) return;
    entry->SetParentZipEntries(this);
    entries_.push_back(std::move(entry));
}

ClsZipEntry* ClsZipEntries::Item(int position) const {
    if (position < 1 || position > Count()) return nullptr;
    return entries_[static_cast<std::size_t>(position - 1)].get();
}

// The back pointer is cleared before the entry is erased. The date range is not recomputed here;
// CalcDateRange does that.
void ClsZipEntries::Remove(int position) {
    if (position < 1 || position > Count()) return;
    entries_[static_cast<std::size_t>(position - 1)]->SetParentZipEntries(nullptr);
    entries_.erase(entries_.begin() + (position - 1));
}

const LogSourceSite& ClsZipEntries::Site() const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const LogSourceSite kNoSite;
    if (parent_ == nullptr || parent_->ParentLogSet() == nullptr) return kNoSite;
    return parent_->ParentLogSet()->Site();
}

// The fallback 1 equals the Id that ClsLogSets::Add gives the first set.
std::int32_t ClsZipEntries::LogSetId() const {
    if (parent_ == nullptr || parent_->ParentLogSet() == nullptr) return 1;
    return parent_->ParentLogSet()->Id;
}

std::string ClsZipEntries::ArchiveBaseExt() const {
    return parent_ != nullptr ? parent_->BaseExt : std::string();
}

std::string ClsZipEntries::ArchivePath() const {
    return parent_ != nullptr ? parent_->FullPath() : std::string();
}

std::string ClsZipEntries::ZoneName() const {
    if (parent_ == nullptr || parent_->ParentLogSet() == nullptr) return {};
    return parent_->ParentLogSet()->TzStr;
}

void ClsZipEntries::ParseZipDirectory(ScanNotices& notices) {
    const ArchiveLimits& limits = Site().Limits;
    const std::string archive = ArchivePath();
    const ZipUtils::Listing listing = ZipUtils::ListArchive(archive, limits.max_entry_bytes);
    // A listing error is only reported; the entries that were listed are still taken in below.
    if (!listing.error.empty())
        notices.Add(archive + ": the archive could not be read completely (" + listing.error +
                    ").");
    std::int64_t total = 0;
    for (const ZipUtils::EntryInfo& info : listing.entries) {
        const std::string where = info.name + " in " + archive;
        if (info.past_limit || info.size_expanded > limits.max_entry_bytes) {
            notices.Add(where + " expands to more than the limit of " +
                        std::to_string(limits.max_entry_bytes) + " bytes per entry; left out.");
            continue;
        }
        // Compares with the room left, since adding the size to total first could overflow. With a
        // limit of 1000 and 700 taken, an entry of 400 is left out because only 300 remain; total
        // stays 700, so a later entry of 200 still fits.
        if (info.size_expanded > limits.max_archive_bytes - total) {
            notices.Add(where + " would take the archive past the limit of " +
                        std::to_string(limits.max_archive_bytes) + " expanded bytes; left out.");
            continue;
        }
        total += info.size_expanded;
        std::unique_ptr<ClsZipEntry> entry = NewZipEntry();
        entry->SetPathBaseExt(info.name);
        entry->SizeCompressed = info.size_compressed;
        entry->SizeExpanded = info.size_expanded;
        Add(std::move(entry));
    }
}

// True when the wanted entries are all in the cache at their expected size, whether found there or
// unpacked now. One failing entry does not stop the others.
bool ClsZipEntries::ExpandEntries(const std::vector<ClsZipEntry*>& wanted, ScanNotices& notices) {
    const LogSourceSite& site = Site();
    const std::string& folder = site.UnzippedLogsFolderWithSlash;
    if (folder.empty()) return false;
    std::vector<ZipUtils::ExpandRequest> requests;
    bool all = true;
    for (ClsZipEntry* entry : wanted) {
        const std::string key = entry->CacheKey();
        // Size alone decides whether a cached copy is current; one of a different size is deleted
        // and unpacked again.
        if (LocalCache::CachedFileSize(folder, key) == entry->SizeExpanded) continue;
        if (!LocalCache::DeleteCachedFile(folder, key)) {
            notices.Add(LocalCache::CachePath(folder, key) + ": the old copy cannot be removed.");
            all = false;
            continue;
        }
        // Checked again because entries restored by XmlToObject have not passed the limits in
        // ParseZipDirectory.
        if (entry->SizeExpanded > site.Limits.max_entry_bytes) {
            all = false;
            continue;
        }
        requests.push_back({.name = entry->PathBaseExt(),
                            .size = entry->SizeExpanded,
                            .destination = LocalCache::CachePath(folder, key),
                            .done = false,
                            .error = {}});
    }
    // Leaves before the folder is created or the archive opened when there is nothing to unpack.
    if (requests.empty()) return all;
    if (!FileUtils::CreateFolderTree(folder)) {
        notices.Add(folder + ": the unzipped-log cache cannot be created.");
        return false;
    }
    std::string error;
    const std::string archive = ArchivePath();
    if (!ZipUtils::ExpandEntries(archive, requests, site.Limits.free_space_reserve_bytes, error))
        notices.Add(archive + ": the archive could not be read completely (" + error + ").");
    // The done flags decide the result, not the archive error above: if reading failed after the
    // requested entries were finished, this still returns true.
    for (const ZipUtils::ExpandRequest& request : requests) {
        if (request.done) continue;
        all = false;
        notices.Add(request.name + " in " + archive + " was not expanded" +
                    (request.error.empty() ? std::string(": not found in the archive.")
                                           : " (" + request.error + ")."));
    }
    return all;
}

void ClsZipEntries::CalcDateRange(IEngine& engine, ScanNotices& notices) {
    std::vector<ClsZipEntry*> all;
    for (const auto& entry : entries_) all.push_back(entry.get());
    (void)ExpandEntries(all, notices);
    // Starting values for the minimum and maximum below, and what remains when the archive has no
    // entries.
    FirstDateTime_t = kNoEntriesFirst;
    LastDateTime_t = 0;
    for (const auto& entry : entries_) {
        // Runs even for entries whose expansion failed, as the result of ExpandEntries is ignored.
        entry->DateCachedCopy(engine);
        FirstDateTime_t = std::min(FirstDateTime_t, entry->FirstDateTime_t);
        LastDateTime_t = std::max(LastDateTime_t, entry->LastDateTime_t);
    }
}

xmlNode* ClsZipEntries::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "ZipEntries");
    XMLUtils::SetAttribute(element, "FirstDateTime_t", std::to_string(FirstDateTime_t));
    XMLUtils::SetAttribute(element, "LastDateTime_t", std::to_string(LastDateTime_t));
    for (const auto& entry : entries_) XMLUtils::AppendChild(element, entry->ObjectToXml(doc));
    return element;
}

bool ClsZipEntries::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    const auto first = LogSetsXml::AttributeWhole(element, "FirstDateTime_t", INT64_MIN, INT64_MAX);
    const auto last = LogSetsXml::AttributeWhole(element, "LastDateTime_t", INT64_MIN, INT64_MAX);
    // Both values are read before either is stored, so the range is never half replaced. If one
    // does not convert, the entries are skipped too, yet the result is true.
    if (!first || !last) return true;
    FirstDateTime_t = *first;
    LastDateTime_t = *last;
    LogSetsXml::ForEachChild(element, "ZipEntry", [&](xmlNode* child) {
        std::unique_ptr<ClsZipEntry> entry = NewZipEntry();
        (void)entry->XmlToObject(child);
        Add(std::move(entry));
    });
    return true;
}
