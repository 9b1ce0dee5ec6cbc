/*
 * Keeps the program's settings in registry values and in files below two per-user folders. Init
 * copies most registry values into members, which the getters then serve, and their setters update
 * the member and the registry in one call. The last web site, the update interval and the maker's
 * address have no member and go to the registry each time. The path methods only join names to
 * roaming_ and local_, so Init sets these two before it loads the search definitions.
 */
#include "analyser/site/cls_settings.h"

#include "analyser/common/file_utils.h"
#include "analyser/common/help.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/shell_api.h"
#include "analyser/common/text_codec.h"

namespace {

using RegUtil::HKEY_CURRENT_USER;
using RegUtil::HKEY_LOCAL_MACHINE;
using RegUtil::kProductKey;

std::string BoolText(bool b) {
    return b ? "True" : "False";
}

// The result has no trailing slash, so the path getters add one before they append a name.
std::string ProgramFolder(int shell_folder) {
    return FileUtils::DirWithSlash(ShellApi::GetFolderPath(shell_folder)) +
           ClsSettings::kProductFolder;
}

}  // namespace

ClsSettings::ClsSettings() {
    Init();
}

void ClsSettings::Init() {
    roaming_ = ProgramFolder(ShellApi::CSIDL_APPDATA);
    local_ = ProgramFolder(ShellApi::CSIDL_LOCAL_APPDATA);
    // kProductFolder is two levels deep, so the whole tree is created and not just the last
    // folder.
    FileUtils::CreateFolderTree(local_);
    FileUtils::CreateFolderTree(roaming_);
    dns_days_ = RegUtil::GetNumber(HKEY_CURRENT_USER, kProductKey, kDnsDays, 60);
    dns_manual_ = RegUtil::GetBool(HKEY_CURRENT_USER, kProductKey, kDnsManual, false);
    dns_manual_host_ = RegUtil::GetString(HKEY_CURRENT_USER, kProductKey, kDnsManualHost);
    // The machine-wide value is passed as the default of the per-user read, so it counts only when
    // the user has no value, and 128 only when both are absent.
    dns_max_lookups_ =
        RegUtil::GetNumber(HKEY_CURRENT_USER, kProductKey, kMaxLookups,
                           RegUtil::GetNumber(HKEY_LOCAL_MACHINE, kProductKey, kMaxLookups, 128));
    highlight_valid_dates_ =
        RegUtil::GetBool(HKEY_CURRENT_USER, kProductKey, kHighlightValidDates, true);
    use_tarvex_ = RegUtil::GetBool(HKEY_CURRENT_USER, kProductKey, kUseTarvex, true);
    wise_update_enabled_ =
        RegUtil::GetBool(HKEY_CURRENT_USER, kProductKey, kWiseUpdateEnabled, true);
    ReloadSearchObjects();
}

std::string ClsSettings::AppDataRoamingDirWithSlash() const {
    return FileUtils::DirWithSlash(roaming_);
}
std::string ClsSettings::AppDataLocalDirWithSlash() const {
    return FileUtils::DirWithSlash(local_);
}
std::string ClsSettings::IniFileFullPath() const {
    return AppDataRoamingDirWithSlash() + "Logvane 2006.INI";
}
std::string ClsSettings::Path_WebsitesFolderWithSlash() const {
    return AppDataRoamingDirWithSlash() + "Websites/";
}
std::string ClsSettings::Path_DnsCacheFile() const {
    return AppDataRoamingDirWithSlash() + "DnsCache.CSV";
}
std::string ClsSettings::Path_SpamCacheFile() const {
    return AppDataRoamingDirWithSlash() + "SpamCache.CSV";
}
std::string ClsSettings::Path_DomainsFile() const {
    return AppDataRoamingDirWithSlash() + "Domains.XML";
}
std::string ClsSettings::Path_OperatingSystemsXmlFile() const {
    return AppDataRoamingDirWithSlash() + "OperatingSystems.XML";
}
std::string ClsSettings::Path_UserAgentsXmlFile() const {
    return AppDataRoamingDirWithSlash() + "UserAgents.XML";
}
std::string ClsSettings::Path_DownloadedLogsFolderWithSlash() const {
    return AppDataLocalDirWithSlash() + "Downloaded Logs/";
}
std::string ClsSettings::Path_UnzippedLogsFolderWithSlash() const {
    return AppDataLocalDirWithSlash() + "Unzipped Logs/";
}
std::string ClsSettings::Path_SearchObjectsFile() const {
    return AppDataRoamingDirWithSlash() + "Search.xml";
}
std::string ClsSettings::Path_TechDefaultsXmlFile() const {
    return AppDataRoamingDirWithSlash() + "TechDefaults.XML";
}

