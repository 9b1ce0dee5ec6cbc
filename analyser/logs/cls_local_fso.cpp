/*
 * Keeps a log file's type and its archive directory in step, and converts the record to and from
 * XML. SetFileType makes or drops zip_entries_, and both XML methods branch on the outcome: a
 * plain file carries a DNS scan stamp, an archive its entries, any other type neither.
 */
#include "analyser/logs/cls_local_fso.h"

#include "analyser/common/file_utils.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/logs/zip_utils.h"

void ClsLocalFso::SetFileType(std::int32_t type) {
    if (type == ZipUtils::kFileArchive) {
        file_type_ = type;
        // Setting the archive type again also discards the old entries, so a changed archive
        // starts from an empty directory.
        zip_entries_ = std::make_unique<ClsZipEntries>(this);
        return;
    }
    file_type_ = type == ZipUtils::kFilePlain ? type : ZipUtils::kFileNone;
    zip_entries_.reset();
}

std::string ClsLocalFso::FullPath() const {
    if (Path.empty()) return BaseExt;
    if (BaseExt.empty()) return {};
    return FileUtils::DirWithSlash(Path) + BaseExt;
}

bool ClsLocalFso::InRange_t(std::int64_t from, std::int64_t to) const {
    // With from 100 and to 200, a file spanning 50 to 100 is in range and one starting at 200 is
    // not.
    return !(LastDateTime_t < from || FirstDateTime_t >= to);
}

xmlNode* ClsLocalFso::ObjectToXml(xmlDoc* doc) const {
    xmlNode* element = XMLUtils::NewElement(doc, "LocalFso");
    XMLUtils::SetAttribute(element, "FileType", std::to_string(file_type_));
    if (!Unreadable.empty()) XMLUtils::SetAttribute(element, "Unreadable", Unreadable);
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, Path, "Path"));
    XMLUtils::AppendChild(element, XMLUtils::NewCDataElement(doc, BaseExt, "BaseExt"));
    XMLUtils::AppendChild(element, XMLUtils::NewTextElement(doc, "Size", std::to_string(Size)));
    XMLUtils::AppendChild(
        element, XMLUtils::NewTextElement(doc, "FirstDateTime_t", std::to_string(FirstDateTime_t)));
    XMLUtils::AppendChild(
        element, XMLUtils::NewTextElement(doc, "LastDateTime_t", std::to_string(LastDateTime_t)));
    if (file_type_ == ZipUtils::kFilePlain)
        XMLUtils::AppendChild(element,
                              LogSetsXml::NewDnsScanElement(doc, DnsLastScanDateTime, DnsDays));
    else if (zip_entries_ != nullptr)
        XMLUtils::AppendChild(element, zip_entries_->ObjectToXml(doc));
    return element;
}

bool ClsLocalFso::XmlToObject(xmlNode* element) {
    if (element == nullptr) return false;
    Path = XMLUtils::GetNodeText(element, "Path");
    BaseExt = XMLUtils::GetNodeText(element, "BaseExt");
    Unreadable = XMLUtils::GetAttribute(element, "Unreadable", false);
    constexpr std::int64_t kMax = INT64_MAX;
    // When no value comes back, the field keeps the one it had; the same goes for the two times
    // below.
    if (auto v = LogSetsXml::ChildWhole(element, "Size", 0, kMax)) Size = *v;
    if (auto v = LogSetsXml::ChildWhole(element, "FirstDateTime_t", INT64_MIN, kMax))
        FirstDateTime_t = *v;
    if (auto v = LogSetsXml::ChildWhole(element, "LastDateTime_t", INT64_MIN, kMax))
        LastDateTime_t = *v;
    DnsLastScanDateTime = LogSetsXml::kNeverScanned;
    // The parent set must be assigned before this call for its site to supply the default.
    if (parent_ != nullptr) DnsDays = parent_->Site().DnsDays;
    // Comes before the branch below because it creates the directory that the entries are read
    // into. A missing type counts as 0.
    SetFileType(static_cast<std::int32_t>(
        LogSetsXml::AttributeWhole(element, "FileType", INT32_MIN, INT32_MAX).value_or(0)));
    if (file_type_ == ZipUtils::kFilePlain)
        LogSetsXml::ReadDnsScanElement(element, DnsLastScanDateTime, DnsDays);
    else if (zip_entries_ != nullptr)
        (void)zip_entries_->XmlToObject(XMLUtils::SelectSingleNode(element, "ZipEntries"));
    return true;
}
