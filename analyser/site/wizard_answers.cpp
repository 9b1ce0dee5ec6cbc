/*
 * Turns the wizard's answers into the text lines of its last step. The lines common to every site
 * come first, then a block that depends on where the logs are. Both blocks pass their folders
 * through the same existence check, which only reads the disk.
 */
#include "analyser/site/wizard_answers.h"

#include <filesystem>
#include <system_error>

#include "analyser/common/file_utils.h"

namespace {

std::string WithCreationNote(const std::string& folder) {
    // The overload with an error code does not throw, so a path that cannot be examined simply
    // gets the note.
    std::error_code error;
    if (std::filesystem::is_directory(FileUtils::DirWithoutSlash(folder), error)) return folder;
    return folder + "  (NOTE: folder will be created)";
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string joined;
    for (const std::string& part : parts) {
        // The test is on the text so far, not on the position: "php" and "asp" give "php, asp",
        // while an empty first part adds no separator.
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    return joined;
}

}  // namespace

std::vector<std::string> WizardSummaryLines(const WizardAnswers& answers,
                                            const std::vector<std::string>& extensions) {
    std::vector<std::string> lines = {
        "Web site name: " + answers.WebSiteName,
        "",
        "Web site home page URL: " + answers.HomePageUrl,
        "",
        "Reports will be saved in: " + WithCreationNote(answers.ReportsFolder),
        "",
        "File extensions to analyze: " + Joined(extensions, ", "),
        "",
    };
    // Only the download choice is tested, so kWhereNotChosen also gets the local wording.
    if (answers.Where == WizardAnswers::kWhereDownload) {
        lines.push_back("Tarvex will download the log files from:");
        lines.push_back("\tFTP server: " + answers.FtpHostName);
        lines.push_back("\tLog directory: " + answers.FtpLogsDir);
        lines.push_back(answers.FtpAnonymous ? "\tLog in anonymously"
                                             : "\tLog in as: " + answers.FtpUserName);
        lines.push_back("Download log files to: " + WithCreationNote(answers.LocalFullPath));
    } else {
        lines.push_back("Log files are read from: " + WithCreationNote(answers.LocalFullPath));
    }
    return lines;
}
