/*
 * Gives an archive entry its cache path, its time span and its XML form. Site, log set and archive
 * details come through parent_ at the moment of each call, so an entry without a parent has no
 * cache name and cannot be expanded or dated. GetDateRange first has the parent directory expand
 * the entry and then hands over to DateCachedCopy; both zero the times before they try, so a
 * failure never leaves an old span behind.
 */
#include "analyser/logs/cls_zip_entry.h"

#include "analyser/common/file_utils.h"
#include "analyser/logs/cls_zip_entries.h"
#include "analyser/logs/local_cache.h"
#include "analyser/logs/log_dating.h"

ClsZipEntry::ClsZipEntry(ClsZipEntries* parent) : parent_(parent) {
    if (parent_ != nullptr) DnsDays = parent_->Site().DnsDays;
}

void ClsZipEntry::SetPathBaseExt(std::string_view name) {
    path_base_ext_ = name;
    safe_path_base_ext_ = FileUtils::SafeFileName(name, "-");
}

std::string ClsZipEntry::CacheKey() const {
    if (parent_ == nullptr) return {};
    return LocalCache::CacheFileName(parent_->Site().SiteId, parent_->LogSetId(),
                                     parent_->ArchiveBaseExt(), safe_path_base_ext_);
}

std::string ClsZipEntry::UnzippedFullPath() const {
    if (parent_ == nullptr) return {};
    return LocalCache::CachePath(parent_->Site().UnzippedLogsFolderWithSlash, CacheKey());
}

bool ClsZipEntry::InRange_t(std::int64_t from, std::int64_t to) const {
    // The range is half-open: with lines from 100 to 200, the range 200 to 300 matches because 200
    // is not before from, while 50 to 100 does not because the first time equals to.
    return !(LastDateTime_t < from || FirstDateTime_t >= to);
}

bool ClsZipEntry::Expand() {
    if (parent_ == nullptr) return false;
    ScanNotices ignored;
    return parent_->ExpandEntries({this}, ignored);
}

void ClsZipEntry::GetDateRange(IEngine& engine) {
    FirstDateTime_t = 0;
    LastDateTime_t = 0;
    if (Expand()) DateCachedCopy(engine);
}

void ClsZipEntry::DateCachedCopy(IEngine& engine) {
    FirstDateTime_t = 0;
    LastDateTime_t = 0;
    if (parent_ == nullptr) return;
    const std::string& folder = parent_->Site().UnzippedLogsFolderWithSlash;
    // A copy of another length is partial or stale, and dating it would store a wrong span, so the
    // times stay 0.
    if (LocalCache::CachedFileSize(folder, CacheKey()) != SizeExpanded) return;
    const LogFileDateRange range =
        LogDating::DateFile(engine, UnzippedFullPath(), SizeExpanded, parent_->ZoneName());
    FirstDateTime_t = range.first;
    LastDateTime_t = range.last;
}

xmlNode* ClsZipEntry::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "ZipEntry");
    const auto text = [&](std::string_view name, const std::string& value) {
        XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, name, value));
    };
    text("PathBaseExt", path_base_ext_);
    text("SafePathBaseExt", safe_path_base_ext_);
    text("SizeExpanded", std::to_string(SizeExpanded));
    text("SizeCompressed", std::to_string(SizeCompressed));
    text("FirstDateTime_t", std::to_string(FirstDateTime_t));
    text("LastDateTime_t", std::to_string(LastDateTime_t));
    XMLUtils::AppendChild(element,
                          LogSetsXml::NewDnsScanElement(doc, DnsLastScanDateTime, DnsDays));
    return element;
}

bool ClsZipEntry::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    DnsLastScanDateTime = LogSetsXml::kNeverScanned;
    if (parent_ != nullptr) DnsDays = parent_->Site().DnsDays;
    // Goes through the setter so that the safe name is derived afresh; the saved SafePathBaseExt
    // is not read back.
    SetPathBaseExt(XMLUtils::GetNodeText(element, "PathBaseExt"));
    constexpr std::int64_t kMax = INT64_MAX;
    // Unlike the DNS fields above, sizes and times keep their present values when the element
    // yields no usable number.
    if (auto v = LogSetsXml::ChildWhole(element, "SizeExpanded", 0, kMax)) SizeExpanded = *v;
    if (auto v = LogSetsXml::ChildWhole(element, "SizeCompressed", 0, kMax)) SizeCompressed = *v;
    if (auto v = LogSetsXml::ChildWhole(element, "FirstDateTime_t", INT64_MIN, kMax))
        FirstDateTime_t = *v;
    if (auto v = LogSetsXml::ChildWhole(element, "LastDateTime_t", INT64_MIN, kMax))
        LastDateTime_t = *v;
    LogSetsXml::ReadDnsScanElement(element, DnsLastScanDateTime, DnsDays);
    return true;
}
