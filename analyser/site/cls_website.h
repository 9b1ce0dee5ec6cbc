// ClsWebsite: one web site the user has defined: its identity, its description, the settings its
// logs are analysed with, and the objects holding its other definitions. Its XML element
// "Website" is the whole content of the site's Settings.xml.
//
// A web site may be given the program settings; it then knows the web-sites folder, and setting
// its Id creates the site's folder there. Without settings (tests, clones) Id is only stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/cls_url.h"
#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"
#include "analyser/config/cls_file_types.h"
#include "analyser/config/cls_internal_referrer.h"
#include "analyser/config/cls_path_types.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/logs/cls_log_sets.h"
#include "analyser/reports/cls_run_library.h"
#include "analyser/reports/cls_xsl_templates.h"

class ClsSettings;

class ClsWebsite : public IXmlObject, public IXmlPersist {
public:
    static constexpr const char* kDefaultPageNames = "index.htm index.html default.htm default.asp";

    explicit ClsWebsite(const ClsSettings* settings = nullptr);
    ~ClsWebsite() override;
    ClsWebsite(const ClsWebsite&) = delete;
    ClsWebsite& operator=(const ClsWebsite&) = delete;

    // Public members.
    ClsUrl HomePageUrl;
    std::string Title;
    std::string ReportsFolder;
    ClsFilters FilterLibrary;
    ClsFileTypes FileTypes;
    ClsPathTypes PathTypes;
    std::int32_t SerialNumber = 0;
    bool IgnoreSpamReferrers = true;
    bool IgnoreExtended = false;
    bool IgnoreHead = false;
    bool PostForcesScript = true;
    bool TrimDefaultPages = true;
    bool UseTrackers = true;
    std::string UserTrackers;
    std::string SessionTrackers;

    // "Website<n>". Setting it creates the site's folder below the web-sites folder (when the
    // site has settings, the Id is not empty, does not end in "Website0" and is a plain folder
    // name).
    [[nodiscard]] const std::string& Id() const { return id_; }
    void SetId(std::string_view id);
    [[nodiscard]] std::string IdLcase() const;
    // True for "Website" followed by a decimal number: the only Id read from a file.
    [[nodiscard]] static bool IsValidId(std::string_view id);

    [[nodiscard]] const std::string& DefaultPageNames() const { return default_page_names_; }
    void SetDefaultPageNames(std::string_view names);  // trimmed, blank runs collapsed
    void PrependDefaultPageName(std::string_view name);
    [[nodiscard]] std::int32_t SessionMinutes() const { return session_minutes_; }
    void SetSessionMinutes(std::int32_t minutes);  // below 1 ignored
    [[nodiscard]] std::int32_t RedirectLogic() const { return redirect_logic_; }
    void SetRedirectLogic(std::int32_t mode);  // 1, 2 or 3; others ignored
    [[nodiscard]] std::int16_t Q1Month() const { return q1_month_; }
    void SetQ1Month(std::int32_t month);  // 1 to 12; others ignored

    [[nodiscard]] ClsInternalReferrer& InternalReferrer() { return internal_referrer_; }
    [[nodiscard]] const ClsInternalReferrer& InternalReferrer() const { return internal_referrer_; }
    [[nodiscard]] ClsRunLibrary& RunLibrary() { return *run_library_; }
    void SetRunLibrary(std::unique_ptr<ClsRunLibrary> library);
    [[nodiscard]] ClsLogSets& LogSets() { return *log_sets_; }
    [[nodiscard]] ClsXslTemplates& XslTemplates() { return xsl_templates_; }
    [[nodiscard]] const ClsXslTemplates& XslTemplates() const { return xsl_templates_; }
    [[nodiscard]] bool HighlightRows() const { return true; }
    // The folder the site was opened from. Set it before loading Settings.xml: an Id in the file
    // that is empty or not of the form "Website<n>" is replaced by this folder's name.
    [[nodiscard]] const std::string& Path_FolderWithSlash() const { return folder_with_slash_; }
    void SetPath_FolderWithSlash(std::string_view folder) { folder_with_slash_ = folder; }
    // websites folder + Id, without trailing "/"; "" without settings.
    [[nodiscard]] std::string Path_SettingsFolder() const;
    [[nodiscard]] const ClsSettings* Settings() const { return settings_; }

