// ClsSettings: where the analyser keeps its data and how the user set it up. Computes and creates
// the two application-data folders, names the program-wide data files in them, reads and writes
// the program's registry values (through RegUtil), hands out serial numbers from the INI file
// (through IniFiles) and holds the program-wide search definitions. One instance per program.
//
// Registry reads fall back to the defaults. Failed writes are lost, except for the two values
// that used to live only in the machine-wide store, where a normal user cannot write: the lookup
// limit and the update interval are now stored per user (overriding a machine-wide value an
// administrator may set), and their setters say whether the value was stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analyser/config/cls_search_objects.h"

class ClsSettings {
public:
    // Registry value names of the values this class owns.
    static constexpr const char* kLastWebsite = "LastWebsite";
    static constexpr const char* kDnsDays = "DnsDays";
    static constexpr const char* kDnsManual = "DnsManual";
    static constexpr const char* kDnsManualHost = "DnsManualHost";
    static constexpr const char* kMaxLookups = "MaxLookups";
    static constexpr const char* kHighlightValidDates = "HighlightValidDates";
    static constexpr const char* kUseTarvex = "UseTarvex";
    static constexpr const char* kWiseUpdateEnabled = "WiseUpdateEnabled";
    static constexpr const char* kCheckDays = "CheckDays";
    static constexpr const char* kMakerWebAddress = "MakerWebAddress";
    static constexpr const char* kWiseUpdateKey =
        "Software\\Wise Solutions\\WiseUpdate\\Apps\\Brindle Software Logvane 2006";
    // The program's folder below each application-data folder.
    static constexpr const char* kProductFolder = "Brindle Software/Logvane 2006";

    // Serial-number kinds of GetNewSerialNumber.
    static constexpr std::int32_t kSerialLogSets = 1;
    static constexpr std::int32_t kSerialWebsites = 2;

    ClsSettings();  // runs Init
    ClsSettings(const ClsSettings&) = delete;
    ClsSettings& operator=(const ClsSettings&) = delete;

    // Computes and creates the folders, reads the cached values, loads the search definitions.
    void Init();

    [[nodiscard]] const std::string& AppDataRoamingDir() const { return roaming_; }
    [[nodiscard]] const std::string& AppDataLocalDir() const { return local_; }
    [[nodiscard]] std::string AppDataRoamingDirWithSlash() const;
    [[nodiscard]] std::string AppDataLocalDirWithSlash() const;
    [[nodiscard]] std::string IniFileFullPath() const;
    [[nodiscard]] std::string Path_WebsitesFolderWithSlash() const;
    [[nodiscard]] std::string Path_DnsCacheFile() const;
    [[nodiscard]] std::string Path_SpamCacheFile() const;
    [[nodiscard]] std::string Path_DomainsFile() const;
    [[nodiscard]] std::string Path_OperatingSystemsXmlFile() const;
    [[nodiscard]] std::string Path_UserAgentsXmlFile() const;
    [[nodiscard]] std::string Path_DownloadedLogsFolderWithSlash() const;
    [[nodiscard]] std::string Path_UnzippedLogsFolderWithSlash() const;
    [[nodiscard]] std::string Path_SearchObjectsFile() const;
    [[nodiscard]] std::string Path_TechDefaultsXmlFile() const;

    static constexpr std::int32_t ChartWidth = 700;
    static constexpr std::int32_t ChartHeight = 525;
    static constexpr std::int32_t DnsLookupTimeoutSeconds = 35;

    [[nodiscard]] ClsSearchObjects& SearchObjects() { return *search_objects_; }
    // Replaces SearchObjects by a new object loaded from Search.xml (a missing file leaves it
    // empty), completed with the provider "Other".
    void ReloadSearchObjects();

    // Cached properties; each setter writes the registry at once.
    [[nodiscard]] std::int32_t DnsDays() const { return dns_days_; }
    void SetDnsDays(std::int32_t days);  // values below 1 keep the old one, which is rewritten
    [[nodiscard]] bool DnsManual() const { return dns_manual_; }
    void SetDnsManual(bool on);
    [[nodiscard]] const std::string& DnsManualHost() const { return dns_manual_host_; }
    void SetDnsManualHost(std::string_view host);  // trimmed
    // Per user, else machine-wide, else 128.
    [[nodiscard]] std::int32_t DnsMaxLookups() const { return dns_max_lookups_; }
    // Outside 1-128 ignored (true). Otherwise the value applies at once; false when it could not
    // be stored, so it is lost when the program ends.
    [[nodiscard]] bool SetDnsMaxLookups(std::int32_t count);
    [[nodiscard]] bool HighlightValidDates() const { return highlight_valid_dates_; }
    void SetHighlightValidDates(bool on);
    [[nodiscard]] bool UseTarvex() const { return use_tarvex_; }
    void SetUseTarvex(bool on);
    [[nodiscard]] bool WiseUpdateEnabled() const { return wise_update_enabled_; }
    void SetWiseUpdateEnabled(bool on);

    // Read from the registry on every get.
    [[nodiscard]] std::string LastWebsiteId() const;  // trimmed
    void SetLastWebsiteId(std::string_view id);
    // The update checker's key: per user, else machine-wide, else 7.
    [[nodiscard]] std::int32_t WiseUpdateDays() const;
    // Values below 1 ignored (true); false when the value could not be stored.
    [[nodiscard]] bool SetWiseUpdateDays(std::int32_t days);
    // The maker's web address, which the About box links to (per user, trimmed). Unset, it is the
    // program's own documentation: the contents page of the installed help
    // (Help::HelpIndexUrl). Setting "" goes back to that default.
    [[nodiscard]] static std::string MakerWebAddress();
    static void SetMakerWebAddress(std::string_view address);

    // The next serial number of a kind (1 log sets, 2 web sites, else "Unknown"), counted in the
    // INI file's section "SerialNumbers": 1, 2, 3, ... A stored text that is not a number counts
    // as 0.
    [[nodiscard]] std::int32_t GetNewSerialNumber(std::int32_t kind);

private:
    std::string roaming_;
    std::string local_;
    std::unique_ptr<ClsSearchObjects> search_objects_;
    std::int32_t dns_days_ = 60;
    bool dns_manual_ = false;
    std::string dns_manual_host_;
    std::int32_t dns_max_lookups_ = 128;
    bool highlight_valid_dates_ = true;
    bool use_tarvex_ = true;
    bool wise_update_enabled_ = true;
};