void ClsSettings::ReloadSearchObjects() {
    // This assignment destroys the previous object, so a reference taken from SearchObjects()
    // before a reload must not be used after it.
    search_objects_ = std::make_unique<ClsSearchObjects>();
    (void)search_objects_->LoadFrom(Path_SearchObjectsFile());
    // The result of the load is ignored, so this step also runs after a failed load and the
    // provider is there in either case.
    search_objects_->EnsureOtherProviderExists();
}

void ClsSettings::SetDnsDays(std::int32_t days) {
    if (days >= 1) dns_days_ = days;
    // Writes the member and not the argument: after SetDnsDays(0) with 60 in force, the registry
    // receives "60".
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kDnsDays, std::to_string(dns_days_));
}

void ClsSettings::SetDnsManual(bool on) {
    dns_manual_ = on;
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kDnsManual, BoolText(on));
}

void ClsSettings::SetDnsManualHost(std::string_view host) {
    dns_manual_host_ = TextCodec::TrimBlanks(host);
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kDnsManualHost, dns_manual_host_);
}

bool ClsSettings::SetDnsMaxLookups(std::int32_t count) {
    if (count < 1 || count > 128) return true;
    dns_max_lookups_ = count;
    return RegUtil::StoreString(HKEY_CURRENT_USER, kProductKey, kMaxLookups, std::to_string(count));
}

void ClsSettings::SetHighlightValidDates(bool on) {
    highlight_valid_dates_ = on;
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kHighlightValidDates, BoolText(on));
}

void ClsSettings::SetUseTarvex(bool on) {
    use_tarvex_ = on;
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kUseTarvex, BoolText(on));
}

void ClsSettings::SetWiseUpdateEnabled(bool on) {
    wise_update_enabled_ = on;
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kWiseUpdateEnabled, BoolText(on));
}

std::string ClsSettings::LastWebsiteId() const {
    // The string is copied within this statement, while the text returned by GetString still
    // exists; a trimmed view kept beyond it would dangle.
    return std::string(
        TextCodec::TrimBlanks(RegUtil::GetString(HKEY_CURRENT_USER, kProductKey, kLastWebsite)));
}

void ClsSettings::SetLastWebsiteId(std::string_view id) {
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kLastWebsite, id);
}

std::string ClsSettings::MakerWebAddress() {
    const std::string stored(TextCodec::TrimBlanks(
        RegUtil::GetString(HKEY_CURRENT_USER, kProductKey, kMakerWebAddress)));
    // A stored value of blanks only is trimmed to "" and so counts as unset too.
    return stored.empty() ? Help::HelpIndexUrl() : stored;
}

void ClsSettings::SetMakerWebAddress(std::string_view address) {
    RegUtil::SetString(HKEY_CURRENT_USER, kProductKey, kMakerWebAddress,
                       TextCodec::TrimBlanks(address));
}

// Unlike the values under the product key, this one is a DWORD under the update checker's own key,
// so it needs GetDword and StoreDword instead of the text functions.
std::int32_t ClsSettings::WiseUpdateDays() const {
    return RegUtil::GetDword(HKEY_CURRENT_USER, kWiseUpdateKey, kCheckDays,
                             RegUtil::GetDword(HKEY_LOCAL_MACHINE, kWiseUpdateKey, kCheckDays, 7));
}

bool ClsSettings::SetWiseUpdateDays(std::int32_t days) {
    // The || skips the write for a value below 1: 0 gives true with the registry untouched, while
    // 14 gives whatever StoreDword reports.
    return days < 1 || RegUtil::StoreDword(HKEY_CURRENT_USER, kWiseUpdateKey, kCheckDays, days);
}

std::int32_t ClsSettings::GetNewSerialNumber(std::int32_t kind) {
    const char* key = kind == kSerialLogSets    ? "LogSets"
                      : kind == kSerialWebsites ? "Websites"
                                                : "Unknown";
    const std::string ini = IniFileFullPath();
    // A missing entry reads as "0", so the first number of a kind is 1; a stored "4" gives 5, and
    // "5" is written back.
    const std::string stored = IniFiles::ReadValue("SerialNumbers", key, "0", ini);
    const std::int32_t last = RegUtil::TextToLong(stored).value_or(0);
    // The addition is done in 64 bits because overflow of a signed 32-bit sum is undefined; after
    // 2147483647 the cast wraps to -2147483648.
    const auto next = static_cast<std::int32_t>(static_cast<std::int64_t>(last) + 1);
    IniFiles::WriteValue("SerialNumbers", key, std::to_string(next), ini);
    return next;
}
