// EntryRules: the one rule for each kind of value a user types into a window, shared by every
// window that edits such a value. Each check answers nullopt when the value is accepted, or the
// message to show, which names the field (the caption the window gives it) and says what is
// wrong. The checks read no files; the caller trims nothing (each rule trims blanks itself).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace EntryRules {

// Why a value is refused: the message for the user. nullopt when the value is accepted.
using Problem = std::optional<std::string>;

// The most characters (code points) a web site's name may have.
inline constexpr std::size_t kMaxSiteNameLength = 100;

// A web site's name, which also names its reports folder (see WinApi::StripFileNameChars): not
// empty, at most kMaxSiteNameLength characters, no "/" and no control character, not "." or
// "..", and still a folder name other than "", "." and ".." once the characters a file name may
// not hold are left out. It may not equal one of other_names (the user's other sites) in ASCII
// letter case.
[[nodiscard]] Problem SiteName(std::string_view field, std::string_view name,
                               const std::vector<std::string>& other_names);

// A web address as a site's home page: "http://" or "https://" (any letter case), then a host
// (a host name, a dotted IPv4 address or a bracketed IPv6 address) with an optional port
// (1 to 65535), then nothing or a path beginning with "/", "?" or "#". No blank and no control
// character anywhere.
[[nodiscard]] Problem WebAddress(std::string_view field, std::string_view url);

// A local folder: a full path (beginning with "/") without control characters.
[[nodiscard]] Problem FolderPath(std::string_view field, std::string_view folder);

// A folder that is to hold one web site's reports: FolderPath, and not the root folder, home or
// documents (compared after "." and ".." and repeated slashes are resolved): a site's folder of
// its own, since deleting the site may delete its reports folder.
[[nodiscard]] Problem ReportsFolder(std::string_view field, std::string_view folder,
                                    std::string_view home, std::string_view documents);

// A DNS server as the lookups take it: an IPv4 address ("192.0.2.53"), optionally with a port
// ("192.0.2.53:5353"), or an IPv6 address, bracketed when it has a port ("[2001:db8::53]:53").
[[nodiscard]] Problem DnsServer(std::string_view field, std::string_view server);

}  // namespace EntryRules
