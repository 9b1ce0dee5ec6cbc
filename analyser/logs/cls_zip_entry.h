// ClsZipEntry: one entry of a compressed log (an archive file of a log set), with the span of
// its dated lines and its reverse-DNS scan stamp. Its expanded copy lives in the unzipped-log
// cache under CacheKey (local_cache.h), where the engine reads it like a plain log. Element
// "ZipEntry" of LogSets.xml.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"
#include "analyser/logs/log_sets_xml.h"

class ClsZipEntries;
class IEngine;

class ClsZipEntry : public IXmlObject {
public:
    explicit ClsZipEntry(ClsZipEntries* parent = nullptr);

    // The directory that holds the entry (not owned); nullptr once it is gone.
    [[nodiscard]] ClsZipEntries* ParentZipEntries() const { return parent_; }
    void SetParentZipEntries(ClsZipEntries* parent) { parent_ = parent; }

    // The entry's name as the archive lists it, folders included.
    [[nodiscard]] const std::string& PathBaseExt() const { return path_base_ext_; }
    void SetPathBaseExt(std::string_view name);
    // The name with each of \ / : * ? " < > | replaced by "-".
    [[nodiscard]] const std::string& SafePathBaseExt() const { return safe_path_base_ext_; }
    // The name of the expanded copy in the cache: the site's Id, the log set's Id, the archive's
    // file name and SafePathBaseExt (from the owning objects as they are now).
    [[nodiscard]] std::string CacheKey() const;
    // The cache folder followed by CacheKey: the path the engine reads.
    [[nodiscard]] std::string UnzippedFullPath() const;

    std::int64_t SizeExpanded = 0;
    std::int64_t SizeCompressed = 0;
    std::int64_t FirstDateTime_t = 0;
    std::int64_t LastDateTime_t = 0;
    std::int32_t DnsDays = 60;
    LvDate::DateTime DnsLastScanDateTime = LogSetsXml::kNeverScanned;

    // False when the entry's last time is before from or its first time is at or after to.
    [[nodiscard]] bool InRange_t(std::int64_t from, std::int64_t to) const;
    // Whether a complete copy (its length equals SizeExpanded) is in the cache afterwards; a
    // stale copy is replaced. An entry over the archive limits is not expanded.
    [[nodiscard]] bool Expand();
    // The span of the copy's dated lines, as the engine given dates a plain log; 0 and 0 when the
    // copy cannot be had.
    void GetDateRange(IEngine& engine);
    // The same for a copy already in the cache: 0 and 0 unless it is complete.
    void DateCachedCopy(IEngine& engine);

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;

private:
    ClsZipEntries* parent_ = nullptr;
    std::string path_base_ext_;
    std::string safe_path_base_ext_;
};
