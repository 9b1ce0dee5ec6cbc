/*
 * Turns the wizard's answers into a web site on disk. Create first makes sure of both folders,
 * then lets the site get its id and folder, and only after that copies the answers in and writes
 * the site's files. Each early failure returns an Outcome, which FailureMessage turns into text.
 * Settings must outlive the call, as the site works with a pointer to them.
 */
#include "analyser/app/website_creation.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/logs/cls_log_set.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/site_reports.h"

namespace {

// The result of the creation is ignored because the check afterwards decides: a folder that
// already existed passes, while a plain file of that name fails.
bool FolderReady(const std::string& folder) {
    if (folder.empty()) return false;
    (void)FileUtils::CreateFolderTree(folder);
    std::error_code error;
    // With the error code, a path that cannot be read gives false instead of an exception.
    return std::filesystem::is_directory(folder, error);
}

void FillFromAnswers(ClsWebsite& site, const WizardAnswers& answers, const ClsSettings& settings) {
    // An empty answer keeps the page names the new site already has.
    if (!answers.DefaultPageNames.empty()) site.SetDefaultPageNames(answers.DefaultPageNames);
    site.SetHomePageUrl(answers.HomePageUrl);
    site.ReportsFolder = answers.ReportsFolder;
    site.Title = answers.WebSiteName;
    (void)site.FileTypes.RestoreDefaults(true, answers.TechnologiesIndices,
                                         settings.Path_TechDefaultsXmlFile());
    site.UserTrackers = answers.UserTrackers;
    site.SessionTrackers = answers.SessionTrackers;
}

void AddLogSet(ClsWebsite& site, const WizardAnswers& answers) {
    ClsLogSet& set = site.LogSets().AddFolder(answers.LocalFullPath);
    ClsRemoteLogSetInfo& remote = set.RemoteLogSetInfo;
    // Answers that never chose (the demo's, a caller's own) mean a local folder.
    if (answers.Where != WizardAnswers::kWhereDownload) {
        remote.Where = ClsRemoteLogSetInfo::kWhereLocal;
        return;
    }
    // The connection values are filled in for downloaded logs only; a local log set leaves them
    // untouched.
    remote.Where = ClsRemoteLogSetInfo::kWhereRemote;
    remote.Anonymous = answers.FtpAnonymous;
    remote.LogsDir = answers.FtpLogsDir;
    remote.Server = answers.FtpHostName;
    remote.UserName = answers.FtpUserName;
}

// Removes the folder a failed Realize left: it named a free folder, so all of it is the site's.
void RemoveSiteFolder(const ClsWebsite& site) {
    const std::string folder = site.Path_SettingsFolder();
    // The removal is recursive, so without an id or a path nothing is deleted.
    if (site.Id().empty() || folder.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

}  // namespace

namespace WebsiteCreation {

// The log folder comes first, so it stays on disk when the reports folder then fails.
Outcome MakeFolders(const WizardAnswers& answers) {
    if (!FolderReady(answers.LocalFullPath))
        return {.kind = Outcome::Kind::LogFolderMissing, .id = {}};
    if (!FolderReady(answers.ReportsFolder))
        return {.kind = Outcome::Kind::ReportsFolderMissing, .id = {}};
    return {.kind = Outcome::Kind::FoldersReady, .id = {}};
}

Outcome Create(const WizardAnswers& answers, ClsSettings& settings, const RealizeFn& realize) {
    if (Outcome folders = MakeFolders(answers); folders.kind != Outcome::Kind::FoldersReady)
        return folders;
    auto site = std::make_unique<ClsWebsite>(&settings);
    // An empty function means the site's own Realize.
    const bool made = realize ? realize(*site) : site->Realize();
    // Success without an id counts as failure too, since the id is part of the LogSets.xml path
    // below.
    if (!made || site->Id().empty()) {
        RemoveSiteFolder(*site);
        return {.kind = Outcome::Kind::SiteNotMade, .id = site->Id()};
    }
    // The answers and the log set go in before the saves that follow, which could not include them
    // otherwise.
    FillFromAnswers(*site, answers, settings);
    AddLogSet(*site, answers);
    (void)site->LogSets().SaveTo(settings.Path_WebsitesFolderWithSlash() + site->Id() +
                                 "/LogSets.xml");
    (void)site->Save();
    (void)site->WriteReportsHtmCommonFiles();
    (void)site->XslTemplates().RestoreFiles(true);
    (void)SiteReports::WriteChartTemplates(false);
    site->CloseWebsiteDoesNothing();
    // Created rests on the folders and the id; the results of the writes above do not change it.
    return {.kind = Outcome::Kind::Created, .id = site->Id()};
}

std::string FailureMessage(const Outcome& outcome, const WizardAnswers& answers) {
    constexpr std::string_view kNotCreated =
        "Your new web site definition has not been created in Logvane. Please correct the error "
        "and try again.";
    switch (outcome.kind) {
        case Outcome::Kind::Created:
        case Outcome::Kind::FoldersReady:
            return {};
        case Outcome::Kind::LogFolderMissing:
            return "The following local log files folder could not be created:\n\n\t" +
                   answers.LocalFullPath + "\n\n" + std::string(kNotCreated);
        case Outcome::Kind::ReportsFolderMissing:
            return "The following reports folder could not be created:\n\n\t" +
                   answers.ReportsFolder + "\n\n" + std::string(kNotCreated);
        case Outcome::Kind::SiteNotMade:
            return "There was an error while trying to create your new web site. Please report "
                   "this problem by opening the Help menu and choosing Create Support "
                   "Request.\n\nWeb site ID: " +
                   outcome.id;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

}  // namespace WebsiteCreation
