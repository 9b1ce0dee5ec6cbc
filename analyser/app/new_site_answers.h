// NewSiteAnswers: what the New Web Site wizard hands the main window when the user finishes it.
// The wizard (site/ui) fills it; WebsiteCreation makes the site from it. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

struct NewSiteAnswers {
    // Where the logs are read from on this computer; created when missing.
    std::string LocalFullPath;
    // Where the report sets are written; created when missing.
    std::string ReportsFolder;
    // Blank-separated; empty keeps the site's default list.
    std::string DefaultPageNames;
    std::string HomePageUrl;
    std::string WebSiteName;
    // The chosen server technologies as TechDefaults.XML indices ("*" for all of them).
    std::string TechnologiesIndices;
    // Blank-separated tracker names: kind 1 (user trackers) and kind 2 (session trackers).
    std::string UserTrackers;
    std::string SessionTrackers;
    // 1: the logs are in a local or network folder; 2: they are fetched from an FTP server and
    // the four Ftp answers apply.
    std::int32_t Where = 1;
    bool FtpAnonymous = false;
    std::string FtpLogsDir;
    std::string FtpHostName;
    std::string FtpUserName;
};
