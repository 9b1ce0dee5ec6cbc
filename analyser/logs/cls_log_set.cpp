/*
 * Keeps the log files of one folder in files_ and finds them by key through by_key_; Insert and
 * Remove change both together. Update lists the folder, flags every known file for deletion, lets
 * ScanFile clear the flag and date what is new or changed, then removes the files still flagged. A
 * scan appends files in name order, while loading from XML places them by first date through
 * AddSorted. tail_ points to the last file, or is null when there is none.
 */
#include "analyser/logs/cls_log_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/text_codec.h"
#include "analyser/logs/log_dating.h"
#include "analyser/logs/zip_utils.h"

namespace fs = std::filesystem;

namespace {

// The names of the folder's visible plain files (links to plain files count), sorted so every
// scan meets them in the same order; false with the reason when the folder cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // A failed increment sets ec and turns the iterator into the end, so the loop stops and the
    // test after it tells a broken listing from a finished one.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code type_ec;
        const std::string name = it->path().filename().string();
        // With an error code of its own, an entry whose type cannot be read is only skipped and
        // does not fail the whole listing.
        if (name.starts_with('.') || !it->is_regular_file(type_ec)) continue;
        names.push_back(name);
    }
    if (ec) {
        error = ec.message();
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

ClsLogSet::ClsLogSet() : ClsLogSet(std::make_shared<LogSourceSite>()) {}

ClsLogSet::ClsLogSet(std::shared_ptr<const LogSourceSite> site) : site_(std::move(site)) {}

void ClsLogSet::SetPath(std::string_view folder) {
    path_ = FileUtils::DirWithoutSlash(TextCodec::TrimBlanks(folder));
    // Both forms change together: new files take path_, and ScanFile builds full names from this
    // one.
    path_with_slash_ = FileUtils::DirWithSlash(path_);
}

std::string ClsLogSet::Path_DownloadedLogsFolder() const {
    return site_->DownloadedLogsFolderWithSlash + site_->SiteId + "/LogSet" + std::to_string(Id);
}

void ClsLogSet::SetSite(std::shared_ptr<const LogSourceSite> site) {
    // A null site is ignored, because the other methods use site_ without testing it.
    if (site) site_ = std::move(site);
}

void ClsLogSet::Insert(std::size_t index, std::unique_ptr<ClsLocalFso> file) {
    file->SetParentLogSet(this);
    // Comes before the move, which empties file. The map holds a plain pointer that lasts only as
    // long as files_ owns the object, and callers have already ruled out a duplicate key.
    by_key_.emplace(KeyOf(*file), file.get());
    files_.insert(files_.begin() + static_cast<std::ptrdiff_t>(index), std::move(file));
}

void ClsLogSet::AddAppend(std::unique_ptr<ClsLocalFso> file) {
    // A file whose key is already known is destroyed on return, and the one in the set stays as it
    // was.
    if (!file || by_key_.contains(KeyOf(*file))) return;
    tail_ = file.get();
    Insert(files_.size(), std::move(file));
}

void ClsLogSet::AddSorted(std::unique_ptr<ClsLocalFso> file) {
    if (!file || by_key_.contains(KeyOf(*file))) return;
    // Saves the search when files arrive in date order. Equal times do not pass this test and go
    // to the search below.
    if (tail_ != nullptr && tail_->FirstDateTime_t < file->FirstDateTime_t) {
        AddAppend(std::move(file));
        return;
    }
    // Finds the first file that starts later, so files with the same start keep their order of
    // arrival: with starts 10, 20 and 30, another 20 goes in before the 30.
    const auto later = std::find_if(files_.begin(), files_.end(), [&](const auto& existing) {
        return existing->FirstDateTime_t > file->FirstDateTime_t;
    });
    if (later == files_.end()) {
        AddAppend(std::move(file));
        return;
    }
    Insert(static_cast<std::size_t>(later - files_.begin()), std::move(file));
}

ClsLocalFso* ClsLogSet::Item(int position) const {
    if (position < 1 || position > Count()) return nullptr;
    return files_[static_cast<std::size_t>(position - 1)].get();
}

ClsLocalFso* ClsLogSet::Item(std::string_view key) const {
    const auto it = by_key_.find(std::string(key));
    return it == by_key_.end() ? nullptr : it->second;
}

void ClsLogSet::Remove(int position) {
    if (position < 1 || position > Count()) return;
    const auto it = files_.begin() + (position - 1);
    // The key is built from the file, so the map entry must go before files_ destroys it.
    by_key_.erase(KeyOf(**it));
    // Compared before the erase, while the iterator still points to the file.
    const bool was_tail = it->get() == tail_;
    files_.erase(it);
    if (was_tail) tail_ = files_.empty() ? nullptr : files_.back().get();
}

void ClsLogSet::RemoveKey(const std::string& key) {
    for (int position = 1; position <= Count(); ++position)
        if (KeyOf(*Item(position)) == key) {
            // Remove shifts the positions that follow, but keys are unique, so the loop can end
            // here.
            Remove(position);
            return;
        }
}

bool ClsLogSet::HasDate_t(std::int64_t from, std::int64_t to) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&](const auto& file) { return file->InRange_t(from, to); });
}