    // The home page: the internal referrer follows it, its file name goes first among the
    // default page names, and HomePageUrl becomes the URL of its folder.
    void SetHomePageUrl(std::string_view url_text);
    [[nodiscard]] std::string SavedFromUrl() const { return HomePageUrl.FullUrl(); }
    // Path and query of a URL on the home page's host; the full URL otherwise.
    [[nodiscard]] std::string ExtractUri(const ClsUrl& url) const;

    // Fiscal year: Q1Date is the first day of the current fiscal year (as of today), QxDate the
    // first day of quarter n (n below 2 gives Q1Date); months of quarters 2-4; QxMonth gives 0
    // outside 1-4.
    [[nodiscard]] LvDate::Date Q1Date(const LvDate::Date& today) const;
    [[nodiscard]] LvDate::Date Q1Date() const { return Q1Date(LvDate::Today()); }
    [[nodiscard]] LvDate::Date QxDate(int quarter, const LvDate::Date& today) const;
    [[nodiscard]] LvDate::Date QxDate(int quarter) const {
        return QxDate(quarter, LvDate::Today());
    }
    [[nodiscard]] int Q2Month() const;
    [[nodiscard]] int Q3Month() const;
    [[nodiscard]] int Q4Month() const;
    [[nodiscard]] int QxMonth(int quarter) const;

    // Copies the other site's settings (not its serial number, filter library, log sets, report
    // library, stylesheet set or folder).
    void Absorb(const ClsWebsite& other);
    [[nodiscard]] std::unique_ptr<ClsWebsite> Clone() const;
    void CloseWebsiteDoesNothing() {}
    // Sets Id and reads HomePageUrl, Title and ReportsFolder from the element.
    void LoadXmlNode(xmlNode* element, std::string_view id);

    // The site's folder and files (defined in cls_website_folder.cpp, part of
    // lv_site). Settings-folder paths are built from the Id; the others from the
    // folder the site was opened from ("" parts while not opened).
    [[nodiscard]] std::string Path_SettingsFile() const;
    [[nodiscard]] std::string Path_FileTypesXmlFile() const;
    [[nodiscard]] std::string Path_PathTypesXmlFile() const;
    [[nodiscard]] std::string Path_ExistingReportsXmlFile() const;
    [[nodiscard]] std::string Path_FilterLibraryXmlFile() const;
    [[nodiscard]] std::string Path_LogSetsXmlFile() const;
    [[nodiscard]] std::string Path_LibraryToC() const;
    // Gives a new site the first free "Website<n>" Id (which creates its folder), saves it and,
    // when that worked, draws its serial number and saves again. The first save's result.
    bool Realize();
    // Opens the site stored in websites folder + subfolder: false (nothing changed) when it has
    // no Settings.xml; else the result of loading Settings.xml, after which, with load_all, the
    // log sets, report library, filter library, file types and path types are loaded too.
    bool OpenViaSubfolder(std::string_view subfolder, bool load_all);
    // Commits file types and path types (a failure is told to the user) and saves Settings.xml;
    // true when all three were written.
    bool Save();
    // Copies the program's CommonFiles (without scripts) into the reports folder unless it is
    // there already; false, after telling the user, when the source is missing or the target
    // cannot be created.
    bool WriteReportsHtmCommonFiles();

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    bool XmlToObject(xmlNode* element) override;
    bool LoadFrom(const std::string& path) override { return store_.Load(path, *this); }
    bool SaveTo(const std::string& path) override { return store_.Save(path, *this); }
    [[nodiscard]] const XmlFileStore& SettingsStore() const { return store_; }

private:
    void ReadId(xmlNode* element);
    [[nodiscard]] std::string OpenedFolderName() const;

    const ClsSettings* settings_ = nullptr;
    std::string id_;
    std::string default_page_names_ = kDefaultPageNames;
    std::int32_t session_minutes_ = 30;
    std::int32_t redirect_logic_ = 1;
    std::int16_t q1_month_ = 1;
    ClsInternalReferrer internal_referrer_;
    std::unique_ptr<ClsRunLibrary> run_library_;
    std::unique_ptr<ClsLogSets> log_sets_;
    ClsXslTemplates xsl_templates_;
    std::string folder_with_slash_;
    XmlFileStore store_;
};
