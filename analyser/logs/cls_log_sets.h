// ClsLogSets: a web site's log sets and their file LogSets.xml. Update rescans every set and
// relays the sets' per-file progress as one stream (LogSetsUpdateProgress); the problems of all
// sets are shown together once the scan ends.
//
// The web site hands in what the sets need of it and of the program settings (SetSite) when it
// opens. LogSets.xml is loaded and saved through the foundation's XmlFileStore: a file that
// cannot be parsed is kept beside itself and the user asked, never overwritten silently.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/logs/log_event.h"
#include "analyser/logs/log_source_site.h"

class ClsLogSets : public IXmlObject, public IXmlPersist {
public:
    // The end of a scan in LogSetsUpdateProgress: done above total.
    static constexpr std::int32_t kEndDone = 999;
    static constexpr std::int32_t kEndTotal = 998;

    ClsLogSets();
    ClsLogSets(const ClsLogSets&) = delete;
    ClsLogSets& operator=(const ClsLogSets&) = delete;

    // Full path of the site's LogSets.xml.
    [[nodiscard]] const std::string& Path_SettingsFile() const { return path_; }
    void SetPath_SettingsFile(std::string path) { path_ = std::move(path); }

    [[nodiscard]] const LogSourceSite& Site() const { return *site_; }
    // Every set, present and future, sees the new values.
    void SetSite(const LogSourceSite& site);

    // Appends the set with the next free Id (the largest Id present plus one; 1 for the first).
    ClsLogSet& Add(std::unique_ptr<ClsLogSet> set);
    ClsLogSet& AddFolder(std::string_view path);
    // 1-based; nullptr out of range.
    [[nodiscard]] ClsLogSet* Item(int position) const;
    [[nodiscard]] int Count() const { return static_cast<int>(sets_.size()); }
    void Remove(int position);  // out of range does nothing
    // Removes the first position holding that very object; nothing when it is not here.
    void RemoveByItem(const ClsLogSet* set);
    [[nodiscard]] ClsLogSet* ItemById(std::int32_t id) const;
    [[nodiscard]] auto begin() const { return sets_.begin(); }
    [[nodiscard]] auto end() const { return sets_.end(); }

    [[nodiscard]] int LocalFsosCount() const;
    // Whether any set has log data on that local day (its start and the next day's start as the
    // engine converts local times).
    [[nodiscard]] bool HasDate(IEngine& engine, const LvDate::Date& day) const;
    // The same for a window (the New Report Set view's calendar): the program's engine.
    [[nodiscard]] bool HasDate(const LvDate::Date& day) const;

    // Rescans every set, the files dated by the engine given; true when any changed. Raises
    // LogSetsUpdateProgress (the set's folder, files done so far, files in all sets, 0) after each
    // file and finally ("", 999, 998, tag). The problems are collected for the caller to show (a
    // run names its own); a run hands its engine.
    bool Update(IEngine& engine, std::int32_t tag, ScanNotices& notices);
    // The same outside a run (windows, the start-up, tools, tests): the program's engine, the
    // problems shown in one message.
    bool Update(std::int32_t tag);
    LogEvent<const std::string&, std::int32_t, std::int32_t, std::int32_t> LogSetsUpdateProgress;

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Appends a set for every /LogSets/LogSet element (the collection is not emptied first).
    bool XmlToObject(xmlNode* element) override;
    bool LoadFrom(const std::string& path) override { return store_.Load(path, *this); }
    bool SaveTo(const std::string& path) override { return store_.Save(path, *this); }
    [[nodiscard]] const XmlFileStore& Store() const { return store_; }

private:
    std::string path_;
    std::shared_ptr<LogSourceSite> site_;
    std::vector<std::unique_ptr<ClsLogSet>> sets_;
    XmlFileStore store_;

    // Every set's scan, the problems collected, the end of the scan not raised yet.
    bool Scan(IEngine& engine, ScanNotices& notices, std::int32_t tag);
};
