// ClsWebsite's folder, files and life cycle: naming a new site, opening a stored one, saving it
// and giving its reports folder the support files of the report library page.
#include <filesystem>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/website_folders.h"

namespace {

// Line breaks inside message texts (the local convention is LF).
constexpr std::string_view kBreak2 = "\n\n";

// What the site's log sets need of it and of the program settings, and their file.
void BindLogSets(ClsWebsite& site, std::string log_sets_file) {
    // Reads the settings without a null check, so a caller has to rule out a null Settings()
    // first, as Realize and OpenViaSubfolder both do.
    const ClsSettings* settings = site.Settings();
    site.LogSets().SetPath_SettingsFile(std::move(log_sets_file));
    // The Id is taken as it stands at this moment, so binding has to follow SetId for a new site
    // and the loading of Settings.xml for a stored one.
    site.LogSets().SetSite(
        {.SiteId = site.Id(),
         .UnzippedLogsFolderWithSlash = settings->Path_UnzippedLogsFolderWithSlash(),
         .DownloadedLogsFolderWithSlash = settings->Path_DownloadedLogsFolderWithSlash(),
         .DnsDays = settings->DnsDays(),
         .Limits = ArchiveLimits::FromSettings()});
}

std::string SettingsFolderFile(const ClsWebsite& site, std::string_view name) {
    const std::string folder = site.Path_SettingsFolder();
    // Without this test a site that has no settings would yield "/Settings.xml", a path at the
    // root of the drive. Save relies on the empty result to know there is nowhere to write.
    if (folder.empty()) return {};
    return folder + "/" + std::string(name);
}

}  // namespace

std::string ClsWebsite::Path_SettingsFile() const {
    return SettingsFolderFile(*this, "Settings.xml");
}
std::string ClsWebsite::Path_FileTypesXmlFile() const {
    return SettingsFolderFile(*this, "FileTypes.xml");
}
std::string ClsWebsite::Path_PathTypesXmlFile() const {
    return SettingsFolderFile(*this, "PathTypes.xml");
}
std::string ClsWebsite::Path_ExistingReportsXmlFile() const {
    return Path_FolderWithSlash() + "ReportSets.xml";
}
std::string ClsWebsite::Path_FilterLibraryXmlFile() const {
    return Path_FolderWithSlash() + "FilterLibrary.xml";
}
std::string ClsWebsite::Path_LogSetsXmlFile() const {
    return Path_FolderWithSlash() + "LogSets.xml";
}
std::string ClsWebsite::Path_LibraryToC() const {
    return FileUtils::DirWithSlash(ReportsFolder) + "Reports.htm";
}

bool ClsWebsite::Realize() {
    // A site without settings has no web-sites folder to take a name from, and BindLogSets below
    // needs the settings too.
    if (Settings() == nullptr) return false;
    SetId(WebsiteFolders::NextFreeName(Settings()->Path_WebsitesFolderWithSlash()));
    // The path comes from the Id set just above, not from Path_LogSetsXmlFile(), which depends on
    // the folder a stored site was opened from.
    BindLogSets(*this, Path_SettingsFolder() + "/LogSets.xml");
    const bool saved = Save();
    // Leaving here means a failed save uses up no serial number. The Id set above is not taken
    // back.
    if (!saved) return false;
    // Kind 2: web sites (the INI file's own counter, independent of the Id's number).
    auto* settings = const_cast<ClsSettings*>(Settings());
    // Drawing a number needs non-const settings, hence the cast. The number exists only in memory
    // until the second Save writes it.
    SerialNumber = settings->GetNewSerialNumber(ClsSettings::kSerialWebsites);
    (void)Save();
    // The second save's result is dropped: if it fails, the site still counts as created, but its
    // serial number may not be on disk.
    return true;
}

