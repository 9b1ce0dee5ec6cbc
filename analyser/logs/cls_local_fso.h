// ClsLocalFso: one file of a log set: a plain log or a compressed archive (with its directory),
// its size and the span of its dated lines when it was last scanned, and its reverse-DNS scan
// stamp. Element "LocalFso" of LogSets.xml.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"
#include "analyser/logs/cls_zip_entries.h"
#include "analyser/logs/log_sets_xml.h"

class ClsLogSet;

class ClsLocalFso : public IXmlObject {
public:
    ClsLocalFso() = default;
    ClsLocalFso(const ClsLocalFso&) = delete;
    ClsLocalFso& operator=(const ClsLocalFso&) = delete;

    std::string Path;     // the folder, without trailing "/"
    std::string BaseExt;  // the file name
    std::int64_t Size = 0;
    std::int64_t FirstDateTime_t = 0;
    std::int64_t LastDateTime_t = 0;
    bool DeleteFlag = false;
    std::int32_t DnsDays = 60;
    LvDate::DateTime DnsLastScanDateTime = LogSetsXml::kNeverScanned;
    // Why the file could not be opened for reading at the last scan, in the system's words ("" when
    // it could); attribute "Unreadable" when set. Such a file is listed but never read, and dated
    // at the first scan that can read it.
    std::string Unreadable;

    // 0 none, 1 plain log, 2 archive (ZipUtils::kFile*). Setting 2 gives the file a new, empty
    // directory; any other value drops it (values other than 1 and 2 store 0).
    [[nodiscard]] std::int32_t FileType() const { return file_type_; }
    void SetFileType(std::int32_t type);
    // The archive's directory while FileType is 2, else nullptr.
    [[nodiscard]] ClsZipEntries* ZipEntries() const { return zip_entries_.get(); }

    // BaseExt alone when Path is empty; Path, "/" and BaseExt; "" when BaseExt is empty.
    [[nodiscard]] std::string FullPath() const;
    // False when the last time is before from or the first time is at or after to.
    [[nodiscard]] bool InRange_t(std::int64_t from, std::int64_t to) const;

    // The log set holding the file (not owned); set when a set adds it.
    [[nodiscard]] ClsLogSet* ParentLogSet() const { return parent_; }
    void SetParentLogSet(ClsLogSet* parent) { parent_ = parent; }

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;

private:
    std::int32_t file_type_ = 0;
    std::unique_ptr<ClsZipEntries> zip_entries_;
    ClsLogSet* parent_ = nullptr;
};
