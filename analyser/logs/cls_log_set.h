// ClsLogSet: one folder of a web site's log files, kept in step with the folder by Update, and
// where its files come from (RemoteLogSetInfo). Element "LogSet" of LogSets.xml.
//
// Files are keyed by their full path, letter case kept: file names that differ only by case are
// two files, and two such files in one folder are two logs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/logs/cls_local_fso.h"
#include "analyser/logs/cls_remote_log_set_info.h"
#include "analyser/logs/log_event.h"
#include "analyser/logs/log_source_site.h"

class IEngine;

class ClsLogSet : public IXmlObject {
public:
    // A set of a site with default values (tests, sets being edited before they are added).
    ClsLogSet();
    explicit ClsLogSet(std::shared_ptr<const LogSourceSite> site);
    ClsLogSet(const ClsLogSet&) = delete;
    ClsLogSet& operator=(const ClsLogSet&) = delete;

    std::int32_t Id = 0;
    // Zone handed to the engine when the set's files are dated; empty (never stored).
    std::string TzStr;
    ClsRemoteLogSetInfo RemoteLogSetInfo;
    bool Scanned = false;

    // The folder: stored trimmed and without trailing "/"; PathWithSlash ends in one "/" (""
    // for an empty folder).
    [[nodiscard]] const std::string& Path() const { return path_; }
    void SetPath(std::string_view folder);
    [[nodiscard]] const std::string& PathWithSlash() const { return path_with_slash_; }
    [[nodiscard]] static constexpr std::string_view Pattern() { return "*"; }
    // Files the folder held at the start of the last scan.
    [[nodiscard]] std::int32_t LookAheadCount() const { return look_ahead_count_; }
    // Where the transfer client downloads this set's logs: the downloaded-logs folder, the
    // site's Id, "/LogSet" and the set's Id.
    [[nodiscard]] std::string Path_DownloadedLogsFolder() const;

    [[nodiscard]] const LogSourceSite& Site() const { return *site_; }
    void SetSite(std::shared_ptr<const LogSourceSite> site);

    // Adds the file at the end (it becomes the tail); a file whose key is present is dropped.
    void AddAppend(std::unique_ptr<ClsLocalFso> file);
    // Inserts the file before the first file that starts later (ties keep their arrival order);
    // a file whose key is present is dropped.
    void AddSorted(std::unique_ptr<ClsLocalFso> file);
    // 1-based, or by key (the full path); nullptr when there is none.
    [[nodiscard]] ClsLocalFso* Item(int position) const;
    [[nodiscard]] ClsLocalFso* Item(std::string_view key) const;
    [[nodiscard]] int Count() const { return static_cast<int>(files_.size()); }
    void Remove(int position);  // out of range does nothing
    [[nodiscard]] auto begin() const { return files_.begin(); }
    [[nodiscard]] auto end() const { return files_.end(); }
    [[nodiscard]] ClsLocalFso* Tail() const { return tail_; }

    [[nodiscard]] bool HasDate_t(std::int64_t from, std::int64_t to) const;

    // Why the folder could not be listed at the last scan, in the system's words ("" when it
    // could, or before the first scan).
    std::string FolderUnreadable;

    // Brings the file list in line with the folder: new files are classified, dated and added at
    // the end (a readable file the engine finds no dated line in is left for the next scan),
    // files whose size changed or that can be read again are classified and dated again, files
    // that are gone are removed. A file that cannot be opened for reading is listed with its
    // reason (ClsLocalFso::Unreadable) and keeps what an earlier reading found. Unchanged files
    // are opened only to see that they can be, never read. True when anything changed. A folder
    // that cannot be listed changes nothing, is reported and keeps its reason in
    // FolderUnreadable. Files are dated by the scan's engine (ClsLogSets::Update: a run's re-scan
    // hands its own). Problems go into the caller's notices for it to show.
    bool Update(IEngine& engine, std::int32_t tag, ScanNotices& notices);
    // The same outside a run: the program's engine, the problems shown when the scan ends.
    bool Update(std::int32_t tag);

    // Raised during Update: the folder's file count once, then (file number from 1, count, 0)
    // after each file.
    LogEvent<std::int32_t> LookAheadCountKnown;
    LogEvent<std::int32_t, std::int32_t, std::int32_t> LogSetUpdateProgress;

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;

private:
    [[nodiscard]] static std::string KeyOf(const ClsLocalFso& file) { return file.FullPath(); }
    void Insert(std::size_t index, std::unique_ptr<ClsLocalFso> file);
    void RemoveKey(const std::string& key);
    void DateFile(IEngine& engine, ClsLocalFso& file, std::int32_t kind, ScanNotices& notices,
                  bool& dated);
    // Brings the folder's file of this name up to date (new, grown or shrunk, readable again, or
    // now unreadable); true when what the set holds of it changed.
    bool ScanFile(IEngine& engine, const std::string& name, ScanNotices& notices);
    // A file of this folder, not dated yet and not in the set.
    [[nodiscard]] std::unique_ptr<ClsLocalFso> NewFile(const std::string& name, std::int64_t size);

    std::shared_ptr<const LogSourceSite> site_;
    std::string path_;
    std::string path_with_slash_;
    std::int32_t look_ahead_count_ = 0;
    std::vector<std::unique_ptr<ClsLocalFso>> files_;
    std::unordered_map<std::string, ClsLocalFso*> by_key_;
    ClsLocalFso* tail_ = nullptr;
};