bool ClsWebsite::OpenViaSubfolder(std::string_view subfolder, bool load_all) {
    // The name is checked before it becomes part of a path, so a subfolder that is not a plain
    // name never reaches the file system.
    if (Settings() == nullptr || !WebsiteFolders::IsPlainName(subfolder)) return false;
    const std::string folder =
        Settings()->Path_WebsitesFolderWithSlash() + std::string(subfolder) + "/";
    const std::string settings_file = folder + "Settings.xml";
    std::error_code ec;
    // With the error_code overload an unreadable path gives false instead of an exception. The
    // test stands before the first change to the object, which keeps a refused site as it was.
    if (!std::filesystem::is_regular_file(settings_file, ec)) return false;
    SetPath_FolderWithSlash(folder);
    const bool loaded = LoadFrom(settings_file);
    // A failed Settings.xml ends the opening here even with load_all, since the steps below use
    // the Id that file supplies.
    if (!loaded || !load_all) return loaded;
    BindLogSets(*this, Path_LogSetsXmlFile());
    (void)LogSets().LoadFrom(LogSets().Path_SettingsFile());
    (void)RunLibrary().LoadFrom(Path_ExistingReportsXmlFile());
    (void)FilterLibrary.LoadFrom(Path_FilterLibraryXmlFile());
    (void)FileTypes.LoadFrom(Path_FileTypesXmlFile());
    (void)PathTypes.LoadFrom(Path_PathTypesXmlFile());
    // Only Settings.xml decides the result. The five loads above drop theirs, so true does not
    // tell whether the log sets, reports, filters or rule lists were read.
    return loaded;
}

namespace {

// Commits one of the site's rule lists; a failure is told to the user, who would otherwise lose
// the changes without knowing.
template <class List>
bool CommitRuleList(List& list, const std::string& path, std::string_view what) {
    // Works for any list type that offers Commit(path) and Store().IsSaveRefused(path). The user
    // is told of two different causes: a save refused because the file could not be read on
    // opening, or a write that failed.
    if (list.Commit(path)) return true;
    const std::string why =
        list.Store().IsSaveRefused(path)
            ? "The file could not be read when the web site was opened and was left as it was."
            : "Please check that the folder exists and can be written to.";
    UiHooks::MessageBox("The " + std::string(what) + " of the web site could not be saved to" +
                            std::string(kBreak2) + path + std::string(kBreak2) + why,
                        MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
}

}  // namespace

bool ClsWebsite::Save() {
    const std::string settings_file = Path_SettingsFile();
    // An empty path means the site has no settings, so nothing is written and no message appears.
    if (settings_file.empty()) return false;
    // The three results are kept in variables and combined only at the end. Joining the calls
    // directly with && would skip the later files once one had failed.
    const bool file_types = CommitRuleList(FileTypes, Path_FileTypesXmlFile(), "file types");
    const bool path_types = CommitRuleList(PathTypes, Path_PathTypesXmlFile(), "special paths");
    const bool settings = SaveTo(settings_file);
    return settings && file_types && path_types;
}

bool ClsWebsite::WriteReportsHtmCommonFiles() {
    if (Settings() == nullptr) return false;
    constexpr std::string_view kMayNotDisplay =
        "If you try to view the list of existing reports in a browser it may not display "
        "correctly.";
    const std::string source = Settings()->AppDataRoamingDirWithSlash() + "CommonFiles";
    const std::string target = FileUtils::DirWithSlash(ReportsFolder) + "CommonFiles";
    std::error_code ec;
    // The source is tested before the target, so a missing source gives the message and false even
    // when the reports folder already has its copy.
    if (!std::filesystem::is_directory(source, ec)) {
        UiHooks::MessageBox(
            std::string("The source CommonFiles folder could not be found:") +
                std::string(kBreak2) + source + std::string(kBreak2) + std::string(kMayNotDisplay) +
                " You can try to fix this problem by re-installing (or repairing) your "
                "installation of Logvane 2006.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    // Anything already at that path counts as present. Its contents are not compared with the
    // source, so a later change to the program's files does not reach it.
    if (std::filesystem::exists(target, ec)) return true;
    // With an empty ReportsFolder the target would not lie in any reports folder, so it is treated
    // like a folder that cannot be created.
    if (ReportsFolder.empty() || !FileUtils::CreateFolderTree(target)) {
        UiHooks::MessageBox(std::string("The following folder could not be created:") +
                                std::string(kBreak2) + target + std::string(kBreak2) +
                                std::string(kMayNotDisplay),
                            MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    (void)FileUtils::CopyFolderFiles(source, target, false);
    // The copy's result is dropped: true says that the target folder could be created, not that
    // each file arrived.
    return true;
}
