// WizardAnswers: what the New Web Site wizard hands the program once the user clicked Finish,
// and the summary its last step shows. The program creates the site, its folders and its first
// log set from these answers (WebsiteCreation in app/; the demo site fills them itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/logs/cls_remote_log_set_info.h"

struct WizardAnswers {
    // Where the logs are (the wizard's step 6): the first log set's kind of location.
    static constexpr std::int16_t kWhereNotChosen = 0;
    static constexpr std::int16_t kWhereLocal = ClsRemoteLogSetInfo::kWhereLocal;
    static constexpr std::int16_t kWhereDownload = ClsRemoteLogSetInfo::kWhereRemote;

    std::string HomePageUrl;          // trimmed
    std::string WebSiteName;          // trimmed
    std::string ReportsFolder;        // trimmed; created by the program
    std::string TechnologiesIndices;  // Index values of TechDefaults.XML, blank-separated
    std::string DefaultPageNames;     // blank-separated; "" keeps the site's defaults
    std::string UserTrackers;         // blank-separated cookie names
    std::string SessionTrackers;      // blank-separated cookie names
    std::int16_t Where = kWhereNotChosen;
    std::string LocalFullPath;  // the logs folder, or the download target (Where 2)
    // Where 2 only: the transfer client's settings. None holds a double quote or a control
    // character.
    std::string FtpHostName;  // trimmed, lower case
    std::string FtpLogsDir;   // starts and ends with "/"
    std::string FtpUserName;  // trimmed; may be "" when anonymous
    bool FtpAnonymous = false;
};

// The summary of the last step: one line per entry, "" for the empty lines, joined by the caller.
// extensions are the file extensions of the ticked technologies, in list order. A reports or
// logs folder that does not exist yet is marked "(NOTE: folder will be created)".
[[nodiscard]] std::vector<std::string> WizardSummaryLines(
    const WizardAnswers& answers, const std::vector<std::string>& extensions);