bool ClsLogSet::Update(std::int32_t tag) {
    ScanNotices notices;
    const bool changed = Update(Engine::Current(), tag, notices);
    ShowScanNotices(notices);
    return changed;
}

void ClsLogSet::DateFile(IEngine& engine, ClsLocalFso& file, std::int32_t kind,
                         ScanNotices& notices, bool& dated) {
    std::int64_t first = 0, last = 0;
    dated = false;
    if (kind == ZipUtils::kFileArchive) {
        // The caller must have set the archive type already, since otherwise there is no directory
        // to refer to.
        ClsZipEntries& directory = *file.ZipEntries();
        directory.ParseZipDirectory(notices);
        directory.CalcDateRange(engine, notices);
        first = directory.FirstDateTime_t;
        last = directory.LastDateTime_t;
        dated = true;
    } else {
        const LogFileDateRange range =
            LogDating::DateFile(engine, file.FullPath(), file.Size, TzStr);
        // A plain file counts as dated only when the engine's result is not 0; an archive counts
        // whatever its entries gave.
        dated = range.result != 0;
        first = range.first;
        last = range.last;
    }
    file.FirstDateTime_t = first;
    file.LastDateTime_t = last;
}

// Brings one listed name up to date and tells Update whether to report a change. A known file with
// the same size and no earlier read failure is taken as unchanged, without looking at its content.
bool ClsLogSet::ScanFile(IEngine& engine, const std::string& name, ScanNotices& notices) {
    const std::string full = path_with_slash_ + name;
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(fs::file_size(full, ec));
    // A file that vanished since the listing is passed over (and dropped when known).
    if (ec) return false;
    ClsLocalFso* found = Item(full);
    // Cleared before any reading is tried, so a file that exists but cannot be read stays in the
    // set.
    if (found != nullptr) found->DeleteFlag = false;
    std::string unreadable = FileUtils::UnreadableReason(full);
    if (!unreadable.empty()) {
        // Listed with its reason; a known file keeps what its last reading found.
        if (found != nullptr) {
            // The same reason and size as last time are no change, so a file that stays unreadable
            // does not make every scan report one.
            const bool news = found->Unreadable != unreadable || found->Size != size;
            found->Unreadable = std::move(unreadable);
            // As the size is stored without dating the file, Unreadable is what later causes it to
            // be dated once it can be read.
            found->Size = size;
            return news;
        }
        auto fresh = NewFile(name, size);
        fresh->SetFileType(ZipUtils::ClassifyLogFile(full));
        fresh->Unreadable = std::move(unreadable);
        AddAppend(std::move(fresh));
        return true;
    }
    // A file read again after it could not be is dated afresh: it may have changed meanwhile.
    if (found != nullptr && found->Size == size && found->Unreadable.empty()) return false;
    std::unique_ptr<ClsLocalFso> fresh;
    // Points to the known object or to the new one, so both go through the same steps; fresh owns
    // a new file until AddAppend takes it.
    ClsLocalFso* file = found;
    if (file == nullptr) {
        fresh = NewFile(name, size);
        file = fresh.get();
    }
    const std::int32_t kind = ZipUtils::ClassifyLogFile(full);
    // Has to come before DateFile: it gives an archive the empty directory that DateFile then
    // fills.
    file->SetFileType(kind);
    file->Unreadable.clear();
    file->Size = size;
    bool dated = false;
    DateFile(engine, *file, kind, notices, dated);
    // A new file that could not be dated is not added and is destroyed on return.
    if (fresh && dated) AddAppend(std::move(fresh));
    return true;
}

