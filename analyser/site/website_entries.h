// WebsiteEntries: the checks and normalisations of what the user types into the New Web Site
// wizard and the Web Site Properties tabs, without windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ClsSettings;

namespace WebsiteEntries {

// The folder below the documents folder that reports are proposed in.
inline constexpr std::string_view kReportsParentFolder = "Logvane 2006 Reports";

// True for a remote logs directory that starts and ends with "/" ("/" itself passes).
[[nodiscard]] bool IsLogsDirectory(std::string_view directory);

// True when the text holds a double quote or a control character. The FTP server, user name and
// logs directory of a new site reach the transfer client's command line, where either would end
// or split an argument.
[[nodiscard]] bool HoldsQuoteOrControl(std::string_view text);

// The session timeout typed on the Advanced tab: the trimmed text read as a decimal number
// (fraction and exponent allowed, "1e2" is 100), rounded half to even; nullopt when the text is
// empty, not a number, or rounds below 1 or beyond 32 bits.
[[nodiscard]] std::optional<std::int32_t> SessionMinutesFrom(std::string_view text);

// Cookie names as the site keeps them: commas become blanks, names repeated in another letter
// case are dropped, the rest joined by single blanks ("A, a,,B" gives "A B").
[[nodiscard]] std::string NormalisedNames(std::string_view text);

// The reports folder proposed for a site name: documents folder / "Logvane 2006 Reports" / the
// name without \ / : * ? " < > |. Without a documents folder the path starts at
// "Logvane 2006 Reports". "" when that leaves no folder name of its own ("", "." or ".."), which
// a name EntryRules::SiteName accepts never does.
[[nodiscard]] std::string ProposedReportsFolder(std::string_view documents_folder,
                                                std::string_view site_name);

// The names (titles) of the user's stored web sites, except the one stored in the folder
// except_id ("" excepts none): what a site's name must differ from. None without settings.
[[nodiscard]] std::vector<std::string> OtherSiteNames(const ClsSettings* settings,
                                                      std::string_view except_id);

// True when the folder exists, or can be created: it is created with its missing parents and
// then its last folder removed again (the parents created stay). A path that cannot be created
// fails.
[[nodiscard]] bool FolderUsable(std::string_view folder);

// True when the folder holds at least one ordinary, visible file (sub-folders and hidden files
// do not count); false also when it cannot be listed.
[[nodiscard]] bool FolderHoldsFiles(std::string_view folder);
// Why the folder cannot be listed, in the system's words ("Permission denied"); "" when it can.
[[nodiscard]] std::string FolderUnreadableReason(std::string_view folder);

}  // namespace WebsiteEntries
