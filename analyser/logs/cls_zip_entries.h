// ClsZipEntries: the directory of one compressed log: its entries in the archive's order and the
// overall span of their dated lines. Owned by its ClsLocalFso (FileType 2). Element
// "ZipEntries" of LogSets.xml.
//
// Listing (ParseZipDirectory) and dating (CalcDateRange) happen during a folder scan only; they
// keep entries that pass the archive limits (log_source_site.h) and note every entry left out
// and every archive that cannot be read completely in the scan's notices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/xml_persist.h"
#include "analyser/logs/cls_zip_entry.h"
#include "analyser/logs/log_source_site.h"

class ClsLocalFso;

class ClsZipEntries : public IXmlObject {
public:
    // The span of an archive without entries: it meets no date range.
    static constexpr std::int64_t kNoEntriesFirst = 2147483647;

    explicit ClsZipEntries(ClsLocalFso* parent = nullptr) : parent_(parent) {}
    ~ClsZipEntries() override;
    ClsZipEntries(const ClsZipEntries&) = delete;
    ClsZipEntries& operator=(const ClsZipEntries&) = delete;

    [[nodiscard]] ClsLocalFso* ParentLocalFso() const { return parent_; }

    std::int64_t FirstDateTime_t = 0;
    std::int64_t LastDateTime_t = 0;

    // A new entry of this directory (not yet added), with the site's DNS days.
    [[nodiscard]] std::unique_ptr<ClsZipEntry> NewZipEntry();
    void Add(std::unique_ptr<ClsZipEntry> entry);  // nullptr is ignored
    // 1-based; nullptr out of range.
    [[nodiscard]] ClsZipEntry* Item(int position) const;
    [[nodiscard]] int Count() const { return static_cast<int>(entries_.size()); }
    void Remove(int position);  // out of range does nothing
    [[nodiscard]] auto begin() const { return entries_.begin(); }
    [[nodiscard]] auto end() const { return entries_.end(); }

    // Appends the archive's entries (a scan lists into a fresh directory).
    void ParseZipDirectory(ScanNotices& notices);
    // Expands every entry that has no complete copy (one pass over the archive), dates each one
    // with the scan's engine and sets the overall span: the smallest first and largest last time,
    // kNoEntriesFirst and 0 without entries; an entry that cannot be dated (times 0) pulls the
    // first time to 0.
    void CalcDateRange(IEngine& engine, ScanNotices& notices);
    // Makes sure each entry has a complete copy in the cache, expanding the missing ones in one
    // pass over the archive; true when all have one afterwards. Problems go to the notices.
    [[nodiscard]] bool ExpandEntries(const std::vector<ClsZipEntry*>& wanted, ScanNotices& notices);

    // What the entries need of their owners: the site (defaults without an owner), the Id of
    // the owning log set (1 without one), the archive's file name and full path.
    [[nodiscard]] const LogSourceSite& Site() const;
    [[nodiscard]] std::int32_t LogSetId() const;
    [[nodiscard]] std::string ArchiveBaseExt() const;
    [[nodiscard]] std::string ArchivePath() const;
    [[nodiscard]] std::string ZoneName() const;

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;

private:
    ClsLocalFso* parent_ = nullptr;
    std::vector<std::unique_ptr<ClsZipEntry>> entries_;
};