std::unique_ptr<ClsLocalFso> ClsLogSet::NewFile(const std::string& name, std::int64_t size) {
    auto file = std::make_unique<ClsLocalFso>();
    file->SetParentLogSet(this);
    file->DnsDays = site_->DnsDays;
    file->BaseExt = name;
    file->Path = path_;
    file->Size = size;
    return file;
}

bool ClsLogSet::Update(IEngine& engine, std::int32_t /*tag*/, ScanNotices& notices) {
    if (path_.empty()) return false;
    std::vector<std::string> names;
    std::string error;
    if (!ListFolder(path_, names, error)) {
        notices.folders.push_back({.path = path_, .reason = error});
        FolderUnreadable = error;
        // Returns before any file is flagged, so a folder that cannot be listed keeps all its
        // known files.
        return false;
    }
    FolderUnreadable.clear();
    // With a and b known and only b still in the folder, ScanFile clears the flag of b, and a is
    // removed below.
    for (const auto& file : files_) file->DeleteFlag = true;
    const auto count = static_cast<std::int32_t>(names.size());
    look_ahead_count_ = count;
    LookAheadCountKnown.Raise(count);

    bool changed = false;
    std::int32_t done = 0;
    for (const std::string& name : names) {
        ++done;
        // ScanFile stands left of the ||, so it runs for every name even after a change was found.
        changed = ScanFile(engine, name, notices) || changed;
        LogSetUpdateProgress.Raise(done, count, 0);
    }
    // Keys are collected first, because removing a file inside the loop over files_ would
    // invalidate its iterators.
    std::vector<std::string> gone;
    for (const auto& file : files_)
        if (file->DeleteFlag) gone.push_back(KeyOf(*file));
    for (const std::string& key : gone) RemoveKey(key);
    changed = changed || !gone.empty();
    Scanned = true;
    return changed;
}

xmlNode* ClsLogSet::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "LogSet");
    XMLUtils::SetAttribute(element, "Id", std::to_string(Id));
    XMLUtils::SetAttribute(element, "Scanned", Scanned ? "True" : "False");
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, path_, "Path"));
    XMLUtils::AppendChild(element, RemoteLogSetInfo.ObjectToXml(doc));
    xmlNode* files = XMLUtils::AppendChild(element, XMLUtils::NewElement(doc, "LocalFsos"));
    for (const auto& file : files_) XMLUtils::AppendChild(files, file->ObjectToXml(doc));
    return element;
}

bool ClsLogSet::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    if (auto id = LogSetsXml::AttributeWhole(element, "Id", INT16_MIN, INT16_MAX))
        Id = static_cast<std::int32_t>(*id);
    // Without a Path element the present folder is kept.
    if (XMLUtils::SelectSingleNode(element, "Path") != nullptr)
        SetPath(XMLUtils::GetNodeText(element, "Path"));
    Scanned = XMLUtils::GetAttributeBool(element, "Scanned", Scanned);
    // ObjectToXml does not write TzStr, so a value from earlier use is cleared here.
    TzStr.clear();
    if (xmlNode* remote = XMLUtils::SelectSingleNode(element, "RemoteLogSetInfo"))
        (void)RemoteLogSetInfo.XmlToObject(remote);
    else
        RemoteLogSetInfo.Clear();
    LogSetsXml::ForEachChild(XMLUtils::SelectSingleNode(element, "LocalFsos"), "LocalFso",
                             [&](xmlNode* child) {
                                 auto file = std::make_unique<ClsLocalFso>();
                                 // Set before reading, because the file takes its default DnsDays
                                 // from the site of its set.
                                 file->SetParentLogSet(this);
                                 (void)file->XmlToObject(child);
                                 // Added only after reading, since its key and its place depend on
                                 // what was read. Files already in the set stay, and a loaded one
                                 // with a known key is dropped.
                                 AddSorted(std::move(file));
                             });
    return true;
}
